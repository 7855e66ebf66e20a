// Opens a table made of arbitrary bytes as the program does (Query1 with its field checks and a
// letter query, Table1 with whatever fields the file has) and reads every value. Anything but a
// clean AppError, a crash or a read past the end, is a fault.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/DbfFormat.h"
#include "data/LetterQuery.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    std::string f = "/tmp/quillory-fuzz-XXXXXX";
    if (!mkdtemp(f.data())) abort();
    return f + "/";
  }();
  return folder;
}

void ReadAll(quillory::Dataset& d) {
  const int rows = d.RecordCount();
  for (int row = 0; row < rows; ++row) {
    for (int f = 0; f < d.FieldCount(); ++f) d.RowValue(row, f);
  }
  for (int f = 0; f < d.FieldCount(); ++f) d.Fields(f).AsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillory;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    ParseDbfHeader(bytes, bytes.size(), "fuzz.dbf");
  } catch (const AppError&) {
  }

  const std::string path = Folder() + "VESK.DBF";
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);

  Table table("Table1");
  table.SetDatabaseName(Folder());
  table.SetTableName("VESK.DBF");
  try {
    table.Open();
    ReadAll(table);
  } catch (const AppError&) {
  }
  for (const char* sql : {"select * from vesk where Name1 like \"A%\"",
                          "select * from vesk where town like '%a_%'"}) {
    Query query("Query1");
    query.SetDatabaseName(Folder());
    query.AddSql(sql);
    try {
      query.Open();
      ReadAll(query);
    } catch (const AppError&) {
    }
  }
  return 0;
}

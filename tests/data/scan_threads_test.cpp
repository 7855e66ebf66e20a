// Scans on two threads at once: a table shortened under one scan is reported by that scan, also
// when the other thread's scan began before it and ended while it ran.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "data/AppError.h"
#include "data/DbfTable.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

std::atomic<int> stage{0};  // 1: the first scan is in, 2: the second too, 3: the first ended

struct SecondScan {
  const char* path;
  std::uint32_t header_length;
  std::uint32_t record_length;
  volatile unsigned char seen;
};

void Wait(int at_least) {
  while (stage.load() < at_least) std::this_thread::yield();
}

void FirstVisitor(const unsigned char*, std::uint32_t, std::uint32_t, void*) {
  stage.store(1);
  Wait(2);
}

// Cuts the file down to its header once the first scan has ended, then reads its last record:
// a page the file no longer has.
void SecondVisitor(const unsigned char* records, std::uint32_t, std::uint32_t count,
                   void* context) {
  auto* scan = static_cast<SecondScan*>(context);
  stage.store(2);
  Wait(3);
  if (::truncate(scan->path, scan->header_length) != 0) return;
  scan->seen = records[static_cast<std::size_t>(count - 1) * scan->record_length];
}

TEST(ScanThreads, AShortenedTableIsReportedWhileAnotherThreadsScanEnds) {
  const std::string first_folder = testing::MakeTempFolder();
  const std::string second_folder = testing::MakeTempFolder();
  testing::WriteTestTable(first_folder, {{"Adams"}});
  std::vector<testing::TestEntry> many(400, testing::TestEntry{"Baker"});
  testing::WriteTestTable(second_folder, many);
  const std::string second_path = second_folder + "VESK.DBF";
  auto first = DbfTable::Open(first_folder + "VESK.DBF");
  auto second = DbfTable::Open(second_path);
  SecondScan scan{second_path.c_str(), second->Layout().header_length,
                  second->Layout().record_length, 0};

  std::thread first_thread([&] {
    first->Scan(0, first->RecordCount(), FirstVisitor, nullptr);
    stage.store(3);
  });
  Wait(1);
  std::string error;
  try {
    second->Scan(0, second->RecordCount(), SecondVisitor, &scan);
  } catch (const AppError& e) {
    error = e.what();
  }
  first_thread.join();
  EXPECT_EQ(error, "Table " + second_path + " was shortened by another program while being read");
}

}  // namespace
}  // namespace quillory

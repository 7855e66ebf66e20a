// An import killed at any moment is whole or absent: quillory-table import of 20,000 rows is
// killed with SIGKILL at a random moment, 30 times, and the table is then counted by a reader
// that reads to the end of the file (before anything of ours opened it again, and after), by the
// tool, and by the program's engine. Each must find none of the import's rows or all of them,
// and once our code has opened the table all three must agree and the file must be byte for
// byte the table before the import or the table a whole import makes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "data/Dataset.h"
#include "support/Datasets.h"
#include "support/EndOfFileReader.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

constexpr int kRows = 20000;
constexpr int kRounds = 30;

std::string Tool() {
  const char* bin = std::getenv("QUILLORY_BIN_DIR");
  return std::string(bin ? bin : "bin") + "/quillory-table";
}

pid_t StartImport(const std::string& folder, const std::string& csv) {
  const std::string tool = Tool();
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    execl(tool.c_str(), tool.c_str(), "import", folder.c_str(), csv.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// The import's rows as a reader that reads to the end of the file sees them.
int EndOfFileCount(const std::string& folder) {
  int rows = 0;
  for (const std::string& record : testing::EndOfFileReader::LiveRecordsOf(folder + "VESK.DBF")) {
    rows += testing::EndOfFileReader::Field(record, 0, 50).rfind("Kill row ", 0) == 0;
  }
  return rows;
}

// ... as quillory-table query --count sees them; -1 when it fails.
int ToolCount(const std::string& folder) {
  const std::string command = "'" + Tool() + "' query --count '" + folder +
                              "' 'select * from Vesk where Name1 like \"Kill row%\"' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  char* end = nullptr;
  const long count = std::strtol(out.c_str(), &end, 10);
  return end != out.c_str() ? static_cast<int>(count) : -1;
}

// ... and as the program's Query1 sees them.
int EngineCount(const std::string& folder) {
  Query query("Query1");
  testing::OpenQuery1(query, folder, "select * from Vesk where Name1 like \"Kill row%\"");
  return query.RecordCount();
}

TEST(ImportKill, AKilledImportIsWholeOrAbsentForEveryReader) {
  const std::string base = testing::MakeTempFolder();
  testing::WriteTestTable(base, {{"Before one"}, {"Before two"}});
  const std::string csv = base + "rows.csv";
  {
    std::ofstream out(csv);
    out << "NAME1,TOWN,NOTES3\n";
    for (int i = 0; i < kRows; ++i)
      out << "Kill row " << i << ",Killton," << std::string(90, 'x') << "\n";
  }
  const std::string table = testing::FileBytes(base + "VESK.DBF");

  // How long a whole import takes here (the quickest of three), so that the kills fall across
  // all of it.
  const std::string calibration = testing::MakeTempFolder();
  long whole_us = 0;
  for (int run = 0; run < 3; ++run) {
    std::ofstream(calibration + "VESK.DBF", std::ios::binary | std::ios::trunc) << table;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(StartImport(calibration, csv), &status, 0);
    const long us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import fails by itself";
    whole_us = run == 0 ? us : std::min(whole_us, us);
  }
  ASSERT_EQ(EngineCount(calibration), kRows);
  const std::string imported = testing::FileBytes(calibration + "VESK.DBF");

  std::mt19937 random(20261221);
  int absent = 0, whole_imports = 0, finished = 0, partial = 0, completed_by_open = 0;
  int mid_append = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string folder = testing::MakeTempFolder();
    std::ofstream(folder + "VESK.DBF", std::ios::binary) << table;
    const pid_t child = StartImport(folder, csv);
    // A third of the kills anywhere in the run, the others in its last 45 %, where the table is
    // written.
    const long late = whole_us * 45 / 100;
    const long at = round % 3 == 0 ? static_cast<long>(random() % whole_us)
                                   : whole_us - late + static_cast<long>(random() % late);
    int status = 0;
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    finished += WIFEXITED(status);

    const int raw = EndOfFileCount(folder);
    const std::string left = testing::FileBytes(folder + "VESK.DBF");
    const std::string raw_count = left.substr(4, 4);
    mid_append += left != table && left != imported;
    EXPECT_TRUE(raw == 0 || raw == kRows) << raw << " rows for a reader to the end of the file";
    // Either of ours may be the first to open the table again.
    int tool = 0, engine = 0;
    if (round % 2 == 0) {
      tool = ToolCount(folder);
      engine = EngineCount(folder);
    } else {
      engine = EngineCount(folder);
      tool = ToolCount(folder);
    }
    EXPECT_TRUE(engine == 0 || engine == kRows) << engine << " rows for the program";
    EXPECT_EQ(tool, engine) << "the tool and the program disagree";
    EXPECT_EQ(EndOfFileCount(folder), engine) << "a reader to the end of the file disagrees";
    EXPECT_EQ(testing::ReadTestTable(folder).size(), static_cast<std::size_t>(engine + 2));
    const std::string opened = testing::FileBytes(folder + "VESK.DBF");
    EXPECT_TRUE(opened == table || opened == imported)
        << opened.size() << " bytes, neither the table before nor after";
    const bool in_part = (raw != 0 && raw != kRows) || (engine != 0 && engine != kRows) ||
                         (tool != 0 && tool != kRows);
    (in_part ? partial : engine == 0 ? absent : whole_imports) += 1;
    completed_by_open +=
        engine == kRows && raw_count != testing::FileBytes(folder + "VESK.DBF").substr(4, 4);
  }
  std::printf(
      "%d kills in a %ld ms import, %d of them while it wrote the table: %d left part of it, %d "
      "none of it, %d all of it (%d had finished, %d were finished by the next open)\n",
      kRounds, whole_us / 1000, mid_append, partial, absent, whole_imports, finished,
      completed_by_open);
}

}  // namespace
}  // namespace quillory

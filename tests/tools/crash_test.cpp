// A writer killed at a random moment must leave a table that opens, with every change that had
// returned before the kill. The writer is a forked child that appends and updates through Query1
// as the program does and reports each change on a pipe only after the call returned; the parent
// kills it with SIGKILL at a random moment after a few reports (so that a slow machine still has
// kills among the writes), then checks the file against the reports.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/LetterQuery.h"
#include "data/TableFile.h"
#include "support/Datasets.h"
#include "support/EndOfFileReader.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

// The child: endless appends and updates; never returns. Entry ids and update versions are
// unique across rounds (round * 1,000,000 + step), so the parent can tell every write apart.
[[noreturn]] void RunWriter(const std::string& folder, int round, int report_fd) {
  try {
    Query query("Query1");
    testing::OpenQuery1(query, folder);
    std::mt19937 random(round);
    for (long step = 0;; ++step) {
      const long tag = round * 1000000L + step;
      char report[64];
      const int rows = query.RecordCount();
      if (rows == 0 || step % 3 != 2) {
        query.Append();
        query.FieldByName("NAME1").SetAsString("Entry " + std::to_string(tag));
        query.FieldByName("NOTES1").SetAsString("v" + std::to_string(tag));
        query.FieldByName("NOTES3").SetAsString(std::string(90, 'x'));  // a record worth tearing
        query.Post();
        std::snprintf(report, sizeof report, "A %ld\n", tag);
      } else {
        query.MoveTo(static_cast<int>(random() % rows));
        query.Edit();
        const std::string id = query.FieldByName("NAME1").AsString();
        query.FieldByName("NOTES1").SetAsString("v" + std::to_string(tag));
        query.Post();
        std::snprintf(report, sizeof report, "U %s %ld\n", id.c_str() + 6, tag);
      }
      // One short write is atomic on a pipe: the parent reads either all of it or nothing.
      if (write(report_fd, report, std::strlen(report)) < 0) _exit(3);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "writer failed: %s\n", error.what());
    _exit(2);
  }
}

struct Reported {
  std::set<long> appended;
  std::map<long, long> latest_update;  // entry id -> newest version that returned
  std::size_t reports = 0;             // changes that returned, all told
};

// Takes the complete report lines out of text, leaving a cut-off last line for later.
void TakeReports(std::string& text, Reported& reported) {
  const std::size_t end = text.rfind('\n');
  if (end == std::string::npos) return;
  std::istringstream lines(text.substr(0, end + 1));
  text.erase(0, end + 1);
  std::string kind;
  while (lines >> kind) {
    ++reported.reports;
    long a = 0, b = 0;
    if (kind == "A") {
      lines >> a;
      reported.appended.insert(a);
    } else {
      lines >> a >> b;
      long& latest = reported.latest_update[a];
      latest = std::max(latest, b);
    }
  }
}

// Reads reports until `wanted` more changes have returned, the writer is gone, or time is up.
// Returns the number that came.
std::size_t AwaitChanges(int fd, Reported& reported, std::string& pending, std::size_t wanted) {
  const std::size_t before = reported.reports;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[4096];
  while (reported.reports < before + wanted && std::chrono::steady_clock::now() < give_up) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    TakeReports(pending, reported);
  }
  return reported.reports - before;
}

void ReadRemainingReports(int fd, Reported& reported, std::string& pending) {
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) pending.append(buffer, n);
  TakeReports(pending, reported);
}

TEST(CrashTest, EveryChangeThatReturnedBeforeAKillIsKept) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {});
  std::mt19937 random(20261220);
  Reported reported;
  constexpr int kRounds = 40;

  for (int round = 1; round <= kRounds; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      RunWriter(folder, round, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    // Most kills come after the writer acknowledged a few changes (however slow the machine),
    // at a random moment among the writes that follow; every fifth comes at a random moment
    // from the start, while it may still be opening the table.
    std::string pending;
    if (round % 5 != 0) {
      const std::size_t wanted = 1 + random() % 6;  // three or more include an update
      ASSERT_GE(AwaitChanges(pipe_fds[0], reported, pending, wanted), wanted)
          << "the writer acknowledged too few changes in round " << round;
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself in round " << round << " (status " << status << ")";
    ReadRemainingReports(pipe_fds[0], reported, pending);
    close(pipe_fds[0]);

    // The table opens as the program opens it, and holds every change that returned.
    Query query("Query1");
    ASSERT_NO_THROW(testing::OpenQuery1(query, folder)) << "round " << round;
    Table table("Table1");
    ASSERT_NO_THROW(testing::OpenTable1(table, folder)) << "round " << round;

    std::map<long, long> version_of;  // entry id -> version found in the file
    for (int row = 0; row < query.RecordCount(); ++row) {
      query.MoveTo(row);
      const std::string name = query.FieldByName("NAME1").AsString();
      const std::string notes = query.FieldByName("NOTES1").AsString();
      ASSERT_EQ(name.rfind("Entry ", 0), 0u) << "a torn record: '" << name << "'";
      ASSERT_EQ(query.FieldByName("NOTES3").AsString(), std::string(90, 'x')) << name;
      ASSERT_EQ(notes.rfind("v", 0), 0u) << name << " has notes '" << notes << "'";
      const long id = std::stol(name.substr(6));
      ASSERT_FALSE(version_of.count(id)) << name << " appears twice";
      version_of[id] = std::stol(notes.substr(1));
    }
    // A reader that ignores the count and reads to the end of the file sees the same entries:
    // nothing of the append the kill cut short, no half-written record.
    std::map<long, long> end_of_file_view;
    using testing::EndOfFileReader;
    for (const std::string& record :
         EndOfFileReader::LiveRecordsOf(FindTableFile(folder, "VESK.DBF"))) {
      ASSERT_EQ(record.size(), 640u) << "a record cut off, round " << round;
      const std::string name = EndOfFileReader::Field(record, 0, 50);
      const std::string notes = EndOfFileReader::Field(record, 340, 100);
      ASSERT_EQ(name.rfind("Entry ", 0), 0u) << "a torn record: '" << name << "'";
      ASSERT_EQ(notes.rfind("v", 0), 0u) << name << " has notes '" << notes << "'";
      end_of_file_view[std::stol(name.substr(6))] = std::stol(notes.substr(1));
    }
    EXPECT_EQ(end_of_file_view, version_of) << "round " << round;
    // At most the one append that was under way when the kill came may have made it in unreported.
    EXPECT_LE(version_of.size(), reported.appended.size() + round) << "round " << round;
    EXPECT_EQ(table.RecordCount(), query.RecordCount());
    for (long id : reported.appended) {
      ASSERT_TRUE(version_of.count(id)) << "entry " << id << " was appended, then lost";
    }
    for (const auto& [id, latest] : reported.latest_update) {
      ASSERT_TRUE(version_of.count(id));
      // A later update that was under way may have landed too, never an older state.
      EXPECT_GE(version_of[id], latest) << "update " << latest << " of entry " << id << " lost";
    }
  }
  std::printf("%zu appends and updates of %zu entries returned before %d kills\n",
              reported.appended.size(), reported.latest_update.size(), kRounds);
  // What the checks above stood on: acknowledged appends and updates, in every round that waited.
  EXPECT_GE(reported.appended.size(), static_cast<std::size_t>(kRounds * 4 / 5));
  EXPECT_FALSE(reported.latest_update.empty());
}

}  // namespace
}  // namespace quillory

// What a power cut can leave of a table. A kill keeps the page cache, so the crash test never
// sees what a cut loses: here the engine's writes and flushes during a run of appends, updates
// and deletes are recorded, and every state a cut could leave is rebuilt and read. A cut keeps
// every write up to the last completed flush and any subset of the writes after it, each one
// whole or torn at 512-byte sectors. Every state must open, hold every change that returned
// before the cut, show a batch append (an import) whole or not at all, and, once this program
// has opened it, show a reader that reads to the end of the file the same records, none of them
// half-written; such a reader must see a batch whole or not at all even before that open.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <map>
#include <sstream>

#include "data/DbfTable.h"
#include "data/TableFile.h"
#include "support/Datasets.h"
#include "support/EndOfFileReader.h"
#include "support/TestTable.h"
#include "support/WriteRecorder.h"

namespace quillory {
namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::size_t kName1 = 0, kNotes1 = 340, kNotes3 = 540;  // offsets after the flag

using testing::FileBytes;

using Op = testing::WriteOp;
using Recorder = testing::WriteRecorder;

void Apply(std::string& bytes, const Op& op) {
  if (op.kind == 'T') {
    bytes.resize(op.offset, '\0');
  } else if (op.kind == 'W') {
    if (bytes.size() < op.offset + op.data.size()) bytes.resize(op.offset + op.data.size(), '\0');
    bytes.replace(op.offset, op.data.size(), op.data);
  }
}

// A write cut into its sector-sized pieces; a truncation is one piece.
std::vector<Op> Pieces(const Op& op) {
  if (op.kind != 'W') return {op};
  std::vector<Op> pieces;
  for (std::uint64_t at = op.offset; at < op.offset + op.data.size();) {
    const std::uint64_t end = std::min(op.offset + op.data.size(), (at / kSector + 1) * kSector);
    pieces.push_back({'W', at, op.data.substr(at - op.offset, end - at)});
    at = end;
  }
  return pieces;
}

// Entry id -> version as a reader sees the table; -1 marks a record whose two version fields
// disagree (an update torn between sectors), -2 one that is no entry of this run at all.
using View = std::map<long, long>;

long VersionOf(const std::string& notes1, const std::string& notes3) {
  if (notes1.size() < 2 || notes1[0] != 'v' || notes3 != "w" + notes1.substr(1)) return -1;
  return std::stol(notes1.substr(1));
}

void Note(View& view, const std::string& name, long version) {
  if (name.rfind("Entry ", 0) != 0 || view.count(std::stol(name.substr(6)))) {
    view[-1000 - static_cast<long>(view.size())] = -2;
  } else {
    view[std::stol(name.substr(6))] = version;
  }
}

View ProgramView(const std::string& folder, std::string* error) {
  View view;
  *error = testing::ErrorOf([&] {
    Query query("Query1");
    testing::OpenQuery1(query, folder);
    for (int row = 0; row < query.RecordCount(); ++row) {
      query.MoveTo(row);
      Note(view, query.FieldByName("NAME1").AsString(),
           VersionOf(query.FieldByName("NOTES1").AsString(),
                     query.FieldByName("NOTES3").AsString()));
    }
  });
  return view;
}

View EndOfFileView(const std::string& bytes) {
  using R = testing::EndOfFileReader;
  View view;
  for (const std::string& record : R::LiveRecords(bytes)) {
    if (record.size() != 640) {
      view[-2000 - static_cast<long>(view.size())] = -2;  // cut off by the end of the file
      continue;
    }
    Note(view, R::Field(record, kName1, 50),
         VersionOf(R::Field(record, kNotes1, 100), R::Field(record, kNotes3, 100)));
  }
  return view;
}

// One change of the run: the ops it made, and what the table holds once it returned.
struct Change {
  std::size_t end;  // ops made up to its return
  View after;
  bool batch = false;
};

TEST(PowerCut, EveryStateACutCanLeaveOpensWithWhatReturnedAndNoHalfRecords) {
  const std::string folder = testing::MakeTempFolder();
  std::vector<testing::TestEntry> start;
  View expected;
  for (long id = 0; id < 3; ++id) {
    start.push_back({.name1 = "Entry " + std::to_string(id), .notes1 = "v0", .notes3 = "w0"});
    expected[id] = 0;
  }
  testing::WriteTestTable(folder, start);
  const std::string initial = FileBytes(folder + "VESK.DBF");

  std::vector<Change> changes;
  {
    Recorder recorder;
    Query query("Query1");
    testing::OpenQuery1(query, folder);
    auto find = [&](long id) {
      for (int row = 0; row < query.RecordCount(); ++row) {
        query.MoveTo(row);
        if (query.FieldByName("NAME1").AsString() == "Entry " + std::to_string(id)) return;
      }
      FAIL() << "no entry " << id;
    };
    long next_id = 3;
    long version = 1;
    for (int step = 0; step < 16; ++step) {
      bool batch = false;
      if (step % 4 == 0 || step == 1) {
        query.Append();
        query.FieldByName("NAME1").SetAsString("Entry " + std::to_string(next_id));
        query.FieldByName("NOTES1").SetAsString("v" + std::to_string(version));
        query.FieldByName("NOTES3").SetAsString("w" + std::to_string(version));
        query.Post();
        expected[next_id++] = version++;
      } else if (step % 4 == 1 || step % 4 == 2) {
        const long id = (step * 7) % static_cast<long>(expected.size());
        const long target = std::next(expected.begin(), id)->first;
        find(target);
        query.Edit();
        query.FieldByName("NOTES1").SetAsString("v" + std::to_string(version));
        query.FieldByName("NOTES3").SetAsString("w" + std::to_string(version));
        query.Post();
        expected[target] = version++;
      } else if (step == 3 || step == 11) {
        int left = 3;  // a batch, as an import appends
        AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
          values[0] = "Entry " + std::to_string(next_id);
          values[8] = "v" + std::to_string(version);
          values[10] = "w" + std::to_string(version);
          expected[next_id++] = version++;
          return --left >= 0;
        });
        --next_id, --version;
        expected.erase(next_id);
        batch = true;
      } else {
        const long target = std::next(expected.begin(), step % expected.size())->first;
        find(target);
        query.Delete();
        expected.erase(target);
      }
      changes.push_back({recorder.ops.size(), expected, batch});
    }
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::vector<Op> ops = recorder.ops;
    recorder.ops.clear();

    // Every state: the ops up to a flush kept, then any subset of the next flush's pieces.
    std::vector<std::size_t> flushes = {0};  // ops kept for sure: none, or up to each flush
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].kind == 'S') flushes.push_back(i + 1);
    }
    const std::string probe_folder = testing::MakeTempFolder();
    const std::string probe = probe_folder + "VESK.DBF";
    long states = 0, torn_updates = 0;
    long batch_states = 0, opened_batches = 0, finished_batches = 0;
    std::string durable = initial;
    std::size_t applied = 0;
    for (std::size_t kept : flushes) {
      for (; applied < kept; ++applied) Apply(durable, ops[applied]);
      std::vector<Op> pieces;
      for (std::size_t i = kept; i < ops.size() && ops[i].kind != 'S'; ++i) {
        for (Op& piece : Pieces(ops[i])) pieces.push_back(std::move(piece));
      }
      ASSERT_LE(pieces.size(), 12u) << "too many pieces between two flushes";
      // What returned before the cut, and the change that was under way.
      const Change* done = nullptr;
      const Change* under_way = nullptr;
      for (const Change& c : changes) {
        if (c.end <= kept) done = &c;
        if (c.end > kept && under_way == nullptr) under_way = &c;
      }
      const View before = done ? done->after : View{{0, 0}, {1, 0}, {2, 0}};
      for (std::uint32_t subset = 0; subset < (1u << pieces.size()); ++subset) {
        std::string bytes = durable;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
          if (subset & (1u << p)) Apply(bytes, pieces[p]);
        }
        // A new file each time (written aside, renamed in), as a fresh start would meet it.
        std::ofstream(probe + ".new", std::ios::binary) << bytes;
        ASSERT_EQ(::rename((probe + ".new").c_str(), probe.c_str()), 0);
        ++states;
        SCOPED_TRACE("flush " + std::to_string(kept) + ", pieces " + std::to_string(subset));
        const View untouched = EndOfFileView(bytes);
        std::string error;
        const View program = ProgramView(probe_folder, &error);
        ASSERT_EQ(error, "") << "a state the cut can leave does not open";
        ASSERT_EQ(EndOfFileView(FileBytes(probe)), program) << "the two kinds of reader disagree";
        if (under_way && under_way->batch) {
          ASSERT_TRUE(program == before || program == under_way->after)
              << "the program sees part of a batch";
          ASSERT_TRUE(untouched == before || untouched == under_way->after)
              << "a reader to the end of the file sees part of a batch";
          ++batch_states;
          opened_batches += program == under_way->after;
          // The count written by the open, not by the append.
          finished_batches +=
              program == under_way->after && bytes.substr(4, 4) != FileBytes(probe).substr(4, 4);
        }
        if (program == before || (under_way && program == under_way->after)) continue;
        ASSERT_NE(under_way, nullptr) << "a state after the last change differs from it";
        // Otherwise only the change under way may show, in one of the two ways it can.
        bool torn = false;
        for (const auto& [id, version] : program) {
          const bool was = before.count(id) && before.at(id) == version;
          const bool updating = under_way->after.size() == before.size() && before.count(id) &&
                                under_way->after.count(id) &&
                                under_way->after.at(id) != before.at(id);
          if (version == -1 && updating) {
            torn = true;  // the one record an update in place was writing
          } else {
            ASSERT_TRUE(was) << "entry " << id << " v" << version;
          }
        }
        for (const auto& [id, version] : before) {
          ASSERT_TRUE(program.count(id)) << "entry " << id << " that returned is lost";
        }
        torn_updates += torn;
      }
    }
    std::printf(
        "%ld power-cut states checked over %zu changes, %ld an update torn in place; %ld cut a "
        "batch: %ld open without it, %ld with it whole (%ld of them finished by the open)\n",
        states, changes.size(), torn_updates, batch_states, batch_states - opened_batches,
        opened_batches, finished_batches);
    EXPECT_GT(states, 100);
    EXPECT_GT(finished_batches, 0) << "no state needed the open to finish a batch";
  }
}

}  // namespace
}  // namespace quillory

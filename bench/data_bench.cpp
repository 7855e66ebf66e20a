// The engine and the datasets on a generated table, each figure beside the minimal scan of the
// same file (bench/MinimalScan.h) so that a slow or busy machine shows as such and a regression
// as a ratio. The table is folder/VESK.DBF, the folder given by QUILLORY_BENCH_FOLDER; it is
// changed by the append, update, delete and command benchmarks (about 10,000 records), which run
// last; bench/run_data_bench.sh runs those on a copy of the table.
//
// bench/run_data_bench.sh generates the tables, runs this and prints the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "MinimalScan.h"
#include "ProcessMemory.h"
#include "data/Dataset.h"
#include "data/EntryRecord.h"
#include "data/EntrySearch.h"
#include "data/LetterQuery.h"
#include "data/TableFile.h"

namespace quillory::bench {
namespace {

std::string Folder() {
  const char* folder = std::getenv("QUILLORY_BENCH_FOLDER");
  return folder ? folder : "";
}

std::string TablePath() { return FindTableFile(Folder(), std::string(kTableFileName)); }

// The largest private memory (RssAnon) seen after any benchmark is reported.
long peak_anon_kb = 0;
long baseline_anon_kb = 0;
void SampleMemory() { peak_anon_kb = std::max(peak_anon_kb, RssAnonKb()); }

// Query1 and Table1 as the running program holds them: opened as at start-up, then, when a
// letter is given, Query1 on that letter as after a tab click.
struct Program {
  Query query1{"Query1"};
  Table table1{"Table1"};
  explicit Program(char letter = 0) {
    query1.SetDatabaseName(Folder());
    query1.AddSql(std::string(kStartSql));
    table1.SetDatabaseName(Folder());
    table1.SetTableName(std::string(kTableFileName));
    query1.Open();
    table1.Open();
    if (letter) SelectInitial(query1, LetterPattern(letter));
  }
};

// Which letter has the fewest and which the most entries (at least one), from the scan.
char SmallestLetter() {
  char best = 'A';
  std::uint64_t fewest = ~0ull;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::uint64_t n = MinimalScan(TablePath(), c).letter;
    if (n > 0 && n < fewest) fewest = n, best = c;
  }
  return best;
}

void BM_MinimalScan(benchmark::State& state) {
  const std::string path = TablePath();
  ScanCounts counts;
  for (auto _ : state) {
    counts = MinimalScan(path, 'M');
    benchmark::DoNotOptimize(counts);
  }
  state.counters["live"] = static_cast<double>(counts.live);
  state.counters["letter"] = static_cast<double>(counts.letter);
}
BENCHMARK(BM_MinimalScan)->Unit(benchmark::kMillisecond);

// What start-up does to the data: Query1 on the start text, then Table1.
void BM_OpenBoth(benchmark::State& state) {
  for (auto _ : state) {
    Program program;
    benchmark::DoNotOptimize(program.table1.RecordCount());
  }
  SampleMemory();
}
BENCHMARK(BM_OpenBoth)->Unit(benchmark::kMillisecond);

// A tab click: SelectInitial for a letter and the counts text, both datasets already open.
// Alternates between the two largest letters so that no result is simply kept.
void BM_LetterSwitch(benchmark::State& state) {
  Program program;
  const std::string patterns[2] = {LetterPattern('M'), LetterPattern('S')};
  int i = 0;
  for (auto _ : state) {
    SelectInitial(program.query1, patterns[i ^= 1]);
    benchmark::DoNotOptimize(EntryCountsText(program.query1, program.table1));
  }
  state.counters["rows"] = program.query1.RecordCount();
  SampleMemory();
}
BENCHMARK(BM_LetterSwitch)->Unit(benchmark::kMicrosecond);

// The rows a grid shows: 25 rows of the four grid columns from the middle of the result, for the
// smallest letter (arg 0; a result of fewer rows is read round again) and for M (arg 1). The
// cost must not depend on the size of the result.
void BM_GridRows(benchmark::State& state) {
  const char letter = state.range(0) ? 'M' : SmallestLetter();
  Program program(letter);
  const int rows = program.query1.RecordCount();
  const int first = std::max(0, rows / 2 - 12);
  for (auto _ : state) {
    for (int k = 0; k < 25; ++k) {
      const int row = first + k % (rows - first);
      for (int field = 0; field < 4; ++field) {  // NAME1, NAME2, TOWN, PHONE: Query1's first four
        benchmark::DoNotOptimize(program.query1.RowValue(row, field));
      }
    }
  }
  state.counters["rows"] = rows;
  state.SetLabel(std::string(1, letter));
  SampleMemory();
}
BENCHMARK(BM_GridRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Find: from the start of a search (the table file opened, the thread started) to its first
// results, for a text that about one entry in forty holds ("emile" also finds "Émile").
void BM_FindFirstResults(benchmark::State& state) {
  const std::string path = TablePath();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    EntrySearch search(path, "emile");
    search.WaitForMore(0, std::chrono::seconds(10));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(search.FoundCount());
  }
  SampleMemory();
}
BENCHMARK(BM_FindFirstResults)->UseManualTime()->Unit(benchmark::kMillisecond);

// Find over the whole table, to the last result: a text that no entry holds (arg 0, every byte
// of every record passed over) and one that many hold (arg 1).
void BM_FindAll(benchmark::State& state) {
  const std::string path = TablePath();
  const char* text = state.range(0) ? "emile" : "zqxj";
  std::size_t found = 0;
  for (auto _ : state) {
    EntrySearch search(path, text);
    while (!search.Finished()) search.WaitForMore(search.FoundCount(), std::chrono::seconds(1));
    found = search.FoundCount();
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetLabel(text);
  SampleMemory();
}
BENCHMARK(BM_FindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One change as the entry dialog makes it, flush included, on Query1 holding the letter M.
void BM_Append(benchmark::State& state) {
  Program program('M');
  int n = 0;
  for (auto _ : state) {
    program.query1.Append();
    program.query1.FieldByName("NAME1").SetAsString("Mbench " + std::to_string(++n));
    program.query1.FieldByName("TOWN").SetAsString("Benchton");
    program.query1.Post();
  }
  SampleMemory();
}
BENCHMARK(BM_Append)->Iterations(200)->Unit(benchmark::kMillisecond);

// A batch of 1,000 entries as an import appends it (its note, five flushes), table opened anew.
void BM_AppendBatch(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    int left = 1000;
    AppendEntries(Folder(), [&](std::array<std::string, kEntryFieldCount>& values) {
      values[0] = "Mbatch " + std::to_string(++n);
      values[4] = "Benchton";
      return left-- > 0;
    });
  }
  SampleMemory();
}
BENCHMARK(BM_AppendBatch)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Update(benchmark::State& state) {
  Program program('M');
  const int rows = program.query1.RecordCount();
  int n = 0;
  for (auto _ : state) {
    program.query1.MoveTo(static_cast<int>((n * 7919L) % rows));
    program.query1.Edit();
    program.query1.FieldByName("NOTES1").SetAsString("updated " + std::to_string(++n));
    program.query1.Post();
  }
  SampleMemory();
}
BENCHMARK(BM_Update)->Iterations(200)->Unit(benchmark::kMillisecond);

// Makes the n-th of a spread of rows under M current (a prime stride, so that changes land all over
// the file rather than in one cached page); false, with the benchmark marked, when none is left.
bool MoveToSpreadRow(Program& program, int n, benchmark::State& state) {
  const int rows = program.query1.RecordCount();
  if (rows == 0) {
    state.SkipWithError("no entries left under M");
    return false;
  }
  program.query1.MoveTo(static_cast<int>((n * 7919L) % rows));
  return true;
}

void BM_Delete(benchmark::State& state) {
  Program program('M');
  int n = 0;
  for (auto _ : state) {
    if (!MoveToSpreadRow(program, ++n, state)) break;
    program.query1.Delete();
  }
  SampleMemory();
}
BENCHMARK(BM_Delete)->Iterations(200)->Unit(benchmark::kMillisecond);

// The Delete Entry command as the main window runs it: the deletion, both datasets refreshed, the
// counts text. The write watch knows the change for our own, so neither refresh reads the table
// again.
void BM_DeleteEntryCommand(benchmark::State& state) {
  Program program('M');
  int n = 0;
  for (auto _ : state) {
    if (!MoveToSpreadRow(program, ++n, state)) break;
    program.query1.Delete();
    program.query1.Refresh();
    program.table1.Refresh();
    benchmark::DoNotOptimize(EntryCountsText(program.query1, program.table1));
  }
  SampleMemory();
}
BENCHMARK(BM_DeleteEntryCommand)->Iterations(50)->Unit(benchmark::kMillisecond);

// Add Entry's store as the entry dialog and the main window run it: a new record with the
// dialog's fields, the query refreshed (which stores it), the counts text.
void BM_AddEntryCommand(benchmark::State& state) {
  Program program('M');
  int n = 0;
  for (auto _ : state) {
    program.query1.Append();
    program.query1.FieldByName("NAME1").SetAsString("Mbench add " + std::to_string(++n));
    program.query1.FieldByName("TOWN").SetAsString("Benchton");
    program.query1.Refresh();
    benchmark::DoNotOptimize(EntryCountsText(program.query1, program.table1));
  }
  SampleMemory();
}
BENCHMARK(BM_AddEntryCommand)->Iterations(50)->Unit(benchmark::kMillisecond);

// Amend's store: a changed field of the current entry, the query refreshed, the counts text.
void BM_AmendEntryCommand(benchmark::State& state) {
  Program program('M');
  int n = 0;
  for (auto _ : state) {
    if (!MoveToSpreadRow(program, ++n, state)) break;
    program.query1.Edit();
    program.query1.FieldByName("NOTES1").SetAsString("amended " + std::to_string(n));
    program.query1.Refresh();
    benchmark::DoNotOptimize(EntryCountsText(program.query1, program.table1));
  }
  SampleMemory();
}
BENCHMARK(BM_AmendEntryCommand)->Iterations(50)->Unit(benchmark::kMillisecond);

// Reports the memory figures gathered above (no timing of its own).
void BM_Memory(benchmark::State& state) {
  for (auto _ : state) {
  }
  SampleMemory();
  state.counters["peak_private_kb"] = static_cast<double>(peak_anon_kb);
  state.counters["baseline_private_kb"] = static_cast<double>(baseline_anon_kb);
}
BENCHMARK(BM_Memory)->Iterations(1);

}  // namespace
}  // namespace quillory::bench

int main(int argc, char** argv) {
  if (quillory::bench::TablePath().empty()) {
    std::fprintf(stderr, "Set QUILLORY_BENCH_FOLDER to a folder holding a VESK.DBF\n");
    return 1;
  }
  quillory::bench::baseline_anon_kb = quillory::bench::RssAnonKb();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

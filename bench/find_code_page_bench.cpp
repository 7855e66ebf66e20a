// Find in a UTF-8 book beside the same entries in a Windows-1252 one: the whole table searched
// to its last result, for a text no entry holds, a text many hold (ASCII, and with an accent,
// which a UTF-8 book must fold character by character), and in the UTF-8 book a Greek text.
// The tables are QUILLORY_BENCH_WESTERN/VESK.DBF and QUILLORY_BENCH_UTF8/VESK.DBF;
// bench/run_find_code_page_bench.sh generates them and prints the UTF-8 time as a ratio to the
// Windows-1252 one. Real time: the search runs on a thread of its own.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "data/EntrySearch.h"
#include "data/TableFile.h"

namespace quillory::bench {
namespace {

std::string TablePath(const char* variable) {
  const char* folder = std::getenv(variable);
  return FindTableFile(folder ? folder : "", std::string(kTableFileName));
}

// Texts in UTF-8; the Windows-1252 book is searched for the same text in its own bytes.
constexpr const char* kTexts[] = {"zqxj", "emile", "\xC3\xA9mile", "\xCF\x83\xCE\xBF\xCF\x86"};

void Search(benchmark::State& state, const char* variable, bool utf8) {
  const std::string path = TablePath(variable);
  const char* text = kTexts[state.range(0)];
  bool ok = true;
  const std::string bytes = utf8 ? std::string(text) : Utf8ToCp1252(text, &ok);
  if (!ok) {
    state.SkipWithError("the Windows-1252 book cannot hold this text");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) found = FindEntries(path, bytes).size();
  state.counters["found"] = static_cast<double>(found);
  state.SetLabel(text);
}

void BM_FindWestern(benchmark::State& state) { Search(state, "QUILLORY_BENCH_WESTERN", false); }
void BM_FindUtf8(benchmark::State& state) { Search(state, "QUILLORY_BENCH_UTF8", true); }
BENCHMARK(BM_FindWestern)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUtf8)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory::bench

BENCHMARK_MAIN();

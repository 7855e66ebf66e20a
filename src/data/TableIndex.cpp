#include "data/TableIndex.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>
#include <list>
#include <mutex>
#include <utility>

#include "data/CodePage.h"
#include "data/DbfFormat.h"
#include "data/ForeignWriteWatch.h"

namespace quillory {
namespace {

struct CacheEntry {
  dev_t device;
  ino_t inode;
  std::shared_ptr<TableIndex> index;
};

// A few recently used tables stay indexed after they close, so that closing and reopening the
// same unchanged file (as every letter switch does) costs nothing.
constexpr std::size_t kCachedTables = 4;
std::mutex cache_mutex;
std::list<CacheEntry>& Cache() {
  static auto* cache = new std::list<CacheEntry>();
  return *cache;
}

// A field's value without its trailing blanks and NULs; eight blanks at a time, since names
// are mostly short in wide fields.
std::size_t TrimmedLength(const unsigned char* value, std::size_t width) {
  std::size_t n = width;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, value + n - 8, 8);
    if (word != 0x2020202020202020ull) break;
    n -= 8;
  }
  while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\0')) --n;
  return n;
}

// The bytes that name order compares for a record: its key, the folded rest of NAME1, a 0 (no
// folded byte is 0, so a shorter NAME1 comes first), the folded NAME2. Writes at most `room`
// bytes and returns the whole length, or room + 1 for any longer one.
std::size_t NameSequence(const TableIndex& index, const unsigned char* record, std::uint8_t* out,
                         std::size_t room) {
  const std::uint8_t* fold = index.fold;
  const bool utf8 = index.text_fold.Utf8();
  std::size_t length = 0;
  std::string folded;
  // `first` tells to leave out the value's first character, which the key stands for.
  auto put_value = [&](int offset, int width, bool first) {
    const unsigned char* value = record + offset;
    const std::size_t end = TrimmedLength(value, static_cast<std::size_t>(width));
    if (utf8) {
      const std::string_view text(reinterpret_cast<const char*>(value), end);
      std::size_t at = 0;
      if (first && at < end) DecodeUtf8(text, at);
      folded = index.text_fold.Fold(text.substr(at));
      for (const char c : folded) {
        if (length == room) return false;
        out[length++] = static_cast<std::uint8_t>(c);
      }
      return true;
    }
    for (std::size_t i = first ? 1 : 0; i < end; ++i) {
      if (length == room) return false;
      out[length++] = fold[value[i]];
    }
    return true;
  };
  out[length++] = index.name1_offset < 0 ? 1 : index.NameKey(record);
  if (index.name1_offset >= 0 && !put_value(index.name1_offset, index.name1_width, true)) {
    return room + 1;
  }
  if (length == room) return room + 1;
  out[length++] = 0;
  if (index.name2_offset >= 0 && !put_value(index.name2_offset, index.name2_width, false)) {
    return room + 1;
  }
  return length;
}

// Room for the whole sequence of any record: two fields of at most 255 bytes and the 0.
constexpr std::size_t kSequenceRoom = 2 * 255 + 2;

// A record's place in name order while the lists are sorted after a reading: the first 19 bytes
// of its sequence (0 after its end) as three numbers, whether the sequence is longer (the lowest
// bit, so that an equal sequence that ends comes first), and its number. Two keys that differ in
// their bytes are ordered by them; equal ones by the number unless both were cut, when the
// records themselves are read.
constexpr std::size_t kSortText = 19;
struct SortKey {
  std::uint64_t high;  // bytes 0-7, the first the most significant
  std::uint64_t middle;  // bytes 8-15
  std::uint32_t low;   // bytes 16-18, then the cut bit
  std::uint32_t n;
  std::uint8_t Key() const { return static_cast<std::uint8_t>(high >> 56); }
};
static_assert(sizeof(SortKey) == 24);

SortKey MakeSortKey(const TableIndex& index, const unsigned char* record, std::uint32_t n) {
  std::uint8_t bytes[kSortText + 1] = {};
  const bool cut = NameSequence(index, record, bytes, kSortText) > kSortText;
  SortKey k{0, 0, 0, n};
  for (int i = 0; i < 8; ++i) k.high = k.high << 8 | bytes[i];
  for (int i = 8; i < 16; ++i) k.middle = k.middle << 8 | bytes[i];
  k.low = static_cast<std::uint32_t>(bytes[16]) << 24 | static_cast<std::uint32_t>(bytes[17]) << 16 |
          static_cast<std::uint32_t>(bytes[18]) << 8 | (cut ? 1u : 0u);
  return k;
}

struct ScanContext {
  const TableIndex* index;
  std::uint32_t record_length;
  std::uint32_t live;
  SortKey* sort_keys;  // one per record, by record number; nullptr without NAME1
};

// The loop that an open of a large table spends its time in: one byte of output per record, and
// the name-order key of each live one (a deleted one's key is 0, the deleted mark).
void VisitRun(const unsigned char* records, std::uint32_t first, std::uint32_t count,
              void* context) {
  auto* c = static_cast<ScanContext*>(context);
  std::uint8_t* keys = const_cast<std::uint8_t*>(c->index->keys.data()) + first;
  const std::uint32_t length = c->record_length;
  std::uint32_t live = 0;
  if (c->index->name1_offset < 0) {
    for (std::uint32_t i = 0; i < count; ++i, records += length) {
      keys[i] = records[0] == kDbfDeleted ? TableIndex::kDeleted : 1;
      live += keys[i];
    }
  } else if (c->sort_keys == nullptr) {
    const TableIndex& index = *c->index;
    for (std::uint32_t i = 0; i < count; ++i, records += length) {
      const bool deleted = records[0] == kDbfDeleted;
      keys[i] = deleted ? TableIndex::kDeleted : index.NameKey(records);
      live += !deleted;
    }
  } else {
    const TableIndex& index = *c->index;
    SortKey* sort = c->sort_keys + first;
    for (std::uint32_t i = 0; i < count; ++i, records += length) {
      const bool deleted = records[0] == kDbfDeleted;
      keys[i] = deleted ? TableIndex::kDeleted : index.NameKey(records);
      if (deleted) {
        sort[i] = SortKey{0, 0, 0, first + i};
      } else {
        sort[i] = MakeSortKey(*c->index, records, first + i);
        ++live;
      }
    }
  }
  c->live += live;
}

// How many threads a reading of `records` records uses: one for a small table, else as many as
// there are cores (up to sixteen).
unsigned ReadingThreads(std::uint32_t records) {
  if (records < 200'000) return 1;
  return std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
}

// The key of a first byte: folded for matching, NUL padding read as an empty value (a blank),
// and never the deleted mark.
const std::uint8_t* MakeKeyFold(bool accents) {
  static const auto tables = [] {
    std::array<std::array<std::uint8_t, 256>, 2> t{};
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 256; ++b) {
        std::uint8_t key = FoldTable(a == 1)[b == 0 ? ' ' : b];
        t[a][b] = key == TableIndex::kDeleted ? 1 : key;
      }
    }
    return t;
  }();
  return tables[accents ? 1 : 0].data();
}

bool SortLess(const SortKey& a, const SortKey& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.middle != b.middle) return a.middle < b.middle;
  if (a.low != b.low) return a.low < b.low;
  return a.n < b.n;
}

// Keys that are equal and both cut are ordered by number by SortLess; each run of them is put in
// name order from the records, each read once.
void OrderCutRuns(SortKey* begin, SortKey* end, const TableIndex& index, const DbfTable& table) {
  std::string record;
  std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>> run;
  for (SortKey* p = begin; p < end;) {
    SortKey* q = p + 1;
    if ((p->low & 1) != 0) {
      while (q < end && q->high == p->high && q->middle == p->middle && q->low == p->low) ++q;
    }
    if (q - p > 1) {
      run.clear();
      for (SortKey* k = p; k < q; ++k) {
        std::vector<std::uint8_t> sequence(kSequenceRoom);
        std::size_t length = 0;
        if (table.ReadRecord(k->n, record)) {
          length = NameSequence(index, reinterpret_cast<const unsigned char*>(record.data()),
                                sequence.data(), kSequenceRoom);
        }
        sequence.resize(length);
        run.emplace_back(std::move(sequence), k->n);
      }
      std::sort(run.begin(), run.end());
      for (std::size_t i = 0; i < run.size(); ++i) p[i].n = run[i].second;
    }
    p = q;
  }
}

// Sorts the keys of each bucket (the keys grouped by their first two bytes), on several threads
// for a large table; the buckets of one index key follow each other.
void SortBuckets(SortKey* sort_keys, const std::vector<std::uint32_t>& starts,
                 const TableIndex& index, const DbfTable& table) {
  const std::size_t buckets = starts.size() - 1;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t b; (b = next.fetch_add(1)) < buckets;) {
      if (starts[b + 1] - starts[b] < 2) continue;
      SortKey* begin = sort_keys + starts[b];
      SortKey* end = sort_keys + starts[b + 1];
      std::sort(begin, end, SortLess);
      OrderCutRuns(begin, end, index, table);
    }
  };
  const unsigned helpers = ReadingThreads(starts.back()) - 1;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

// The per-key lists and the block counts, from the keys; each list in name order from the sort
// keys (one per record, by number), when the table has NAME1.
void BuildLists(TableIndex& index, const DbfTable& table, SortKey* sort_keys) {
  const std::vector<std::uint8_t>& keys = index.keys;
  std::array<std::uint32_t, 256> counts{};
  for (const std::uint8_t key : keys) ++counts[key];
  for (int key = 0; key < 256; ++key) {
    std::vector<std::uint32_t>().swap(index.by_key[key]);  // gives the old lists' memory back
    if (key != TableIndex::kDeleted) index.by_key[key].reserve(counts[key]);
  }
  const std::uint32_t count = static_cast<std::uint32_t>(keys.size());
  index.live_before_block.assign((count + TableIndex::kRankBlock - 1) / TableIndex::kRankBlock, 0);
  index.live_before_block.shrink_to_fit();
  std::uint32_t live = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    if (n % TableIndex::kRankBlock == 0) index.live_before_block[n / TableIndex::kRankBlock] = live;
    const std::uint8_t key = keys[n];
    if (key == TableIndex::kDeleted) continue;
    if (sort_keys == nullptr) index.by_key[key].push_back(n);
    ++live;
  }
  if (sort_keys == nullptr) return;
  // The keys into buckets by their first two bytes in place (each goes straight to its bucket),
  // so that even the largest letter is sorted in many parts at once.
  constexpr std::size_t kBuckets = 1 << 16;
  auto bucket_of = [](const SortKey& k) { return static_cast<std::size_t>(k.high >> 48); };
  std::vector<std::uint32_t> starts(kBuckets + 1, 0);
  for (std::uint32_t i = 0; i < count; ++i) ++starts[bucket_of(sort_keys[i]) + 1];
  for (std::size_t b = 0; b < kBuckets; ++b) starts[b + 1] += starts[b];
  std::vector<std::uint32_t> cursor(starts.begin(), starts.end() - 1);
  for (std::size_t b = 0; b < kBuckets; ++b) {
    while (cursor[b] < starts[b + 1]) {
      SortKey& k = sort_keys[cursor[b]];
      const std::size_t home = bucket_of(k);
      if (home == b) {
        ++cursor[b];
      } else {
        std::swap(k, sort_keys[cursor[home]++]);
      }
    }
  }
  SortBuckets(sort_keys, starts, index, table);
  for (std::uint32_t i = starts[1 << 8]; i < count; ++i) {  // key 0 (deleted) left out
    index.by_key[sort_keys[i].Key()].push_back(sort_keys[i].n);
  }
}

std::atomic<bool> file_order_only{false};

void Rebuild(TableIndex& index, const DbfTable& table) {
  // The watch begins before the reading, so that no write after it can go unseen; so does the
  // count of our own writes, so that one made during the reading is taken for untold.
  if (index.watch == nullptr) index.watch = std::make_unique<ForeignWriteWatch>(table.Descriptor());
  index.own_writes = table.WritesByThisProcess();
  const DbfLayout& layout = table.Layout();
  const int name1 = layout.FindField("NAME1");
  index.name1_offset = name1 >= 0 ? layout.fields[name1].offset : -1;
  index.name1_width = name1 >= 0 ? layout.fields[name1].width : 0;
  const int name2 = layout.FindField("NAME2");
  index.name2_offset = name2 >= 0 ? layout.fields[name2].offset : -1;
  index.name2_width = name2 >= 0 ? layout.fields[name2].width : 0;
  index.code_page = layout.code_page;
  index.text_fold = TextFold(layout.code_page);
  index.fold = MakeKeyFold(layout.code_page == kWindows1252);
  index.keys.assign(table.RecordCount(), TableIndex::kDeleted);
  index.keys.shrink_to_fit();
  // One sort key per record for the time of the reading, given back before the index is used.
  // The file is read in as many parts as there are threads for it.
  const std::uint32_t count = table.RecordCount();
  std::unique_ptr<SortKey[]> sort_keys;
  if (index.name1_offset >= 0 && !file_order_only.load()) {
    sort_keys.reset(new SortKey[std::max<std::uint32_t>(1, count)]);
  }
  const unsigned parts = sort_keys ? ReadingThreads(count) : 1;  // alone, the scan is quicker
  std::vector<ScanContext> contexts(parts, ScanContext{&index, layout.record_length, 0, sort_keys.get()});
  std::vector<std::exception_ptr> errors(parts);
  auto read_part = [&](unsigned part) {
    const std::uint32_t first = static_cast<std::uint32_t>(std::uint64_t{count} * part / parts);
    const std::uint32_t last = static_cast<std::uint32_t>(std::uint64_t{count} * (part + 1) / parts);
    try {
      table.Scan(first, last, VisitRun, &contexts[part]);
    } catch (...) {
      errors[part] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned part = 1; part < parts; ++part) threads.emplace_back(read_part, part);
  read_part(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  index.live = 0;
  for (const ScanContext& c : contexts) index.live += c.live;
  BuildLists(index, table, sort_keys.get());
  ++index.readings;
}

}  // namespace

std::uint8_t TableIndex::KeyOf(const unsigned char* record) const {
  if (record[0] == kDbfDeleted) return kDeleted;
  if (name1_offset < 0) return 1;
  return NameKey(record);
}

std::uint32_t TableIndex::LiveRecordAt(std::uint32_t row) const {
  // The last block with at most `row` live records before it holds the record.
  auto block = std::upper_bound(live_before_block.begin(), live_before_block.end(), row);
  const std::uint32_t b = static_cast<std::uint32_t>(block - live_before_block.begin()) - 1;
  std::uint32_t seen = live_before_block[b];
  for (std::uint32_t n = b * kRankBlock;; ++n) {
    if (keys[n] == kDeleted) continue;
    if (seen == row) return n;
    ++seen;
  }
}

std::int64_t TableIndex::PositionOfLive(std::uint32_t n) const {
  if (n >= keys.size() || keys[n] == kDeleted) return -1;
  const std::uint32_t b = n / kRankBlock;
  std::int64_t position = live_before_block[b];
  for (std::uint32_t k = b * kRankBlock; k < n; ++k) position += keys[k] != kDeleted;
  return position;
}

int TableIndex::CompareNames(const unsigned char* a, std::uint32_t a_number,
                             const unsigned char* b, std::uint32_t b_number) const {
  std::uint8_t sa[kSequenceRoom], sb[kSequenceRoom];
  const std::size_t la = NameSequence(*this, a, sa, kSequenceRoom);
  const std::size_t lb = NameSequence(*this, b, sb, kSequenceRoom);
  const int c = std::memcmp(sa, sb, std::min(la, lb));
  if (c != 0) return c;
  if (la != lb) return la < lb ? -1 : 1;
  return a_number < b_number ? -1 : a_number > b_number ? 1 : 0;
}

std::size_t TableIndex::NamePlace(const std::vector<std::uint32_t>& list, const DbfTable& table,
                                  const unsigned char* record, std::uint32_t n) const {
  std::size_t low = 0, high = list.size();
  std::string other;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    // A record the file no longer holds reads as coming first: the search still ends.
    const bool before =
        !table.ReadRecord(list[mid], other) ||
        CompareNames(reinterpret_cast<const unsigned char*>(other.data()), list[mid], record, n) < 0;
    if (before) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

std::int64_t TableIndex::FindInList(const std::vector<std::uint32_t>& list, const DbfTable& table,
                                    std::uint32_t n) const {
  std::string record;
  if (table.ReadRecord(n, record)) {
    const std::size_t at =
        NamePlace(list, table, reinterpret_cast<const unsigned char*>(record.data()), n);
    if (at < list.size() && list[at] == n) return static_cast<std::int64_t>(at);
  }
  const auto it = std::find(list.begin(), list.end(), n);
  return it == list.end() ? -1 : it - list.begin();
}

const std::array<std::uint32_t, 257>& TableIndex::KeyStarts() const {
  if (key_starts_generation_ != generation) {
    key_starts_[0] = 0;
    for (int key = 0; key < 256; ++key) {
      key_starts_[key + 1] = key_starts_[key] + static_cast<std::uint32_t>(by_key[key].size());
    }
    key_starts_generation_ = generation;
  }
  return key_starts_;
}

std::uint32_t TableIndex::NameOrderRecordAt(std::uint32_t row) const {
  const auto& starts = KeyStarts();
  const int key = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), row) -
                                   starts.begin()) - 1;
  return by_key[key][row - starts[key]];
}

std::int64_t TableIndex::NameOrderPositionOf(const DbfTable& table, std::uint32_t n) const {
  if (n >= keys.size() || keys[n] == kDeleted) return -1;
  const std::int64_t at = FindInList(by_key[keys[n]], table, n);
  return at < 0 ? -1 : KeyStarts()[keys[n]] + at;
}

void TableIndex::PutInNameOrder(std::vector<std::uint32_t>& records) const {
  std::vector<bool> given(keys.size());
  std::vector<std::uint32_t> others;
  for (const std::uint32_t n : records) {
    if (n < keys.size() && keys[n] != kDeleted) {
      given[n] = true;
    } else {
      others.push_back(n);
    }
  }
  std::size_t row = 0;
  for (const std::vector<std::uint32_t>& list : by_key) {
    for (const std::uint32_t n : list) {
      if (given[n]) records[row++] = n;
    }
  }
  std::copy(others.begin(), others.end(), records.begin() + static_cast<std::ptrdiff_t>(row));
}

void TableIndex::NoteAppended(const DbfTable& table, std::uint32_t first,
                              const std::string* records, std::uint32_t count) {
  if (keys.size() != first) {
    // Another copy changed the file between our look and our append lock, and what it did
    // besides appending is unknown: read it all again (ours included).
    Rebuild(*this, table);
  } else {
    // Each new record's place among the old ones of its key, found before any list changes;
    // then each list that gains records is merged once, so that a large batch costs one pass.
    struct Placed {
      std::uint8_t key;
      std::size_t place;
      std::uint32_t i;
    };
    std::vector<Placed> placed;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t n = first + i;
      const auto* bytes = reinterpret_cast<const unsigned char*>(records[i].data());
      const std::uint8_t key = KeyOf(bytes);
      if (n % kRankBlock == 0) live_before_block.push_back(live);
      keys.push_back(key);
      if (key == kDeleted) continue;
      placed.push_back({key, NamePlace(by_key[key], table, bytes, n), i});
      ++live;
    }
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
      if (a.key != b.key) return a.key < b.key;
      if (a.place != b.place) return a.place < b.place;
      return CompareNames(reinterpret_cast<const unsigned char*>(records[a.i].data()),
                          first + a.i,
                          reinterpret_cast<const unsigned char*>(records[b.i].data()),
                          first + b.i) < 0;
    });
    for (std::size_t begin = 0; begin < placed.size();) {
      std::size_t end = begin;
      while (end < placed.size() && placed[end].key == placed[begin].key) ++end;
      std::vector<std::uint32_t>& list = by_key[placed[begin].key];
      if (end - begin == 1) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(placed[begin].place),
                    first + placed[begin].i);
      } else {
        std::vector<std::uint32_t> merged;
        merged.reserve(list.size() + (end - begin));
        std::size_t from = 0;
        for (std::size_t k = begin; k < end; ++k) {
          merged.insert(merged.end(), list.begin() + static_cast<std::ptrdiff_t>(from),
                        list.begin() + static_cast<std::ptrdiff_t>(placed[k].place));
          from = placed[k].place;
          merged.push_back(first + placed[k].i);
        }
        merged.insert(merged.end(), list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
        list.swap(merged);
      }
      begin = end;
    }
  }
  Noted(table);
}

void TableIndex::NoteUpdated(const DbfTable& table, std::uint32_t n, const std::string& record) {
  if (n < keys.size() && keys[n] != kDeleted) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    const std::uint8_t key = KeyOf(bytes);
    if (key != kDeleted) {
      // The file holds the new values already, so the old place is looked for by number.
      std::vector<std::uint32_t>& old_list = by_key[keys[n]];
      const auto it = std::find(old_list.begin(), old_list.end(), n);
      if (it != old_list.end()) old_list.erase(it);
      std::vector<std::uint32_t>& list = by_key[key];
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(NamePlace(list, table, bytes, n)), n);
      keys[n] = key;
    }
  }
  Noted(table);
}

void TableIndex::NoteDeleted(const DbfTable& table, std::uint32_t n) {
  if (n < keys.size() && keys[n] != kDeleted) {
    std::vector<std::uint32_t>& list = by_key[keys[n]];
    const std::int64_t at = FindInList(list, table, n);  // the flag aside, its bytes are as they were
    if (at >= 0) list.erase(list.begin() + at);
    keys[n] = kDeleted;
    --live;
    for (std::size_t b = n / kRankBlock + 1; b < live_before_block.size(); ++b) {
      --live_before_block[b];
    }
  }
  Noted(table);
}

void TableIndex::Noted(const DbfTable& table) {
  signature = table.Signature();
  own_writes = table.WritesByThisProcess();
  settled = false;
  ++generation;
}

namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How long a file time may stay the same while the file changes. Local Linux file systems
// stamp with the kernel's clock tick (a few milliseconds); a time of whole seconds comes from
// one that keeps seconds only (FAT keeps even seconds), where a whole tick is two seconds.
std::int64_t TickMargin(std::int64_t mtime_ns) {
  return mtime_ns % 1'000'000'000 == 0 ? 2'100'000'000 : 20'000'000;
}

// About what reading the first letters of one record costs, to weigh a short wait against a
// second reading of a large table.
constexpr std::int64_t kScanNsPerRecord = 30;

void Update(TableIndex& index, DbfTable& table, bool trust_unsettled) {
  // The clock is read before the file: every write that can share the file's time happened
  // before that time's tick ended, so if the tick ended before we began to read, we read them.
  std::int64_t began = NowNs();
  FileSignature now = table.Probe();
  // With a watch, size, time and count are only the first look: what tells another program's
  // change within the tick of ours is the watch's events, drained after the probe so that every
  // write completed before it is among them. Our own writes then never cost a new reading.
  const bool watched = index.watch != nullptr && index.watch->Active();
  const bool unchanged = now == index.signature && table.WritesByThisProcess() == index.own_writes;
  const bool foreign = watched && index.watch->ForeignWritesSince();  // drained either way
  if (unchanged && (watched ? !foreign : (index.settled || trust_unsettled))) return;
  // Size, time and count tell that the file changed, never what changed: an append by another
  // copy may come with its deletes and updates in place. Only a new reading is sound.
  const std::int64_t wait = now.mtime_ns + TickMargin(now.mtime_ns) - began;
  if (!watched && wait > 0 &&
      wait < static_cast<std::int64_t>(now.record_count) * kScanNsPerRecord) {
    // Read now, and the reading would not be settled: the next check would read it all again.
    // On a large table, waiting out the tick first is cheaper.
    timespec pause{wait / 1'000'000'000, wait % 1'000'000'000};
    nanosleep(&pause, nullptr);
    began = NowNs();
    now = table.Probe();
  }
  Rebuild(index, table);
  index.signature = now;
  index.settled = began - now.mtime_ns > TickMargin(now.mtime_ns);
  ++index.generation;
}

}  // namespace

void ListInFileOrderInThisProcess() { file_order_only.store(true); }

void SyncIndex(TableIndex& index, DbfTable& table) { Update(index, table, false); }

void CatchUpIndex(TableIndex& index, DbfTable& table) { Update(index, table, true); }

std::shared_ptr<TableIndex> AcquireIndex(DbfTable& table) {
  std::shared_ptr<TableIndex> index;
  {
    std::lock_guard<std::mutex> guard(cache_mutex);
    auto& cache = Cache();
    auto it = std::find_if(cache.begin(), cache.end(), [&](const CacheEntry& e) {
      return e.device == table.Device() && e.inode == table.Inode();
    });
    if (it != cache.end()) {
      index = it->index;
      cache.splice(cache.begin(), cache, it);
    } else {
      index = std::make_shared<TableIndex>();
      cache.push_front(CacheEntry{table.Device(), table.Inode(), index});
      if (cache.size() > kCachedTables) cache.pop_back();
    }
  }
  if (index->signature.header_length != table.Layout().header_length ||
      index->signature.record_length != table.Layout().record_length ||
      index->code_page != table.CodePage()) {
    // A different layout under the same inode, or a .cpg written or removed since: the keys
    // were made for another table.
    index->signature = FileSignature{};
  }
  SyncIndex(*index, table);
  return index;
}

}  // namespace quillory

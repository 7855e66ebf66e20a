#include "data/TableIndex.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <list>
#include <mutex>
#include <utility>

#include "data/CodePage.h"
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

struct ScanContext {
  const TableIndex* index;
  std::uint32_t record_length;
  std::uint8_t* keys;  // of record `base`
  std::uint32_t base;
  std::uint32_t live;
};

// The loop that an open of a large table spends its time in: one byte of output per record.
void VisitRun(const unsigned char* records, std::uint32_t first, std::uint32_t count,
              void* context) {
  auto* c = static_cast<ScanContext*>(context);
  std::uint8_t* keys = c->keys + (first - c->base);
  const std::uint32_t length = c->record_length;
  std::uint32_t live = 0;
  if (c->index->name1_offset < 0) {
    for (std::uint32_t i = 0; i < count; ++i, records += length) {
      keys[i] = records[0] == kDbfDeleted ? TableIndex::kDeleted : 1;
      live += keys[i];
    }
  } else if (!c->index->fold.Utf8()) {
    const std::uint8_t* fold = c->index->key_bytes;
    const int at = c->index->name1_offset;
    for (std::uint32_t i = 0; i < count; ++i, records += length) {
      const std::uint8_t key = fold[records[at]];
      const bool deleted = records[0] == kDbfDeleted;
      keys[i] = deleted ? TableIndex::kDeleted : key;
      live += !deleted;
    }
  } else {
    const TableIndex& index = *c->index;
    const int at = index.name1_offset;
    for (std::uint32_t i = 0; i < count; ++i, records += length) {
      const bool deleted = records[0] == kDbfDeleted;
      keys[i] =
          deleted ? TableIndex::kDeleted
                  : index.fold.FirstKey(records + at, static_cast<std::size_t>(index.name1_width));
      live += !deleted;
    }
  }
  c->live += live;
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

// The per-key lists and the block counts, from the keys.
void BuildLists(TableIndex& index) {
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
    index.by_key[key].push_back(n);
    ++live;
  }
}

void Rebuild(TableIndex& index, const DbfTable& table) {
  // The watch begins before the reading, so that no write after it can go unseen; so does the
  // count of our own writes, so that one made during the reading is taken for untold.
  if (index.watch == nullptr) index.watch = std::make_unique<ForeignWriteWatch>(table.Descriptor());
  index.own_writes = table.WritesByThisProcess();
  const DbfLayout& layout = table.Layout();
  const int name1 = layout.FindField("NAME1");
  index.name1_offset = name1 >= 0 ? layout.fields[name1].offset : -1;
  index.name1_width = name1 >= 0 ? layout.fields[name1].width : 0;
  index.code_page = layout.code_page;
  index.fold = TextFold(layout.code_page);
  index.key_bytes = MakeKeyFold(layout.code_page == kWindows1252);
  index.keys.assign(table.RecordCount(), TableIndex::kDeleted);
  index.keys.shrink_to_fit();
  ScanContext context{&index, layout.record_length, index.keys.data(), 0, 0};
  table.Scan(0, table.RecordCount(), VisitRun, &context);
  index.live = context.live;
  BuildLists(index);
  ++index.readings;
}

void Erase(std::vector<std::uint32_t>& list, std::uint32_t n) {
  auto it = std::lower_bound(list.begin(), list.end(), n);
  if (it != list.end() && *it == n) list.erase(it);
}

void Insert(std::vector<std::uint32_t>& list, std::uint32_t n) {
  auto it = std::lower_bound(list.begin(), list.end(), n);
  if (it == list.end() || *it != n) list.insert(it, n);
}

}  // namespace

std::uint8_t TableIndex::KeyOf(const unsigned char* record) const {
  if (record[0] == kDbfDeleted) return kDeleted;
  if (name1_offset < 0) return 1;
  return fold.FirstKey(record + name1_offset, static_cast<std::size_t>(name1_width));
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

void TableIndex::NoteAppended(const DbfTable& table, std::uint32_t first,
                              const std::string* records, std::uint32_t count) {
  if (keys.size() != first) {
    // Another copy changed the file between our look and our append lock, and what it did
    // besides appending is unknown: read it all again (ours included).
    Rebuild(*this, table);
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t n = first + i;
      const std::uint8_t key = KeyOf(reinterpret_cast<const unsigned char*>(records[i].data()));
      if (n % kRankBlock == 0) live_before_block.push_back(live);
      keys.push_back(key);
      if (key == kDeleted) continue;
      by_key[key].push_back(n);
      ++live;
    }
  }
  Noted(table);
}

void TableIndex::NoteUpdated(const DbfTable& table, std::uint32_t n, const std::string& record) {
  if (n < keys.size()) {
    const std::uint8_t key = KeyOf(reinterpret_cast<const unsigned char*>(record.data()));
    if (keys[n] != kDeleted && key != kDeleted && key != keys[n]) {
      Erase(by_key[keys[n]], n);
      Insert(by_key[key], n);
      keys[n] = key;
    }
  }
  Noted(table);
}

void TableIndex::NoteDeleted(const DbfTable& table, std::uint32_t n) {
  if (n < keys.size() && keys[n] != kDeleted) {
    Erase(by_key[keys[n]], n);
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

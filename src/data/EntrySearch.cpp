#include "data/EntrySearch.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DbfTable.h"
#include "data/EntryTableLayout.h"
#include "data/TextFold.h"

namespace quillory {
namespace {

bool IsPad(unsigned char c) { return c == ' ' || c == '\0'; }

// What a number may be written with besides its digits; left out on both sides of a comparison.
bool IsNumberSeparator(unsigned char c) {
  return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')' || c == '+' || c == '\0';
}

// Records per read: about a megabyte, so that a block takes a millisecond or two and the first
// results (and a cancel) never wait long.
// A multiple of 64, so that each block has whole words of the bits that mark what it found.
std::uint32_t BlockRecords(std::uint32_t record_length) {
  const std::uint32_t records = (1u << 20) / std::max<std::uint32_t>(1, record_length);
  return std::max<std::uint32_t>(64, records / 64 * 64);
}

}  // namespace

EntryMatcher::EntryMatcher(const DbfLayout& layout, std::string_view text)
    : fold_(TextFold(layout.code_page).ByteTable()), utf8_(IsUtf8(layout.code_page)) {
  for (int slot : MatchEntryFields(layout, "Query1")) {
    const DbfField& f = layout.fields[slot];
    fields_.push_back(
        Span{static_cast<std::uint32_t>(f.offset), static_cast<std::uint32_t>(f.offset + f.width)});
  }
  std::sort(fields_.begin(), fields_.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  field_of_.assign(layout.record_length, -1);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    std::fill(field_of_.begin() + fields_[i].begin, field_of_.begin() + fields_[i].end,
              static_cast<std::int8_t>(i));
    if (!spans_.empty() && spans_.back().end == fields_[i].begin) {
      spans_.back().end = fields_[i].end;  // neighbours make one run to sweep
    } else {
      spans_.push_back(fields_[i]);
    }
  }
  digits_ = NumberDigits(text);
  if (!digits_.empty()) {
    for (const char* name : {"PHONE", "FAX"}) {
      const DbfField& f = layout.fields[layout.FindField(name)];
      numbers_.push_back(Span{static_cast<std::uint32_t>(f.offset),
                              static_cast<std::uint32_t>(f.offset + f.width)});
    }
  }
  const std::string folded = TextFold(layout.code_page).Fold(text);
  needle_.assign(folded.begin(), folded.end());
  if (needle_.empty()) return;
  anchor_ = 0;
  while (anchor_ < needle_.size() && needle_[anchor_] == ' ') ++anchor_;
  all_blanks_ = anchor_ == needle_.size();
  ends_in_blank_ = needle_.back() == ' ';
  if (utf8_) {
    for (std::size_t at = 0; at < folded.size();) wide_ += DecodeUtf8(folded, at);
    if (!all_blanks_) MarkStarts(wide_[anchor_], may_start_);  // blanks are one byte each
  }
}

void EntryMatcher::MarkStarts(char32_t folded, std::array<bool, 256>& starts) {
  for (int b = 0; b < 0x80; ++b) starts[b] = FoldCodePoint(static_cast<char32_t>(b)) == folded;
  if (folded >= 0xDC80 && folded <= 0xDCFF) starts[folded & 0xFF] = true;  // a stray byte
  std::string bytes;
  auto mark = [&](char32_t cp) {
    bytes.clear();
    AppendUtf8(bytes, cp);
    starts[static_cast<unsigned char>(bytes[0])] = true;
  };
  if (folded >= 0x80) mark(folded);
  // Only the characters of the folding's two blocks fold to another one.
  for (char32_t cp = 0x80; cp < 0x2000; ++cp) {
    if (cp != folded && FoldCodePoint(cp) == folded) mark(cp);
  }
}

// Whether the needle sits at `start`, inside one field and before that field's trailing blanks.
bool EntryMatcher::MatchesAt(const unsigned char* record, std::uint32_t start) const {
  const std::int8_t field = field_of_[start];
  if (field < 0) return false;
  const std::uint32_t end = start + static_cast<std::uint32_t>(needle_.size());
  if (end > fields_[field].end) return false;
  for (std::size_t i = 0; i < needle_.size(); ++i) {
    if (fold_[record[start + i]] != needle_[i]) return false;
  }
  return EndsBeforeBlanks(record, end, field);
}

// The needle's characters at `start`, each read from the record and folded: a folded character
// may take other bytes than the record's (é against E), so the match's length is the record's.
bool EntryMatcher::MatchesAtUtf8(const unsigned char* record, std::uint32_t start) const {
  const std::int8_t field = field_of_[start];
  if (field < 0) return false;
  const std::string_view rest(reinterpret_cast<const char*>(record) + start,
                              fields_[field].end - start);
  std::size_t at = 0;
  for (const char32_t want : wide_) {
    if (at >= rest.size() || FoldCodePoint(DecodeUtf8(rest, at)) != want) return false;
  }
  return EndsBeforeBlanks(record, start + static_cast<std::uint32_t>(at), field);
}

// A needle that ends in a blank matches only where a byte of the value follows it; any other
// match ends on a byte of the value.
bool EntryMatcher::EndsBeforeBlanks(const unsigned char* record, std::uint32_t end,
                                    std::int8_t field) const {
  if (!ends_in_blank_) return true;
  for (std::uint32_t p = end; p < fields_[field].end; ++p) {
    if (!IsPad(record[p])) return true;
  }
  return false;
}

bool EntryMatcher::MatchesBlanks(const unsigned char* record) const {
  const std::string_view blanks(reinterpret_cast<const char*>(needle_.data()), needle_.size());
  for (const Span& f : fields_) {
    const std::string_view value = TrimFieldValue(
        std::string_view(reinterpret_cast<const char*>(record) + f.begin, f.end - f.begin));
    if (value.find(blanks) != std::string_view::npos) return true;
  }
  return false;
}

bool EntryMatcher::MatchesNumber(const unsigned char* record) const {
  char digits[256];
  for (const Span& f : numbers_) {
    std::size_t n = 0;
    for (std::uint32_t p = f.begin; p < f.end; ++p) {
      if (!IsNumberSeparator(record[p])) digits[n++] = static_cast<char>(record[p]);
    }
    if (std::string_view(digits, n).find(digits_) != std::string_view::npos) return true;
  }
  return false;
}

bool EntryMatcher::Matches(const unsigned char* record) const {
  if (needle_.empty()) return false;
  if (!digits_.empty() && MatchesNumber(record)) return true;
  if (all_blanks_) return MatchesBlanks(record);
  // A byte can fold to the anchor only if it equals it once bit 5 is set (the two letter cases
  // of ASCII) or has its high bit set (an accented letter, or a part of a UTF-8 character);
  // everything else is passed over.
  const std::uint8_t want = needle_[anchor_] | 0x20;
  const auto anchor = static_cast<std::uint32_t>(anchor_);
  auto candidate = [&](std::uint32_t p) {
    if (p < anchor) return false;
    if (utf8_) return may_start_[record[p]] && MatchesAtUtf8(record, p - anchor);
    return MatchesAt(record, p - anchor);
  };
  for (const Span& span : spans_) {
    std::uint32_t p = span.begin + anchor;
#if defined(__SSE2__)
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(want));
    for (; p + 16 <= span.end; p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + p));
      const __m128i same = _mm_cmpeq_epi8(_mm_or_si128(bytes, bit5), wanted);
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(same, bytes)));
      while (mask != 0) {
        if (candidate(p + static_cast<std::uint32_t>(__builtin_ctz(mask)))) return true;
        mask &= mask - 1;
      }
    }
#endif
    for (; p < span.end; ++p) {
      const std::uint8_t b = record[p];
      if (((b | 0x20) == want || b >= 0x80) && candidate(p)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

EntrySearch::EntrySearch(const std::string& table_path, std::string_view text)
    : table_(DbfTable::Open(table_path)),
      matcher_(table_->Layout(), text),
      slots_(MatchEntryFields(table_->Layout(), "Query1")) {
  total_ = table_->Probe().record_count;
  if (!matcher_.Searches()) {
    finished_ = true;
    return;
  }
  // A large table is read by several threads where the cores are free; a small one by one.
  const std::uint32_t blocks = (total_ + BlockRecords(table_->Layout().record_length) - 1) /
                               BlockRecords(table_->Layout().record_length);
  const unsigned threads =
      std::max(1u, std::min({std::thread::hardware_concurrency(), 8u, blocks / 4 + 1}));
  hit_bits_.assign((std::size_t{total_} + 63) / 64, 0);
  buffers_.resize(threads);
  for (std::string& bytes : buffers_) {
    bytes.reserve(std::size_t{BlockRecords(table_->Layout().record_length)} *
                  table_->Layout().record_length);
  }
  running_ = threads;
  for (unsigned t = 0; t < threads; ++t) {
    threads_.emplace_back([this, t] { Run(buffers_[t]); });
  }
}

EntrySearch::~EntrySearch() {
  Cancel();
  for (std::thread& t : threads_) t.join();
}

void EntrySearch::Cancel() { cancel_.store(true, std::memory_order_relaxed); }

// Several threads take blocks in turn; a block's results wait until those of every block before
// it are published, so that the results come in file order.
void EntrySearch::Run(std::string& bytes) {
  const std::uint32_t length = table_->Layout().record_length;
  const std::uint32_t block = BlockRecords(length);
  for (;;) {
    const std::uint32_t b = next_block_.fetch_add(1);
    const std::uint64_t first64 = std::uint64_t{b} * block;
    if (first64 >= total_ || cancel_.load(std::memory_order_relaxed)) break;
    const auto first = static_cast<std::uint32_t>(first64);
    const std::uint32_t want = std::min(block, total_ - first);
    std::string error;
    std::uint32_t got = 0;
    std::uint32_t hits = 0;
    try {
      got = table_->ReadRecords(first, want, bytes);
      const auto* record = reinterpret_cast<const unsigned char*>(bytes.data());
      for (std::uint32_t i = 0; i < got; ++i, record += length) {
        if (record[0] != kDbfDeleted && matcher_.Matches(record)) {
          const std::uint32_t n = first + i;
          hit_bits_[n / 64] |= std::uint64_t{1} << (n % 64);
          ++hits;
        }
      }
      if (got < want) {
        error = "Table " + table_->Path() + " was shortened by another program while being read";
      }
    } catch (const std::exception& e) {  // nothing may leave a thread
      error = e.what();
    }
    bool published = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error.empty() && b < stop_block_) {
        stop_block_ = b;  // nothing after this block counts
        error_ = error;
      }
      waiting_[b] = Block{hits, first + got};
      for (auto it = waiting_.find(published_blocks_);
           it != waiting_.end() && published_blocks_ <= stop_block_;
           it = waiting_.find(published_blocks_)) {
        published |= it->second.hits > 0;
        found_count_ += it->second.hits;
        published_end_ = it->second.end;
        scanned_.store(it->second.end, std::memory_order_relaxed);
        waiting_.erase(it);
        ++published_blocks_;
      }
    }
    if (published) changed_.notify_all();
    if (!error.empty()) {
      cancel_.store(true, std::memory_order_relaxed);
      break;
    }
  }
  std::string().swap(bytes);  // before the count goes down: the last thread gives all back
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ > 0) return;
    waiting_.clear();
    finished_ = true;
  }
  // The read buffers are freed; a search is done, so their memory goes back to the system.
  GiveFreedMemoryBack();
  changed_.notify_all();
}

bool EntrySearch::ReadEntry(std::uint32_t n,
                            std::array<std::string, kEntryFieldCount>& values) const {
  std::string record;
  if (!table_->ReadRecord(n, record) || record[0] == kDbfDeleted) return false;
  for (int k = 0; k < kEntryFieldCount; ++k) {
    const DbfField& f = table_->Layout().fields[slots_[k]];
    values[k] = std::string(TrimFieldValue(std::string_view(record).substr(f.offset, f.width)));
  }
  return true;
}

bool EntrySearch::TableLooksUnchanged() const { return table_->LooksUnchanged(); }

std::string EntrySearch::CodePage() const { return table_->CodePage(); }

bool EntrySearch::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

std::string EntrySearch::Error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

std::size_t EntrySearch::FoundCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return taken_ + found_count_;
}

std::vector<std::uint32_t> EntrySearch::TakeFound() {
  std::uint32_t from = 0, end = 0;
  std::size_t count = 0;
  bool all = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    from = take_from_;
    end = published_end_;
    count = found_count_;
    take_from_ = end;
    taken_ += count;
    found_count_ = 0;
    all = finished_;
  }
  std::vector<std::uint32_t> taken;
  taken.reserve(count);
  // Published bits are written no more: they are read without the lock.
  for (std::uint32_t word = from / 64; word < (end + 63) / 64 && taken.size() < count; ++word) {
    for (std::uint64_t bits = hit_bits_[word]; bits != 0; bits &= bits - 1) {
      const std::uint32_t n = word * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits));
      if (n >= from && n < end) taken.push_back(n);
    }
  }
  // The threads have ended and everything found is taken: the bits are needed no more.
  if (all) std::vector<std::uint64_t>().swap(hit_bits_);
  return taken;
}

void EntrySearch::SortRecords(std::vector<std::uint32_t>& records, int entry_field,
                              bool descending) const {
  const DbfField& field = table_->Layout().fields[slots_[entry_field]];
  const TextFold fold(table_->Layout().code_page);  // as the search and the name order fold
  std::vector<std::pair<std::string, std::uint32_t>> keyed(records.size());
  std::string record;
  for (std::size_t i = 0; i < records.size(); ++i) {
    keyed[i].second = records[i];
    if (!table_->ReadRecord(records[i], record) || record[0] == kDbfDeleted) continue;
    keyed[i].first =
        fold.Fold(TrimFieldValue(std::string_view(record).substr(field.offset, field.width)));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    return descending ? b.first < a.first : a.first < b.first;
  });
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = keyed[i].second;
}

bool EntrySearch::WaitForMore(std::size_t known, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return finished_ || found_count_ > known; });
}

std::string NumberDigits(std::string_view text) {
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') {
      digits += static_cast<char>(c);
    } else if (c == '+' ? !digits.empty() || text.find_first_not_of(' ') != i  // leading only
                        : !IsNumberSeparator(c) || c == '\0') {
      return {};
    }
  }
  return digits;
}

void GiveFreedMemoryBack() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::vector<std::uint32_t> FindEntries(const std::string& table_path, std::string_view text) {
  EntrySearch search(table_path, text);
  while (!search.Finished()) search.WaitForMore(search.FoundCount(), std::chrono::seconds(1));
  if (!search.Error().empty()) throw AppError(search.Error());
  return search.TakeFound();
}

}  // namespace quillory

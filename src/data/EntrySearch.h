#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/DbfFormat.h"
#include "data/EntryRecord.h"

namespace quillory {

class DbfTable;

// Tells whether an entry contains a text in any of its eleven fields, ignoring letter case and,
// in Windows-1252 and UTF-8 tables, the accents of letters: the same folding as the letter
// query's LIKE (TextFold). A match lies inside one field's value (trailing blanks are no part of a
// value), never across two fields.
//
// A text that is a number as people write one (digits with blanks, dashes, dots, brackets, a
// leading +) also finds the telephone and fax numbers that hold its digits in a row, those
// characters left out of both: "960 339", "960-339" and "960339" all find "(01632) 960.339".
//
// Records are tested as the file stores them, flag first; the flag is not looked at. Built for
// a scan of a whole table: the bytes of a record are skipped sixteen at a time until one could
// start the text, and only there compared. In a UTF-8 table that sweep is the same (ASCII bytes
// by their letter, every other byte passed on), and a byte it passes is compared only when it
// begins a character that folds to the text's first one.
class EntryMatcher {
 public:
  // `text` is in the table's code page. Raises AppError when the layout lacks one of the eleven
  // fields or has it with another type or width (as Query1's open does).
  EntryMatcher(const DbfLayout& layout, std::string_view text);

  bool Matches(const unsigned char* record) const;
  // Whether any record can match at all: false for an empty text.
  bool Searches() const { return !needle_.empty(); }

 private:
  struct Span {  // a run of record bytes that belong to searched fields
    std::uint32_t begin, end;
  };
  bool MatchesAt(const unsigned char* record, std::uint32_t start) const;
  bool MatchesAtUtf8(const unsigned char* record, std::uint32_t start) const;
  bool EndsBeforeBlanks(const unsigned char* record, std::uint32_t end, std::int8_t field) const;
  static void MarkStarts(char32_t folded, std::array<bool, 256>& starts);
  bool MatchesBlanks(const unsigned char* record) const;
  bool MatchesNumber(const unsigned char* record) const;

  std::vector<std::uint8_t> needle_;  // folded
  const std::uint8_t* fold_ = nullptr;
  std::size_t anchor_ = 0;      // the needle's first byte that is not a blank
  bool all_blanks_ = false;     // a needle of blanks only
  bool ends_in_blank_ = false;  // a match must then end before the value's trailing blanks
  std::string digits_;       // the text's digits when it is a number, else empty
  std::vector<Span> numbers_;  // PHONE and FAX
  std::vector<Span> spans_;
  std::vector<Span> fields_;           // the eleven, by offset
  std::vector<std::int8_t> field_of_;  // record byte -> index in fields_, or -1
  bool utf8_ = false;
  std::u32string wide_;                // UTF-8 tables: the needle's folded characters
  std::array<bool, 256> may_start_{};  // UTF-8 tables: bytes that begin a character folding to
                                       // the needle's first one that is not a blank
};

// One search of a table file for a text, run on threads of its own so that the caller (the
// user-interface thread) stays free: the records are read in blocks, by several threads at once
// on a large table, and the numbers of the matching live records are published in file order
// as the blocks are done, so that the first results show long before a large table is done.
// Cancel (or the destructor) stops it within one block.
//
// The search reads the file through its own descriptor, the records that the file counted when
// the search began; it never writes. The caller polls: TakeFound for the results so far
// (record numbers from 0, ascending), Finished, Error. WaitForMore blocks, for tools and tests.
//
// Threads: made, asked and destroyed by one thread (the window's); the search's own thread reads
// through a DbfTable of its own and publishes under the object's mutex. Cancel may be called from
// any thread.
class EntrySearch {
 public:
  // Opens folder's table file and starts. Raises AppError as opening a dataset would (no file,
  // a damaged header, a layout without the eleven fields).
  EntrySearch(const std::string& table_path, std::string_view text);
  ~EntrySearch();
  EntrySearch(const EntrySearch&) = delete;
  EntrySearch& operator=(const EntrySearch&) = delete;

  void Cancel();
  bool Finished() const;
  // The message that stopped the search early (the file shortened under it), or empty.
  std::string Error() const;
  // All found so far, taken or not.
  std::size_t FoundCount() const;
  // The record numbers found since the last take, in file order; the search keeps no copy, so
  // that a result is held once, by whoever shows it.
  std::vector<std::uint32_t> TakeFound();
  // Records looked at so far, of Total().
  std::uint32_t Scanned() const { return scanned_.load(std::memory_order_relaxed); }
  std::uint32_t Total() const { return total_; }
  // Waits until more than `known` records were found or the search ended, at most `timeout`.
  // True when either happened.
  bool WaitForMore(std::size_t known, std::chrono::milliseconds timeout) const;

  // Reads the eleven values of a record (record order, trailing blanks cut) as the file holds it
  // now, for showing a result. False when the record is no longer a live one of the file.
  bool ReadEntry(std::uint32_t n, std::array<std::string, kEntryFieldCount>& values) const;
  // False once the file's size or modification time differ from when the search began.
  bool TableLooksUnchanged() const;
  // The table's code page, as Dataset::CodePage names it.
  std::string CodePage() const;
  // Sorts records by one of the eleven fields (index in kEntryFields), folded as the search
  // folds, ascending or descending; equal values keep their order. A record no longer live
  // sorts as empty.
  void SortRecords(std::vector<std::uint32_t>& records, int entry_field, bool descending) const;

 private:
  void Run(std::string& bytes);

  std::shared_ptr<DbfTable> table_;
  EntryMatcher matcher_;
  std::vector<int> slots_;  // the eleven fields' indexes in the file, in record order
  std::uint32_t total_ = 0;
  std::atomic<bool> cancel_{false};
  std::atomic<std::uint32_t> scanned_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // What the threads found, a bit for each record of the table: each thread sets the bits of its
  // own blocks (whole words: a block is a multiple of 64 records) and a take reads those of the
  // blocks published since the last, on the taking thread. The threads thus allocate nothing
  // that grows with the result (their allocator arenas would keep it after they end), and the
  // bits go once the search is done and all is taken. The vector is made before the threads
  // start and freed after they end; its words are written before their block is published
  // under mutex_ and read after.
  std::vector<std::uint64_t> hit_bits_;
  std::uint32_t take_from_ = 0;      // guarded by mutex_: the first record of the next take
  std::uint32_t published_end_ = 0;  // guarded by mutex_: the record after the published blocks
  std::size_t found_count_ = 0;      // guarded by mutex_: found in the published, untaken blocks
  // The threads' read buffers, made here for the same reason.
  std::vector<std::string> buffers_;
  std::size_t taken_ = 0;  // guarded by mutex_
  bool finished_ = false;  // guarded by mutex_
  std::string error_;      // guarded by mutex_
  // The blocks: the next to take; those read but not yet published (after a block still being
  // read), by number, with how many they found and the record after them.
  struct Block {
    std::uint32_t hits;
    std::uint32_t end;
  };
  std::atomic<std::uint32_t> next_block_{0};
  std::map<std::uint32_t, Block> waiting_;   // guarded by mutex_
  std::uint32_t published_blocks_ = 0;       // guarded by mutex_
  std::uint32_t stop_block_ = std::numeric_limits<std::uint32_t>::max();  // mutex_: the failed one
  unsigned running_ = 0;                     // guarded by mutex_
  std::vector<std::thread> threads_;
};

// Every live record of the table file that contains the text, in file order: the search above,
// waited for. For the tool and tests.
// The digits of a text that is written as a number (digits, blanks, dashes, dots, brackets, one
// leading +, at least one digit), or empty for any other text.
std::string NumberDigits(std::string_view text);

std::vector<std::uint32_t> FindEntries(const std::string& table_path, std::string_view text);

// Gives the memory the allocator holds freed back to the system (where the C library can): a
// search's buffers and the lists it passed through are gone once it is done, and a large result
// should not leave the program larger than the result itself.
void GiveFreedMemoryBack();

}  // namespace quillory

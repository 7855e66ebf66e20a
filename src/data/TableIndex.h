#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DbfTable.h"
#include "data/ForeignWriteWatch.h"
#include "data/TextFold.h"

namespace quillory {

// A small in-memory index of a table file: one byte per record, 0 for a deleted record, else the
// key of NAME1's folded first character (TextFold::FirstKey: in a single-byte table the folded
// first byte; 1 when the table has no NAME1); beside it, the live records of each
// key in name order (see NameOrder), and the live count before each block of records. It makes a
// letter's rows a copy of one list, the whole table's rows a look-up by position (in file order,
// or in name order through the lists one key after another), and the live count free, at about
// five bytes a record.
//
// Name order: NAME1, then NAME2, then the record number, every byte (in a UTF-8 table every
// character) folded as the key is (TextFold: letter case, and in Windows-1252 and UTF-8 tables
// accents, ignored; blanks and punctuation as they are), a
// value's trailing blanks no part of it and a shorter value before a longer one it begins. The
// key is the first folded byte, so the lists one key after another are the whole table in name
// order. Our own appends, amends and deletes move records within the lists; only a change by
// another program sorts them again.
//
// One index per file (device and inode) is shared by every dataset of the process, so that
// Query1's reopen on each letter costs no scan and Table1 sees Query1's changes at once. It is
// kept in step with our own changes (every write of the engine that is not told to the index
// through a Note function is noticed by the count of this process's writes, and costs a new
// reading) and checked against the file (size, modification time, header count, and the write
// watch's events) whenever a dataset opens or refreshes; any change by another program rebuilds
// it, since those tell that the file changed but not which records did.
//
// Threads: an index is used only by the thread of the datasets that share it (the window's thread
// in the program); of all this, only AcquireIndex's cache of indexes is locked. A reading of a
// large table runs on helper threads of its own, joined before it returns.
struct TableIndex {
  static constexpr std::uint8_t kDeleted = 0;

  FileSignature signature;  // of the file as indexed
  int name1_offset = -1;    // in the record, or -1
  int name1_width = 0;
  int name2_offset = -1;
  int name2_width = 0;
  std::string code_page;                         // the table's, as the keys were made
  TextFold text_fold = TextFold("windows-1252");  // of the table's code page
  const std::uint8_t* fold = nullptr;  // first byte of NAME1 -> key, in single-byte tables
  std::vector<std::uint8_t> keys;
  std::uint32_t live = 0;
  // The live records of each key, in name order (the list of kDeleted stays empty).
  std::array<std::vector<std::uint32_t>, 256> by_key;
  // The number of live records before each block of kRankBlock records.
  static constexpr std::uint32_t kRankBlock = 4096;
  std::vector<std::uint32_t> live_before_block;
  // This process's writes to the file (DbfTable::WritesByThisProcess) that the index has taken in.
  std::uint64_t own_writes = 0;
  std::uint64_t generation = 0;  // bumped on every change, so results know when to re-read
  // False while the file's modification time is so recent that another write within the same
  // clock tick would leave it unchanged: the next full check then reads the file again.
  bool settled = false;
  // Another process's writes, seen as they happen where the system allows; without an active
  // watch, `settled` decides whether an unchanged signature is trusted.
  std::unique_ptr<ForeignWriteWatch> watch;
  std::uint64_t readings = 0;  // whole readings of the file so far (for tests and benchmarks)

  // The key of a record as stored in the file.
  std::uint8_t KeyOf(const unsigned char* record) const;
  // The key of a live record's NAME1 (the table has NAME1).
  std::uint8_t NameKey(const unsigned char* record) const {
    return text_fold.Utf8() ? text_fold.FirstKey(record + name1_offset,
                                                 static_cast<std::size_t>(name1_width))
                            : fold[record[name1_offset]];
  }
  // The record number of the live record at a position among all live ones (row < live).
  std::uint32_t LiveRecordAt(std::uint32_t row) const;
  // The position of record n among the live records, or -1 when it is not live.
  std::int64_t PositionOfLive(std::uint32_t n) const;

  // Name order of two records (their bytes as the file holds them, and their numbers): < 0, 0
  // (the same record), > 0.
  int CompareNames(const unsigned char* a, std::uint32_t a_number, const unsigned char* b,
                   std::uint32_t b_number) const;
  // Where record n (bytes `record`) belongs in a list in name order whose records are read
  // from `table`: the first position whose record comes after it.
  std::size_t NamePlace(const std::vector<std::uint32_t>& list, const DbfTable& table,
                        const unsigned char* record, std::uint32_t n) const;
  // The position of record n in a list that is mostly in name order (a row amended since its
  // list was copied may stand out of place), or -1.
  std::int64_t FindInList(const std::vector<std::uint32_t>& list, const DbfTable& table,
                          std::uint32_t n) const;
  // The whole table in name order: the record at a position (row < live), and the position of
  // record n (-1 when it is not live).
  std::uint32_t NameOrderRecordAt(std::uint32_t row) const;
  std::int64_t NameOrderPositionOf(const DbfTable& table, std::uint32_t n) const;
  // Puts records of the file (each once) in name order: the live ones as the lists hold them,
  // then those that are no live record of the index, in the order given.
  void PutInNameOrder(std::vector<std::uint32_t>& records) const;
  // Our own changes, already written to the file by `table`. The caller synced the index with
  // the file just before writing, so the file's new signature is ours to take.
  void NoteAppended(const DbfTable& table, std::uint32_t first, const std::string* records,
                    std::uint32_t count);
  void NoteUpdated(const DbfTable& table, std::uint32_t n, const std::string& record);
  void NoteDeleted(const DbfTable& table, std::uint32_t n);

 private:
  void Noted(const DbfTable& table);  // the file's state after our own change is the index's
  // The live records before each key's list, for the name-order look-ups; worked out again when
  // the generation changed.
  const std::array<std::uint32_t, 257>& KeyStarts() const;
  mutable std::array<std::uint32_t, 257> key_starts_{};
  mutable std::uint64_t key_starts_generation_ = ~std::uint64_t{0};
};

// For a process that only counts and never shows or changes rows (the tool's query --count and
// check): every reading keeps the lists in file order, which spares the sorting; the name-order
// look-ups then give file order.
void ListInFileOrderInThisProcess();

// The index of the table's file, built or brought up to date as needed (the table is probed).
std::shared_ptr<TableIndex> AcquireIndex(DbfTable& table);

// Brings an index up to date with the file after a probe of `table`: what Open and Refresh do.
// A signature that is equal but not settled is not trusted: the index is built again.
void SyncIndex(TableIndex& index, DbfTable& table);

// The lighter check before our own writes and when a result is counted: catches up only when the
// signature differs.
void CatchUpIndex(TableIndex& index, DbfTable& table);

}  // namespace quillory

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/DbfTable.h"
#include "data/ForeignWriteWatch.h"

namespace quillory {

// A small in-memory index of a table file: one byte per record, 0 for a deleted record, else the
// folded first byte of NAME1 (1 when the table has no NAME1). It makes a letter query a scan of
// one byte per record instead of a read of the file, and the live count free.
//
// One index per file (device and inode) is shared by every dataset of the process, so that
// Query1's reopen on each letter costs no scan and Table1 sees Query1's changes at once. It is
// kept in step with our own changes and checked against the file (size, modification time,
// header count) whenever a dataset opens or refreshes; any change by another program rebuilds
// it, since those three tell that the file changed but not which records did.
struct TableIndex {
  static constexpr std::uint8_t kDeleted = 0;

  FileSignature signature;  // of the file as indexed
  int name1_offset = -1;    // in the record, or -1
  bool fold_accents = true;
  const std::uint8_t* fold = nullptr;  // first byte of NAME1 -> key
  std::vector<std::uint8_t> keys;
  std::uint32_t live = 0;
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
  // Our own changes, already written to the file by `table`. The caller synced the index with
  // the file just before writing, so the file's new signature is ours to take.
  void NoteAppended(const DbfTable& table, std::uint32_t first, const std::string* records,
                    std::uint32_t count);
  void NoteUpdated(const DbfTable& table, std::uint32_t n, const std::string& record);
  void NoteDeleted(const DbfTable& table, std::uint32_t n);
};

// The index of the table's file, built or brought up to date as needed (the table is probed).
std::shared_ptr<TableIndex> AcquireIndex(DbfTable& table);

// Brings an index up to date with the file after a probe of `table`: what Open and Refresh do.
// A signature that is equal but not settled is not trusted: the index is built again.
void SyncIndex(TableIndex& index, DbfTable& table);

// The lighter check before our own writes and when a result is counted: catches up only when the
// signature differs.
void CatchUpIndex(TableIndex& index, DbfTable& table);

}  // namespace quillory

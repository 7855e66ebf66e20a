#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The dBase table file format, as dBase III/IV, FoxPro and their peers write it.
//
//   offset 0    version byte (0x03 for tables we make)
//          1-3  date of the last change: year - 1900, month, day
//          4-7  record count, deleted records included (uint32, little-endian)
//          8-9  header length = offset of the first record
//          10-11 record length, the deletion flag included (1 + sum of the field widths)
//          29   language driver (code page), 0x03 = Windows-1252, 0x00 = none (a UTF-8 table:
//               its code page is in the .cpg file beside it, see DbfTable::Open)
//   32 ...      one 32-byte descriptor per field: name (11 bytes, NUL-padded), type (1),
//               offset in the record (4, ignored on reading), width (1), decimals (1)
//               and a 0x0D after the last one; anything up to the header length is ignored
//   header length + n * record length: record n (0-based): flag ' ' live or '*' deleted, then the
//               values, character fields padded with blanks
//   after the last record: an optional 0x1A end marker; any bytes after that are ignored.
//
// Parsing never reads past the bytes it is given and raises AppError naming the file and the
// fault for anything inconsistent, so that a broken table is never opened (and never written).

inline constexpr std::size_t kDbfPrefixSize = 32;
inline constexpr std::size_t kDbfDescriptorSize = 32;
inline constexpr std::uint8_t kDbfFieldTerminator = 0x0D;
inline constexpr std::uint8_t kDbfEndOfFile = 0x1A;
inline constexpr char kDbfLive = ' ';
inline constexpr char kDbfDeleted = '*';
inline constexpr std::uint8_t kDbfVersionPlain = 0x03;
inline constexpr std::uint8_t kDbfLanguageWindows1252 = 0x03;
inline constexpr std::uint8_t kDbfLanguageNone = 0x00;

struct DbfField {
  std::string name;  // as stored (letter case kept)
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // in the record, counted from the deletion flag (so the first field is at 1)
};

struct DbfLayout {
  std::uint8_t version = 0;
  std::uint32_t record_count = 0;
  std::uint32_t header_length = 0;
  std::uint32_t record_length = 0;
  std::uint8_t language_driver = 0;
  // The code page of the table's text, as CodePageOfLanguageDriver names it or "UTF-8": from the
  // language driver here, from a .cpg file beside the table when DbfTable::Open finds one. Every
  // conversion of the table's text asks this.
  std::string code_page;
  std::vector<DbfField> fields;

  // Index of the field named name (letter case ignored), or -1.
  int FindField(std::string_view name) const;
  std::uint64_t RecordOffset(std::uint64_t record) const {
    return header_length + record * static_cast<std::uint64_t>(record_length);
  }
};

// Parses and checks a table's header. `head` holds the first bytes of the file (as many as are
// available, at least up to the header length for a sound file); `file_size` is the file's size.
// Raises AppError "Table <path> is damaged: <fault>" or "... is not a dBase table ...".
DbfLayout ParseDbfHeader(std::string_view head, std::uint64_t file_size, const std::string& path);

// "Table <path> is damaged: <fault>", the message of every fault found in a table file.
std::string DamagedTableMessage(const std::string& path, const std::string& fault);
// The fault of a file too short for the records its header counts: "the header counts 9 records
// but the file holds only 7".
std::string ShortFileFault(std::uint32_t count, std::uint64_t file_size,
                           std::uint32_t header_length, std::uint32_t record_length);

// How many header bytes ParseDbfHeader may need to see for a file: the whole header length as
// stored in the first 32 bytes, bounded by the file size (and by the largest header, 65535).
std::size_t DbfHeaderBytesWanted(std::string_view prefix, std::uint64_t file_size);

// A fresh header of a table with these character fields and no records: version 0x03, the
// language driver (0x03 for Windows-1252, 0x00 for a UTF-8 table), today's date, true field
// offsets, then the 0x0D and the 0x1A end marker.
std::string MakeDbfHeader(const std::vector<DbfField>& fields,
                          std::uint8_t language_driver = kDbfLanguageWindows1252);

// The 7 bytes at offset 1: today's date (year - 1900, month, day) and the record count.
std::string DbfDateAndCount(std::uint32_t record_count);

// Value of a character field as read: trailing blanks (and NUL padding) cut, leading kept.
std::string_view TrimFieldValue(std::string_view raw);

// Writes text (bytes of the code page) into a record's field: cut to the width, never inside a
// character, and padded with blanks.
void PutFieldValue(std::string& record, const DbfField& field, std::string_view text,
                   std::string_view code_page);

std::uint32_t ReadLe32(const unsigned char* p);
std::uint16_t ReadLe16(const unsigned char* p);

}  // namespace quillory

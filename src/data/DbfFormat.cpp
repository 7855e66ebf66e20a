#include "data/DbfFormat.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "data/AppError.h"
#include "data/CodePage.h"

namespace quillory {
namespace {

// Version bytes of dBase III/IV, FoxBASE+/FoxPro, Visual FoxPro and the engines that share
// their layout.
bool KnownVersion(std::uint8_t v) {
  switch (v) {
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x87:
    case 0x8B:
    case 0xCB:
    case 0xE5:
    case 0xF5:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Damaged(const std::string& path, const std::string& fault) {
  throw AppError(DamagedTableMessage(path, fault), ErrorKind::kDamaged);
}

void PutLe32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutLe16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::uint32_t ReadLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t ReadLe16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

int DbfLayout::FindField(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (EqualsIgnoringCase(fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::size_t DbfHeaderBytesWanted(std::string_view prefix, std::uint64_t file_size) {
  std::uint64_t want = kDbfPrefixSize;
  if (prefix.size() >= kDbfPrefixSize)
    want = std::max<std::uint64_t>(ReadLe16(Bytes(prefix) + 8), want);
  // One more byte beyond the header lets the parser tell a missing terminator from a short header.
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(want + kDbfDescriptorSize * 64, file_size));
}

namespace {

// The 32-byte prefix: version, record count, header and record length, language driver.
DbfLayout ReadPrefix(const unsigned char* p, const std::string& path) {
  DbfLayout layout;
  layout.version = p[0];
  if (!KnownVersion(layout.version)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", layout.version);
    throw AppError("Table " + path + " is not a dBase table (version byte " + hex + ")",
                   ErrorKind::kDamaged);
  }
  layout.record_count = ReadLe32(p + 4);
  layout.header_length = ReadLe16(p + 8);
  layout.record_length = ReadLe16(p + 10);
  layout.language_driver = p[29];
  layout.code_page = CodePageOfLanguageDriver(layout.language_driver);
  return layout;
}

void CheckHeaderLength(const DbfLayout& layout, std::uint64_t file_size, const std::string& path) {
  const std::uint64_t header_length = layout.header_length;
  if (header_length < kDbfPrefixSize + 1) {
    Damaged(path, "the header length " + std::to_string(header_length) + " is too small");
  }
  if (header_length > file_size) {
    Damaged(path, "the file (" + std::to_string(file_size) +
                      " bytes) is shorter than its header (" + std::to_string(header_length) +
                      " bytes)");
  }
}

// The field descriptors as far as they run: up to the 0x0D terminator, the end of the bytes at
// hand, or a descriptor cut off. They are read without trusting the header length first, so that
// a header too short for its field list is told apart from one without terminator.
struct DescriptorRun {
  std::vector<DbfField> fields;
  std::size_t end = kDbfPrefixSize;  // where the run stopped: the terminator's offset, or beyond
  bool terminated = false;
};

DescriptorRun ReadDescriptors(const unsigned char* p, std::size_t available) {
  DescriptorRun run;
  std::size_t& at = run.end;
  while (at < available) {
    if (p[at] == kDbfFieldTerminator) {
      run.terminated = true;
      break;
    }
    if (at + kDbfDescriptorSize > available) break;  // a descriptor cut off
    const unsigned char* d = p + at;
    DbfField field;
    std::size_t name_length = 0;
    while (name_length < 11 && d[name_length] != 0) ++name_length;
    field.name.assign(reinterpret_cast<const char*>(d), name_length);
    while (!field.name.empty() && field.name.back() == ' ') field.name.pop_back();
    field.type = static_cast<char>(d[11]);
    field.width = d[16];
    field.decimals = d[17];
    run.fields.push_back(std::move(field));
    at += kDbfDescriptorSize;
    if (run.fields.size() > 2048) break;
  }
  return run;
}

// How many of the descriptors read belong to the table; raises for a field list that does not
// fit the header.
std::size_t FieldCount(const DescriptorRun& run, const DbfLayout& layout, std::size_t available,
                       const std::string& path) {
  const std::uint64_t header_length = layout.header_length;
  const std::size_t at = run.end;
  // Widths of the first n descriptors, with the deletion flag.
  auto record_length_of = [&](std::size_t n) {
    std::uint64_t sum = 1;
    for (std::size_t i = 0; i < n && i < run.fields.size(); ++i) sum += run.fields[i].width;
    return sum;
  };
  if (run.terminated && at < header_length) return run.fields.size();  // the usual case
  const std::uint64_t whole = (header_length - kDbfPrefixSize) / kDbfDescriptorSize;
  if (!(run.terminated && at == header_length) &&
      (header_length - kDbfPrefixSize) % kDbfDescriptorSize == 0 && whole <= run.fields.size() &&
      header_length > kDbfPrefixSize && record_length_of(whole) == layout.record_length) {
    // No terminator, but the header ends exactly after whole descriptors that fill the record:
    // some writers leave the 0x0D out. A 0x0D right at the stated end is no such header but one
    // a byte short: taking it would read every value a byte early.
    return static_cast<std::size_t>(whole);
  }
  if (run.terminated) {
    Damaged(path, "the header length " + std::to_string(header_length) +
                      " is shorter than its field list (" + std::to_string(at + 1) + " bytes)");
  }
  if (at < header_length && at < available && at + kDbfDescriptorSize > available) {
    Damaged(path, "a field descriptor is cut off");
  }
  Damaged(path, "the field list has no end marker");
}

// Gives each field its offset in the record and checks that the fields fill the record.
void PlaceFields(std::vector<DbfField>& fields, const DbfLayout& layout, const std::string& path) {
  if (fields.empty()) Damaged(path, "the table has no fields");
  int offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    DbfField& field = fields[i];
    if (field.name.empty()) Damaged(path, "field " + std::to_string(i + 1) + " has no name");
    if (field.width == 0) Damaged(path, "field " + field.name + " has no width");
    field.offset = offset;
    offset += field.width;
  }
  if (static_cast<std::uint32_t>(offset) != layout.record_length) {
    Damaged(path, "the record length " + std::to_string(layout.record_length) +
                      " does not match its fields (" + std::to_string(offset) + " bytes)");
  }
}

}  // namespace

std::string ShortFileFault(std::uint32_t count, std::uint64_t file_size,
                           std::uint32_t header_length, std::uint32_t record_length) {
  const std::uint64_t holds = file_size > header_length && record_length > 0
                                  ? (file_size - header_length) / record_length
                                  : 0;
  return "the header counts " + std::to_string(count) + " records but the file holds only " +
         std::to_string(holds);
}

std::string DamagedTableMessage(const std::string& path, const std::string& fault) {
  return "Table " + path + " is damaged: " + fault;
}

DbfLayout ParseDbfHeader(std::string_view head, std::uint64_t file_size, const std::string& path) {
  if (file_size < kDbfPrefixSize || head.size() < kDbfPrefixSize) {
    throw AppError("Table " + path + " is not a dBase table: the file is too short (" +
                       std::to_string(file_size) + " bytes)",
                   ErrorKind::kDamaged);
  }
  const unsigned char* p = Bytes(head);
  DbfLayout layout = ReadPrefix(p, path);
  CheckHeaderLength(layout, file_size, path);
  const std::size_t available =
      static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), file_size));
  DescriptorRun run = ReadDescriptors(p, available);
  run.fields.resize(FieldCount(run, layout, available, path));
  PlaceFields(run.fields, layout, path);
  if (layout.RecordOffset(layout.record_count) > file_size) {
    Damaged(path, ShortFileFault(layout.record_count, file_size, layout.header_length,
                                 layout.record_length));
  }
  layout.fields = std::move(run.fields);
  return layout;
}

std::string DbfDateAndCount(std::uint32_t record_count) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string out(7, '\0');
  out[0] = static_cast<char>(std::clamp(local.tm_year, 0, 255));  // years since 1900
  out[1] = static_cast<char>(local.tm_mon + 1);
  out[2] = static_cast<char>(local.tm_mday);
  PutLe32(out, 3, record_count);
  return out;
}

std::string MakeDbfHeader(const std::vector<DbfField>& fields, std::uint8_t language_driver) {
  const std::size_t header_length = kDbfPrefixSize + kDbfDescriptorSize * fields.size() + 1;
  std::string out(header_length + 1, '\0');
  out[0] = static_cast<char>(kDbfVersionPlain);
  out.replace(1, 7, DbfDateAndCount(0));
  std::uint32_t record_length = 1;
  for (const DbfField& f : fields) record_length += static_cast<std::uint32_t>(f.width);
  PutLe16(out, 8, static_cast<std::uint32_t>(header_length));
  PutLe16(out, 10, record_length);
  out[29] = static_cast<char>(language_driver);
  std::uint32_t offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t at = kDbfPrefixSize + kDbfDescriptorSize * i;
    const DbfField& f = fields[i];
    out.replace(at, std::min<std::size_t>(f.name.size(), 10), f.name.substr(0, 10));
    out[at + 11] = f.type;
    PutLe32(out, at + 12, offset);  // peers that read it find the true offset
    out[at + 16] = static_cast<char>(f.width);
    out[at + 17] = static_cast<char>(f.decimals);
    offset += static_cast<std::uint32_t>(f.width);
  }
  out[header_length - 1] = static_cast<char>(kDbfFieldTerminator);
  out[header_length] = static_cast<char>(kDbfEndOfFile);
  return out;
}

std::string_view TrimFieldValue(std::string_view raw) {
  std::size_t n = raw.size();
  while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0')) --n;
  return raw.substr(0, n);
}

void PutFieldValue(std::string& record, const DbfField& field, std::string_view text,
                   std::string_view code_page) {
  const std::size_t width = static_cast<std::size_t>(field.width);
  const std::size_t n = CharacterCut(text, width, code_page);
  // Copied over the field's bytes in place: the record keeps its length, so no replace.
  text.copy(record.data() + field.offset, n);
  std::fill(record.begin() + field.offset + n, record.begin() + field.offset + width, ' ');
}

}  // namespace quillory

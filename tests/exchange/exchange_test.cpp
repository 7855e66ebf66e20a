// Cards and CSV rows into entries (with every fault named), all or nothing into the table, and
// entries back out in both formats.
#include "exchange/Exchange.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DbfFormat.h"
#include "data/TableFile.h"
#include "exchange/CardEntries.h"
#include "exchange/EntryIdentity.h"
#include "support/Datasets.h"
#include "support/ImportEntries.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::Card;
using testing::Entries;
using testing::TestEntry;

// Runs the one-pass check that most tests here share. The name "c.vcf" goes into the messages
// whatever the format, so CSV faults are also expected to start with it. The options other than
// truncate keep their defaults, and the table's code page is windows-1252, which is why a
// character like 'ř' counts as a fault in these tests.
ImportCheck Check(const std::string& text, ExchangeFormat format = ExchangeFormat::kVCard,
                  bool truncate = false) {
  ImportOptions options;
  options.truncate = truncate;
  return CheckImport(text, "c.vcf", format, "windows-1252", options);
}

// Each card goes through the whole check and must come out as exactly one entry with no fault. The
// expected string holds the fields in table order, divided by bars, with empty ones at the end
// dropped: "A||||||333|222" has five empty fields after NAME1, so 333 is PHONE and 222 is FAX.
TEST(CardImport, MapsEachVariantToTheFieldsAUserExpects) {
  struct Case {
    const char* what;
    std::string card;
    // NAME1|NAME2|STREET|AREA|TOWN|POSTCODE|PHONE|FAX|NOTES1|NOTES2|NOTES3
    std::string entry;
  };
  // Two rules are easy to lose here. A note line is broken at 100 characters: 95 a's, a blank and
  // ten b's make 106, so the break falls at the blank and the b's start NOTES2. An X-QUILLORY
  // value is percent-encoded and replaces the ordinary one just while the two agree: "1 High
  // St%0D%0AFlat 2" restores a line break that ADR had flattened, but is dropped once ADR says "3
  // Low Rd".
  const std::vector<Case> cases = {
      {"family, given and additional names; FN is not needed",
       Card("FN:Dr. Ann Lee\r\nN:Lee;Ann;Mary,Jo;Dr.;PhD"), "Lee|Ann Mary Jo"},
      {"only ORG: its name, not its unit", Card("ORG:Acme\\, Ltd.;Sales"), "Acme, Ltd."},
      {"an empty family name gives way to ORG", Card("N:;Ann;;;\r\nORG:Acme"), "Acme|Ann"},
      {"only FN", Card("FN:Brightwater"), "Brightwater"},
      {"a given name only, as FN too, is listed once", Card("N:;Mum;;;\r\nFN:Mum"), "Mum"},
      {"given names beside another FN", Card("N:;Ann;;;\r\nFN:Ann at the bakery"),
       "Ann at the bakery|Ann"},
      {"escaped separators in the name", Card("N:O\\;Neil\\, Jr.;Ann\\,Marie;;;"),
       "O;Neil, Jr.|Ann,Marie"},
      {"the preferred ADR wins over a first home one",
       Card("N:A\r\nADR;TYPE=home:;;1 Home Rd;Hometown;;H1;\r\n"
            "ADR;TYPE=work;PREF=1:;Unit 4;2 Work St;Worktown;Shire;W2;UK"),
       "A||2 Work St|Unit 4|Worktown|W2"},
      {"a home ADR wins over an untyped first one",
       Card("N:A\r\nADR:;;1 Other Rd;Elsewhere;;;\r\nADR;TYPE=home:;;1 Home Rd;Hometown;;H1;"),
       "A||1 Home Rd||Hometown|H1"},
      {"2.1 PREF among bare types",
       Card("N:A\r\nADR;HOME:;;1 Home Rd;Hometown;;;\r\nADR;WORK;PREF:;;2 Work St;Worktown;;;",
            "2.1"),
       "A||2 Work St||Worktown"},
      {"street lines and a list become one line",
       Card("N:A\r\nADR:;;Flat 2\\n10 High St,Back door;Leeds;;;"),
       "A||Flat 2, 10 High St, Back door||Leeds"},
      {"first voice TEL (a cell phone is one), first fax, a pager is neither",
       Card("N:A\r\nTEL;TYPE=pager:111\r\nTEL;TYPE=fax,work:222\r\nTEL;TYPE=cell:333\r\n"
            "TEL;TYPE=voice:444\r\nTEL;TYPE=fax:555"),
       "A||||||333|222"},
      {"a TEL without a type is a voice one", Card("N:A\r\nTEL:01632 960111"),
       "A||||||01632 960111"},
      {"a tel: URI and its extension", Card("N:A\r\nTEL;VALUE=uri:tel:555-0100;ext=12"),
       "A||||||555-0100 x12"},
      {"NOTE lines into the three fields, an empty one kept, trailing ones dropped",
       Card("N:A\r\nNOTE:first\\n\\nthird\\n\\n"), "A||||||||first||third"},
      {"two NOTE properties are two lines", Card("N:A\r\nNOTE:one\r\nNOTE:two"),
       "A||||||||one|two"},
      {"a long NOTE line breaks at a blank",
       Card("N:A\r\nNOTE:" + std::string(95, 'a') + " bbbbbbbbbb " + std::string(10, 'c')),
       "A||||||||" + std::string(95, 'a') + "|bbbbbbbbbb " + std::string(10, 'c')},
      {"a long NOTE word breaks at the width", Card("N:A\r\nNOTE:" + std::string(150, 'x')),
       "A||||||||" + std::string(100, 'x') + "|" + std::string(50, 'x')},
      {"2.1 windows-1252 quoted-printable",
       Card("N;CHARSET=WINDOWS-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
            "NOTE;ENCODING=QUOTED-PRINTABLE:5 =80=0D=0Aweiter",
            "2.1"),
       "Müller|Jürgen|||||||5 €|weiter"},
      {"a quoted-printable escape at the very end of a value and of a component",
       Card("N;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:Gr=FC;J=FC", "2.1"), "Grü|Jü"},
      {"properties not mapped are left alone, broken ones too",
       Card("N:A\r\nEMAIL:a@example.org\r\nPHOTO;ENCODING=b:AAAA\r\nX-BAD;CHARSET=X-NO:z"), "A"},
      {"leading blanks are the user's", Card("N:  Spaced;;;;"), "  Spaced"},
      {"a tab or another control byte is kept", Card("N:Lee;Ann\r\nADR:;;1\tHigh\x01St;;;;"),
       "Lee|Ann|1\tHigh\x01St"},
      {"a TEL of VALUE=text is text, even one that begins like a URI",
       Card("N:A\r\nTEL;VALUE=text;TYPE=voice:tel:0113"), "A||||||tel:0113"},
      {"an exact value stands in for what the ordinary properties could not carry",
       Card("N:Lee;Ann\r\nADR:;;1 High St\\nFlat 2;;;;\r\n"
            "X-QUILLORY-STREET:1%20High%20St%0D%0AFlat%202"),
       "Lee|Ann|1 High St\r\nFlat 2"},
      {"an exact value that the ordinary ones no longer agree with gives way to them",
       Card("N:Lee;Ann\r\nADR:;;3 Low Rd;;;;\r\nX-QUILLORY-STREET:1%20High%20St%0D%0AFlat%202"),
       "Lee|Ann|3 Low Rd"},
      {"an exact value the card's own properties could not have given is not taken",
       Card("N:Lee;Ann\r\nX-QUILLORY-AREA:Łódź"), "Lee|Ann"},
      {"an exact value that is not one is left alone",
       Card("N:Lee;Ann\r\nX-QUILLORY-NAME2:Ann%4\r\nX-QUILLORY-EMAIL:x"), "Lee|Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportCheck check = Check(c.card);
    // Comparing with an empty list, not just asking whether the check passed, makes a failure
    // print the fault messages.
    EXPECT_EQ(check.faults, std::vector<std::string>());
    // A list of one entry also pins the count, so a card that yielded two entries or none would
    // fail here.
    EXPECT_EQ(Entries(check), std::vector<std::string>{c.entry});
  }
}

TEST(CardImport, NamesEachFaultWithCardPropertyAndReason) {
  struct Case {
    std::string card;
    std::string fault;
  };
  // The card is named in messages by its FN, even where N is the faulty property, so the cases put
  // FN first and share this middle part.
  const std::string ann = " of card 1, Ann Lee: ";
  const std::vector<Case> cases = {
      {Card("FN:Ann Lee\r\nN:" + std::string(51, 'x') + ";Ann"),
       "c.vcf: line 4: NAME1 (from N)" + ann + "51 characters, longer than its 50"},
      {Card("FN:Ann Lee\r\nN:Lee;Ann\r\nTEL:+44 (20) 7946-0958 123"),
       "c.vcf: line 5: PHONE (from TEL)" + ann +
           "16 characters even without its blanks, dashes, dots and brackets, longer than its "
           "15 (a number is never shortened)"},
      {Card("FN:Ann Lee\r\nN:Dvořák;Ann"),
       "c.vcf: line 4: 'ř' (U+0159) in NAME1 (from N)" + ann +
           "not in the table's code page (windows-1252)"},
      {Card("FN:Ann Lee\r\nN:Lee;Ann\r\nADR:;;1\t" + std::string(99, 'x') +
            ";;;;\r\nX-QUILLORY-STREET:1%09" + std::string(99, 'x')),
       "c.vcf: line 6: STREET (from X-QUILLORY-STREET)" + ann +
           "101 characters, longer than its 100"},
      {Card("FN:Ann Lee\r\nN;CHARSET=windows-1252:Lee\x81"),
       "c.vcf: line 4: NAME1 (from N)" + ann + "byte 0x81 is no character of windows-1252"},
      {Card("FN:Ann Lee\r\nN;CHARSET=" + std::string(10 << 20, 'X') + ":Lee"),
       "c.vcf: line 4: NAME1 (from N)" + ann + "the charset " + std::string(40, 'X') +
           "... is unknown"},
      {Card("FN:Ann Lee\r\nN:Lee\r\nNOTE:1\\n2\\n3\\n4"),
       "c.vcf: line 5: NOTES1..NOTES3 (from NOTE)" + ann +
           "4 lines of up to 100 characters, the table holds 3"},
      {Card("EMAIL:ann@example.org"), "c.vcf: line 1: card 1 has no name (no N, ORG or FN)"},
      {"BEGIN:VCARD\r\nFN:a\r\n", "c.vcf: line 1: card 1 has no END:VCARD"},
      {"", "c.vcf: no cards (BEGIN:VCARD ... END:VCARD)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    const ImportCheck check = Check(c.card);
    EXPECT_FALSE(check.Ok());
    // One fault and no more: a faulty value must not lead to a second message about the same card.
    EXPECT_EQ(check.faults, std::vector<std::string>{c.fault});
    // Even where the rest of a card could be read, a check with faults holds no entries that a
    // caller might append.
    EXPECT_EQ(check.entries.Size(), 0u);
  }
}

// The count and the list part ways after a hundred faults: counting goes on to 150 while the list
// stops growing, which bounds what is kept for a file full of faults.
TEST(CardImport, CountsEveryFaultAndListsTheFirstHundred) {
  std::string text = Card("N:Good");
  for (int i = 0; i < 150; ++i) text += Card("FN:Bad " + std::to_string(i) + "\r\nN:Dvořák");
  text += Card("N:Good too");
  const ImportCheck check = Check(text);
  EXPECT_EQ(check.fault_count, 150u);
  // The faults are characters missing from the code page, which truncating would not mend, so none
  // may be counted as too long.
  EXPECT_EQ(check.too_long, 0u);
  // The size is asserted, not merely expected, because the next checks read the first element.
  ASSERT_EQ(check.faults.size(), 100u);
  EXPECT_EQ(check.faults[0].substr(0, 15), "c.vcf: line 8: ");
  EXPECT_NE(check.faults[0].find("of card 2, Bad 0:"), std::string::npos) << check.faults[0];
  EXPECT_EQ(check.entries.Size(), 0u) << "a faulty file offers nothing to append";
}

TEST(CardImport, TruncateShortensAndReportsEachValue) {
  // The two are the name, 55 characters against 50, and the note, 4 lines against 3. The count
  // lets a caller tell how many faults would go away with truncate set.
  EXPECT_EQ(Check(Card("N:" + std::string(55, 'x') + "\r\nNOTE:1\\n2\\n3\\n4")).too_long, 2u)
      << "without truncate, the two are faults that truncate would mend";
  // The number has 19 characters as written and 15 without its blanks, just the width of PHONE.
  // One more digit would make it a fault even with truncate, since numbers are not cut.
  const ImportCheck check = Check(Card("FN:Ann\r\nN:" + std::string(55, 'x') +
                                       ";Ann\r\nTEL:+44 20 7946 0958 11\r\n"
                                       "NOTE:1\\n2\\n3\\n4"),
                                  ExchangeFormat::kVCard, true);
  EXPECT_TRUE(check.Ok());
  EXPECT_EQ(Entries(check),
            std::vector<std::string>{std::string(50, 'x') + "|Ann|||||+44207946095811||1|2|3"})
      << "a number is compacted, never cut";
  // Shortened and compacted values are reported in separate lists because the first loses text and
  // the second does not. The note is reported as one value across its three fields, with the line
  // where NOTE stands.
  EXPECT_EQ(check.shortened.lines,
            (std::vector<std::string>{
                "c.vcf: line 4: NAME1 (from N) of card 1, Ann: shortened from 55 to 50 characters",
                "c.vcf: line 6: NOTES1..NOTES3 (from NOTE) of card 1, Ann: 4 lines of up to 100 "
                "characters, the table holds 3; the rest left out"}));
  EXPECT_EQ(check.compacted.lines,
            std::vector<std::string>{"c.vcf: line 5: PHONE (from TEL) of card 1, Ann: '+44 20 "
                                     "7946 0958 11' stored as '+44207946095811'"});
  // Truncation is about length only: a character the table cannot hold is still a fault.
  EXPECT_FALSE(Check(Card("N:Dvořák"), ExchangeFormat::kVCard, true).Ok());
}

TEST(CsvImport, ChecksEveryRowAndListsEachFault) {
  const ImportCheck check = Check(
      "NAME1,POSTCODE\nGood,AB1\nBad,AB12 34CDEF\nNovak,\nDvořák,x\nShort\n", ExchangeFormat::kCsv);
  EXPECT_EQ(check.faults,
            (std::vector<std::string>{
                "c.vcf: line 3: POSTCODE of row 2, Bad: 11 characters, longer than its 10",
                "c.vcf: line 5: 'ř' (U+0159) in NAME1 of row 4, Dvořák: not in the table's "
                "code page (windows-1252)",
                "c.vcf: line 6: row 5, Short has 1 fields, the header has 2"}));
  // The blank in a postcode counts towards its length and is not squeezed out as in a phone
  // number: "AB12 34CDEF" has 11 characters and is cut after the tenth, giving "AB12 34CDE".
  const ImportCheck shortened =
      Check("NAME1,POSTCODE\nBad,AB12 34CDEF\n", ExchangeFormat::kCsv, true);
  EXPECT_EQ(Entries(shortened), std::vector<std::string>{"Bad|||||AB12 34CDE"});
  EXPECT_EQ(shortened.shortened.count, 1u);
}

// The format's name and the file's extension are matched without regard to case. A known extension
// decides even against the text, as "a.csv" with a card inside shows. The text is looked at for
// "-" and for ".txt", where a byte order mark and blank lines may come before BEGIN:VCARD in any
// case, and other text is taken as CSV.
TEST(ExchangeFormat, FromNameExtensionOrText) {
  EXPECT_EQ(ExchangeFormatNamed("vCard"), ExchangeFormat::kVCard);
  EXPECT_EQ(ExchangeFormatNamed("CSV"), ExchangeFormat::kCsv);
  EXPECT_EQ(ExchangeFormatNamed("xml"), std::nullopt);
  EXPECT_EQ(ExchangeFormatOf("a.VCF", ""), ExchangeFormat::kVCard);
  EXPECT_EQ(ExchangeFormatOf("a.vcard", ""), ExchangeFormat::kVCard);
  EXPECT_EQ(ExchangeFormatOf("a.csv", "BEGIN:VCARD"), ExchangeFormat::kCsv);
  EXPECT_EQ(ExchangeFormatOf("-", "\xEF\xBB\xBF\r\nbegin:vcard\r\n"), ExchangeFormat::kVCard);
  EXPECT_EQ(ExchangeFormatOf("contacts.txt", "NAME1\nA\n"), ExchangeFormat::kCsv);
}

// Record numbers start at 0, so a count of 3 gives 0, 1 and 2. They are positions in the table,
// and a deleted record keeps its number.
std::vector<std::uint32_t> AllRecords(std::size_t count) {
  std::vector<std::uint32_t> records(count);
  for (std::size_t i = 0; i < count; ++i) records[i] = static_cast<std::uint32_t>(i);
  return records;
}

// Turns an entry into a list in the table's field order, so that two entries can be compared at
// once and a mismatch prints their values.
std::vector<std::string> Fields(const TestEntry& e) {
  return {e.name1, e.name2, e.street, e.area,   e.town,  e.postcode,
          e.phone, e.fax,   e.notes1, e.notes2, e.notes3};
}

// Entries that exercise every escape of both formats, in Windows-1252 bytes.
std::vector<TestEntry> AwkwardEntries() {
  // The euro sign is byte 0x80 in Windows-1252, and its literal is split because the digits of
  // "20" would otherwise be read as part of the hex escape. NOTES2 is empty between two filled
  // fields, so the empty line must survive a NOTE that joins all three.
  TestEntry person{"M\xFCller; \"Sohn\"",
                   "Lotte, Anna",
                   "Flat 2, 10 High St",
                   "Unit 4\\5",
                   "Port Elvery",
                   "PE1 2AB",
                   "+44 7700 900123",
                   "01632 960112",
                   "Owes \x80"
                   "20, soon",
                   "",
                   "third line"};
  TestEntry firm{"Acme Ltd", "", "", "", "Leeds", "", "0113 496 0000"};
  // An entry without NAME1, and numbers that look like tel: URIs though they are plain text: an
  // import that took the prefix for a scheme would return "0113".
  TestEntry given_only{"", "Ann", "", "", "", "", "tel:0113", "TEL:0114"};
  // Leading blanks must be kept, two fields are filled to their full width of 100, and NOTES2 is
  // set while NOTES1 is empty.
  TestEntry blanks{"  Leading", "", std::string(100, 's'), "", "", "", "",
                   "",          "", std::string(100, 'n'), ""};
  TestEntry surname_only{"Smith", "", "1 Mill Lane", "", "Leeds", "", "0113 496 0001"};
  // The order matters to the test that deletes record 1, the firm, and exports the first three
  // records.
  return {person, firm, blanks, given_only, surname_only};
}


// Every byte the code page defines, control bytes and separators often, in every field: what
// another program may have left in a table must come back from its own export unchanged.
std::vector<TestEntry> EntriesOfEveryByte(int count) {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    // These five byte values have no character in Windows-1252, so they could not be turned into
    // UTF-8 and back. Zero is left out by starting at 1.
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) bytes += char(b);
  }
  const std::string awkward = std::string("\r\n\t\x01\x1F\x7F\0,;:\"\\ ") + "\r\n";
  // A fixed seed gives the same entries on every run, so a failure can be repeated. The arithmetic
  // is on 32-bit unsigned values, where overflow wraps by definition.
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat after a few steps, so they are shifted away
    // before the remainder is taken. The result lies from 0 to below - 1, and below must not be 0.
    return (seed >> 8) % below;
  };
  std::vector<TestEntry> entries;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> f(kEntryFieldCount);
    for (int k = 0; k < kEntryFieldCount; ++k) {
      const std::uint32_t width = static_cast<std::uint32_t>(kEntryFields[k].width);
      // About a third of the fields are left empty outright; the others get any length from 0 up
      // to the full width, hence the + 1.
      const std::uint32_t length = next(3) == 0 ? 0 : next(width + 1);
      for (std::uint32_t c = 0; c < length; ++c) {
        f[k] += next(2) ? awkward[next(awkward.size())] : bytes[next(bytes.size())];
      }
      // The round trip compares what is read back with these strings byte for byte, so they are
      // put in their trimmed form before they are written.
      f[k] = std::string(TrimFieldValue(f[k]));
    }
    entries.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
  }
  return entries;
}

ExportOptions Options(ExchangeFormat format, VCardVersion version = VCardVersion::k30) {
  ExportOptions options;
  options.format = format;
  options.vcard_version = version;
  return options;
}

// Every form of export that must come back exactly.
std::vector<std::pair<const char*, ExportOptions>> ExportForms() {
  ExportOptions spreadsheet = Options(ExchangeFormat::kCsv);
  spreadsheet.for_spreadsheet = true;
  return {{"csv", Options(ExchangeFormat::kCsv)},
          {"csv for spreadsheets", spreadsheet},
          {"vcard 3.0", Options(ExchangeFormat::kVCard, VCardVersion::k30)},
          {"vcard 4.0", Options(ExchangeFormat::kVCard, VCardVersion::k40)}};
}

// Collects the pieces in the order the export hands them over. A failed export is reported with
// EXPECT, since ASSERT cannot be used in a function that returns a value, and the text gathered so
// far is still returned.
std::string ExportText(const std::string& folder, const std::vector<std::uint32_t>& records,
                       const ExportOptions& options) {
  std::string text;
  EXPECT_TRUE(
      ExportEntries(folder, records, options, [&](std::string_view piece) { text += piece; }));
  return text;
}

// Takes the entries the whole way round: table, exported text, check, new table. The bytes of all
// eleven fields must match at the end, so a loss in any escape, in the code page conversion or in
// the append shows up here.
TEST(EntryExport, RoundTripsThroughBothFormats) {
  const std::string from = testing::MakeTempFolder();
  std::vector<TestEntry> entries = AwkwardEntries();
  for (const TestEntry& e : EntriesOfEveryByte(1000)) entries.push_back(e);
  testing::WriteTestTable(from, entries);
  for (const auto& [what, options] : ExportForms()) {
    SCOPED_TRACE(what);
    std::string text;
    ASSERT_TRUE(ExportEntries(from, AllRecords(entries.size()), options,
                              [&](std::string_view piece) { text += piece; }));
    // Truncate is off, so a value that grew past its field's width on the way would be a fault and
    // not be quietly cut.
    const ImportCheck check = Check(text, options.format);
    ASSERT_EQ(check.faults, std::vector<std::string>());
    const std::string to = testing::MakeTempFolder();
    CreateEntryTable(to);
    ASSERT_TRUE(AppendEntryBatch(to, check.entries));
    const std::vector<TestEntry> back = testing::ReadTestTable(to);
    const std::vector<TestEntry>& expected = entries;
    // Asserted before the loop, which uses the same index in both lists.
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(Fields(back[i]), Fields(expected[i]));
  }
}

// A card's lines without its UID, which a test of its own checks.
std::string WithoutUid(const std::string& text) {
  // The text must end in CRLF: each step looks for the next one and goes on just after it. Line
  // ends are copied with their lines, so what remains can be compared exactly.
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start) + 2;
    const std::string line = text.substr(start, end - start);
    if (line.rfind("UID:", 0) != 0) out += line;
    start = end;
  }
  return out;
}

TEST(EntryExport, WritesWhatContactProgramsNeedInEitherVersion) {
  const std::string folder = testing::MakeTempFolder();
  // These are records 0, 1 and 2. The third has no address field set, so its card must have no ADR
  // line, and its \xFC byte must come out as the two bytes of UTF-8.
  testing::WriteTestTable(
      folder, {{"Acme Ltd", "", "", "", "Leeds", "", "0113 496 0000"},
               {"Smith", "", "1 Mill Lane", "Headingley", "Leeds", "LS6 1AA", "", "0113 496 0001"},
               {"M\xFCller", "Lotte Anna", "", "", "", "", "+49 30 1234567", "", "Note"}});
  const std::string prodid = "PRODID:-//Quillory//Quillory//EN\r\n";
  struct Case {
    std::uint32_t record;
    VCardVersion version;
    std::string expected;
  };
  // The versions differ in more than their number: types are in capitals in 3.0 and in small
  // letters in 4.0, and 4.0 marks a TEL as VALUE=text. FN puts the given names before the surname,
  // while N keeps the surname first.
  const std::vector<Case> cases = {
      // A firm: ORG and FN; 3.0 wants an N on every card, 4.0 says KIND.
      {0, VCardVersion::k30,
       "BEGIN:VCARD\r\nVERSION:3.0\r\n" + prodid +
           "FN:Acme Ltd\r\nN:;;;;\r\nORG:Acme Ltd\r\nADR;TYPE=HOME:;;;Leeds;;;\r\n"
           "TEL;TYPE=HOME,VOICE:0113 496 0000\r\nEND:VCARD\r\n"},
      {0, VCardVersion::k40,
       "BEGIN:VCARD\r\nVERSION:4.0\r\n" + prodid +
           "KIND:org\r\nFN:Acme Ltd\r\nORG:Acme Ltd\r\nADR;TYPE=home:;;;Leeds;;;\r\n"
           "TEL;VALUE=text;TYPE=home,voice:0113 496 0000\r\nEND:VCARD\r\n"},
      // A person known by a surname only is a person, not a firm.
      {1, VCardVersion::k30,
       "BEGIN:VCARD\r\nVERSION:3.0\r\n" + prodid +
           "FN:Smith\r\nN:Smith;;;;\r\nADR;TYPE=HOME:;Headingley;1 Mill Lane;Leeds;;LS6 1AA;\r\n"
           "TEL;TYPE=FAX:0113 496 0001\r\nEND:VCARD\r\n"},
      {2, VCardVersion::k40,
       "BEGIN:VCARD\r\nVERSION:4.0\r\n" + prodid +
           "FN:Lotte Anna M\xC3\xBCller\r\nN:M\xC3\xBCller;Lotte Anna;;;\r\n"
           "TEL;VALUE=text;TYPE=home,voice:+49 30 1234567\r\nNOTE:Note\r\nEND:VCARD\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case exports one record by its number, so a wrong card cannot hide among others.
    EXPECT_EQ(WithoutUid(ExportText(folder, {c.record}, Options(ExchangeFormat::kVCard, c.version))),
              c.expected);
  }
}

TEST(EntryExport, ForSpreadsheetsHasABomTheHeadingsAndNoFormulas) {
  const std::string folder = testing::MakeTempFolder();
  // NAME1 what a spreadsheet would evaluate, PHONE and FAX numbers that must stay numbers.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3+cmd", "'-2+3+cmd"},
      {"\tTab", "\"'\tTab\""},
      {"+44 (0)20 7946-0958", "+44 (0)20 7946-0958"},
      {"-5", "-5"},
      {"'tis", "''tis"},  // so that the import can take away exactly the one it put there
      {"Z\xF6" "e = 1", "Z\xC3\xB6" "e = 1"}};
  std::vector<TestEntry> entries;
  // The fields after the name are the same in every row. A number with a leading plus and a lone
  // "-" both begin like formulas and must still come out without an apostrophe.
  for (const auto& c : cases) entries.push_back({c.first, "", "", "", "", "", "+441134960000", "-"});
  testing::WriteTestTable(folder, entries);
  ExportOptions options = Options(ExchangeFormat::kCsv);
  options.for_spreadsheet = true;
  const std::string text = ExportText(folder, AllRecords(entries.size()), options);
  std::vector<std::string> lines;
  // Splitting at line feeds is enough because no value here contains one, and it relies on the
  // last row ending in one too.
  for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
    lines.push_back(text.substr(start, text.find('\n', start) - start));
  }
  ASSERT_EQ(lines.size(), cases.size() + 1);
  // The byte order mark comes before the first heading. The headings are words for people, not
  // field names, and the round trip test shows that the import knows them as well.
  EXPECT_EQ(lines[0],
            "\xEF\xBB\xBFSurname / Company,Christian Names,Street and Number,Area / Village,"
            "Town / City,Postcode,Telephone No.,Fax No.,Notes 1,Notes 2,Notes 3");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Six commas lead from NAME1 to PHONE, and the three at the end stand for the empty notes. An
    // apostrophe is put before the value first and CSV quoting is applied around it, so the quotes
    // enclose the apostrophe.
    EXPECT_EQ(lines[i + 1], cases[i].second + ",,,,,,+441134960000,-,,,");
  }
}

// The two lists share words on purpose. "Bank" alone is a surname but "Bank of Elvery" is a firm,
// and "Smith" turns into a firm with "& Sons" or "Bros." after it. Punctuation after the telling
// word must not hide it, as in "Jones Co.,", and an empty name is no firm.
TEST(EntryExport, NamesOnlyFirmsAsFirms) {
  for (const char* firm : {"Acme Ltd", "Brightwater Plumbing & Heating", "M\xC3\xBCller GmbH",
                           "Smith & Sons", "3M", "Port Elvery Council", "Bank of Elvery",
                           "Lindqvist AB", "Dupont S.A.", "Smith Bros.", "Jones Co.,"}) {
    EXPECT_TRUE(IsFirmName(firm)) << firm;
  }
  for (const char* person : {"Smith", "van der Berg", "O'Neill", "Okonkwo-Brandt", "Church",
                             "Bank", "de la Cruz", "Lloyd George", ""}) {
    EXPECT_FALSE(IsFirmName(person)) << person;
  }
}

// The UID in each card of a vCard export, in order.
std::vector<std::string> Uids(const std::string& text) {
  std::vector<std::string> uids;
  // Looking for the line break together with "UID:" finds the property at the start of a line and
  // not the same letters inside a value. The six characters of that pattern are skipped to reach
  // the value, which ends at the next CRLF.
  for (std::size_t at = text.find("\r\nUID:"); at != std::string::npos;
       at = text.find("\r\nUID:", at + 1)) {
    uids.push_back(text.substr(at + 6, text.find("\r\n", at + 2) - (at + 6)));
  }
  return uids;
}

// A contact program uses the UID to know a card again, so it must stay the same across exports,
// across the choice of records and across versions, and must change when the entry or the table is
// another one.
TEST(EntryExport, EachCardHasAUidThatStaysWhileItsEntryIsUnchanged) {
  const std::string folder = testing::MakeTempFolder();
  const std::vector<TestEntry> entries = {{"Smith", "Ann"}, {"Smith", "Ann"}, {"Jones", "Bo"}};
  testing::WriteTestTable(folder, entries);
  const ExportOptions v3 = Options(ExchangeFormat::kVCard);
  const std::vector<std::string> first = Uids(ExportText(folder, AllRecords(3), v3));
  ASSERT_EQ(first.size(), 3u);
  // The pattern demands a version 5 UUID: the third group starts with 5 and the fourth with 8, 9,
  // a or b, which carry the version and the variant.
  const std::regex uuid5("[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const std::string& uid : first) EXPECT_TRUE(std::regex_match(uid, uuid5)) << uid;
  EXPECT_NE(first[0], first[1]) << "two equal entries are two contacts";
  EXPECT_EQ(Uids(ExportText(folder, AllRecords(3), v3)), first) << "the next export";
  EXPECT_EQ(Uids(ExportText(folder, {2}, v3)), std::vector<std::string>{first[2]})
      << "an export of some entries";
  EXPECT_EQ(Uids(ExportText(folder, {0}, Options(ExchangeFormat::kVCard, VCardVersion::k40))),
            std::vector<std::string>{"urn:uuid:" + first[0]})
      << "4.0 writes the same UUID as a URN";
  {  // An amended entry is another card; the others keep theirs.
    // The block closes the table before the next export opens the same folder.
    Table table("Table1");
    testing::OpenTable1(table, folder);
    table.MoveTo(2);
    table.Edit();
    table.FieldByName("NAME2").SetAsString("Bob");
    table.Post();
  }
  const std::vector<std::string> amended = Uids(ExportText(folder, AllRecords(3), v3));
  ASSERT_EQ(amended.size(), 3u);
  // Both Smith entries keep their UIDs though they are equal, so amending a third record must not
  // disturb how equal entries are told apart.
  EXPECT_EQ(amended[0], first[0]);
  EXPECT_EQ(amended[1], first[1]);
  EXPECT_NE(amended[2], first[2]);
  // A table elsewhere is another address book, even with the same entries.
  const std::string other = testing::MakeTempFolder();
  testing::WriteTestTable(other, entries);
  EXPECT_NE(Uids(ExportText(other, {0}, v3))[0], first[0]);
}

// The inputs cover the ways the padding can fall: an empty message is a block of padding alone, 56
// bytes need a second block, and a million bytes are exactly 15625 blocks of 64, so the padding
// gets one of its own.
TEST(EntryExport, Sha1OfTheStandardsExamples) {
  auto hex = [](std::string_view bytes) {
    std::string out;
    // The high half of each byte is written first, which gives the usual order of hex digits.
    for (std::uint8_t b : Sha1(bytes)) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
  };
  EXPECT_EQ(hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(EntryExport, SkipsDeletedRecordsAndReplacesAFileOnlyWhole) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, AwkwardEntries());
  // A record deleted since the caller listed it is left out; the file is replaced only whole.
  {
    Table table("Table1");
    testing::OpenTable1(table, folder);
    // Record 1 is the second of the entries. The lists below still name it, as a caller's list
    // made before the deletion would.
    table.MoveTo(1);
    table.Delete();
  }
  const std::string path = testing::MakeTempFolder() + "out.csv";
  ASSERT_TRUE(ExportEntriesToFile(folder, AllRecords(3), Options(ExchangeFormat::kCsv), path));
  // Reading the file back gives two entries: three records were asked for and one of them is
  // deleted.
  const ImportCheck check = Check(ReadImportFile(path), ExchangeFormat::kCsv);
  EXPECT_EQ(check.entries.Size(), 2u);
  // This export writes vCard to the same path and is told to stop at its first progress call.
  EXPECT_FALSE(ExportEntriesToFile(folder, AllRecords(3), Options(ExchangeFormat::kVCard), path,
                                   [](std::uint64_t, std::uint64_t) { return false; }));
  // The file is read as CSV again, so finding the two entries proves that no part of the stopped
  // vCard export reached it.
  EXPECT_EQ(Check(ReadImportFile(path), ExchangeFormat::kCsv).entries.Size(), 2u)
      << "a stopped export left the earlier file alone";
}

// Stopping is tried at both stages, the check and the append, and the same checked entries are
// then appended without a stop to show that they can still be used.
TEST(EntryImport, AStoppedCheckOrAppendAddsNothing) {
  std::string text;
  // There must be enough cards for the progress function to be called at least three times, or the
  // check would end before the stop.
  for (int i = 0; i < 3000; ++i) text += Card("N:Entry " + std::to_string(i));
  int calls = 0;
  const ImportCheck stopped = CheckImport(text, "c.vcf", ExchangeFormat::kVCard, "windows-1252", {},
                                          [&](std::uint64_t done, std::uint64_t total) {
                                            EXPECT_LE(done, total);
                                            return ++calls < 3;
                                          });
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.Ok());
  // A stopped check drops what it had read, so a part of the file can never be mistaken for the
  // whole.
  EXPECT_EQ(stopped.entries.Size(), 0u);

  const ImportCheck check = Check(text);
  ASSERT_TRUE(check.Ok());
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Already here"}});
  calls = 0;
  // The append is stopped at its fourth call, after it has begun. The table must then show just
  // the one entry it had before.
  EXPECT_FALSE(AppendEntryBatch(folder, check.entries,
                                [&](std::uint64_t, std::uint64_t) { return ++calls < 4; }));
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 1u);
  EXPECT_TRUE(AppendEntryBatch(folder, check.entries));
  const std::vector<TestEntry> all = testing::ReadTestTable(folder);
  ASSERT_EQ(all.size(), 3001u);
  // One earlier entry and 3000 new ones: index 3000 is the last card, so its name shows that the
  // file's order was kept.
  EXPECT_EQ(all[3000].name1, "Entry 2999");
}

// Another program renames a copy of the table over VESK.DBF while an import appends (as packing
// programs save a table): the import went into the unlinked file, so it must fail and say so,
// not report its entries imported. Both the tool and File, Import append through this call.
TEST(EntryImport, AnImportIntoATableReplacedMeanwhileFails) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += Card("N:Entry " + std::to_string(i));
  const ImportCheck check = Check(text);
  ASSERT_TRUE(check.Ok());
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Already here"}, {"And here"}});
  const std::string copy_folder = testing::MakeTempFolder();
  testing::WriteTestTable(copy_folder, {{"Packed"}});
  bool replaced = false;
  const std::string error = testing::ErrorOf([&] {
    AppendEntryBatch(folder, check.entries, [&](std::uint64_t, std::uint64_t) {
      if (!replaced) {
        // The rename is done once, on the first progress call, while the append has the old file
        // open. On POSIX systems the open file lives on without its name, so writing to it still
        // succeeds and the loss can be noticed only by comparing the file with the path. A rename
        // works only within one file system, so both folders must be on the same one.
        replaced = ::rename((copy_folder + "VESK.DBF").c_str(), (folder + "VESK.DBF").c_str()) == 0;
      }
      // Going on, not stopping, lets the append run to its end, where the replacement has to be
      // found out.
      return true;
    });
  });
  // Without this, a rename that failed would show up as a puzzling difference in the message
  // below.
  ASSERT_TRUE(replaced);
  EXPECT_EQ(error,
            "Table " + folder +
                "VESK.DBF was replaced or removed by another program while "
                "2000 entries were added to it, so they went into the old file and are not in "
                "the table; open it again and add them again");
  const std::vector<TestEntry> now = testing::ReadTestTable(folder);
  // The table now at the path is the other program's, with its single entry, and the failed import
  // must not have touched it.
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].name1, "Packed");
}

// One entry lost so (an import of one card, or Add Entry) is told of in the singular.
TEST(EntryImport, OneEntryLostToAReplacedTableIsToldOfAsOne) {
  const ImportCheck check = Check(Card("N:Lonely"));
  ASSERT_TRUE(check.Ok());
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Already here"}});
  const std::string copy_folder = testing::MakeTempFolder();
  testing::WriteTestTable(copy_folder, {{"Packed"}});
  const std::string error = testing::ErrorOf([&] {
    // No flag is needed here: after the first call the copy is gone from its folder, so a repeated
    // rename fails and changes nothing. The expected message itself shows that the first one
    // worked.
    AppendEntryBatch(folder, check.entries, [&](std::uint64_t, std::uint64_t) {
      ::rename((copy_folder + "VESK.DBF").c_str(), (folder + "VESK.DBF").c_str());
      return true;
    });
  });
  EXPECT_EQ(error, "Table " + folder +
                       "VESK.DBF was replaced or removed by another program while an entry was "
                       "added to it, so it went into the old file and is not in the table; open "
                       "it again and add it again");
}

}  // namespace
}  // namespace quillory

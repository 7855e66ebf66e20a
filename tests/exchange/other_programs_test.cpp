// Files as other programs write them: their CSV headings, separators and encodings; characters
// the table cannot hold; numbers too long with their blanks; what has no field; entries the
// table has already; the user's column choices; the line each fault names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/AppError.h"
#include "data/TableFile.h"
#include "exchange/CsvColumns.h"
#include "exchange/Exchange.h"
#include "support/ImportEntries.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::Card;
using testing::Entries;

// Reads a sample file by a path built on QUILLORY_SOURCE_DIR. With the variable unset the path
// starts at ".", so the tests then have to run from the top of the source tree.
std::string Fixture(const std::string& name) {
  // getenv gives null for an unset variable, and a std::string must not be built from null; hence
  // the choice of "." below.
  const char* source = std::getenv("QUILLORY_SOURCE_DIR");
  return ReadImportFile(std::string(source ? source : ".") + "/tests/exchange/fixtures/" + name);
}

// Runs the check on text held in memory. The file name passed here, c.csv or c.vcf, is what the
// expected faults below begin with, so changing it breaks every such message. The code page is
// fixed too: whether a character counts as foreign in these tests is measured against
// windows-1252.
ImportCheck CheckWith(const std::string& text, const ImportOptions& options,
                      ExchangeFormat format = ExchangeFormat::kCsv) {
  return CheckImport(text, format == ExchangeFormat::kCsv ? "c.csv" : "c.vcf", format,
                     "windows-1252", options);
}

// With default options nothing is substituted, shortened, skipped or kept as an extra, so a fault
// in the text shows up as a fault.
ImportCheck CheckCsv(const std::string& text) { return CheckWith(text, {}); }

TEST(OtherProgramsCsv, EachFieldWhereAUserExpectsIt) {
  struct Case {
    const char* fixture;
    // Empty fields at the end are left off, those in between keep their bar: "Mum||||||07700
    // 900002" has six bars, which puts the number in the seventh field, PHONE.
    std::vector<std::string> entries;  // NAME1|NAME2|STREET|AREA|TOWN|POSTCODE|PHONE|FAX|NOTES..
  };
  const std::vector<Case> cases = {
      {"thunderbird-en.csv",
       {"Lee|Ann|1 High St|Flat 2|Leeds|LS1 1AA|0113 496 0002|0113 496 0009|"
        "Met at the fair, stand 12",
        "Acme Plumbing Ltd||4 Canal St||Leeds|LS2 2BB|0113 496 0100", "Mum||||||07700 900002"}},
      // Every field quoted, Windows-1252, the business address and number when there is no
      // home one, a number with "(0)" compacted.
      {"outlook-en.csv",
       {"Müller|Jürgen Karl|Hauptstraße 5||München|80331|+498912345678||Kunde seit 1998|"
        "zahlt pünktlich",
        "Lee|Ann|1 High St|Flat 2|Leeds|LS1 1AA|0113 496 0002|0113 496 0003"}},
      // Labelled numbered groups: the home number before the mobile one, a "Work Fax" label,
      // two numbers in one cell, the region where no second street line is.
      {"google.csv",
       {"Lindqvist|Maja|Storgatan 3|Gotland|Visby|621 55|+46 498 123 45||Friend from Visby",
        "Brightwater Ltd||3 Canal Street|Unit 4|Leeds|LS1 4AB|0113 496 0000|+441134960001"}},
      {"thunderbird-de-semicolons-1252.csv",
       {"Weiß|Jürgen|Straße des 17. Juni 135||Berlin|10623|030 1234567||"
        "Rabatt: 5 € pro Auftrag; zahlt bar"}},
      // UTF-8 with a byte order mark; both addresses' towns are headed "Ville".
      {"thunderbird-fr.csv",
       {"François|Renée|12 rue de la Paix||Paris|75002|01 23 45 67 89||Cliente fidèle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ImportCheck check = CheckCsv(Fixture(c.fixture));
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // faults themselves.
    EXPECT_EQ(check.faults, std::vector<std::string>());
    EXPECT_EQ(Entries(check), c.entries);
  }
}

TEST(OtherProgramsCsv, TheConfirmationCountsWhatHasNoField) {
  const ImportCheck check = CheckCsv(Fixture("thunderbird-en.csv"));
  // Two kinds of loss are told apart: values that were understood but have no place in the table
  // are counted by kind, while columns whose heading has no role are listed by that heading.
  EXPECT_EQ(ImportNotes(check),
            (std::vector<std::string>{
                "without a field in the table: 2 e-mail addresses, 2 further numbers, 2 "
                "countries, 1 firm beside a person's name, 1 region beside a second street line "
                "(none imported)",
                "not imported: Nickname, Screen Name, Job Title, Department, "
                "Web Page 1, Web Page 2, Birth Year, Birth Month, Birth Day, Custom 1, Custom 2, "
                "Custom 3, Custom 4"}));
  // The numbers stored from this file are 13 characters long, as "0113 496 0002", so they go in
  // with their blanks.
  EXPECT_EQ(check.compacted.count, 0u);
}

TEST(OtherProgramsCsv, SeparatorsAndEncodings) {
  // Widens each byte to a 16-bit unit by adding a zero byte, after it for little-endian ('N'
  // becomes 4E 00) and before it for big-endian (00 4E). This is right for ASCII only; an accented
  // letter given as UTF-8 would come out as two wrong characters.
  auto utf16 = [](const std::string& ascii, bool little, bool bom) {
    std::string out = bom ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char c : ascii) {
      // The brace form keeps the zero byte. A string built from a plain character pointer would
      // end at it.
      out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string entry;
  };
  // A \x escape takes in every hex digit that follows, so these literals work because the next
  // letter is not one of a to f: "M\xFCller" is fine, "\xFCb" would not be. In the quoted-comma
  // case the heading is "NAME1,x", which is no field, so Lee is not imported and Leeds alone
  // arrives, in TOWN.
  const std::vector<Case> cases = {
      {"our display labels, semicolons, a byte order mark",
       "\xEF\xBB\xBFSurname / Company;Christian Names;Town / City;Telephone No.;Notes 2\r\n"
       "M\xC3\xBCller;Anna;K\xC3\xB6ln;0221 123;second line\r\n",
       "Müller|Anna|||Köln||0221 123|||second line"},
      {"tabs", "NAME1\tTOWN\tPHONE\nLee\tLeeds, West\t0113\n", "Lee||||Leeds, West||0113"},
      {"a comma inside quotes does not make it commas", "\"NAME1,x\";TOWN\nLee;Leeds\n",
       "||||Leeds"},
      {"UTF-16 with a byte order mark", utf16("NAME1,TOWN\r\nLee,Leeds\r\n", true, true),
       "Lee||||Leeds"},
      {"UTF-16 big-endian", utf16("NAME1,TOWN\nLee,Leeds\n", false, true), "Lee||||Leeds"},
      {"Windows-1252", "NAME1,TOWN\nM\xFCller,M\xFCnchen \x80\n", "Müller||||München €"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportCheck check = CheckCsv(c.text);
    EXPECT_EQ(check.faults, std::vector<std::string>());
    EXPECT_EQ(Entries(check), std::vector<std::string>{c.entry});
  }
  // Without a byte order mark UTF-16 is named, not echoed.
  const ImportCheck refused = CheckCsv(utf16("NAME1,TOWN\nLee,Leeds\n", true, false));
  // One fault stands for the whole file and names no line, unlike the faults of single values.
  EXPECT_EQ(refused.faults,
            std::vector<std::string>{"c.csv: the text is UTF-16 (little-endian) without a byte "
                                     "order mark; save it as UTF-8, or as UTF-16 with one"});
  EXPECT_FALSE(refused.Ok());
}

// Cards of a phone's address book with Polish, Greek and Cyrillic names, and one that fits.
std::string ForeignCards() {
  return Card("FN:Łukasz Wąsowski\r\nN:Wąsowski;Łukasz;;;", "3.0") + Card("N:Lee;Ann", "3.0") +
         Card(
             "FN:Νίκος Παπαδόπουλος\r\nN:Παπαδόπουλος;Νίκος;;;\r\nADR:;;Οδός Ευαγγελιστρίας 5;"
             "Αθήνα;;;",
             "3.0") +
         Card("FN:Жанна Щербакова\r\nN:Щербакова;Жанна;;;", "3.0");
}

TEST(ForeignCharacters, NamedRefusedSkippedOrSubstituted) {
  const ImportCheck refused = CheckWith(ForeignCards(), {}, ExchangeFormat::kVCard);
  EXPECT_FALSE(refused.Ok());
  // One faulty card holds back the whole file: the card for Lee has no fault, yet it is not among
  // the entries either.
  EXPECT_EQ(refused.entries.Size(), 0u);
  // One fault for each field, not for each character: two names on card 1, two names, street and
  // town on card 3, two names on card 4, so 2 + 4 + 2 = 8. Each fault names the first character
  // that does not fit.
  ASSERT_EQ(refused.faults.size(), 8u);
  EXPECT_EQ(refused.faults[0],
            "c.vcf: line 4: 'ą' (U+0105) in NAME1 (from N) of card 1, Łukasz Wąsowski: not in "
            "the table's code page (windows-1252)");
  EXPECT_EQ(refused.faults[1],
            "c.vcf: line 4: 'Ł' (U+0141) in NAME2 (from N) of card 1, Łukasz Wąsowski: not in "
            "the table's code page (windows-1252)");
  EXPECT_EQ(refused.foreign, 8u) << "each has a stand-in, so Substitute would mend them";

  ImportOptions skip;
  skip.skip_faulty = true;
  const ImportCheck skipped = CheckWith(ForeignCards(), skip, ExchangeFormat::kVCard);
  EXPECT_TRUE(skipped.Ok());
  EXPECT_EQ(Entries(skipped), std::vector<std::string>{"Lee|Ann"});
  // Counts cards, not faults: the eight faults lie on three cards.
  EXPECT_EQ(skipped.faulty_entries, 3u);
  EXPECT_EQ(skipped.faults, refused.faults) << "those left out are listed with their faults";
  EXPECT_EQ(ImportNotes(skipped)[0], "3 entries left out for the faults listed");

  ImportOptions substitute;
  substitute.substitute = true;
  const ImportCheck substituted = CheckWith(ForeignCards(), substitute, ExchangeFormat::kVCard);
  EXPECT_EQ(substituted.faults, std::vector<std::string>());
  EXPECT_EQ(Entries(substituted),
            (std::vector<std::string>{"Wasowski|Lukasz", "Lee|Ann",
                                      "Papadopoulos|Nikos|Odos Evaggelistrias 5||Athina",
                                      "Shcherbakova|Zhanna"}));
  EXPECT_EQ(substituted.substituted.lines[0],
            "c.vcf: line 4: NAME1 (from N) of card 1, Łukasz Wąsowski: 'Wąsowski' stored as "
            "'Wasowski'");

  // A character with no stand-in is still a fault; the rest of the file goes in with skip.
  substitute.skip_faulty = true;
  const ImportCheck emoji = CheckWith(
      "NAME1,NAME2\nLee,Ann \xF0\x9F\x98\x80\nS\xC3\xB8rensen,\xC5\x81ucja\n", substitute);
  EXPECT_EQ(emoji.faults,
            std::vector<std::string>{"c.csv: line 2: '\xF0\x9F\x98\x80' (U+1F600) in NAME2 of "
                                     "row 1, Ann \xF0\x9F\x98\x80 Lee: not in the table's code "
                                     "page (windows-1252), and nothing near it is"});
  EXPECT_EQ(Entries(emoji), std::vector<std::string>{"Sørensen|Lucja"});
}

TEST(Numbers, CompactedToFitAndNeverCut) {
  struct Case {
    std::string number;
    std::string stored;  // empty: a fault
  };
  // The limit is 15 characters. The first number has 17 and shrinks to 12; the second has exactly
  // 15 and keeps its brackets and dot; the third also loses its "(0)", which is not dialled after
  // a country code; the last still has 17 once its blanks are gone.
  const std::vector<Case> cases = {
      {"+33 1 23 45 67 89", "+33123456789"},
      {"(01632) 960.341", "(01632) 960.341"},  // fits as it is
      {"+44 (0)20 7946-0958", "+442079460958"},
      {"+44 20 7946 0958 1234", ""},
  };
  // Shortening is tried on and off with the same results expected, since it must not touch a
  // number.
  for (bool truncate : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.number + (truncate ? " with truncate" : ""));
      ImportOptions options;
      options.truncate = truncate;
      const ImportCheck check = CheckWith("NAME1,FAX\nLee,\"" + c.number + "\"\n", options);
      if (c.stored.empty()) {
        EXPECT_EQ(check.faults, std::vector<std::string>{
                                    "c.csv: line 2: FAX of row 1, Lee: 17 characters even "
                                    "without its blanks, dashes, dots and brackets, longer than "
                                    "its 15 (a number is never shortened)"});
        EXPECT_EQ(check.too_long, 0u) << "Shorten Texts would not mend it";
      } else {
        EXPECT_EQ(Entries(check), std::vector<std::string>{"Lee|||||||" + c.stored});
        // A number that fitted as written is not counted as compacted.
        EXPECT_EQ(check.compacted.count, c.stored == c.number ? 0u : 1u);
      }
    }
  }
}

TEST(Extras, KeptInEmptyNotesLinesNeverOverANote) {
  ImportOptions keep;
  keep.keep_extras = true;
  const ImportCheck check = CheckWith(Fixture("thunderbird-en.csv"), keep);
  ASSERT_EQ(check.faults, std::vector<std::string>());
  // The note holds the first of the three notes lines, which leaves two for the extras.
  EXPECT_EQ(Entries(check)[0],
            "Lee|Ann|1 High St|Flat 2|Leeds|LS1 1AA|0113 496 0002|0113 496 0009|Met at the fair, "
            "stand 12|E-mail: ann@example.org|Work phone: 0113 496 0001");
  EXPECT_EQ(Entries(check)[1],
            "Acme Plumbing Ltd||4 Canal St||Leeds|LS2 2BB|0113 496 0100||E-mail: "
            "info@acme.example|Country: United Kingdom");
  // Two extras of Ann Lee's and two of the firm's. With the four that found no room they make up
  // the eight values that have no field in this file.
  EXPECT_EQ(check.kept_extras, 4u);
  EXPECT_EQ(check.unkept_extras.count, 4u);
  EXPECT_EQ(check.unkept_extras.lines[0],
            "c.csv: line 2: row 1, Ann Lee: no room for 'Mobile: 07700 900001'");
  EXPECT_NE(ImportNotes(check)[0].find("; 4 kept in empty notes lines, 4 without room"),
            std::string::npos)
      << ImportNotes(check)[0];
  // A card's e-mail and further numbers alike.
  const ImportCheck card = CheckWith(Card("N:Lee;Ann\r\nTEL;TYPE=home:1\r\nTEL;TYPE=cell:2\r\n"
                                          "EMAIL:a@example.org\r\nNOTE:n"),
                                     keep, ExchangeFormat::kVCard);
  // The home number takes PHONE, so the mobile one is an extra. The e-mail address is kept ahead
  // of it although it comes later in the card.
  EXPECT_EQ(Entries(card),
            std::vector<std::string>{"Lee|Ann|||||1||n|E-mail: a@example.org|Mobile: 2"});
}

TEST(SkipExisting, ASecondImportAddsNothing) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"M\xDCLLER", "jurgen karl", "", "", "", "", "+49 89 12345678"},
                                   {"Lee", "Ann", "9 Other Rd"}});
  const ExistingEntries existing(folder);
  ImportOptions options;
  // The options hold only a pointer, so the ExistingEntries must outlive each check that uses
  // them.
  options.existing = &existing;
  const ImportCheck first = CheckWith(Fixture("outlook-en.csv"), options);
  // Müller agrees on the number's digits, letter case and accents aside; Ann Lee of another
  // street and number is another Ann Lee.
  EXPECT_EQ(first.existing.count, 1u);
  EXPECT_EQ(first.existing.lines[0],
            "c.csv: line 2: row 1, Jürgen Müller: the table has it already");
  ASSERT_EQ(Entries(first).size(), 1u);
  ASSERT_TRUE(AppendEntryBatch(folder, first.entries));

  // Built again after the append, so that it covers the entry just added, and the options are
  // pointed at it before the second check.
  const ExistingEntries now(folder);
  options.existing = &now;
  const ImportCheck second = CheckWith(Fixture("outlook-en.csv"), options);
  // Nothing left to import is no fault: the check is still Ok with zero entries.
  EXPECT_TRUE(second.Ok());
  EXPECT_EQ(second.entries.Size(), 0u);
  EXPECT_EQ(second.existing.count, 2u);
  EXPECT_EQ(ImportNotes(second)[0], "2 entries left out: the table has them already");
}

TEST(CsvColumnChoices, TheGuessAndTheUsersChanges) {
  const std::string text = Fixture("thunderbird-en.csv");
  const CsvColumns guess = GuessCsvColumns(text, "tb.csv");
  EXPECT_EQ(guess.separator, ',');
  EXPECT_EQ(guess.encoding, "UTF-8");
  ASSERT_EQ(guess.columns.size(), 38u);
  EXPECT_EQ(RoleText(guess.columns[8].role), "PHONE (home number)");
  EXPECT_EQ(RoleText(guess.columns[7].role), "PHONE when no home number");
  EXPECT_EQ(RoleText(guess.columns[3].role), "not imported");
  EXPECT_EQ(guess.columns[1].samples, (std::vector<std::string>{"Lee"}));

  // --map: the name shown as NAME1, the home number not imported, the nickname as notes.
  ImportOptions options;
  // Starts from the guess, so columns not named in the map keep their roles. Headings match
  // whatever their letter case, and quotes around them are optional.
  options.columns =
      ParseColumnMap("Display Name=NAME1, \"Home Phone\"=none,nickname=NOTES", guess, "tb.csv");
  const ImportCheck check = CheckWith(text, options);
  // A chosen column displaces the guessed one: NAME1 holds the display name instead of the
  // surname. With the home number switched off, the work number steps in for PHONE. The nickname
  // takes the first notes line and moves the file's own note to the second.
  EXPECT_EQ(Entries(check)[0],
            "Ann Lee|Ann|1 High St|Flat 2|Leeds|LS1 1AA|0113 496 0001|0113 496 0009|Annie|"
            "Met at the fair, stand 12");

  struct Bad {
    const char* map;
    const char* message;
  };
  // The message for an unknown heading lists the first sixteen of the 38 columns, then "...".
  for (const Bad& bad : std::vector<Bad>{
           {"Colour=NAME1",
            "--map: tb.csv has no column 'Colour' (its columns: First Name, Last "
            "Name, Display Name, Nickname, Primary Email, Secondary Email, Screen "
            "Name, Work Phone, Home Phone, Fax Number, Pager Number, Mobile Number, Home Address, "
            "Home Address 2, Home City, Home State, ...)"},
           {"Nickname=EMAIL",
            "--map: 'EMAIL' is not a field of the table (NAME1, NAME2, STREET, "
            "AREA, TOWN, POSTCODE, PHONE, FAX, NOTES1, NOTES2, NOTES3, NOTES "
            "for all three, or NONE)"},
           {"Nickname", "--map: 'Nickname' is not Heading=FIELD"}}) {
    try {
      ParseColumnMap(bad.map, guess, "tb.csv");
      // Reached only when the map was accepted; the message then shows which one.
      ADD_FAILURE() << bad.map;
    } catch (const AppError& error) {
      EXPECT_EQ(std::string(error.what()), bad.message);
    }
  }
}

TEST(FaultLines, TheLineOfTheValueNotOfItsEntry) {
  // A quoted field with line breaks moves every later line on; the postcode starts on the
  // record's second line.
  const ImportCheck csv = CheckCsv(
      "NAME1,NOTES1,POSTCODE\n\"Lee\",\"two\nlines\",POSTCODE 123\nAnn,\"a\r\nb\r\nc\",X\n"
      "Bo,x,ALSO TOO LONG\n");
  EXPECT_EQ(csv.faults,
            (std::vector<std::string>{
                "c.csv: line 3: POSTCODE of row 1, Lee: 12 characters, longer than its 10",
                "c.csv: line 7: POSTCODE of row 3, Bo: 13 characters, longer than its 10"}));
  const ImportCheck card =
      CheckWith(Card("FN:Ann\r\nN:Lee;Ann\r\nNOTE:a\r\nADR:;;" + std::string(101, 's') + ";;;;"),
                {}, ExchangeFormat::kVCard);
  EXPECT_EQ(card.faults, std::vector<std::string>{"c.vcf: line 6: STREET (from ADR) of card 1, "
                                                  "Ann: 101 characters, longer than its 100"});
}

}  // namespace
}  // namespace quillory

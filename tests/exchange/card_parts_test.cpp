// A large vCard file is checked in parts on several threads: the check must be the one a single
// pass over the file gives, to the last message, line number, count and entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "data/AppError.h"
#include "exchange/CardEntries.h"
#include "exchange/EntryChecker.h"
#include "exchange/Exchange.h"
#include "support/ImportEntries.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

ImportCheck CheckInParts(const std::string& text, const ImportOptions& options,
                         std::size_t part_bytes, std::size_t* parts = nullptr) {
  ImportCheck check;
  EntryChecker checker(check, "windows-1252", options, "c.vcf");
  try {
    check.cancelled = !CheckVCards(text, "c.vcf", checker, check, {}, part_bytes, parts);
  } catch (const AppError& error) {
    checker.ShapeFault(error.what());
  }
  return check;
}

TEST(CardParts, LineBreaksCountedAsTheReaderFindsThem) {
  // Texts of CR, LF and a letter, short ones at every place of a block of sixteen bytes and
  // long ones beyond the 255 blocks a count adds up at once.
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length < 70; ++length) lengths.push_back(length);
  for (std::size_t length : {4079, 4080, 4081, 4097, 12000}) lengths.push_back(length);
  for (std::size_t length : lengths) {
    for (int seed = 0; seed < (length < 70 ? 200 : 5); ++seed) {
      std::string text;
      for (std::size_t i = 0, r = seed * 7919 + length; i < length;
           ++i, r = r * 1103515245 + 12345) {
        text += "\r\na"[(r >> 16) % 3];
      }
      if (seed == 1 && length >= 70) text.assign(length, '\n');  // every byte counts
      SCOPED_TRACE(length < 70 ? ::testing::PrintToString(text) : std::to_string(length));
      EXPECT_EQ(CountLineBreaks(text), SplitLines(text).size() - 1);
      EXPECT_EQ(CountLines(text),
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    }
  }
}

// Everything a check holds, one line each, for a comparison that shows where two differ.
std::string Everything(const ImportCheck& check) {
  std::string out;
  auto line = [&](const std::string& text) { out += text + "\n"; };
  auto report = [&](const char* what, const ImportReport& r) {
    line(std::string(what) + " " + std::to_string(r.count));
    for (const std::string& l : r.lines) line("  " + l);
  };
  line("faults " + std::to_string(check.fault_count) + " too long " +
       std::to_string(check.too_long) + " foreign " + std::to_string(check.foreign) +
       " faulty entries " + std::to_string(check.faulty_entries) + " shape " +
       std::to_string(check.shape_fault) + " cancelled " + std::to_string(check.cancelled));
  for (const std::string& fault : check.faults) line("  " + fault);
  report("shortened", check.shortened);
  report("compacted", check.compacted);
  report("substituted", check.substituted);
  report("existing", check.existing);
  report("unkept extras", check.unkept_extras);
  std::string extras = "extras";
  for (std::size_t n : check.extras) extras += " " + std::to_string(n);
  line(extras + " kept " + std::to_string(check.kept_extras));
  for (const std::string& name : check.not_imported) line("not imported " + name);
  for (const std::string& entry : testing::Entries(check)) line("entry " + entry);
  return out;
}

// Cards of every kind a part boundary could fall between: 4.0, 3.0 and 2.1 (quoted-printable
// folded over lines), LF and CR line ends, blank lines between cards, and in some of them a
// fault (a character the table lacks, a long street, a long number, too many note lines),
// extras, more names of properties without a field than a check lists, a long one again and
// again and one with a control byte.
std::string ManyCards(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const std::string street = i % 6 == 0 ? std::string(120, 'x') : n + " High St";
    std::string body =
        "N:Surname" + n + ";Given;;;\r\nADR;TYPE=home:;;" + street + ";Leeds;;LS1;\r\n";
    if (i % 7 == 0) body += "TEL;TYPE=home:+33 1 23 45 67 89 0" + n + "\r\n";
    if (i % 11 == 0) body += "FN:\xC5\x81ukasz W\xC4\x85sowski " + n + "\r\n";
    if (i % 13 == 0) body += "ADR;TYPE=work:;;2 Low St;York;;;\r\n";
    if (i % 17 == 0) body += "NOTE:one\\ntwo\\nthree\\nfour\r\n";
    if (i % 5 == 0) body += "EMAIL:s" + n + "@example.org\r\nTEL;TYPE=cell:07700 900" + n + "\r\n";
    if (i % 3 == 0) body += "X-FIELD-" + std::to_string(i % 200) + ":v\r\n";
    if (i % 8 == 0) body += "X-COMMON:v\r\n";
    if (i % 19 == 0) body += "X-" + std::string(60, 'L') + ":v\r\n";
    if (i % 23 == 0) body += "X-CTRL\x01NAME:v\r\n";
    if (i % 37 == 0) body += "NOTE:BEGIN:VCARD\r\n";  // no card's start
    if (i % 29 == 0) body += "NOTE:\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\r\n";
    std::string card = testing::Card(body, i % 2 ? "4.0" : "3.0");
    if (i % 9 == 0) {
      card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Kr=C3=A4mer" + n +
             ";J=\r\n=C3=BCrgen\r\nEND:VCARD\r\n";
    }
    if (i % 10 == 0) {
      for (std::size_t at; (at = card.find("\r\n")) != std::string::npos;)
        card.replace(at, 2, "\n");
    }
    if (i % 31 == 0) {
      for (std::size_t at; (at = card.find("\r\n")) != std::string::npos;)
        card.replace(at, 2, "\r");
    }
    text += card;
    if (i % 4 == 0) text += "\r\n\r\n";
  }
  return text;
}

// Splices text in before card `number` (from 1) of a file made by ManyCards.
std::string Before(std::string text, int number, const std::string& insert) {
  std::size_t at = 0;
  for (int i = 1; i < number; ++i) at = text.find("BEGIN:VCARD", at) + 1;
  text.insert(text.find("BEGIN:VCARD", at), insert);
  return text;
}

TEST(CardParts, ACheckInPartsStopsWhenAskedToAtAnyTime) {
  // However soon the parts are done, a stop asked for meanwhile is kept (the user pressed
  // Cancel while they were checked).
  const std::string cards = ManyCards(50);
  for (const bool stop : {false, true}) {
    ImportCheck check;
    EntryChecker checker(check, "windows-1252", ImportOptions(), "c.vcf");
    std::size_t parts = 0;
    const bool finished = CheckVCards(
        cards, "c.vcf", checker, check, [&](std::uint64_t, std::uint64_t) { return !stop; }, 1,
        &parts);
    if (std::thread::hardware_concurrency() > 1) {
      EXPECT_GT(parts, 1u);
    }
    EXPECT_EQ(finished, !stop);
  }
}

TEST(CardParts, CheckedInPartsAsInOnePass) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Surname40", "Given", "40 High St"}, {"Surname41", "Given"}});
  const ExistingEntries existing(folder);

  const std::string cards = ManyCards(400);
  struct File {
    const char* what;
    std::string text;
    bool in_parts = false;  // whether it can be checked in parts of each size below
  };
  const std::vector<File> files = {
      {"many kinds of card", cards, true},
      {"a line that is no property in card 250",
       Before(cards, 250, "BEGIN:VCARD\r\nVERSION:4.0\r\nnot a property\r\nEND:VCARD\r\n"), true},
      {"text outside a card before card 300", Before(cards, 300, "stray words\r\n"), true},
      {"a card without its end", cards + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Last\r\n", true},
      {"a card nested in card 200",
       Before(cards, 200,
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Host\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Agent\r\n"
              "END:VCARD\r\nEND:VCARD\r\n")},
      {"cards spelled otherwise",
       Before(Before(cards, 330, "begin:vcard\r\nversion:3.0\r\nfn:Lower\r\nend:vcard\r\n"), 150,
              "BEGIN:VCARD \r\nVERSION:3.0\r\nFN:Blank after\r\n END:VCARD\r\n")},
      {"a nested card ending one part and starting the next",
       Before(cards, 120,
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Host\r\nAGENT:\r\nBEGIN:VCARD\r\nN:A\r\n"
              "END:VCARD\r\nAGENT:\r\nBEGIN:VCARD\r\nN:B\r\nEND:VCARD\r\nEND:VCARD\r\n")},
  };
  struct Options {
    const char* what;
    ImportOptions options;
  };
  std::vector<Options> choices(5);
  choices[0].what = "as given";
  choices[1].what = "skip faulty, keep extras";
  choices[1].options.skip_faulty = choices[1].options.keep_extras = true;
  choices[2].what = "substitute, truncate, skip faulty";
  choices[2].options.substitute = choices[2].options.truncate = true;
  choices[2].options.skip_faulty = true;
  choices[3].what = "skip existing";
  choices[3].options.existing = &existing;
  choices[3].options.skip_faulty = true;
  choices[4].what = "everything";
  choices[4].options = choices[2].options;
  choices[4].options.keep_extras = true;
  choices[4].options.existing = &existing;

  for (const File& file : files) {
    for (const Options& choice : choices) {
      SCOPED_TRACE(std::string(file.what) + ", " + choice.what);
      const std::string one_pass = Everything(CheckInParts(file.text, choice.options, 0));
      for (std::size_t part_bytes : {1, 3000, 40000}) {
        SCOPED_TRACE("parts of " + std::to_string(part_bytes) + " bytes");
        std::size_t parts = 0;
        EXPECT_EQ(Everything(CheckInParts(file.text, choice.options, part_bytes, &parts)),
                  one_pass);
        // Parts that are whole cards are checked as parts, others in one pass.
        if (std::thread::hardware_concurrency() > 1) {
          EXPECT_EQ(parts > 1, file.in_parts);
        }
      }
    }
  }
  // The file itself meets what the comparison needs: faults of each kind in many parts, more
  // names without a field than are listed, extras kept, entries already in the table.
  ImportOptions all = choices[4].options;
  const ImportCheck check = CheckInParts(cards, all, 1);
  EXPECT_GT(check.fault_count, ImportCheck::kReportedFaults / 4);
  EXPECT_EQ(check.not_imported.size(), 100u);
  EXPECT_GT(check.kept_extras, 50u);
  EXPECT_EQ(check.existing.count, 1u);
  EXPECT_GT(check.substituted.count, 10u);
  EXPECT_FALSE(check.shape_fault);
  ImportOptions as_given;
  const ImportCheck strict = CheckInParts(cards, as_given, 1);
  EXPECT_GT(strict.fault_count, ImportCheck::kReportedFaults);
}

}  // namespace
}  // namespace quillory

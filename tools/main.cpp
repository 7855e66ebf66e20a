// quillory-table: the companion tool that does what lies outside the program (making, filling,
// dumping and checking VESK.DBF), over the program's own engine and datasets.

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "FirstRun.h"
#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/ForeignWriteWatch.h"
#include "data/TableIndex.h"

namespace {

// Turns a command line into one call of a command function and its outcome into an exit status.
// The entry point first answers a request for help, then hands labels to a separate program, and
// for the remaining commands collects the arguments into one Arguments value before it picks the
// branch for the command. That value accepts an option only for the commands that use it, while
// the number of positional arguments is checked later, in the branch itself. Mistakes in the
// command line end the process on the spot, whereas failures inside a command arrive as exceptions
// and are reported in one place. The help text repeats defaults and limits that the code sets
// separately, so the two have to be changed together.
constexpr std::string_view kHelp =
    R"(Usage: quillory-table COMMAND FOLDER [ARGUMENTS]

Makes, fills, dumps and checks the address table VESK.DBF in FOLDER, through the
same engine and datasets as Quillory itself. CSV is UTF-8, comma separated, with
fields in double quotes where needed (a quote inside is written twice).

Commands:
  create FOLDER [--code-page windows-1252|utf-8]
                            make an empty VESK.DBF with the eleven fields; an
                            existing table is never replaced. In Windows-1252
                            (the default) it holds Western European text; in
                            UTF-8 every script, with VESK.CPG beside it naming
                            the code page for other dBase readers (field
                            widths stay bytes: a 50-byte name takes 25 Greek
                            or 16 Chinese letters)
  import FOLDER FILE [--format csv|vcard] [--truncate] [--skip-faulty]
         [--substitute] [--keep-extras] [--skip-existing] [--map MAP]
                            append the rows of a CSV file or the cards of a
                            vCard file (2.1, 3.0 or 4.0) ("-": standard input).
                            The format is taken from the extension (.csv, .vcf)
                            or the text unless --format names it. A CSV file
                            may be UTF-8, UTF-16 with a byte order mark or
                            Windows-1252, separated by commas, semicolons or
                            tabs; its first line names the columns: the fields
                            NAME1, NAME2, STREET, AREA, TOWN, POSTCODE, PHONE,
                            FAX, NOTES1, NOTES2, NOTES3, the captions of the
                            entry window, or the headings that mail and contact
                            programs export (in English, French or German).
                            Names, the home address (else the work one), the
                            home number (else work, else mobile), a fax number
                            and notes go into the fields; columns of nothing
                            the table holds are listed as not imported. --map
                            "Heading=FIELD,..." says where a column goes (FIELD
                            a field, NOTES for all three notes lines, or NONE).
                            A card gives N's family name (else ORG, else FN) and
                            its given names, the preferred ADR (else home, else
                            work), the home voice TEL (else work, else mobile),
                            the fax TEL and the NOTE lines. Everything is
                            checked first: a row or card the table cannot hold
                            (a character outside its code page, a text longer
                            than its field) is a fault, every fault is listed
                            with its line, and nothing of the file is appended.
                            A number too long is stored without its blanks,
                            dashes, dots and brackets when that fits, and never
                            cut. --truncate cuts over-long texts instead and
                            reports each one; --skip-faulty appends the entries
                            that fit and lists those left out; --substitute
                            puts the nearest character the table holds for one
                            it lacks (Greek and Cyrillic in Latin letters);
                            --keep-extras writes e-mail addresses, further
                            numbers and other values without a field into empty
                            notes lines; --skip-existing leaves out an entry
                            whose names (letter case and accents aside) and
                            street or number the table has already
  export FOLDER [--format csv|vcard] [--vcard-version 3.0|4.0]
         [--for spreadsheet] [--output FILE]
                            every entry, in file order, on standard output or
                            into FILE ("-": standard output; a file is
                            replaced only by a whole export, and a link is
                            followed): CSV (the default; a header of the
                            field names in record order, then one line per
                            entry) or vCard (3.0 unless --vcard-version says
                            4.0; each card with a UID that stays the same while
                            the entry is unchanged). CSV --for spreadsheet
                            starts with a UTF-8 byte order mark and has the
                            fields' headings as the entry dialog names them,
                            for spreadsheet programs
  query [--count] FOLDER SQL
                            run one statement through Query1 as Quillory opens
                            it, for instance
                              'select * from vesk where name1 like "M%"'
                            and print the result as CSV with a header (the
                            fields in Query1's order), in name order (NAME1,
                            NAME2, letter case and accents ignored), or with
                            --count only the number of rows
  find FOLDER TEXT          the entries that Quillory's Find lists for TEXT (in
                            any field, letter case and accents ignored; a
                            number also in PHONE and FAX however its digits are
                            grouped), in name order, as CSV like export; exit
                            status 1 when none is found
  check FOLDER              open Query1 and Table1 as Quillory does and print
                            "ok", the number of entries and the table's code
                            page ("ok 3, code page UTF-8"), or the message
                            Quillory would show
  generate FOLDER N [--seed S] [--deleted-percent P] [--code-page C]
                            make a new VESK.DBF of N made-up entries (the same
                            for the same seed, 1 by default), then delete about
                            P percent of them (0 by default); in the code page
                            C as for create
  labels FOLDER [--letter L | --all] [--sheet CODE] [--paper A4|Letter]
         [--margins TOP,LEFT] [--size W,H] [--pitch X,Y] [--across A] [--down D]
         [--first COL,ROW] [--copies N] [--outline] [--inset MM]
         [--valign top|centre] [--offset X,Y] [--font "Family,points,bold,italic"]
         [--dpi N] (--pdf FILE | --printer QUEUE)
                            print address labels, one for each entry under the
                            letter L (or of the whole table), as Quillory's
                            File, Print Labels for All Entries does: on the
                            label sheet of the product CODE (or a sheet saved
                            in that window under a name; L7163 unless given),
                            its margins, label size and pitches changed in
                            millimetres by the options given, filling each
                            sheet column by column from the first label COL,ROW
                            (1,1), N copies of each, the text the inset (2 mm)
                            inside each label, centred or at the top, label
                            borders with --outline, everything moved by the
                            offset (the queue's remembered one unless given),
                            in a sans serif of 10 points, bold, unless --font
                            gives one; to a PDF file (put in place only when
                            complete) or a print queue, at the device's
                            resolution unless --dpi gives one. The old sizes
                            --height H --width W --vspace V --hspace S in
                            1/300 inch still place labels from the printable
                            area's corner
  labels [FOLDER] --test-sheet [sheet options] (--pdf FILE | --printer QUEUE)
                            print every label's outline with its column and
                            row on one sheet, to hold against the stationery
  labels --list-sheets      list the label sheets --sheet knows
  first-run                 prepare an installed Quillory's first start: make
                            the folder quillory in $XDG_DATA_HOME (by default
                            ~/.local/share) with an empty VESK.DBF, unless a
                            table is there, and record it as Quillory's table
                            folder; settings that already name a table folder
                            are left alone, and then nothing is made
  --help                    show this text

Errors go to standard error, with exit status 1.
)";

// Ends the process through std::exit, so a usage error raised inside main's try block never
// reaches its catch, and destructors of local objects do not run. Because it is marked noreturn,
// callers go on after the call as if the condition had been met, for instance when they
// dereference a value they have just tested.
[[noreturn]] void UsageError(const std::string& what) {
  std::fprintf(stderr, "quillory-table: %s\nTry 'quillory-table --help'.\n", what.c_str());
  std::exit(1);
}

// Converts the whole text or ends the process with a usage error. std::from_chars ignores the
// locale and takes neither leading blanks nor a plus sign, and for an unsigned Number no minus
// sign either.
template <typename Number>
Number ParseNumber(std::string_view text, std::string_view what) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  // The end pointer has to be compared as well, because from_chars stops without an error at the
  // first character it cannot use: "12abc" gives 12 with ptr at the "a". A value too large for
  // Number comes back as an error code and gets the same message.
  if (text.empty() || error != std::errc() || ptr != end) {
    UsageError(std::string(what) + " must be a number, not '" + std::string(text) + "'");
  }
  return value;
}

// The command line after the command name: positional arguments and the options it allows.
struct Arguments {
  // Kept in command-line order, options left out. Main indexes it only after Expect has confirmed
  // the count.
  std::vector<std::string> positional;
  bool count = false;
  // Its format member is not filled during parsing; main copies the shared format below into it
  // just before the import.
  quillory::tool::ImportArguments import;
  // Shared by import and export, which treat its absence differently: export falls back to CSV,
  // while import receives the empty optional as it is.
  std::optional<quillory::ExchangeFormat> format;
  // Optional rather than preset to 3.0, so that main can tell an explicit --vcard-version from the
  // default and refuse it for CSV.
  std::optional<quillory::VCardVersion> vcard_version;
  bool for_spreadsheet = false;
  // Empty means standard output, both when --output is missing and when it is given as "-".
  std::string output;
  std::uint64_t seed = 1;
  double deleted_percent = 0;
  std::string code_page{quillory::kWindows1252};
};

// Walks the arguments once, so options and positional arguments may be mixed in any order, and a
// value option given twice keeps its last value. Each option is tested together with its command,
// so one that belongs to another command falls through to the unknown-option error: "create DIR
// --count" is refused. An unknown command name is not noticed here but in main's last branch.
Arguments ParseArguments(const std::string& command, int argc, char** argv) {
  Arguments args;
  const bool is_query = command == "query", is_generate = command == "generate";
  const bool is_import = command == "import", is_export = command == "export";
  const bool is_create = command == "create";
  // Starts at 2 because argv[0] is the tool and argv[1] the command.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not see
    // it again as an option or a positional argument. Call it exactly once for each option. The
    // value is taken whatever it looks like: in "--output --format", the file name is "--format".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) UsageError(arg + " needs a value");
      return argv[++i];
    };
    if (is_query && arg == "--count") {
      args.count = true;
    } else if (is_import && arg == "--truncate") {
      args.import.truncate = true;
    } else if (is_import && arg == "--skip-faulty") {
      args.import.skip_faulty = true;
    } else if (is_import && arg == "--substitute") {
      args.import.substitute = true;
    } else if (is_import && arg == "--keep-extras") {
      args.import.keep_extras = true;
    } else if (is_import && arg == "--skip-existing") {
      args.import.skip_existing = true;
    } else if (is_import && arg == "--map") {
      args.import.map = value();
    } else if ((is_import || is_export) && arg == "--format") {
      const std::string name = value();
      args.format = quillory::ExchangeFormatNamed(name);
      if (!args.format) UsageError("--format must be csv or vcard, not '" + name + "'");
    } else if ((is_create || is_generate) && arg == "--code-page") {
      const std::string name = value();
      // The check that follows looks at the code page CodePageOfCpg returns, not at the text
      // typed, while the message quotes the text as typed.
      args.code_page = quillory::CodePageOfCpg(name);
      if (args.code_page != quillory::kWindows1252 && !quillory::IsUtf8(args.code_page)) {
        UsageError("--code-page must be windows-1252 or utf-8, not '" + name + "'");
      }
    } else if (is_export && arg == "--vcard-version") {
      const std::string name = value();
      args.vcard_version = quillory::VCardVersionNamed(name);
      if (!args.vcard_version) UsageError("--vcard-version must be 3.0 or 4.0, not '" + name + "'");
    } else if (is_export && arg == "--for") {
      const std::string name = value();
      if (name != "spreadsheet") UsageError("--for must be spreadsheet, not '" + name + "'");
      args.for_spreadsheet = true;
    } else if (is_export && arg == "--output") {
      args.output = value();
      // The test for an empty name must come before "-" is turned into an empty string, since
      // after that the two could not be told apart.
      if (args.output.empty()) UsageError("--output needs a file name");
      if (args.output == "-") args.output.clear();  // standard output, as "-" is import's input
    } else if (is_generate && arg == "--seed") {
      // ParseNumber only views the text; the temporary string from value() lives until the end of
      // this statement, which is long enough.
      args.seed = ParseNumber<std::uint64_t>(value(), "--seed");
    } else if (is_generate && arg == "--deleted-percent") {
      args.deleted_percent = ParseNumber<double>(value(), "--deleted-percent");
      if (args.deleted_percent < 0 || args.deleted_percent > 100) {
        UsageError("--deleted-percent must lie between 0 and 100");
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      UsageError("unknown option '" + arg + "' for " + command);
    } else {
      args.positional.push_back(arg);
    }
  }
  return args;
}

// Requires exactly count positional arguments, so a surplus one is refused just like a missing
// one. Call it before indexing args.positional, which has no bounds check of its own.
void Expect(const Arguments& args, std::size_t count, const char* form) {
  if (args.positional.size() != count) UsageError(std::string("usage: quillory-table ") + form);
}

}  // namespace

// `labels` prints through Qt, so it is a program of its own (quillory-table-labels) that this
// tool runs with the command's arguments: beside the tool in a build, in the library folder the
// install rules name (QUILLORY_LABELS_FROM_BIN, relative to the tool's folder) when installed.
[[noreturn]] void RunLabelsProgram(int argc, char** argv) {
  std::string folder;
  char self[4096];
  // One byte less than the buffer is offered, and the length comes from n, because readlink writes
  // no terminating null.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    folder.assign(self, static_cast<size_t>(n));
    // Keeps the trailing slash, so that names can be appended directly: "/usr/bin/quillory-table"
    // becomes "/usr/bin/".
    folder.erase(folder.rfind('/') + 1);
  }
  std::vector<std::string> candidates = {folder + "quillory-table-labels"};
#ifdef QUILLORY_LABELS_FROM_BIN
  // The macro has to expand to a string literal, since it is joined with the literal after it at
  // compile time. The program beside the tool stays first in the list and wins when both exist.
  candidates.push_back(folder + QUILLORY_LABELS_FROM_BIN "/quillory-table-labels");
#endif
  for (const std::string& program : candidates) {
    if (access(program.c_str(), X_OK) != 0) continue;
    // execv takes pointers to non-const char but does not change the strings, hence the cast. The
    // array borrows from candidates and argv, which both outlive the call.
    std::vector<char*> args = {const_cast<char*>(program.c_str())};
    // Drops the tool's name and the word labels: "quillory-table labels DIR --all" becomes the
    // program's path, DIR and --all. The null pointer added next ends the list, as execv requires.
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    // Reached only when execv fails, because on success the new program replaces this process. An
    // executable candidate that cannot be started therefore ends the search instead of passing on
    // to the next one.
    UsageError("cannot run " + program);
  }
  UsageError("the labels command needs quillory-table-labels, which this build or install lacks");
}

int main(int argc, char** argv) {
  using namespace quillory::tool;
  if (argc < 2) UsageError("no command given");
  const std::string command = argv[1];
  // Looks through the whole line before anything is parsed or run, so --help works after any
  // command, labels included, and alongside otherwise invalid arguments. The bare word help counts
  // only in the command's place, so "find DIR help" still searches for that text.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h" || (i == 1 && arg == "help")) {
      std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
      return 0;
    }
  }
  // Has to come before ParseArguments, which knows none of the labels options and would refuse the
  // first one, such as --sheet.
  if (command == "labels") RunLabelsProgram(argc, argv);
  const Arguments args = ParseArguments(command, argc, argv);
  // These read the table once and end: no later refresh could use a write watch.
  if (command == "query" || command == "check" || command == "export" || command == "find") {
    // Applies to the whole process, so it is set before the command runs. The commands that make
    // or fill a table are left out of this list.
    quillory::ForeignWriteWatch::TurnOffInThisProcess();
  }
  // These only count: no row is shown, so no letter needs its name order.
  if ((command == "query" && args.count) || command == "check") {
    // A query without --count is excluded because its rows are printed in name order.
    quillory::ListInFileOrderInThisProcess();
  }
  try {
    if (command == "create") {
      Expect(args, 1, "create FOLDER [--code-page windows-1252|utf-8]");
      CreateCommand(args.positional[0], args.code_page);
    } else if (command == "import") {
      Expect(args, 2, "import FOLDER FILE [--format csv|vcard] [OPTIONS]");
      // A copy, because args is const and the format still has to be put in.
      ImportArguments import = args.import;
      import.format = args.format;
      ImportCommand(args.positional[0], args.positional[1], import);
    } else if (command == "export") {
      Expect(args, 1,
             "export FOLDER [--format csv|vcard] [--vcard-version 3.0|4.0] [--for spreadsheet] "
             "[--output FILE]");
      quillory::ExportOptions options;
      // The default is settled first, because the two checks below judge the resulting format:
      // "export DIR --vcard-version 4.0" without --format means CSV and is refused.
      options.format = args.format.value_or(quillory::ExchangeFormat::kCsv);
      const bool vcard = options.format == quillory::ExchangeFormat::kVCard;
      if (args.vcard_version && !vcard) UsageError("--vcard-version needs --format vcard");
      if (args.for_spreadsheet && vcard) UsageError("--for spreadsheet is for CSV, not vCard");
      options.vcard_version = args.vcard_version.value_or(quillory::VCardVersion::k30);
      options.for_spreadsheet = args.for_spreadsheet;
      ExportCommand(args.positional[0], options, args.output);
    } else if (command == "query") {
      Expect(args, 2, "query [--count] FOLDER SQL");
      QueryCommand(args.positional[0], args.positional[1], args.count);
    } else if (command == "find") {
      Expect(args, 2, "find FOLDER TEXT");
      // Finding nothing gives status 1 like an error, but without passing through the catch below
      // and its message.
      if (!FindCommand(args.positional[0], args.positional[1])) return 1;
    } else if (command == "check") {
      Expect(args, 1, "check FOLDER");
      CheckCommand(args.positional[0]);
    } else if (command == "generate") {
      Expect(args, 2, "generate FOLDER N [--seed S] [--deleted-percent P] [--code-page C]");
      // The 32-bit type and the limit work together: 4294967296 already fails in ParseNumber as
      // out of range, while 10000001 parses and is stopped by the next line.
      const auto count = ParseNumber<std::uint32_t>(args.positional[1], "N");
      if (count > 10000000) UsageError("N must be at most 10000000");
      GenerateCommand(args.positional[0], count, args.seed, args.deleted_percent, args.code_page);
    } else if (command == "first-run") {
      Expect(args, 0, "first-run");
      FirstRunCommand();
    } else {
      UsageError("unknown command '" + command + "'");
    }
  } catch (const std::exception& error) {
    // The message exactly as the program's message box would show it.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

/*
 * Builds each entry by drawing repeatedly from one 64-bit state, first the initial, then firm or
 * person, then name, address, telephones and note. How many draws an entry takes depends on what
 * was drawn, so the tenth entry is reached only by making the nine before it. The word lists are
 * UTF-8 and the fields are put together in UTF-8; Next converts them as its last step.
 * ChooseDeleted uses the same mixing function on a state of its own, so it neither needs nor
 * disturbs a generator.
 */
#include "Generator.h"

#include <cstdio>
#include <string_view>

#include "data/CodePage.h"

namespace quillory::tool {
namespace {

// Initial letters and their share in a million entries; '0' stands for a firm whose name
// begins with a digit.
struct InitialShare {
  char initial;
  std::uint32_t per_million;
};
// The shares must add up to exactly 1,000,000, the range Next draws from. When one is changed,
// another has to give or take the difference.
constexpr InitialShare kInitials[] = {
    {'A', 40000},  {'B', 90000}, {'C', 93990}, {'D', 45000}, {'E', 25000}, {'F', 35000},
    {'G', 45000},  {'H', 75000}, {'I', 8000},  {'J', 20000}, {'K', 25000}, {'L', 45000},
    {'M', 100000}, {'N', 20000}, {'O', 15000}, {'P', 55000}, {'Q', 2000},  {'R', 45000},
    {'S', 95000},  {'T', 40000}, {'U', 4000},  {'V', 8000},  {'W', 60000}, {'X', 10},
    {'Y', 5000},   {'Z', 3000},  {'0', 1000}};

// First syllables by initial (index letter - 'A'); text in UTF-8, converted once.
constexpr std::string_view kOpenings[26][4] = {
    {"Ab", "Ash", "Ald", "Aven"},     {"Bar", "Brack", "Bel", "Brom"},
    {"Car", "Chal", "Cor", "Crom"},   {"Dun", "Dar", "Drew", "Dow"},
    {"Ed", "Ell", "Émer", "Ever"},    {"Far", "Fen", "Frob", "Fox"},
    {"Gal", "Gor", "Glas", "Gunn"},   {"Hart", "Holl", "Heb", "Hux"},
    {"Inch", "Ives", "Ill", "Ing"},   {"Jess", "Jard", "Jol", "Jun"},
    {"Kett", "Kers", "Kil", "Kin"},   {"Lath", "Lox", "Lin", "Lark"},
    {"Mott", "Mar", "Mer", "Mow"},    {"Neth", "Nes", "Nor", "Nut"},
    {"Ott", "Oak", "Orm", "Øst"},     {"Pen", "Plow", "Prid", "Pock"},
    {"Quen", "Quar", "Quin", "Quil"}, {"Rav", "Rush", "Rook", "Red"},
    {"Sow", "Stal", "Scrim", "Shep"}, {"Thist", "Toll", "Trev", "Tuck"},
    {"Und", "Up", "Ul", "Ush"},       {"Vos", "Ven", "Vell", "Vark"},
    {"Weth", "Wint", "Whit", "Wedg"}, {"Xan", "Xel", "Xav", "Xim"},
    {"Yard", "Yell", "Yarr", "Yew"},  {"Zenn", "Zouch", "Zell", "Zim"}};
constexpr std::string_view kEndings[] = {"ley",   "wood",  "ton",   "by",   "ridge", "ham",  "well",
                                         "cott",  "field", "ford",  "shaw", "worth", "dale", "more",
                                         "stone", "brook", "combe", "low",  "ing",   "ell"};
constexpr std::string_view kChristianNames[] = {
    "Agnes",  "Albert",   "Amélie",  "Bryony", "Cedric",  "Clara",   "Dafydd",  "Dorothea",
    "Edmund", "Émile",    "Fenella", "Gideon", "Grete",   "Hamish",  "Ingrid",  "Jasper",
    "Jolene", "Kasimir",  "Lavinia", "Lorcan", "Mabel",   "Mervyn",  "Nell",    "Olwen",
    "Oskar",  "Perpetua", "Quentin", "Renée",  "Rufus",   "Søren",   "Tamsin",  "Ulrich",
    "Verity", "Wilfred",  "Yvette",  "Zoë",    "Ambrose", "Bettina", "Crispin", "Dulcie"};
constexpr std::string_view kTrades[] = {"Plumbing", "Joinery",    "Removals", "Opticians",
                                        "Tearooms", "Printers",   "Garage",   "Nurseries",
                                        "Florist",  "Locksmiths", "Builders", "Pharmacy"};
constexpr std::string_view kStreets[] = {
    "Orchard Row",  "Larkspur Way", "Tanners Lane",  "Mill Street",    "Chapel Hill",
    "Wharf Road",   "Kiln Close",   "Rookery Lane",  "Beacon Terrace", "Shepherds Walk",
    "Foundry Lane", "Ropewalk",     "Linden Avenue", "Quarry Bank",    "Ferry Lane"};
// One row supplies town, area and postcode letters together, so that the parts of an address
// agree.
struct Town {
  std::string_view town, area, postcode_area;
};
constexpr Town kTowns[] = {
    {"Brackenfold", "Lower Sallow", "BF"}, {"Merrow Cross", "Holt End", "MC"},
    {"Kingsbarrow", "Fennel Green", "KB"}, {"Ashby Wendle", "Upper Dene", "AW"},
    {"Sallowfield", "Ditchmoor", "SF"},    {"Hollinsgate", "Crookhill", "HG"},
    {"Tarnwick", "Moss Side", "TW"},       {"Port Elvery", "The Quays", "PE"}};
constexpr std::string_view kNotes[] = {
    "Christmas card", "Birthday in March", "Prefers calls after six", "Key holder",
    "Owes €20",       "Book club",         "Met at the allotments",   "Dog: Biscuit"};
// Leaves out C, I, K, M, O and V, as the last two letters of British postcodes do.
constexpr std::string_view kPostcodeLetters = "ABDEFGHJLNPQRSTUWXYZ";

std::string Cp(std::string_view utf8) {
  bool ok = false;
  return Utf8ToCp1252(utf8, &ok);  // every list above is Windows-1252 text
}

// N comes from the array itself, so a list can grow without a count to update. Any change of
// length changes which word a given draw selects, and so the entries a seed gives.
template <std::size_t N>
std::string_view Pick(const std::string_view (&list)[N], std::uint64_t r) {
  return list[r % N];
}

// Advances the caller's state and returns a scrambled copy of it. The step is odd and unsigned
// arithmetic wraps, so the state passes through all 2^64 values before it repeats, and zero is as
// good a seed as another.
std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

EntryGenerator::EntryGenerator(std::uint64_t seed) : state_(seed) {}

std::uint64_t EntryGenerator::NextRandom() { return SplitMix(state_); }

// The initial must be 'A' to 'Z', since it indexes kOpenings directly; Next handles '0' before it
// gets here. For 'A', draws of 5 and 22 pick "Ash" (5 % 4 = 1) and "ton" (22 % 20 = 2), giving
// "Ashton". One name in eight gets a second ending.
std::string EntryGenerator::Surname(char initial) {
  std::string name(Pick(kOpenings[initial - 'A'], NextRandom()));
  name += Pick(kEndings, NextRandom());
  if (Below(8) == 0) name += Pick(kEndings, NextRandom());
  return name;
}

void EntryGenerator::Next(std::array<std::string, kEntryFieldCount>& entry) {
  std::uint64_t share = Below(1000000);
  char initial = 'A';
  // Walks the table, taking off each share passed until the rest falls inside one. A draw of
  // 135000 loses 40000 for A and 90000 for B, and the remaining 5000 is below C's 93990, so the
  // initial is C.
  for (const InitialShare& s : kInitials) {
    if (share < s.per_million) {
      initial = s.initial;
      break;
    }
    share -= s.per_million;
  }
  const bool firm = initial == '0' || Below(8) == 0;
  std::string& name1 = entry[0];
  std::string& name2 = entry[1];
  // A digit firm has a number from 1 to 99 before a surname of any letter, the 26 being equally
  // likely here and not weighted by kInitials.
  if (initial == '0') {
    name1 = std::to_string(1 + Below(99)) + " " + Surname('A' + Below(26)) + " " +
            std::string(Pick(kTrades, NextRandom()));
    name2.clear();
  } else if (firm) {
    name1 = Surname(initial) + " " + std::string(Pick(kTrades, NextRandom()));
    name2 = Below(3) == 0 ? "Accounts" : "";
  } else {
    name1 = Surname(initial);
    if (Below(20) == 0) name1 += "-" + Surname('A' + Below(26));
    name2 = std::string(Pick(kChristianNames, NextRandom()));
  }
  const Town& town = kTowns[Below(std::size(kTowns))];
  entry[2] = std::to_string(1 + Below(180)) + " " + std::string(Pick(kStreets, NextRandom()));
  entry[3] = Below(4) == 0 ? "" : std::string(town.area);
  entry[4] = std::string(town.town);
  entry[5] = std::string(town.postcode_area) + std::to_string(1 + Below(19)) + " " +
             std::to_string(1 + Below(9)) + kPostcodeLetters[Below(kPostcodeLetters.size())] +
             kPostcodeLetters[Below(kPostcodeLetters.size())];
  // 01632 960000-960999 is the telephone range set aside for fiction.
  char phone[16];
  // Twelve characters and the terminator fit the 16 bytes; %03u keeps the leading zeros, so 7
  // becomes "01632 960007".
  std::snprintf(phone, sizeof phone, "01632 960%03u", static_cast<unsigned>(Below(1000)));
  entry[6] = Below(10) == 0 ? "" : phone;
  // The buffer can be used again because entry[6] already holds its own copy. This number is drawn
  // for persons too, though only firms can show it.
  std::snprintf(phone, sizeof phone, "01632 960%03u", static_cast<unsigned>(Below(1000)));
  entry[7] = firm && Below(2) == 0 ? phone : "";
  entry[8] = Below(4) == 0 ? std::string(Pick(kNotes, NextRandom())) : "";
  // The caller may pass the same array for entry after entry, so the unused fields are emptied as
  // well.
  entry[9].clear();
  entry[10].clear();
  for (std::string& value : entry) {
    for (unsigned char c : value) {
      if (c >= 0x80) {  // only the accented lists need converting
        // Converts the whole field at its first non-ASCII byte. The break is essential: the
        // assignment replaces the string being iterated, and the converted bytes are still 0x80 or
        // above, so going on would convert them a second time.
        value = Cp(value);
        break;
      }
    }
  }
}

std::vector<std::uint32_t> ChooseDeleted(std::uint64_t seed, std::uint32_t count, double percent) {
  std::vector<std::uint32_t> chosen;
  if (percent <= 0) return chosen;
  std::uint64_t state = seed ^ 0xD1B54A32D192ED03ull;  // a stream apart from the entries'
  // 12.5 percent becomes 125000. At 100 the threshold is 1,000,000, above every possible draw, so
  // all records are chosen; below 0.0001 it truncates to 0 and none are.
  const std::uint64_t threshold = static_cast<std::uint64_t>(percent * 10000.0);  // of 1,000,000
  for (std::uint32_t i = 0; i < count; ++i) {
    // One draw per record whatever the outcome, so for the same seed a higher percentage keeps the
    // records a lower one chose and adds to them.
    if (SplitMix(state) % 1000000 < threshold) chosen.push_back(i);
  }
  return chosen;
}

}  // namespace quillory::tool

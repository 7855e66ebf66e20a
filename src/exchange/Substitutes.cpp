// The stand-ins for characters a code page lacks, and folding for name comparison.
#include "exchange/Substitutes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace quillory {
namespace {

struct Substitute {
  char32_t code_point;
  const char* text;  // UTF-8
};

// Latin letters with marks (U+00C0 to U+024F, U+1E00 to U+1EFF): the letter without them, from
// their Unicode decompositions, and by hand for those that have none (Ł, Đ, Ħ, ı, Ŧ, ...); ő and
// ű as ö and ü, as Hungarian writes them where the code page lacks them. Greek as ELOT 743 writes
// it in Latin letters, Cyrillic in the common English transliteration; typographic blanks,
// hyphens and primes as their plain forms. Sorted by code point.
constexpr Substitute kSubstitutes[] = {
    {0x00C0, "A"},  // À
    {0x00C1, "A"},  // Á
    {0x00C2, "A"},  // Â
    {0x00C3, "A"},  // Ã
    {0x00C4, "A"},  // Ä
    {0x00C5, "A"},  // Å
    {0x00C6, "AE"},  // Æ
    {0x00C7, "C"},  // Ç
    {0x00C8, "E"},  // È
    {0x00C9, "E"},  // É
    {0x00CA, "E"},  // Ê
    {0x00CB, "E"},  // Ë
    {0x00CC, "I"},  // Ì
    {0x00CD, "I"},  // Í
    {0x00CE, "I"},  // Î
    {0x00CF, "I"},  // Ï
    {0x00D0, "D"},  // Ð
    {0x00D1, "N"},  // Ñ
    {0x00D2, "O"},  // Ò
    {0x00D3, "O"},  // Ó
    {0x00D4, "O"},  // Ô
    {0x00D5, "O"},  // Õ
    {0x00D6, "O"},  // Ö
    {0x00D8, "O"},  // Ø
    {0x00D9, "U"},  // Ù
    {0x00DA, "U"},  // Ú
    {0x00DB, "U"},  // Û
    {0x00DC, "U"},  // Ü
    {0x00DD, "Y"},  // Ý
    {0x00DE, "Th"},  // Þ
    {0x00DF, "ss"},  // ß
    {0x00E0, "a"},  // à
    {0x00E1, "a"},  // á
    {0x00E2, "a"},  // â
    {0x00E3, "a"},  // ã
    {0x00E4, "a"},  // ä
    {0x00E5, "a"},  // å
    {0x00E6, "ae"},  // æ
    {0x00E7, "c"},  // ç
    {0x00E8, "e"},  // è
    {0x00E9, "e"},  // é
    {0x00EA, "e"},  // ê
    {0x00EB, "e"},  // ë
    {0x00EC, "i"},  // ì
    {0x00ED, "i"},  // í
    {0x00EE, "i"},  // î
    {0x00EF, "i"},  // ï
    {0x00F0, "d"},  // ð
    {0x00F1, "n"},  // ñ
    {0x00F2, "o"},  // ò
    {0x00F3, "o"},  // ó
    {0x00F4, "o"},  // ô
    {0x00F5, "o"},  // õ
    {0x00F6, "o"},  // ö
    {0x00F8, "o"},  // ø
    {0x00F9, "u"},  // ù
    {0x00FA, "u"},  // ú
    {0x00FB, "u"},  // û
    {0x00FC, "u"},  // ü
    {0x00FD, "y"},  // ý
    {0x00FE, "th"},  // þ
    {0x00FF, "y"},  // ÿ
    {0x0100, "A"},  // Ā
    {0x0101, "a"},  // ā
    {0x0102, "A"},  // Ă
    {0x0103, "a"},  // ă
    {0x0104, "A"},  // Ą
    {0x0105, "a"},  // ą
    {0x0106, "C"},  // Ć
    {0x0107, "c"},  // ć
    {0x0108, "C"},  // Ĉ
    {0x0109, "c"},  // ĉ
    {0x010A, "C"},  // Ċ
    {0x010B, "c"},  // ċ
    {0x010C, "C"},  // Č
    {0x010D, "c"},  // č
    {0x010E, "D"},  // Ď
    {0x010F, "d"},  // ď
    {0x0110, "D"},  // Đ
    {0x0111, "d"},  // đ
    {0x0112, "E"},  // Ē
    {0x0113, "e"},  // ē
    {0x0114, "E"},  // Ĕ
    {0x0115, "e"},  // ĕ
    {0x0116, "E"},  // Ė
    {0x0117, "e"},  // ė
    {0x0118, "E"},  // Ę
    {0x0119, "e"},  // ę
    {0x011A, "E"},  // Ě
    {0x011B, "e"},  // ě
    {0x011C, "G"},  // Ĝ
    {0x011D, "g"},  // ĝ
    {0x011E, "G"},  // Ğ
    {0x011F, "g"},  // ğ
    {0x0120, "G"},  // Ġ
    {0x0121, "g"},  // ġ
    {0x0122, "G"},  // Ģ
    {0x0123, "g"},  // ģ
    {0x0124, "H"},  // Ĥ
    {0x0125, "h"},  // ĥ
    {0x0126, "H"},  // Ħ
    {0x0127, "h"},  // ħ
    {0x0128, "I"},  // Ĩ
    {0x0129, "i"},  // ĩ
    {0x012A, "I"},  // Ī
    {0x012B, "i"},  // ī
    {0x012C, "I"},  // Ĭ
    {0x012D, "i"},  // ĭ
    {0x012E, "I"},  // Į
    {0x012F, "i"},  // į
    {0x0130, "I"},  // İ
    {0x0131, "i"},  // ı
    {0x0132, "IJ"},  // Ĳ
    {0x0133, "ij"},  // ĳ
    {0x0134, "J"},  // Ĵ
    {0x0135, "j"},  // ĵ
    {0x0136, "K"},  // Ķ
    {0x0137, "k"},  // ķ
    {0x0138, "k"},  // ĸ
    {0x0139, "L"},  // Ĺ
    {0x013A, "l"},  // ĺ
    {0x013B, "L"},  // Ļ
    {0x013C, "l"},  // ļ
    {0x013D, "L"},  // Ľ
    {0x013E, "l"},  // ľ
    {0x013F, "L"},  // Ŀ
    {0x0140, "l"},  // ŀ
    {0x0141, "L"},  // Ł
    {0x0142, "l"},  // ł
    {0x0143, "N"},  // Ń
    {0x0144, "n"},  // ń
    {0x0145, "N"},  // Ņ
    {0x0146, "n"},  // ņ
    {0x0147, "N"},  // Ň
    {0x0148, "n"},  // ň
    {0x0149, "'n"},  // ŉ
    {0x014A, "N"},  // Ŋ
    {0x014B, "n"},  // ŋ
    {0x014C, "O"},  // Ō
    {0x014D, "o"},  // ō
    {0x014E, "O"},  // Ŏ
    {0x014F, "o"},  // ŏ
    {0x0150, "\xC3\x96"},  // Ő
    {0x0151, "\xC3\xB6"},  // ő
    {0x0152, "OE"},  // Œ
    {0x0153, "oe"},  // œ
    {0x0154, "R"},  // Ŕ
    {0x0155, "r"},  // ŕ
    {0x0156, "R"},  // Ŗ
    {0x0157, "r"},  // ŗ
    {0x0158, "R"},  // Ř
    {0x0159, "r"},  // ř
    {0x015A, "S"},  // Ś
    {0x015B, "s"},  // ś
    {0x015C, "S"},  // Ŝ
    {0x015D, "s"},  // ŝ
    {0x015E, "S"},  // Ş
    {0x015F, "s"},  // ş
    {0x0160, "S"},  // Š
    {0x0161, "s"},  // š
    {0x0162, "T"},  // Ţ
    {0x0163, "t"},  // ţ
    {0x0164, "T"},  // Ť
    {0x0165, "t"},  // ť
    {0x0166, "T"},  // Ŧ
    {0x0167, "t"},  // ŧ
    {0x0168, "U"},  // Ũ
    {0x0169, "u"},  // ũ
    {0x016A, "U"},  // Ū
    {0x016B, "u"},  // ū
    {0x016C, "U"},  // Ŭ
    {0x016D, "u"},  // ŭ
    {0x016E, "U"},  // Ů
    {0x016F, "u"},  // ů
    {0x0170, "\xC3\x9C"},  // Ű
    {0x0171, "\xC3\xBC"},  // ű
    {0x0172, "U"},  // Ų
    {0x0173, "u"},  // ų
    {0x0174, "W"},  // Ŵ
    {0x0175, "w"},  // ŵ
    {0x0176, "Y"},  // Ŷ
    {0x0177, "y"},  // ŷ
    {0x0178, "Y"},  // Ÿ
    {0x0179, "Z"},  // Ź
    {0x017A, "z"},  // ź
    {0x017B, "Z"},  // Ż
    {0x017C, "z"},  // ż
    {0x017D, "Z"},  // Ž
    {0x017E, "z"},  // ž
    {0x017F, "s"},  // ſ
    {0x0189, "D"},  // Ɖ
    {0x018A, "D"},  // Ɗ
    {0x0191, "F"},  // Ƒ
    {0x0192, "f"},  // ƒ
    {0x0193, "G"},  // Ɠ
    {0x0197, "I"},  // Ɨ
    {0x0198, "K"},  // Ƙ
    {0x0199, "k"},  // ƙ
    {0x019A, "l"},  // ƚ
    {0x019D, "N"},  // Ɲ
    {0x019E, "n"},  // ƞ
    {0x019F, "O"},  // Ɵ
    {0x01A0, "O"},  // Ơ
    {0x01A1, "o"},  // ơ
    {0x01A4, "P"},  // Ƥ
    {0x01A5, "p"},  // ƥ
    {0x01AB, "t"},  // ƫ
    {0x01AC, "T"},  // Ƭ
    {0x01AD, "t"},  // ƭ
    {0x01AE, "T"},  // Ʈ
    {0x01AF, "U"},  // Ư
    {0x01B0, "u"},  // ư
    {0x01B2, "V"},  // Ʋ
    {0x01B3, "Y"},  // Ƴ
    {0x01B4, "y"},  // ƴ
    {0x01B5, "Z"},  // Ƶ
    {0x01B6, "z"},  // ƶ
    {0x01C4, "D\xC5\xBD"},  // Ǆ
    {0x01C5, "D\xC5\xBE"},  // ǅ
    {0x01C6, "d\xC5\xBE"},  // ǆ
    {0x01C7, "LJ"},  // Ǉ
    {0x01C8, "Lj"},  // ǈ
    {0x01C9, "lj"},  // ǉ
    {0x01CA, "NJ"},  // Ǌ
    {0x01CB, "Nj"},  // ǋ
    {0x01CC, "nj"},  // ǌ
    {0x01CD, "A"},  // Ǎ
    {0x01CE, "a"},  // ǎ
    {0x01CF, "I"},  // Ǐ
    {0x01D0, "i"},  // ǐ
    {0x01D1, "O"},  // Ǒ
    {0x01D2, "o"},  // ǒ
    {0x01D3, "U"},  // Ǔ
    {0x01D4, "u"},  // ǔ
    {0x01D5, "U"},  // Ǖ
    {0x01D6, "u"},  // ǖ
    {0x01D7, "U"},  // Ǘ
    {0x01D8, "u"},  // ǘ
    {0x01D9, "U"},  // Ǚ
    {0x01DA, "u"},  // ǚ
    {0x01DB, "U"},  // Ǜ
    {0x01DC, "u"},  // ǜ
    {0x01DE, "A"},  // Ǟ
    {0x01DF, "a"},  // ǟ
    {0x01E0, "A"},  // Ǡ
    {0x01E1, "a"},  // ǡ
    {0x01E2, "AE"},  // Ǣ
    {0x01E3, "ae"},  // ǣ
    {0x01E4, "G"},  // Ǥ
    {0x01E5, "g"},  // ǥ
    {0x01E6, "G"},  // Ǧ
    {0x01E7, "g"},  // ǧ
    {0x01E8, "K"},  // Ǩ
    {0x01E9, "k"},  // ǩ
    {0x01EA, "O"},  // Ǫ
    {0x01EB, "o"},  // ǫ
    {0x01EC, "O"},  // Ǭ
    {0x01ED, "o"},  // ǭ
    {0x01EE, "\xC6\xB7"},  // Ǯ
    {0x01F0, "j"},  // ǰ
    {0x01F4, "G"},  // Ǵ
    {0x01F5, "g"},  // ǵ
    {0x01F8, "N"},  // Ǹ
    {0x01F9, "n"},  // ǹ
    {0x01FA, "A"},  // Ǻ
    {0x01FB, "a"},  // ǻ
    {0x01FC, "AE"},  // Ǽ
    {0x01FD, "ae"},  // ǽ
    {0x01FE, "O"},  // Ǿ
    {0x01FF, "o"},  // ǿ
    {0x0200, "A"},  // Ȁ
    {0x0201, "a"},  // ȁ
    {0x0202, "A"},  // Ȃ
    {0x0203, "a"},  // ȃ
    {0x0204, "E"},  // Ȅ
    {0x0205, "e"},  // ȅ
    {0x0206, "E"},  // Ȇ
    {0x0207, "e"},  // ȇ
    {0x0208, "I"},  // Ȉ
    {0x0209, "i"},  // ȉ
    {0x020A, "I"},  // Ȋ
    {0x020B, "i"},  // ȋ
    {0x020C, "O"},  // Ȍ
    {0x020D, "o"},  // ȍ
    {0x020E, "O"},  // Ȏ
    {0x020F, "o"},  // ȏ
    {0x0210, "R"},  // Ȑ
    {0x0211, "r"},  // ȑ
    {0x0212, "R"},  // Ȓ
    {0x0213, "r"},  // ȓ
    {0x0214, "U"},  // Ȕ
    {0x0215, "u"},  // ȕ
    {0x0216, "U"},  // Ȗ
    {0x0217, "u"},  // ȗ
    {0x0218, "S"},  // Ș
    {0x0219, "s"},  // ș
    {0x021A, "T"},  // Ț
    {0x021B, "t"},  // ț
    {0x021E, "H"},  // Ȟ
    {0x021F, "h"},  // ȟ
    {0x0224, "Z"},  // Ȥ
    {0x0225, "z"},  // ȥ
    {0x0226, "A"},  // Ȧ
    {0x0227, "a"},  // ȧ
    {0x0228, "E"},  // Ȩ
    {0x0229, "e"},  // ȩ
    {0x022A, "O"},  // Ȫ
    {0x022B, "o"},  // ȫ
    {0x022C, "O"},  // Ȭ
    {0x022D, "o"},  // ȭ
    {0x022E, "O"},  // Ȯ
    {0x022F, "o"},  // ȯ
    {0x0230, "O"},  // Ȱ
    {0x0231, "o"},  // ȱ
    {0x0232, "Y"},  // Ȳ
    {0x0233, "y"},  // ȳ
    {0x023A, "A"},  // Ⱥ
    {0x023B, "C"},  // Ȼ
    {0x023C, "c"},  // ȼ
    {0x023D, "L"},  // Ƚ
    {0x023E, "T"},  // Ⱦ
    {0x0243, "B"},  // Ƀ
    {0x0244, "U"},  // Ʉ
    {0x0246, "E"},  // Ɇ
    {0x0247, "e"},  // ɇ
    {0x0248, "J"},  // Ɉ
    {0x0249, "j"},  // ɉ
    {0x024C, "R"},  // Ɍ
    {0x024D, "r"},  // ɍ
    {0x024E, "Y"},  // Ɏ
    {0x024F, "y"},  // ɏ
    {0x02B9, "'"},  // ʹ
    {0x02BA, "\""},  // ʺ
    {0x02BC, "'"},  // ʼ
    {0x0386, "A"},  // Ά
    {0x0388, "E"},  // Έ
    {0x0389, "I"},  // Ή
    {0x038A, "I"},  // Ί
    {0x038C, "O"},  // Ό
    {0x038E, "Y"},  // Ύ
    {0x038F, "O"},  // Ώ
    {0x0390, "i"},  // ΐ
    {0x0391, "A"},  // Α
    {0x0392, "V"},  // Β
    {0x0393, "G"},  // Γ
    {0x0394, "D"},  // Δ
    {0x0395, "E"},  // Ε
    {0x0396, "Z"},  // Ζ
    {0x0397, "I"},  // Η
    {0x0398, "Th"},  // Θ
    {0x0399, "I"},  // Ι
    {0x039A, "K"},  // Κ
    {0x039B, "L"},  // Λ
    {0x039C, "M"},  // Μ
    {0x039D, "N"},  // Ν
    {0x039E, "X"},  // Ξ
    {0x039F, "O"},  // Ο
    {0x03A0, "P"},  // Π
    {0x03A1, "R"},  // Ρ
    {0x03A3, "S"},  // Σ
    {0x03A4, "T"},  // Τ
    {0x03A5, "Y"},  // Υ
    {0x03A6, "F"},  // Φ
    {0x03A7, "Ch"},  // Χ
    {0x03A8, "Ps"},  // Ψ
    {0x03A9, "O"},  // Ω
    {0x03AA, "I"},  // Ϊ
    {0x03AB, "Y"},  // Ϋ
    {0x03AC, "a"},  // ά
    {0x03AD, "e"},  // έ
    {0x03AE, "i"},  // ή
    {0x03AF, "i"},  // ί
    {0x03B0, "y"},  // ΰ
    {0x03B1, "a"},  // α
    {0x03B2, "v"},  // β
    {0x03B3, "g"},  // γ
    {0x03B4, "d"},  // δ
    {0x03B5, "e"},  // ε
    {0x03B6, "z"},  // ζ
    {0x03B7, "i"},  // η
    {0x03B8, "th"},  // θ
    {0x03B9, "i"},  // ι
    {0x03BA, "k"},  // κ
    {0x03BB, "l"},  // λ
    {0x03BC, "m"},  // μ
    {0x03BD, "n"},  // ν
    {0x03BE, "x"},  // ξ
    {0x03BF, "o"},  // ο
    {0x03C0, "p"},  // π
    {0x03C1, "r"},  // ρ
    {0x03C2, "s"},  // ς
    {0x03C3, "s"},  // σ
    {0x03C4, "t"},  // τ
    {0x03C5, "y"},  // υ
    {0x03C6, "f"},  // φ
    {0x03C7, "ch"},  // χ
    {0x03C8, "ps"},  // ψ
    {0x03C9, "o"},  // ω
    {0x03CA, "i"},  // ϊ
    {0x03CB, "y"},  // ϋ
    {0x03CC, "o"},  // ό
    {0x03CD, "y"},  // ύ
    {0x03CE, "o"},  // ώ
    {0x03F4, "Th"},  // ϴ
    {0x0401, "Yo"},  // Ё
    {0x0402, "Dj"},  // Ђ
    {0x0403, "Gj"},  // Ѓ
    {0x0404, "Ye"},  // Є
    {0x0405, "Dz"},  // Ѕ
    {0x0406, "I"},  // І
    {0x0407, "Yi"},  // Ї
    {0x0408, "J"},  // Ј
    {0x0409, "Lj"},  // Љ
    {0x040A, "Nj"},  // Њ
    {0x040B, "C"},  // Ћ
    {0x040C, "Kj"},  // Ќ
    {0x040D, "I"},  // Ѝ
    {0x040E, "U"},  // Ў
    {0x040F, "Dz"},  // Џ
    {0x0410, "A"},  // А
    {0x0411, "B"},  // Б
    {0x0412, "V"},  // В
    {0x0413, "G"},  // Г
    {0x0414, "D"},  // Д
    {0x0415, "E"},  // Е
    {0x0416, "Zh"},  // Ж
    {0x0417, "Z"},  // З
    {0x0418, "I"},  // И
    {0x0419, "Y"},  // Й
    {0x041A, "K"},  // К
    {0x041B, "L"},  // Л
    {0x041C, "M"},  // М
    {0x041D, "N"},  // Н
    {0x041E, "O"},  // О
    {0x041F, "P"},  // П
    {0x0420, "R"},  // Р
    {0x0421, "S"},  // С
    {0x0422, "T"},  // Т
    {0x0423, "U"},  // У
    {0x0424, "F"},  // Ф
    {0x0425, "Kh"},  // Х
    {0x0426, "Ts"},  // Ц
    {0x0427, "Ch"},  // Ч
    {0x0428, "Sh"},  // Ш
    {0x0429, "Shch"},  // Щ
    {0x042A, ""},  // Ъ
    {0x042B, "Y"},  // Ы
    {0x042C, ""},  // Ь
    {0x042D, "E"},  // Э
    {0x042E, "Yu"},  // Ю
    {0x042F, "Ya"},  // Я
    {0x0430, "a"},  // а
    {0x0431, "b"},  // б
    {0x0432, "v"},  // в
    {0x0433, "g"},  // г
    {0x0434, "d"},  // д
    {0x0435, "e"},  // е
    {0x0436, "zh"},  // ж
    {0x0437, "z"},  // з
    {0x0438, "i"},  // и
    {0x0439, "y"},  // й
    {0x043A, "k"},  // к
    {0x043B, "l"},  // л
    {0x043C, "m"},  // м
    {0x043D, "n"},  // н
    {0x043E, "o"},  // о
    {0x043F, "p"},  // п
    {0x0440, "r"},  // р
    {0x0441, "s"},  // с
    {0x0442, "t"},  // т
    {0x0443, "u"},  // у
    {0x0444, "f"},  // ф
    {0x0445, "kh"},  // х
    {0x0446, "ts"},  // ц
    {0x0447, "ch"},  // ч
    {0x0448, "sh"},  // ш
    {0x0449, "shch"},  // щ
    {0x044A, ""},  // ъ
    {0x044B, "y"},  // ы
    {0x044C, ""},  // ь
    {0x044D, "e"},  // э
    {0x044E, "yu"},  // ю
    {0x044F, "ya"},  // я
    {0x0451, "yo"},  // ё
    {0x0452, "dj"},  // ђ
    {0x0453, "gj"},  // ѓ
    {0x0454, "ye"},  // є
    {0x0455, "dz"},  // ѕ
    {0x0456, "i"},  // і
    {0x0457, "yi"},  // ї
    {0x0458, "j"},  // ј
    {0x0459, "lj"},  // љ
    {0x045A, "nj"},  // њ
    {0x045B, "c"},  // ћ
    {0x045C, "kj"},  // ќ
    {0x045D, "i"},  // ѝ
    {0x045E, "u"},  // ў
    {0x045F, "dz"},  // џ
    {0x0490, "G"},  // Ґ
    {0x0491, "g"},  // ґ
    {0x1E00, "A"},  // Ḁ
    {0x1E01, "a"},  // ḁ
    {0x1E02, "B"},  // Ḃ
    {0x1E03, "b"},  // ḃ
    {0x1E04, "B"},  // Ḅ
    {0x1E05, "b"},  // ḅ
    {0x1E06, "B"},  // Ḇ
    {0x1E07, "b"},  // ḇ
    {0x1E08, "C"},  // Ḉ
    {0x1E09, "c"},  // ḉ
    {0x1E0A, "D"},  // Ḋ
    {0x1E0B, "d"},  // ḋ
    {0x1E0C, "D"},  // Ḍ
    {0x1E0D, "d"},  // ḍ
    {0x1E0E, "D"},  // Ḏ
    {0x1E0F, "d"},  // ḏ
    {0x1E10, "D"},  // Ḑ
    {0x1E11, "d"},  // ḑ
    {0x1E12, "D"},  // Ḓ
    {0x1E13, "d"},  // ḓ
    {0x1E14, "E"},  // Ḕ
    {0x1E15, "e"},  // ḕ
    {0x1E16, "E"},  // Ḗ
    {0x1E17, "e"},  // ḗ
    {0x1E18, "E"},  // Ḙ
    {0x1E19, "e"},  // ḙ
    {0x1E1A, "E"},  // Ḛ
    {0x1E1B, "e"},  // ḛ
    {0x1E1C, "E"},  // Ḝ
    {0x1E1D, "e"},  // ḝ
    {0x1E1E, "F"},  // Ḟ
    {0x1E1F, "f"},  // ḟ
    {0x1E20, "G"},  // Ḡ
    {0x1E21, "g"},  // ḡ
    {0x1E22, "H"},  // Ḣ
    {0x1E23, "h"},  // ḣ
    {0x1E24, "H"},  // Ḥ
    {0x1E25, "h"},  // ḥ
    {0x1E26, "H"},  // Ḧ
    {0x1E27, "h"},  // ḧ
    {0x1E28, "H"},  // Ḩ
    {0x1E29, "h"},  // ḩ
    {0x1E2A, "H"},  // Ḫ
    {0x1E2B, "h"},  // ḫ
    {0x1E2C, "I"},  // Ḭ
    {0x1E2D, "i"},  // ḭ
    {0x1E2E, "I"},  // Ḯ
    {0x1E2F, "i"},  // ḯ
    {0x1E30, "K"},  // Ḱ
    {0x1E31, "k"},  // ḱ
    {0x1E32, "K"},  // Ḳ
    {0x1E33, "k"},  // ḳ
    {0x1E34, "K"},  // Ḵ
    {0x1E35, "k"},  // ḵ
    {0x1E36, "L"},  // Ḷ
    {0x1E37, "l"},  // ḷ
    {0x1E38, "L"},  // Ḹ
    {0x1E39, "l"},  // ḹ
    {0x1E3A, "L"},  // Ḻ
    {0x1E3B, "l"},  // ḻ
    {0x1E3C, "L"},  // Ḽ
    {0x1E3D, "l"},  // ḽ
    {0x1E3E, "M"},  // Ḿ
    {0x1E3F, "m"},  // ḿ
    {0x1E40, "M"},  // Ṁ
    {0x1E41, "m"},  // ṁ
    {0x1E42, "M"},  // Ṃ
    {0x1E43, "m"},  // ṃ
    {0x1E44, "N"},  // Ṅ
    {0x1E45, "n"},  // ṅ
    {0x1E46, "N"},  // Ṇ
    {0x1E47, "n"},  // ṇ
    {0x1E48, "N"},  // Ṉ
    {0x1E49, "n"},  // ṉ
    {0x1E4A, "N"},  // Ṋ
    {0x1E4B, "n"},  // ṋ
    {0x1E4C, "O"},  // Ṍ
    {0x1E4D, "o"},  // ṍ
    {0x1E4E, "O"},  // Ṏ
    {0x1E4F, "o"},  // ṏ
    {0x1E50, "O"},  // Ṑ
    {0x1E51, "o"},  // ṑ
    {0x1E52, "O"},  // Ṓ
    {0x1E53, "o"},  // ṓ
    {0x1E54, "P"},  // Ṕ
    {0x1E55, "p"},  // ṕ
    {0x1E56, "P"},  // Ṗ
    {0x1E57, "p"},  // ṗ
    {0x1E58, "R"},  // Ṙ
    {0x1E59, "r"},  // ṙ
    {0x1E5A, "R"},  // Ṛ
    {0x1E5B, "r"},  // ṛ
    {0x1E5C, "R"},  // Ṝ
    {0x1E5D, "r"},  // ṝ
    {0x1E5E, "R"},  // Ṟ
    {0x1E5F, "r"},  // ṟ
    {0x1E60, "S"},  // Ṡ
    {0x1E61, "s"},  // ṡ
    {0x1E62, "S"},  // Ṣ
    {0x1E63, "s"},  // ṣ
    {0x1E64, "S"},  // Ṥ
    {0x1E65, "s"},  // ṥ
    {0x1E66, "S"},  // Ṧ
    {0x1E67, "s"},  // ṧ
    {0x1E68, "S"},  // Ṩ
    {0x1E69, "s"},  // ṩ
    {0x1E6A, "T"},  // Ṫ
    {0x1E6B, "t"},  // ṫ
    {0x1E6C, "T"},  // Ṭ
    {0x1E6D, "t"},  // ṭ
    {0x1E6E, "T"},  // Ṯ
    {0x1E6F, "t"},  // ṯ
    {0x1E70, "T"},  // Ṱ
    {0x1E71, "t"},  // ṱ
    {0x1E72, "U"},  // Ṳ
    {0x1E73, "u"},  // ṳ
    {0x1E74, "U"},  // Ṵ
    {0x1E75, "u"},  // ṵ
    {0x1E76, "U"},  // Ṷ
    {0x1E77, "u"},  // ṷ
    {0x1E78, "U"},  // Ṹ
    {0x1E79, "u"},  // ṹ
    {0x1E7A, "U"},  // Ṻ
    {0x1E7B, "u"},  // ṻ
    {0x1E7C, "V"},  // Ṽ
    {0x1E7D, "v"},  // ṽ
    {0x1E7E, "V"},  // Ṿ
    {0x1E7F, "v"},  // ṿ
    {0x1E80, "W"},  // Ẁ
    {0x1E81, "w"},  // ẁ
    {0x1E82, "W"},  // Ẃ
    {0x1E83, "w"},  // ẃ
    {0x1E84, "W"},  // Ẅ
    {0x1E85, "w"},  // ẅ
    {0x1E86, "W"},  // Ẇ
    {0x1E87, "w"},  // ẇ
    {0x1E88, "W"},  // Ẉ
    {0x1E89, "w"},  // ẉ
    {0x1E8A, "X"},  // Ẋ
    {0x1E8B, "x"},  // ẋ
    {0x1E8C, "X"},  // Ẍ
    {0x1E8D, "x"},  // ẍ
    {0x1E8E, "Y"},  // Ẏ
    {0x1E8F, "y"},  // ẏ
    {0x1E90, "Z"},  // Ẑ
    {0x1E91, "z"},  // ẑ
    {0x1E92, "Z"},  // Ẓ
    {0x1E93, "z"},  // ẓ
    {0x1E94, "Z"},  // Ẕ
    {0x1E95, "z"},  // ẕ
    {0x1E96, "h"},  // ẖ
    {0x1E97, "t"},  // ẗ
    {0x1E98, "w"},  // ẘ
    {0x1E99, "y"},  // ẙ
    {0x1E9B, "\xC5\xBF"},  // ẛ
    {0x1E9E, "SS"},  // ẞ
    {0x1EA0, "A"},  // Ạ
    {0x1EA1, "a"},  // ạ
    {0x1EA2, "A"},  // Ả
    {0x1EA3, "a"},  // ả
    {0x1EA4, "A"},  // Ấ
    {0x1EA5, "a"},  // ấ
    {0x1EA6, "A"},  // Ầ
    {0x1EA7, "a"},  // ầ
    {0x1EA8, "A"},  // Ẩ
    {0x1EA9, "a"},  // ẩ
    {0x1EAA, "A"},  // Ẫ
    {0x1EAB, "a"},  // ẫ
    {0x1EAC, "A"},  // Ậ
    {0x1EAD, "a"},  // ậ
    {0x1EAE, "A"},  // Ắ
    {0x1EAF, "a"},  // ắ
    {0x1EB0, "A"},  // Ằ
    {0x1EB1, "a"},  // ằ
    {0x1EB2, "A"},  // Ẳ
    {0x1EB3, "a"},  // ẳ
    {0x1EB4, "A"},  // Ẵ
    {0x1EB5, "a"},  // ẵ
    {0x1EB6, "A"},  // Ặ
    {0x1EB7, "a"},  // ặ
    {0x1EB8, "E"},  // Ẹ
    {0x1EB9, "e"},  // ẹ
    {0x1EBA, "E"},  // Ẻ
    {0x1EBB, "e"},  // ẻ
    {0x1EBC, "E"},  // Ẽ
    {0x1EBD, "e"},  // ẽ
    {0x1EBE, "E"},  // Ế
    {0x1EBF, "e"},  // ế
    {0x1EC0, "E"},  // Ề
    {0x1EC1, "e"},  // ề
    {0x1EC2, "E"},  // Ể
    {0x1EC3, "e"},  // ể
    {0x1EC4, "E"},  // Ễ
    {0x1EC5, "e"},  // ễ
    {0x1EC6, "E"},  // Ệ
    {0x1EC7, "e"},  // ệ
    {0x1EC8, "I"},  // Ỉ
    {0x1EC9, "i"},  // ỉ
    {0x1ECA, "I"},  // Ị
    {0x1ECB, "i"},  // ị
    {0x1ECC, "O"},  // Ọ
    {0x1ECD, "o"},  // ọ
    {0x1ECE, "O"},  // Ỏ
    {0x1ECF, "o"},  // ỏ
    {0x1ED0, "O"},  // Ố
    {0x1ED1, "o"},  // ố
    {0x1ED2, "O"},  // Ồ
    {0x1ED3, "o"},  // ồ
    {0x1ED4, "O"},  // Ổ
    {0x1ED5, "o"},  // ổ
    {0x1ED6, "O"},  // Ỗ
    {0x1ED7, "o"},  // ỗ
    {0x1ED8, "O"},  // Ộ
    {0x1ED9, "o"},  // ộ
    {0x1EDA, "O"},  // Ớ
    {0x1EDB, "o"},  // ớ
    {0x1EDC, "O"},  // Ờ
    {0x1EDD, "o"},  // ờ
    {0x1EDE, "O"},  // Ở
    {0x1EDF, "o"},  // ở
    {0x1EE0, "O"},  // Ỡ
    {0x1EE1, "o"},  // ỡ
    {0x1EE2, "O"},  // Ợ
    {0x1EE3, "o"},  // ợ
    {0x1EE4, "U"},  // Ụ
    {0x1EE5, "u"},  // ụ
    {0x1EE6, "U"},  // Ủ
    {0x1EE7, "u"},  // ủ
    {0x1EE8, "U"},  // Ứ
    {0x1EE9, "u"},  // ứ
    {0x1EEA, "U"},  // Ừ
    {0x1EEB, "u"},  // ừ
    {0x1EEC, "U"},  // Ử
    {0x1EED, "u"},  // ử
    {0x1EEE, "U"},  // Ữ
    {0x1EEF, "u"},  // ữ
    {0x1EF0, "U"},  // Ự
    {0x1EF1, "u"},  // ự
    {0x1EF2, "Y"},  // Ỳ
    {0x1EF3, "y"},  // ỳ
    {0x1EF4, "Y"},  // Ỵ
    {0x1EF5, "y"},  // ỵ
    {0x1EF6, "Y"},  // Ỷ
    {0x1EF7, "y"},  // ỷ
    {0x1EF8, "Y"},  // Ỹ
    {0x1EF9, "y"},  // ỹ
    {0x2000, " "},  //  
    {0x2001, " "},  //  
    {0x2002, " "},  //  
    {0x2003, " "},  //  
    {0x2004, " "},  //  
    {0x2005, " "},  //  
    {0x2006, " "},  //  
    {0x2007, " "},  //  
    {0x2008, " "},  //  
    {0x2009, " "},  //  
    {0x200A, " "},  //  
    {0x2010, "-"},  // ‐
    {0x2011, "-"},  // ‑
    {0x2012, "-"},  // ‒
    {0x2015, "\xE2\x80\x94"},  // ―
    {0x2024, "."},  // ․
    {0x2027, "\xC2\xB7"},  // ‧
    {0x202F, " "},  //  
    {0x2032, "'"},  // ′
    {0x2033, "\""},  // ″
    {0x2044, "/"},  // ⁄
    {0x205F, " "},  //  
    {0x2116, "No"},  // №
    {0x2212, "-"},  // −
    {0x3000, " "},  // 　
};

}  // namespace

char32_t CodePointAt(std::string_view utf8, std::size_t at, std::size_t* length) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + n > utf8.size()) n = utf8.size() - at;
  char32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < n; ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
  }
  if (length) *length = n;
  return cp;
}

std::string CharacterName(std::string_view utf8_character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X",
                static_cast<unsigned>(CodePointAt(utf8_character, 0, nullptr)));
  // A control character or an invisible one is named by its code alone: quoting it shows nothing.
  const char32_t cp = CodePointAt(utf8_character, 0, nullptr);
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return code;
  return "'" + std::string(utf8_character) + "' (" + code + ")";
}

std::optional<std::string_view> SubstituteForPair(char32_t first, char32_t second) {
  // The Greek diphthongs with upsilon, in either case and with the accent on the upsilon.
  const bool upsilon = second == 0x03C5 || second == 0x03CD || second == 0x03A5;
  if (!upsilon) return std::nullopt;
  const bool lower = second != 0x03A5;
  switch (first) {
    case 0x03BF: return std::string_view("ou");  // ο
    case 0x039F: return lower ? std::string_view("Ou") : std::string_view("OU");
    case 0x03B1: return std::string_view("av");  // α
    case 0x0391: return lower ? std::string_view("Av") : std::string_view("AV");
    case 0x03B5: return std::string_view("ev");  // ε
    case 0x0395: return lower ? std::string_view("Ev") : std::string_view("EV");
    default: return std::nullopt;
  }
}

std::optional<std::string_view> SubstituteFor(char32_t code_point) {
  const Substitute* end = std::end(kSubstitutes);
  const Substitute* found =
      std::lower_bound(std::begin(kSubstitutes), end, code_point,
                       [](const Substitute& s, char32_t cp) { return s.code_point < cp; });
  if (found == end || found->code_point != code_point) return std::nullopt;
  return std::string_view(found->text);
}

std::string ShortName(std::string_view utf8) {
  std::string name(utf8.substr(0, 48));
  for (char& c : name) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (name.size() > 40 || utf8.size() > name.size()) {
    std::size_t cut = std::min<std::size_t>(40, name.size());
    while (cut > 0 && cut < name.size() &&
           (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    name = name.substr(0, cut) + "...";
  }
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) < 0xA0) {
      out += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::string FoldedForMatching(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 1;
    const char32_t cp = CodePointAt(utf8, at, &length);
    std::string_view piece = utf8.substr(at, length);
    std::string folded;
    if (cp >= 0x80) {
      // A stand-in may itself have marks (ő as ö): fold until none is left.
      std::optional<std::string_view> plain = SubstituteFor(cp);
      if (plain) {
        folded = FoldedForMatching(*plain);
        piece = folded;
      }
    }
    for (char c : piece) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    at += length;
  }
  return out;
}

}  // namespace quillory

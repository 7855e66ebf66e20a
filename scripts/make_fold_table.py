#!/usr/bin/env python3
"""Writes src/data/UnicodeFoldTable.inc: how Find, LIKE and the letter tabs fold a character of a
UTF-8 table. A character folds to its base letter in upper case: its canonical decomposition
without combining marks, then upper case, when each step gives one character. Letters that carry
their mark inside the letter (L with stroke, D with stroke, ...) are mapped by hand. The Latin-1
letters and the few others Windows-1252 holds fold exactly as they do in a Windows-1252 table, so
that the same names fall under the same letters in either kind of book.

Run it again when Python's Unicode database should be taken up:
    python3 scripts/make_fold_table.py > src/data/UnicodeFoldTable.inc
"""
import unicodedata

RANGES = [(0x80, 0x600), (0x1E00, 0x2000)]

# Windows-1252 bytes 0xC0..0xFF after folding (the data layer's kAccentBase), and the letters of
# 0x80..0x9F that fold there.
ACCENT_BASE = ("AAAAAAACEEEEIIIIDNOOOOO\xD7OUUUUY\xDESAAAAAAACEEEEIIIIDNOOOOO\xF7OUUUUY\xDEY")
CP1252 = {0xC0 + i: ord(c) for i, c in enumerate(ACCENT_BASE)}
CP1252.update({0x160: ord("S"), 0x161: ord("S"), 0x17D: ord("Z"), 0x17E: ord("Z"),
               0x152: ord("O"), 0x153: ord("O"), 0x178: ord("Y")})

STROKES = {"Ł": "L", "ł": "L", "Đ": "D", "đ": "D", "Ħ": "H", "ħ": "H", "Ŧ": "T", "ŧ": "T",
           "Ŀ": "L", "ŀ": "L", "ı": "I", "Ɨ": "I", "ɨ": "I", "Ƀ": "B", "ƀ": "B", "Ɖ": "D",
           "ɖ": "D", "Ø": "O", "ø": "O"}


def fold(cp):
    if cp in CP1252:
        return CP1252[cp]
    if 0x80 <= cp < 0xC0:
        return cp  # signs and symbols of Latin-1 stay themselves, as in Windows-1252
    ch = chr(cp)
    if ch in STROKES:
        return ord(STROKES[ch])
    base = "".join(c for c in unicodedata.normalize("NFD", ch)
                   if unicodedata.category(c) != "Mn")
    if len(base) == 1:
        ch = base
    upper = ch.upper()
    if len(upper) == 1:
        ch = upper
    if ch in STROKES:
        ch = STROKES[ch]
    folded = ord(ch)
    if folded != cp and (folded in CP1252 or 0xC0 <= folded < 0x100):
        folded = CP1252.get(folded, folded)
    return folded


def main():
    print("// Made by scripts/make_fold_table.py from Python's Unicode database "
          + unicodedata.unidata_version + "; do not edit.")
    for first, last in RANGES:
        values = []
        for cp in range(first, last):
            f = fold(cp)
            assert fold(f) == f or f < 0x80, hex(cp)
            assert f < 0x10000
            values.append(f)
        print("constexpr std::uint16_t kFold%04X[] = {" % first)
        for i in range(0, len(values), 10):
            print("    " + ", ".join("0x%04X" % v for v in values[i:i + 10]) + ",")
        print("};")


main()

#!/usr/bin/env python3
"""Where two label PDFs put the same sheet's labels: the borders (outlines printed) and each
label's text on page 1, measured from the PDFs themselves (pdftoppm, pdftotext -bbox), and
the largest distance between the two in millimetres.

Usage: label_positions.py OURS.pdf THEIRS.pdf ACROSS DOWN LEFT TOP PITCH_X PITCH_Y WIDTH HEIGHT
(the sheet's figures in mm, for where to look for each border)."""
import re
import subprocess
import sys
import tempfile

DPI = 300


def grey_page(pdf):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-singlefile", "-f", "1", "-l", "1",
                        pdf, folder + "/page"], check=True)
        data = open(folder + "/page.pgm", "rb").read()
    # "P5\n<width> <height>\n<max>\n" then the bytes
    fields = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(fields.group(1)), int(fields.group(2))
    return width, height, data[fields.end():]


def line_near(page, horizontal, at_mm, across_mm):
    """The centre (mm) of the darkest run within a millimetre of at_mm; None when there is none."""
    width, height, pixels = page
    per_mm = DPI / 25.4
    fixed = int(across_mm * per_mm)
    darkest, first, last = 256, None, None
    for i in range(max(0, int((at_mm - 1) * per_mm)), int((at_mm + 1) * per_mm) + 1):
        x, y = (i, fixed) if horizontal else (fixed, i)
        if not (0 <= x < width and 0 <= y < height):
            continue
        grey = pixels[y * width + x]
        if grey < darkest:
            darkest, first, last = grey, i, i
        elif grey == darkest and last == i - 1:
            last = i
    if darkest > 200:
        return None
    return ((first + last) / 2 + 0.5) / per_mm


def borders(pdf, sheet):
    across, down, left, top, pitch_x, pitch_y, w, h = sheet
    page = grey_page(pdf)
    found = {}
    for c in range(across):
        for r in range(down):
            x, y = left + c * pitch_x, top + r * pitch_y
            for name, horizontal, at, middle in (("left", True, x, y + h / 2),
                                                 ("right", True, x + w, y + h / 2),
                                                 ("top", False, y, x + w / 2),
                                                 ("bottom", False, y + h, x + w / 2)):
                found[(c, r, name)] = line_near(page, horizontal, at, middle)
    return found


def word_corners(pdf):
    """The top-left corner (mm) of every word on page 1."""
    text = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    words = [(float(a) * 25.4 / 72, float(b) * 25.4 / 72) for a, b in
             re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)"', text)]
    return words


def main():
    ours, theirs = sys.argv[1], sys.argv[2]
    figures = [float(v) for v in sys.argv[3:11]]
    sheet = [int(figures[0]), int(figures[1])] + figures[2:]
    a, b = borders(ours, sheet), borders(theirs, sheet)
    worst_border, missing = 0.0, 0
    for key in a:
        if a[key] is None or b[key] is None:
            missing += 1
            continue
        worst_border = max(worst_border, abs(a[key] - b[key]))
    # The text of each label: the top-left corner of all its words (a line may start with a
    # blank in one and not the other, as for a company's name without Christian names).
    across, down, left, top, pitch_x, pitch_y, w, h = sheet
    worst_text = 0.0
    ours_words, theirs_words = word_corners(ours), word_corners(theirs)
    for c in range(across):
        for r in range(down):
            x0, y0 = left + c * pitch_x, top + r * pitch_y
            corners = []
            for words in (ours_words, theirs_words):
                inside = [p for p in words if x0 <= p[0] < x0 + w and y0 <= p[1] < y0 + h]
                corners.append((min(p[0] for p in inside), min(p[1] for p in inside))
                               if inside else None)
            if None in corners:
                missing += 1
                continue
            worst_text = max(worst_text, abs(corners[0][0] - corners[1][0]),
                             abs(corners[0][1] - corners[1][1]))
    print(f"borders: largest difference {worst_border:.2f} mm; text: largest difference "
          f"{worst_text:.2f} mm; not found in one of them: {missing}")
    return 0 if missing == 0 and worst_border <= 0.5 and worst_text <= 0.5 else 1


if __name__ == "__main__":
    sys.exit(main())

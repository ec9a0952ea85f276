#!/usr/bin/env python3
"""Builds data/bitmapfont.zlib, the built-in 16-dot bitmap fonts of TMuHanLib.

Input: GNU Unifont's glyph lists from Debian's `unifont` package
(/usr/share/unifont/unifont.hex and unifont_jp.hex) and glibc's iconv tables
(through tools/hancode/glibc_iconv.py) for the CP949, Johab and CP932 codes.

Output: one zlib-compressed blob; inflated, it is these fonts one after the
other, every glyph as rows of whole bytes, most significant bit leftmost,
a set bit is ink:

  Hangul     11,520  8x4x4 jamo sets: 8 initial sets of 20 glyphs, 4 medial sets
                     of 22, 4 final sets of 28, 16x16 (32 bytes), glyph 0 blank
  English     4,096  256 glyphs 8x16 (16 bytes), indexed by byte value
  KS graphic 33,696  1,053 glyphs 16x16 of the Johab symbol area D9-DE
  special     4,096  128 glyphs 16x16 for the KSSM codes D480-D4FF
  Hanja     156,416  4,888 glyphs 16x16 of the Johab Hanja area E0-F9
  kanji         544  17 glyphs 16x16 of the Japanese-only kanji list

The tool checks its result (shapes, orders, telling glyphs) and writes
nothing when a check fails.
"""
import argparse
import codecs
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hancode"))
import glibc_iconv  # noqa: E402

UNIFONT = "/usr/share/unifont/unifont.hex"
UNIFONT_JP = "/usr/share/unifont/unifont_jp.hex"
GLYPH16 = 32
FULL = (1 << 256) - 1


def check(ok, what):
    if not ok:
        sys.exit("gen_bitmapfont: check failed: " + what)


def read_hex(path):
    glyphs = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            code, bits = line.strip().split(":")
            glyphs[int(code, 16)] = bits
    return glyphs


class Unifont:
    def __init__(self):
        self.main = read_hex(UNIFONT)
        self.jp = read_hex(UNIFONT_JP)

    def rows(self, cp, japanese=False):
        """(width, [row values]) of a code point, or None."""
        bits = (self.jp if japanese and cp in self.jp else self.main).get(cp)
        if bits is None:
            return None
        width = len(bits) // 16 * 4
        step = width // 4
        return width, [int(bits[r * step:(r + 1) * step], 16) for r in range(16)]

    def glyph8(self, cp):
        width, rows = self.rows(cp)
        check(width == 8, "U+%04X is 8 dots wide" % cp)
        return bytes(rows)

    def glyph16(self, cp, japanese=False):
        """A 16x16 glyph; a narrow glyph is centred, or widened for box drawing."""
        width, rows = self.rows(cp, japanese)
        if width == 8:
            rows = [widen(r) if 0x2500 <= cp <= 0x259F else r << 4 for r in rows]
        out = bytearray()
        for r in rows:
            out += r.to_bytes(2, "big")
        return bytes(out)


def widen(row8):
    """Stretches an 8-dot row to 16 dots by repeating its edge columns, so box
    lines stay one dot thin and still meet the cell's borders."""
    src = [0] * 5 + list(range(1, 8)) + [7] * 4
    out = 0
    for col, s in enumerate(src):
        if row8 >> (7 - s) & 1:
            out |= 1 << (15 - col)
    return out


def decoder(charset):
    conv = glibc_iconv.Converter("UTF-32LE", charset)

    def decode(code):
        out = conv(code.to_bytes(2, "big"))
        return int.from_bytes(out, "little") if out is not None and len(out) == 4 else None

    return decode


# ---- Hangul: 8x4x4 jamo sets fitted to Unifont's precomposed syllables.
# Set-selection rows of the 8x4x4 layout (the same table TMuHanLib composes with).
ROW_A = [1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0]
ROW_B = [6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5]
ROW_C = [1, 0] + [1] * 14 + [0] + [1] * 3
ROW_D = [3, 2] + [3] * 14 + [2] + [3] * 3
ROW_E = [3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1]


class HangulFit:
    """Finds jamo glyphs whose OR composes each syllable U+AC00-U+D7A3 as close
    to Unifont's own glyph as the 8x4x4 set rules allow. Syllable L, V, T
    (Unicode jamo numbers) uses initial glyph L+1, medial V+1 and final T."""

    def __init__(self, font):
        self.syl = {}
        for L in range(19):
            for V in range(21):
                for T in range(28):
                    cp = 0xAC00 + (L * 21 + V) * 28 + T
                    self.syl[L, V, T] = int(font.main[cp], 16)
        self.parts = {"I": {}, "M": {}, "F": {}}

    @staticmethod
    def keys(L, V, T):
        return {
            "I": ((ROW_B if T else ROW_A)[V + 1], L + 1),
            "M": ((ROW_D if T else ROW_C)[L + 1], V + 1),
            "F": (ROW_E[V + 1], T),
        }

    def compose(self, L, V, T):
        out = 0
        for kind, key in self.keys(L, V, T).items():
            out |= self.parts[kind].get(key, 0)
        return out

    def error(self):
        return sum((self.compose(*k) ^ s).bit_count() for k, s in self.syl.items())

    def seed(self):
        """Medials from what all initials share, finals from what all their
        syllables share beyond the medials; initials are fitted first."""
        def common(glyphs):
            out = FULL
            for g in glyphs:
                out &= g
            return out

        med, fin = self.parts["M"], self.parts["F"]
        for V in range(21):
            bare = common(self.syl[L, V, 0] for L in range(19))
            closed = common(self.syl[L, V, T] for L in range(19) for T in range(1, 28))
            med[0, V + 1] = med[1, V + 1] = bare
            med[2, V + 1] = med[3, V + 1] = closed
        for T in range(1, 28):
            for c in range(4):
                vowels = [V for V in range(21) if ROW_E[V + 1] == c]
                medials = 0
                for V in vowels:
                    medials |= med[3, V + 1]
                fin[c, T] = common(self.syl[L, V, T] for L in range(19) for V in vowels) & ~medials

    def refit(self, kind):
        """Each glyph of one kind becomes the candidate (one syllable minus the
        other two parts) that composes its syllables with the fewest wrong dots."""
        groups = {}
        for (L, V, T), s in self.syl.items():
            if kind == "F" and T == 0:
                continue
            keys = self.keys(L, V, T)
            other = 0
            for k, key in keys.items():
                if k != kind and not (k == "F" and T == 0):
                    other |= self.parts[k].get(key, 0)
            groups.setdefault(keys[kind], []).append((s, other))
        glyphs = self.parts[kind]
        for key, members in groups.items():
            candidates = sorted({s & ~o for s, o in members} | {glyphs.get(key, 0)})
            glyphs[key] = min(candidates, key=lambda c: sum(((c | o) ^ s).bit_count() for s, o in members))

    def run(self, rounds=4):
        self.seed()
        for _ in range(rounds):
            for kind in "IMF":
                self.refit(kind)
        return self.error() / len(self.syl)

    def font(self):
        out = bytearray()
        for kind, sets, count in (("I", 8, 20), ("M", 4, 22), ("F", 4, 28)):
            for s in range(sets):
                for index in range(count):
                    out += self.parts[kind].get((s, index), 0).to_bytes(GLYPH16, "big")
        return bytes(out)


def build_hangul(font):
    fit = HangulFit(font)
    wrong = fit.run()
    data = fit.font()
    check(len(data) == 11520, "Hangul font is 11,520 bytes")
    for base, sets, count in ((0, 8, 20), (5120, 4, 22), (7936, 4, 28)):
        for s in range(sets):
            glyph0 = base + s * count * GLYPH16
            check(not any(data[glyph0:glyph0 + GLYPH16]), "glyph 0 of every jamo set is blank")
    check(all(fit.compose(*k) for k in fit.syl), "every syllable composes to ink")
    check(wrong < 4.0, "syllables match Unifont's within 4 dots on average (%.2f)" % wrong)
    return data, wrong


# ---- English: ASCII and Latin-1 by byte value; controls blank, the soft
# hyphen (a boxed abbreviation in Unifont) drawn as a hyphen.
def build_english(font):
    out = bytearray()
    for byte in range(256):
        cp = 0x2D if byte == 0xAD else byte
        out += font.glyph8(cp) if 0x20 <= byte <= 0x7E or byte >= 0xA0 else bytes(16)
    check(len(out) == 4096, "English font is 4,096 bytes")
    check(any(out[0x41 * 16:0x42 * 16]) and not any(out[0x20 * 16:0x21 * 16]), "'A' has ink, space none")
    return bytes(out)


# ---- KS graphic: the Johab symbol area in TMuHanLib's index order.
def ksg_index(lead, b):
    """The glyph index of a KSSM symbol code, or None."""
    low = 0x31 <= b <= 0x7E
    if lead == 0xDE and not low:
        if 0x91 <= b <= 0x98 or 0xA1 <= b <= 0xC1 or 0xD1 <= b <= 0xF1:
            return b + 811
        return None
    offsets = {0xD9: (-49, -67), 0xDA: (114, 96), 0xDB: (302, 284), 0xDC: (464, 446), 0xDD: (652, 634), 0xDE: (829, 0)}
    index = b + offsets[lead][0 if low else 1]
    return index if 0 <= index <= 1052 else None


def johab_symbol_to_ks(lead, b):
    """KS X 1001 code of a Johab symbol code: each lead byte holds two KS rows."""
    row = 0xA1 + 2 * (lead - 0xD9)
    if 0x31 <= b <= 0x7E:
        return row << 8 | (b - 0x31 + 0xA1)
    if 0x91 <= b <= 0xA0:
        return row << 8 | (b - 0x91 + 0xEF)
    if 0xA1 <= b <= 0xFE:
        return (row + 1) << 8 | b
    return None


def build_ksg(font):
    ks, johab = decoder("CP949"), decoder("JOHAB")
    # Rows the font stores short overlap the next lead byte's first row: the
    # higher lead byte owns such an index (D9 E6, the euro sign, draws as DA 31).
    code_of = {}
    for lead in range(0xD9, 0xDF):
        for b in range(0x31, 0xFF):
            index = ksg_index(lead, b)
            if index is not None and johab_symbol_to_ks(lead, b) is not None:
                code_of[index] = (lead, b)
    chars = {}
    for index, (lead, b) in code_of.items():
        cp = ks(johab_symbol_to_ks(lead, b))
        jcp = johab((lead << 8) | b)
        # glibc's Johab leaves the jamo row out and adds one code KS lacks.
        check(jcp is None or cp is None or jcp == cp, "Johab and KS agree on %02X%02X" % (lead, b))
        if cp is not None:
            chars[index] = cp
    out = bytearray()
    for index in range(1053):
        cp = chars.get(index)
        out += font.glyph16(cp) if cp is not None and cp != 0x3000 else bytes(GLYPH16)
    check(len(out) == 33696, "KS graphic font is 33,696 bytes")
    telling = {0: 0x3000, 63: 0x25A1, 163: 0xFF01, 257: 0x3131, 653: 0x24D2, 1052: 0x044F}
    for index, cp in telling.items():
        check(chars.get(index) == cp, "KS graphic glyph %d is U+%04X" % (index, cp))
    check(not any(out[0:GLYPH16]), "KS graphic glyph 0 is blank")
    return bytes(out)


# ---- Special: code page 437's upper half, with the KSSM symbols the converter knows.
SPECIAL_KNOWN = {
    0x80: 0x203B, 0x94: 0x00B6, 0xAC: 0x2234, 0xB3: 0x2502, 0xBA: 0x2503, 0xBF: 0x2510, 0xC0: 0x2514,
    0xC1: 0x2534, 0xC2: 0x252C, 0xC4: 0x2500, 0xC5: 0x253C, 0xD9: 0x2518, 0xDA: 0x250C, 0xF7: 0x2668,
    0xFF: 0x25CB,
}


def build_special(font):
    out = bytearray()
    for byte in range(0x80, 0x100):
        cp = SPECIAL_KNOWN.get(byte, ord(codecs.decode(bytes([byte]), "cp437")))
        out += font.glyph16(cp) if cp != 0xA0 else bytes(GLYPH16)
    check(len(out) == 4096, "special font is 4,096 bytes")
    check(all(any(out[i * GLYPH16:(i + 1) * GLYPH16]) for i in (0, 127)), "special glyphs 0 and 127 have ink")
    return bytes(out)


# ---- Hanja: KS X 1001 rows CA-FD, 94 a row, in Johab order.
def build_hanja(font):
    ks = decoder("CP949")
    out = bytearray()
    for n in range(4888):
        cp = ks((0xCA + n // 94) << 8 | (0xA1 + n % 94))
        check(cp is not None and font.rows(cp)[0] == 16, "Hanja %d has a 16-dot glyph" % n)
        glyph = font.glyph16(cp)
        check(any(glyph), "Hanja %d has ink" % n)
        out += glyph
    check(len(out) == 156416, "Hanja font is 156,416 bytes")
    return bytes(out)


# ---- Japanese-only kanji, in the order of their Shift-JIS codes.
KANJI = [0x89B5, 0x8A64, 0x8B5D, 0x8D9E, 0x8DE7, 0x919B, 0x91EA, 0x9394, 0x93AD, 0x93EA, 0x93F3, 0x95BB,
         0x95DC, 0x96B9, 0x96E6, 0x97C1, 0x9867]
KANJI_TEXT = "卸嚇犠込咲騒滝灯働縄弐塀舗婿匁涼枠"


def build_kanji(font):
    sjis = decoder("CP932")
    chars = [sjis(code) for code in KANJI]
    check(chars == [ord(c) for c in KANJI_TEXT], "the kanji list decodes to its characters")
    out = b"".join(font.glyph16(cp, japanese=True) for cp in chars)
    check(len(out) == 544, "kanji glyphs are 544 bytes")
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(HERE, "..", "..", "data", "bitmapfont.zlib"))
    args = parser.parse_args()
    font = Unifont()
    hangul, wrong = build_hangul(font)
    parts = [hangul, build_english(font), build_ksg(font), build_special(font), build_hanja(font), build_kanji(font)]
    data = b"".join(parts)
    check(len(data) == 210368, "the fonts are 210,368 bytes")
    blob = zlib.compress(data, 9)
    with open(args.out, "wb") as f:
        f.write(blob)
    print("wrote %s: %d bytes (%d inflated); syllables off by %.2f dots on average"
          % (os.path.normpath(args.out), len(blob), len(data), wrong))


if __name__ == "__main__":
    main()

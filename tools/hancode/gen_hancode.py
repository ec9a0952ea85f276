#!/usr/bin/env python3
"""Builds the reader's master code table from Debian data and checks it.

Sources (developer machines only; the program's build never needs them):
  - glibc iconv: CP949, JOHAB and CP932 (read through iconv(3), not Python's codecs)
  - unicode-data: UnicodeData.txt and the Unihan readings and variants
  - libhangul-data: hanja.txt

Output: one zlib-compressed blob of the columns that cannot be computed
(see write_blob for its layout). The program inflates it at its first
conversion and computes the remaining columns itself.

Every fact the reader relies on is checked; any miss stops the tool with
status 1 and writes nothing.
"""
import argparse
import bz2
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import glibc_iconv  # noqa: E402

UNICODE_DIR = "/usr/share/unicode"
HANJA_TXT = "/usr/share/libhangul/hanja/hanja.txt"

FIRST = 0x0100
RECORDS = 0x10000 - FIRST  # 65,280
KS_FILL = 0xA1E0
KSSM_FILL = 0xD970
SJIS_FILL = 0x003F

# Han characters that get a Hangul reading: 6,582 + 20,902 + 302 = 27,786.
READING_RANGES = [(0x3400, 0x4DB5), (0x4E00, 0x9FA5), (0xF900, 0xFA2D)]
READING_COUNT = 27786

# Unicode's canonical decompositions of these two compatibility ideographs
# name the wrong unified twin; the twin's kZVariant is the KS X 1001 one.
DECOMPOSITION_ERRATA = (0xF92C, 0xF9B8)

# The 32 CP949 codes whose characters lie below U+0100.
CP949_BELOW_0100 = [
    0xA1A4, 0xA1A7, 0xA1A9, 0xA1BE, 0xA1BF, 0xA1C0, 0xA1C6, 0xA1D7, 0xA2A5, 0xA2AC, 0xA2AE,
    0xA2AF, 0xA2B4, 0xA2D2, 0xA2E7, 0xA8A1, 0xA8A2, 0xA8A3, 0xA8AA, 0xA8AC, 0xA8AD, 0xA8F6,
    0xA8F9, 0xA8FA, 0xA9A1, 0xA9A3, 0xA9AA, 0xA9AC, 0xA9AD, 0xA9F6, 0xA9F7, 0xA9F8,
]

# The reader's KSSM symbol codes (lead byte 0xD4) and the Johab codes and
# characters they stand for; 0xD9D2 is the pilcrow, below U+0100.
KSSM_SYMBOLS = [
    (0xD480, 0xD968, 0x203B), (0xD494, 0xD9D2, 0x00B6), (0xD4AC, 0xD955, 0x2234),
    (0xD4B3, 0xDBA2, 0x2502), (0xD4BA, 0xDBAD, 0x2503), (0xD4BF, 0xDBA4, 0x2510),
    (0xD4C0, 0xDBA6, 0x2514), (0xD4C1, 0xDBAA, 0x2534), (0xD4C2, 0xDBA8, 0x252C),
    (0xD4C4, 0xDBA1, 0x2500), (0xD4C5, 0xDBAB, 0x253C), (0xD4D9, 0xDBA5, 0x2518),
    (0xD4DA, 0xDBA3, 0x250C), (0xD4F7, 0xD9CD, 0x2668), (0xD4FF, 0xD96B, 0x25CB),
]

# Telling rows of the readings.
TELLING_READINGS = {
    0x4E00: "일", 0x5B78: "학", 0x91D1: "김", 0x8ECA: "차", 0xF902: "거", 0x6A02: "악",
    0xF914: "낙", 0xF95C: "락", 0xF9BF: "요", 0x899A: "각", 0x697D: "악",
}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


# ---------------------------------------------------------------- sources

def read_unihan(name, fields):
    found = {f: {} for f in fields}
    with bz2.open(os.path.join(UNICODE_DIR, name), "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            if field in found:
                found[field][int(cp[2:], 16)] = value
    return found


def read_decompositions():
    """Canonical one-character decompositions (compatibility ideographs)."""
    result = {}
    with open(os.path.join(UNICODE_DIR, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            p = line.split(";")
            if p[5] and not p[5].startswith("<") and len(p[5].split()) == 1:
                result[int(p[0], 16)] = int(p[5], 16)
    return result


def read_hanja_txt():
    """First reading of every single-character entry, in file order."""
    first = {}
    with open(HANJA_TXT, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.rstrip("\n").split(":")
            if len(parts) < 2 or len(parts[0]) != 1 or len(parts[1]) != 1:
                continue
            first.setdefault(ord(parts[1]), parts[0])
    return first


# ---------------------------------------------------------------- Hangul

def is_syllable(s):
    return len(s) == 1 and 0xAC00 <= ord(s) <= 0xD7A3


def compose(lead, vowel, tail):
    return chr(0xAC00 + (lead * 21 + vowel) * 28 + tail)


YALE_INITIALS = {
    "KK": 1, "TT": 4, "PP": 8, "SS": 10, "CC": 13, "CH": 14, "KH": 15, "TH": 16, "PH": 17,
    "K": 0, "N": 2, "T": 3, "L": 5, "R": 5, "M": 6, "P": 7, "S": 9, "C": 12, "H": 18, "": 11,
}
YALE_VOWELS = {
    "A": 0, "AY": 1, "YA": 2, "YAY": 3, "E": 4, "EY": 5, "YE": 6, "YEY": 7, "O": 8, "WA": 9,
    "WAY": 10, "OY": 11, "YO": 12, "WU": 13, "WE": 14, "WEY": 15, "WI": 16, "YU": 17, "U": 18,
    "UY": 19, "I": 20,
}
YALE_FINALS = {"": 0, "K": 1, "N": 4, "T": 7, "L": 8, "M": 16, "P": 17, "S": 19, "NG": 21, "H": 27}


def yale_to_hangul(word):
    """One Yale-romanised syllable (Unihan kKorean) as a Hangul syllable, or None."""
    for ilen in (2, 1, 0):
        ini = word[:ilen]
        if ini not in YALE_INITIALS:
            continue
        rest = word[ilen:]
        for vlen in (3, 2, 1):
            vow = rest[:vlen]
            fin = rest[vlen:]
            if len(vow) == vlen and vow in YALE_VOWELS and fin in YALE_FINALS:
                return compose(YALE_INITIALS[ini], YALE_VOWELS[vow], YALE_FINALS[fin])
    return None


def johab_syllable(cp):
    """The Johab code of a precomposed syllable by the composition rule."""
    n = cp - 0xAC00
    lead, vowel, tail = n // 588, (n % 588) // 28, n % 28
    vowel_field = [3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29][vowel]
    tail_field = tail + 1 if tail < 17 else tail + 2
    return 0x8000 | ((lead + 2) << 10) | (vowel_field << 5) | tail_field


# ---------------------------------------------------------------- columns

def two_byte(encoded):
    return int.from_bytes(encoded, "big") if encoded is not None and len(encoded) == 2 else None


def build_ks(cp949_enc, cp949_dec):
    ks = {}
    for cp in range(FIRST, 0x10000):
        code = two_byte(cp949_enc.get(cp))
        if code is not None:
            check(cp949_dec.get(code) == cp, "CP949 %04X does not decode to U+%04X" % (code, cp))
            ks[cp] = code
    return ks


def build_kssm(johab_enc, johab_dec):
    kssm = {}
    for cp in range(FIRST, 0x10000):
        if cp == 0x327E:  # glibc's addition beyond KS X 1001 annex 3
            continue
        code = two_byte(johab_enc.get(cp))  # one-byte U+20A9 falls out here
        if code is not None:
            check(johab_dec.get(code) == cp, "JOHAB %04X does not decode to U+%04X" % (code, cp))
            kssm[cp] = code
    for cp in range(0x3131, 0x3164):
        kssm[cp] = 0xDAA1 + cp - 0x3131
    return kssm


def sjis_rank(code):
    """Preference among the codes CP932 gives one character; None = never held."""
    lead = code >> 8
    if code < 0x100:
        return 0  # half-width katakana
    if lead in (0xED, 0xEE):
        return None
    if lead == 0x87:
        return 1
    if lead in (0xFA, 0xFB, 0xFC):
        return 2
    return 0


def nec_selected_rank(code):
    return 3 if (code >> 8) in (0xED, 0xEE) else sjis_rank(code)


def build_sjis(cp932_dec):
    by_char = {}
    for code, cp in cp932_dec.items():
        if cp >= FIRST:
            by_char.setdefault(cp, []).append(code)
    sjis, sjis2 = {}, {}
    for cp, codes in by_char.items():
        ordered = sorted(codes, key=lambda c: (nec_selected_rank(c), c))
        if sjis_rank(ordered[0]) is not None:
            sjis[cp] = ordered[0]
            if len(ordered) > 1:
                sjis2[cp] = ordered[1]
        else:
            failures.append("U+%04X has only NEC-selected codes" % cp)
    sjis[0x3099] = 0x814A
    sjis[0x309A] = 0x814B
    return sjis, sjis2


def build_low(cp949_enc, johab_enc, cp932_dec):
    """KS, KSSM and Shift-JIS codes of U+0080-U+00FF (these have no record)."""
    sjis_low = {cp: code for code, cp in cp932_dec.items() if 0x80 <= cp < FIRST and code >= 0x100}
    rows = []
    for cp in range(0x80, FIRST):
        rows.append((two_byte(cp949_enc.get(cp)) or 0, two_byte(johab_enc.get(cp)) or 0, sjis_low.get(cp, 0)))
    return rows


def build_readings(ks_dec, hangul, korean, zvariant, decomp, hanja_first):
    def hangul_list(cp):
        return [x.split(":")[0] for x in hangul.get(cp, "").split()]

    ks_hanja = {code: cp for code, cp in ks_dec.items() if 0xCA00 <= code and (0x4E00 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF)}
    check(len(ks_hanja) == 4888, "KS X 1001 Hanja count %d" % len(ks_hanja))
    in_ks = set(ks_hanja.values())

    twins = {}
    for cp in in_ks:
        if cp >= 0xF900:
            twin = decomp[cp]
            if cp in DECOMPOSITION_ERRATA:
                twin = int(zvariant[twin].split()[0].split("<")[0][2:], 16)
            check(twin in in_ks, "twin U+%04X of U+%04X is not in KS X 1001" % (twin, cp))
            check(len(hangul_list(cp)) == 1, "U+%04X has not exactly one kHangul reading" % cp)
            twins.setdefault(twin, []).append(cp)

    readings = {}
    undecided = []
    for code in sorted(ks_hanja):
        cp = ks_hanja[code]
        if cp >= 0xF900:
            readings[cp] = hangul_list(cp)[0]
            continue
        taken = [hangul_list(t)[0] for t in twins.get(cp, [])]
        left = [r for r in hangul_list(cp) if r not in taken]
        if len(left) == 1:
            readings[cp] = left[0]
        else:
            undecided.append((code, cp, left))
    # KS X 1001 orders its Hanja by reading: a character with several
    # readings left takes the one that fits between its neighbours.
    order = sorted(ks_hanja)
    settled = {code: readings[cp] for code, cp in ks_hanja.items() if cp in readings}
    for code, cp, left in undecided:
        i = order.index(code)
        before = next(settled[c] for c in reversed(order[:i]) if c in settled)
        after = next(settled[c] for c in order[i + 1:] if c in settled)
        fits = [r for r in left if before <= r <= after]
        check(len(fits) == 1, "U+%04X: readings %s do not fit between %s and %s" % (cp, left, before, after))
        if fits:
            readings[cp] = fits[0]
    previous = ""
    for code in order:
        r = readings.get(ks_hanja[code], "")
        check(r >= previous, "KS %04X reading %s sorts before %s" % (code, r, previous))
        previous = r

    sources = {"ks": len(readings), "kHangul": 0, "hanja.txt": 0, "kKorean": 0, "decomposition": 0}
    pending = []
    for lo, hi in READING_RANGES:
        for cp in range(lo, hi + 1):
            if cp in readings:
                continue
            if hangul_list(cp):
                readings[cp] = hangul_list(cp)[0]
                sources["kHangul"] += 1
            elif cp in hanja_first:
                readings[cp] = hanja_first[cp]
                sources["hanja.txt"] += 1
            elif cp in korean and yale_to_hangul(korean[cp].split()[0]):
                readings[cp] = yale_to_hangul(korean[cp].split()[0])
                sources["kKorean"] += 1
            else:
                pending.append(cp)
    for cp in pending:
        base = decomp.get(cp)
        if base is not None and base in readings:
            readings[cp] = readings[base]
            sources["decomposition"] += 1
        else:
            failures.append("U+%04X has no reading" % cp)
    return readings, sources


# ---------------------------------------------------------------- checks

def check_table(col, low, aliases, cp949_dec, johab_dec, cp932_dec):
    ks, kssm, sjis, reading = col["ks"], col["kssm"], col["sjis"], col["reading"]

    def decode(index_col, code):
        """Code point a code decodes to through the column's reverse index."""
        best = None
        for cp in holders[index_col].get(code, []):
            best = cp if best is None or cp > best else best
        return best

    holders = {name: {} for name in ("ks", "kssm", "sjis")}
    for name in holders:
        fill = {"ks": KS_FILL, "kssm": KSSM_FILL, "sjis": None}[name]
        for i, code in enumerate(col[name]):
            cp = FIRST + i
            if code == fill and cp != 0x25A1:
                continue
            holders[name].setdefault(code, []).append(cp)

    check(len(ks) == RECORDS and len(kssm) == RECORDS and len(sjis) == RECORDS, "record count")
    # Fill codes are the codes of WHITE SQUARE.
    check(ks[0x25A1 - FIRST] == KS_FILL and kssm[0x25A1 - FIRST] == KSSM_FILL, "fill codes of U+25A1")
    check(decode("ks", KS_FILL) == 0x25A1 and decode("kssm", KSSM_FILL) == 0x25A1, "fill codes decode to U+25A1")
    # Every CP949 code above U+00FF decodes as glibc does; the 32 below do not have records.
    for code, cp in cp949_dec.items():
        if code >= 0x100 and cp >= FIRST:
            check(decode("ks", code) == cp, "KS %04X" % code)
    below = sorted(code for code, cp in cp949_dec.items() if cp < FIRST)
    check(below == CP949_BELOW_0100, "the 32 CP949 codes below U+0100: %s" % [hex(c) for c in below])
    check(all(low[cp949_dec[c] - 0x80][0] == c for c in CP949_BELOW_0100), "low table holds the 32 CP949 codes")
    check(sum(1 for r in low if r[0]) == 32, "low table KS count")
    check(all(0xF5A1 <= ks[cp - FIRST] <= 0xF5FE for code, cp in cp949_dec.items() if code >> 8 == 0xF5),
          "row F5 Hanja")
    check(ks[0x4E11 - FIRST] == 0xF5E4, "U+4E11 is F5E4")
    check(ks[0xAC00 - FIRST] == 0xB0A1 and kssm[0xAC00 - FIRST] == 0x8861, "가 is B0A1 / 8861")
    check(not any(0xE000 <= cp <= 0xF8FF and ks[cp - FIRST] != KS_FILL for cp in range(0xE000, 0xF900)),
          "no private-use KS codes")
    # KSSM: the composition rule, the compatibility jamo, glibc elsewhere.
    for cp in range(0xAC00, 0xD7A4):
        check(kssm[cp - FIRST] == johab_syllable(cp), "KSSM composition U+%04X" % cp)
    for cp in range(0x3131, 0x3164):
        check(kssm[cp - FIRST] == 0xDAA1 + cp - 0x3131, "KSSM jamo U+%04X" % cp)
        check(decode("kssm", 0xDAA1 + cp - 0x3131) == cp, "KSSM DA%02X" % (0xA1 + cp - 0x3131))
    check(kssm[0x327E - FIRST] == KSSM_FILL and kssm[0x20A9 - FIRST] == KSSM_FILL, "U+327E and U+20A9 without KSSM code")
    for code, cp in johab_dec.items():
        if code >= 0x100 and cp >= FIRST and not 0x3131 <= cp <= 0x3163 and cp != 0x327E:
            check(decode("kssm", code) == cp, "KSSM %04X" % code)
    for cp in range(FIRST, 0x10000):
        if ks[cp - FIRST] != KS_FILL:
            check(kssm[cp - FIRST] != KSSM_FILL, "U+%04X has a KS code but no KSSM code" % cp)
    # KSSM symbol table targets.
    for src, dst, cp in KSSM_SYMBOLS:
        check(johab_dec.get(dst) == cp, "KSSM symbol %04X -> %04X is U+%04X" % (src, dst, cp))
    check(decode("kssm", 0xD9D2) is None and low[0xB6 - 0x80][1] == 0xD9D2, "D9D2 is the pilcrow, below U+0100")
    # Shift-JIS: the chosen codes, the sound marks and the duplicate-code rule.
    check(all((sjis[i] >> 8) not in (0xED, 0xEE) for i in range(RECORDS)), "no NEC-selected IBM codes")
    for code, cp in cp932_dec.items():
        if cp < FIRST:
            continue
        chosen = sjis[cp - FIRST]
        if code == chosen:
            check(decode("sjis", code) == cp, "SJIS %04X" % code)
        else:
            check(decode("sjis", code) is None, "SJIS %04X is not the chosen code" % code)
            lead, clead = code >> 8, chosen >> 8
            if lead == 0x87:
                check(clead not in (0x87, 0xFA, 0xFB, 0xFC), "NEC row 13 %04X over %04X" % (code, chosen))
            elif lead in (0xFA, 0xFB, 0xFC):
                check(clead not in (0xFA, 0xFB, 0xFC), "IBM %04X over %04X" % (code, chosen))
            else:
                check(lead in (0xED, 0xEE), "JIS X 0208 %04X lost to %04X" % (code, chosen))
    check(sjis[0x3099 - FIRST] == 0x814A and sjis[0x309A - FIRST] == 0x814B, "sound marks")
    check(decode("sjis", 0x814A) == 0x309B and decode("sjis", 0x814B) == 0x309C,
          "duplicate codes go to the higher code point")
    check(decode("sjis", 0xED40) is None and decode("sjis", 0xFA5C) == cp932_dec[0xED40], "ED40 / FA5C")
    check(decode("sjis", 0x82A0) == 0x3042 and decode("sjis", 0x8149) == 0xFF01, "82A0 / 8149")
    check(all(sjis[cp - FIRST] == cp - 0xFF61 + 0xA1 for cp in range(0xFF61, 0xFFA0)), "half-width katakana")
    check(sjis[0x25A1 - FIRST] == 0x81A0 and sjis[0x0100] == SJIS_FILL, "SJIS fill")
    # Readings.
    han = [FIRST + i for i in range(RECORDS) if reading[i] != FIRST + i]
    check(len(han) == READING_COUNT, "reading count %d" % len(han))
    check(all(any(lo <= cp <= hi for lo, hi in READING_RANGES) for cp in han), "readings outside the ranges")
    check(all(0xAC00 <= reading[cp - FIRST] <= 0xD7A3 for cp in han), "readings are syllables")
    for cp, syl in TELLING_READINGS.items():
        check(reading[cp - FIRST] == ord(syl), "reading of U+%04X is %s, not %s" % (cp, chr(reading[cp - FIRST]), syl))
    # Decode-only Johab aliases: glibc's fill-composed codes of lone jamo.
    for code, cp in aliases:
        check(johab_dec.get(code) == cp and 0x3131 <= cp <= 0x3163, "alias %04X" % code)


# ---------------------------------------------------------------- blob

MAGIC = b"MHCT"
VERSION = 1
COLUMNS = ("ks", "kssm", "sjis", "sjis2", "reading")


def blob_bytes(col, low, aliases):
    """Layout, little-endian, before compression:
      "MHCT", u32 version, u32 record count (65,280), u32 alias count
      five columns of 65,280 u16 in record order: ks, kssm, sjis, sjis2, reading;
        each stored as the difference to the value one record before
        (the first to 0), modulo 65,536, and `reading` first made relative
        to the record's code point (so it is 0 outside the Han ranges)
      128 rows of three u16 for U+0080-U+00FF: KS, KSSM, Shift-JIS code (0 = none)
      alias count pairs of u16: a Johab code, the character it also decodes to
    """
    out = bytearray(MAGIC + struct.pack("<III", VERSION, RECORDS, len(aliases)))
    for name in COLUMNS:
        values = col[name]
        if name == "reading":
            values = [(v - (FIRST + i)) & 0xFFFF for i, v in enumerate(values)]
        prev = 0
        for v in values:
            out += struct.pack("<H", (v - prev) & 0xFFFF)
            prev = v
    for row in low:
        out += struct.pack("<HHH", *row)
    for code, cp in aliases:
        out += struct.pack("<HH", code, cp)
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "data", "hancode.zlib"))
    parser.add_argument("--check", action="store_true",
                        help="only compare the table with the one in --out; write nothing")
    args = parser.parse_args()

    cp949_dec = glibc_iconv.decode_table("CP949")
    cp949_enc = glibc_iconv.encode_table("CP949")
    johab_dec = glibc_iconv.decode_table("JOHAB")
    johab_enc = glibc_iconv.encode_table("JOHAB")
    cp932_dec = glibc_iconv.decode_table("CP932")
    readings_src = read_unihan("Unihan_Readings.txt.bz2", ["kHangul", "kKorean"])
    variants = read_unihan("Unihan_Variants.txt.bz2", ["kZVariant"])
    decomp = read_decompositions()
    hanja_first = read_hanja_txt()

    ks = build_ks(cp949_enc, cp949_dec)
    kssm = build_kssm(johab_enc, johab_dec)
    sjis, sjis2 = build_sjis(cp932_dec)
    low = build_low(cp949_enc, johab_enc, cp932_dec)
    readings, sources = build_readings(cp949_dec, readings_src["kHangul"], readings_src["kKorean"],
                                       variants["kZVariant"], decomp, hanja_first)
    aliases = sorted((code, cp) for code, cp in johab_dec.items()
                     if code >= 0x100 and 0x3131 <= cp <= 0x3163 and code >> 8 != 0xDA)

    cps = range(FIRST, 0x10000)
    col = {
        "ks": [ks.get(cp, KS_FILL) for cp in cps],
        "kssm": [kssm.get(cp, KSSM_FILL) for cp in cps],
        "sjis": [sjis.get(cp, SJIS_FILL) for cp in cps],
        "sjis2": [sjis2.get(cp, SJIS_FILL) for cp in cps],
        "reading": [ord(readings[cp]) if cp in readings else cp for cp in cps],
    }
    check_table(col, low, aliases, cp949_dec, johab_dec, cp932_dec)
    if failures:
        for f in failures[:50]:
            print("MISS:", f, file=sys.stderr)
        print("%d facts failed; nothing written" % len(failures), file=sys.stderr)
        return 1
    raw = blob_bytes(col, low, aliases)
    out = os.path.abspath(args.out)
    print("readings by source:", ", ".join("%s %d" % kv for kv in sources.items()))
    print("KS %d, KSSM %d, Shift-JIS %d codes; %d Johab jamo aliases" % (
        len(ks), len(kssm), len(sjis), len(aliases)))
    if args.check:
        with open(out, "rb") as f:
            same = zlib.decompress(f.read()) == raw
        print("%s %s the table built from this system's data" % (out, "matches" if same else "DIFFERS FROM"))
        return 0 if same else 1
    packed = zlib.compress(raw, 9)
    with open(out + ".tmp", "wb") as f:
        f.write(packed)
    os.replace(out + ".tmp", out)
    print("wrote %s: %d bytes (%d inflated)" % (out, len(packed), len(raw)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Small real pictures for the picture decoding's fuzz seeds, written byte by byte here:
PNG, GIF, BMP and a baseline JPEG encoder of our own, so no picture comes from elsewhere."""
import math, struct, zlib


def picture_pixels(w, h, alpha=False):
    """A small gradient with a diagonal line: RGB(A) rows of tuples."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            r, g, b = (x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), ((x + y) * 127) // max(w + h - 2, 1)
            if x == y:
                r, g, b = 255, 255, 255
            row.append((r, g, b, (x * 37 + y * 11) % 256) if alpha else (r, g, b))
        rows.append(row)
    return rows


# ---- PNG


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png_filter(raw_rows, bpp):
    """Each row with a filter of its own (0 to 4 in turn), so every filter is used."""
    out = bytearray()
    prev = bytes(len(raw_rows[0])) if raw_rows else b""
    for i, row in enumerate(raw_rows):
        kind = i % 5
        line = bytearray()
        for x, v in enumerate(row):
            a = row[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            pred = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
            line.append((v - pred) & 0xFF)
        out.append(kind)
        out += line
        prev = row
    return bytes(out)


ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


def png(w, h, colour_type, depth, pixel_bytes, interlace=False, extra=b""):
    """pixel_bytes(x, y) gives the packed bytes of one pixel (depth 8 or 16)."""
    bpp = max(1, len(pixel_bytes(0, 0)))
    data = b""
    passes = ADAM7 if interlace else ((0, 0, 1, 1),)
    for x0, y0, dx, dy in passes:
        xs, ys = list(range(x0, w, dx)), list(range(y0, h, dy))
        if not xs or not ys:
            continue
        rows = [b"".join(pixel_bytes(x, y) for x in xs) for y in ys]
        data += png_filter(rows, bpp)
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra + png_chunk(b"IDAT", zlib.compress(data, 9)) +
            png_chunk(b"IEND", b""))


def png_packed(w, h, depth, index):
    """A palette picture of 1, 2 or 4 bits a pixel (rows packed, filter 0)."""
    per = 8 // depth
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x0 in range(0, w, per):
            byte = 0
            for k in range(per):
                v = index(x0 + k, y) if x0 + k < w else 0
                byte |= v << (8 - depth * (k + 1))
            raw.append(byte)
    colours = 1 << depth
    palette = b"".join(bytes(((i * 255) // (colours - 1), (i * 80) % 256, 255 - (i * 255) // (colours - 1)))
                       for i in range(colours))
    ihdr = struct.pack(">IIBBBBB", w, h, depth, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", palette) +
            png_chunk(b"tRNS", b"\x00") + png_chunk(b"IDAT", zlib.compress(bytes(raw))) + png_chunk(b"IEND", b""))


# ---- GIF


def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, next_code = min_size + 1, end + 1
    bits, nbits, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    word = b""
    for i in indices:
        grown = word + bytes([i])
        if grown in table:
            word = grown
            continue
        emit(table[word])
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            size, next_code = min_size + 1, end + 1
        word = bytes([i])
    if word:
        emit(table[word])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for k in range(0, len(out), 255):
        part = out[k:k + 255]
        blocks += bytes([len(part)]) + part
    return bytes([min_size]) + bytes(blocks) + b"\x00"


def gif(w, h, frames, colours=16, interlace=False, transparent=None):
    """frames: functions index(x, y) -> palette index; two or more make an animation."""
    depth = max(1, math.ceil(math.log2(colours)))
    palette = b"".join(bytes(((i * 255) // (2 ** depth - 1), (i * 53) % 256, (255 - i * 17) % 256))
                       for i in range(2 ** depth))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | 0x70 | (depth - 1), 0, 0) + palette)
    if len(frames) > 1:
        out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    out += b"\x21\xFE\x05seeds\x00"  # a comment block
    for index in frames:
        flags = 0x01 if transparent is not None else 0
        out += b"\x21\xF9\x04" + bytes([flags | 0x08]) + struct.pack("<H", 10) + bytes([transparent or 0]) + b"\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0x40 if interlace else 0)
        ys = list(range(h))
        if interlace:
            ys = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
        out += lzw([index(x, y) for y in ys for x in range(w)], max(2, depth))
    return bytes(out + b"\x3B")


# ---- BMP


def bmp(w, h, bits, pixels, top_down=False, rle8=False):
    """pixels: rows of (r, g, b) for 24/32 bits, of palette indices for 1/4/8 bits."""
    palette = b""
    if bits <= 8:
        palette = b"".join(bytes(((i * 37) % 256, (i * 91) % 256, (i * 13) % 256, 0)) for i in range(1 << bits))
    rows = pixels if top_down else list(reversed(pixels))
    data = bytearray()
    if rle8:
        for row in rows:
            x = 0
            while x < w:
                run = 1
                while x + run < w and run < 255 and row[x + run] == row[x]:
                    run += 1
                data += bytes([run, row[x]])
                x += run
            data += b"\x00\x00"
        data[-2:] = b"\x00\x01"
    else:
        for row in rows:
            line = bytearray()
            if bits == 24:
                for r, g, b in row:
                    line += bytes((b, g, r))
            elif bits == 32:
                for r, g, b in row:
                    line += bytes((b, g, r, 255))
            else:
                per = 8 // bits
                for x0 in range(0, w, per):
                    byte = 0
                    for k in range(per):
                        v = row[x0 + k] if x0 + k < w else 0
                        byte |= v << (8 - bits * (k + 1))
                    line.append(byte)
            line += bytes(-len(line) % 4)
            data += line
    header = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, bits, 1 if rle8 else 0, len(data), 2835,
                         2835, len(palette) // 4, 0)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + palette + bytes(data)


# ---- JPEG (baseline, our own encoder)

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
          21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53,
          60, 61, 54, 47, 55, 62, 63]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                for x in range(8):
                    s += block[y * 8 + x] * math.cos((2 * x + 1) * u * math.pi / 16) * math.cos(
                        (2 * y + 1) * v * math.pi / 16)
            cu = 1 / math.sqrt(2) if u == 0 else 1
            cv = 1 / math.sqrt(2) if v == 0 else 1
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def category(value):
    return 0 if value == 0 else abs(value).bit_length()


def magnitude_bits(value, size):
    return value if value >= 0 else value + (1 << size) - 1


class BitWriter:
    def __init__(self):
        self.out, self.bits, self.n = bytearray(), 0, 0

    def put(self, code, length):
        for k in range(length - 1, -1, -1):
            self.bits = (self.bits << 1) | ((code >> k) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.bits)
                if self.bits == 0xFF:
                    self.out.append(0)
                self.bits, self.n = 0, 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def huffman_table(symbols):
    """One code length for every symbol used: simple, and valid (no code of all ones)."""
    symbols = sorted(set(symbols))
    length = 1
    while (1 << length) <= len(symbols):
        length += 1
    counts = [0] * 16
    counts[length - 1] = len(symbols)
    codes = {s: (i, length) for i, s in enumerate(symbols)}
    return bytes(counts) + bytes(symbols), codes


def jpeg(w, h, colour=True, restart=0, exif=False, quality_scale=1):
    pixels = picture_pixels(w, h)
    if colour:
        ys = [[0.299 * r + 0.587 * g + 0.114 * b for (r, g, b) in row] for row in pixels]
        cbs = [[128 - 0.168736 * r - 0.331264 * g + 0.5 * b for (r, g, b) in row] for row in pixels]
        crs = [[128 + 0.5 * r - 0.418688 * g - 0.081312 * b for (r, g, b) in row] for row in pixels]
        planes = [ys, cbs, crs]
    else:
        planes = [[[0.299 * r + 0.587 * g + 0.114 * b for (r, g, b) in row] for row in pixels]]
    quant = [max(1, min(255, (8 + (i % 8) + (i // 8)) * quality_scale)) for i in range(64)]
    bw, bh = (w + 7) // 8, (h + 7) // 8
    # Quantised coefficients of every block, MCU order (one block per component).
    mcus = []
    for by in range(bh):
        for bx in range(bw):
            mcu = []
            for plane in planes:
                block = [plane[min(by * 8 + y, h - 1)][min(bx * 8 + x, w - 1)] - 128 for y in range(8) for x in
                         range(8)]
                coeffs = fdct(block)
                mcu.append([int(round(coeffs[ZIGZAG[k]] / quant[ZIGZAG[k]])) for k in range(64)])
            mcus.append(mcu)
    # Symbols, to build the tables.
    dc_symbols, ac_symbols = [], []
    runs = []
    for n, mcu in enumerate(mcus):
        if n == 0 or (restart and n % restart == 0):
            pred = [0] * len(planes)
        entries = []
        for c, q in enumerate(mcu):
            diff = q[0] - pred[c]
            pred[c] = q[0]
            size = category(diff)
            dc_symbols.append(size)
            ac = []
            zeros = 0
            last = max([k for k in range(1, 64) if q[k] != 0], default=0)
            for k in range(1, last + 1):
                if q[k] == 0:
                    zeros += 1
                    continue
                while zeros > 15:
                    ac.append((0xF0, 0, 0))
                    zeros -= 16
                s = category(q[k])
                ac.append(((zeros << 4) | s, magnitude_bits(q[k], s), s))
                zeros = 0
            if last < 63:
                ac.append((0x00, 0, 0))
            ac_symbols += [a[0] for a in ac]
            entries.append(((size, magnitude_bits(diff, size)), ac))
        runs.append(entries)
    dc_spec, dc_codes = huffman_table(dc_symbols)
    ac_spec, ac_codes = huffman_table(ac_symbols)
    scan = bytearray()
    writer = BitWriter()
    for n, entries in enumerate(runs):
        if restart and n and n % restart == 0:
            writer.flush()
            scan += writer.out
            scan += bytes((0xFF, 0xD0 + ((n // restart - 1) % 8)))
            writer = BitWriter()
        for (size, bits), ac in entries:
            code, length = dc_codes[size]
            writer.put(code, length)
            if size:
                writer.put(bits, size)
            for symbol, value, s in ac:
                code, length = ac_codes[symbol]
                writer.put(code, length)
                if s:
                    writer.put(value, s)
    writer.flush()
    scan += writer.out

    def segment(marker, data):
        return bytes((0xFF, marker)) + struct.pack(">H", len(data) + 2) + data

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    if exif:
        # An Exif block holding a thumbnail's own end marker before the picture's scan.
        out += segment(0xE1, b"Exif\x00\x00MM\x00\x2A\x00\x00\x00\x08\x00\x00\xFF\xD8\xFF\xD9")
    out += segment(0xDB, bytes([0]) + bytes(quant[ZIGZAG[k]] for k in range(64)))
    ncomp = len(planes)
    out += segment(0xC0, struct.pack(">BHHB", 8, h, w, ncomp) + b"".join(bytes((c + 1, 0x11, 0)) for c in range(ncomp)))
    out += segment(0xC4, bytes([0x00]) + dc_spec) + segment(0xC4, bytes([0x10]) + ac_spec)
    if restart:
        out += segment(0xDD, struct.pack(">H", restart))
    out += b"\xFF\xFF"  # fill bytes before a marker
    out += segment(0xDA, bytes([ncomp]) + b"".join(bytes((c + 1, 0x00)) for c in range(ncomp)) + b"\x00\x3F\x00")
    out += scan + b"\xFF\xD9"
    return bytes(out)


def pictures(write):
    """Small real pictures of every format the picture pages read, each a different path
    through its decoder: colour kinds, bit depths, interlacing, animation, compression."""
    px = picture_pixels(13, 9)
    pxa = picture_pixels(13, 9, alpha=True)
    write("rgb.png", png(13, 9, 2, 8, lambda x, y: bytes(px[y][x])))
    write("rgba-interlaced.png", png(13, 9, 6, 8, lambda x, y: bytes(pxa[y][x]), interlace=True))
    write("grey16.png", png(7, 5, 0, 16, lambda x, y: struct.pack(">H", (x * 9000 + y * 700) % 65536),
                            extra=png_chunk(b"gAMA", struct.pack(">I", 45455))))
    write("grey-alpha.png", png(6, 6, 4, 8, lambda x, y: bytes(((x * 40) % 256, (y * 40) % 256))))
    write("palette4.png", png_packed(11, 7, 4, lambda x, y: (x + y) % 16))
    write("palette1.png", png_packed(9, 3, 1, lambda x, y: (x ^ y) & 1))
    write("still.gif", gif(13, 9, [lambda x, y: (x + 2 * y) % 16]))
    write("animated-interlaced.gif", gif(10, 10, [lambda x, y: (x * y) % 4, lambda x, y: (x + y) % 4], colours=4,
                                         interlace=True, transparent=3))
    write("rgb24.bmp", bmp(13, 9, 24, px))
    write("rgb32-top-down.bmp", bmp(5, 4, 32, [row[:5] for row in px[:4]], top_down=True))
    indices = [[(x + y) % 16 for x in range(13)] for y in range(9)]
    write("palette8-rle.bmp", bmp(13, 9, 8, [[(x // 3 + y) % 256 for x in range(13)] for y in range(9)], rle8=True))
    write("palette4.bmp", bmp(13, 9, 4, indices))
    write("mono.bmp", bmp(9, 3, 1, [[(x ^ y) & 1 for x in range(9)] for y in range(3)]))
    write("colour.jpg", jpeg(16, 16))
    write("grey-restarts.jpg", jpeg(24, 8, colour=False, restart=1))
    write("exif-odd-size.jpg", jpeg(11, 5, exif=True, quality_scale=3))

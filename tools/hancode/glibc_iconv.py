"""Single-character conversions through glibc's iconv(3), called with ctypes.

Python's own codecs differ from glibc in several codes, and the reader's
tables must agree with glibc, so every table is read from glibc itself.
"""
import ctypes
import ctypes.util

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [
    ctypes.c_void_p,
    ctypes.POINTER(ctypes.c_char_p),
    ctypes.POINTER(ctypes.c_size_t),
    ctypes.POINTER(ctypes.c_char_p),
    ctypes.POINTER(ctypes.c_size_t),
]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_FAIL = ctypes.c_size_t(-1).value


class Converter:
    def __init__(self, to_code, from_code):
        self._cd = _libc.iconv_open(to_code.encode(), from_code.encode())
        if self._cd is None or self._cd == _FAIL:
            raise RuntimeError("iconv_open(%s, %s) failed" % (to_code, from_code))
        self._out = ctypes.create_string_buffer(64)

    def __call__(self, data):
        """Converts data whole; None when iconv refuses any of it."""
        _libc.iconv(self._cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        inleft = ctypes.c_size_t(len(data))
        outp = ctypes.c_char_p(ctypes.addressof(self._out))
        outleft = ctypes.c_size_t(len(self._out))
        r = _libc.iconv(self._cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == _FAIL or inleft.value:
            return None
        r = _libc.iconv(self._cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))
        if r == _FAIL:
            return None
        return self._out.raw[: len(self._out) - outleft.value]


def decode_table(charset):
    """{code: code point} for every one-byte code 0x80-0xFF and every two-byte
    code 0x8000-0xFFFF (first byte in the high half) that glibc decodes to
    exactly one character."""
    conv = Converter("UTF-32LE", charset)
    table = {}
    for code in range(0x80, 0x100):
        out = conv(bytes([code]))
        if out is not None and len(out) == 4:
            table[code] = int.from_bytes(out, "little")
    for code in range(0x8000, 0x10000):
        out = conv(code.to_bytes(2, "big"))
        if out is not None and len(out) == 4:
            table[code] = int.from_bytes(out, "little")
    return table


def encode_table(charset):
    """{code point: bytes} for every BMP character glibc encodes (surrogates skipped)."""
    conv = Converter(charset, "UTF-32LE")
    table = {}
    for cp in range(0x80, 0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        out = conv(cp.to_bytes(4, "little"))
        if out is not None:
            table[cp] = out
    return table

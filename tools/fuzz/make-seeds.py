#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets under fuzz/seeds/<Name>/.

Every seed is our own small text or archive, made here; the output is committed,
so this only needs running again when a seed changes. Archives of formats other
than zip are made with the 7z command (p7zip-full). Regression inputs found by
fuzzing are committed by hand beside these (named regression-*) and never written here.
"""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import seed_pictures  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "seeds")


def u16(text):
    return text.encode("utf-16-le")


def write(unit, name, data):
    folder = os.path.join(ROOT, unit)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def zip_bytes(entries, compression=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 20, 13, 45, 0))
            info.compress_type = compression
            z.writestr(info, data)
    return buf.getvalue()


def members(entries, sep=b"\0"):
    """The member description the container targets turn into a zip."""
    return sep.join(name + sep + data for name, data in entries)


KO = "한글 텍스트입니다. 漢字와 가나 かな\r\n둘째 줄\r\n"
JA = "日本語のテキストです。カタカナ\r\n"


def han_code():
    write("MuHanCode", "ks", b"\0" + KO.encode("cp949"))
    write("MuHanCode", "sjis", b"\0" + JA.encode("shift_jis"))
    write("MuHanCode", "eucjp", b"\1" + JA.encode("euc_jp"))
    write("MuHanCode", "utf8", b"\1" + (KO + JA + "😀").encode("utf-8"))


def text_model():
    html = "<html><head><title>t</title></head><body><p>本文 &amp; &lt;b&gt;</p>" \
           "<ruby>漢字<rt>かんじ</rt></ruby><img src=\"a.png\"><br>끝</body></html>"
    # encoding byte (low nibble: index into the encodings, ttAuto first), option bits
    write("MuTextModel", "auto-cp949", b"\x00\x00" + KO.encode("cp949"))
    write("MuTextModel", "utf16-bom", b"\x00\x10" + b"\xff\xfe" + u16(KO))
    write("MuTextModel", "html-utf8", b"\x06\xc2" + html.encode("utf-8"))
    write("MuTextModel", "ruby-sjis", b"\x04\x7d" + "｢漢字《かんじ》｣ “quote” ＡＢＣ\r\n".encode("shift_jis"))


def util_html():
    page = "<html><head><style>p{}</style><script>x()</script></head><body>" \
           "<h1>제목</h1><!-- note --><p>첫 문단 &amp; &nbsp;&hellip;</p><ul><li>하나</li><li>둘</li></ul>" \
           "<ruby>漢字<rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby><img src=\"p.png\" /><image href=\"q.jpg\"/>" \
           "<aside>x</aside></body></html>"
    write("MuutilHtml", "page", b"\x07" + u16(page))
    write("MuutilHtml", "ruby", b"\x00" + u16("本文 漢字《かんじ》 다음 字(덧말:じ) [x]\n"))


def text_layout():
    text = "Hello world, a line long enough to wrap somewhere in the middle of it.\r\n" \
           "\tTab\tstops\r\n한글과 漢字 混在 text\r\n\x7f00001漢字 ruby\r\n\r\n}00001\n\r\n" \
           "http://example.test/path?x=1\r\n"
    write("MuTextLayout", "wrap-window", bytes([0x03, 0x00, 0, 100, 0, 0, 32, 0x3c]) + u16(text))
    write("MuTextLayout", "wrap-user-split", bytes([0x75, 0x93, 20, 50, 25, 16, 16, 0x25]) + u16(text))
    write("MuTextLayout", "cr-only", bytes([0x0d, 0x42, 40, 0, 0, 0, 8, 0x7f]) + u16(text.replace("\r\n", "\r")))


def config():
    ini = "[Main]\r\nFontSize=12\r\nCaption=Marlune\x03line two\r\n\r\n[View]\r\nWordWrap=1\r\n\r\n" \
          "[@Recent]\r\n/home/u/a.txt\r\n/home/u/b.txt\r\n"
    write("MuConfig", "text", b"\x00" + u16(ini))
    write("MuConfig", "file-utf16", b"\x03" + b"\xff\xfe" + u16(ini))
    write("MuConfig", "file-cp949", b"\x01" + "[한글]\r\n키=값\r\n".encode("cp949"))


def dictionary():
    write("MuHash", "lines", b"\x00" + u16("b=2\na = 1 \nc=$FF\nd=0x10\ne=-42\n"))
    write("MuHash", "file", b"\x01" + "이름=값\r\nname=value\r\n".encode("cp949"))
    write("MuHash", "colon-trim", b"\x62" + u16("k1: v1 ;k2:v2;k3:"))
    write("MuHash", "scrambled", b"\x00" + u16("mu_abcdefgh"))


def hot_key():
    write("MulibHotKey", "full", u16("Alt+Ctrl+Shift+F5"))
    write("MulibHotKey", "letter", u16("Ctrl+A"))
    write("MulibHotKey", "numpad", u16("Shift+Num+"))


def date():
    write("MulibDate", "stamp", u16("20200120134509\0YYYY-MM-DD HH24:MI:SS"))
    write("MulibDate", "date", u16("2020-01-20\0YY/MM/DD"))
    write("MulibDate", "time", u16("13:45\0%Y %H:%M %j"))


def sql():
    write("Musqlparser", "tab", b"\x00" + u16("name\tsize\tdate\na.txt\t10\t2020\nb.txt\t 20 \t\n\n"))
    write("Musqlparser", "control", b"\x15" + u16("a\x02b\x02c\x01x\x02y\x01\x01z\x02\x02w\x02extra"))


def zip_reader():
    write("MuZip_Zip", "deflated", zip_bytes([("a.txt", b"alpha\n" * 4), ("dir/b.txt", "한글".encode("utf-8"))]))
    write("MuZip_Zip", "stored", zip_bytes([("dir/", b""), ("../x.txt", b"x"), ("c.txt", b"")], zipfile.ZIP_STORED))


def seven_zip():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        os.makedirs(os.path.join(src, "dir"))
        with open(os.path.join(src, "a.txt"), "wb") as f:
            f.write(b"alpha\n" * 4)
        with open(os.path.join(src, "dir", "b.txt"), "wb") as f:
            f.write("한글".encode("utf-8"))
        for kind, ext, args in ((0, "7z", ["-t7z"]), (1, "tar", ["-ttar"])):
            out = os.path.join(tmp, "seed." + ext)
            subprocess.run(["7z", "a", "-bd", "-y", *args, out, "a.txt", "dir"], cwd=src, check=True,
                           stdout=subprocess.DEVNULL)
            with open(out, "rb") as f:
                write("MuZip_7z", ext, bytes([kind]) + f.read())
        out = os.path.join(tmp, "a.txt.gz")
        subprocess.run(["7z", "a", "-bd", "-y", "-tgzip", out, "a.txt"], cwd=src, check=True,
                       stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            write("MuZip_7z", "gz", bytes([2]) + f.read())


CONTAINER = b'<?xml version="1.0"?>\n<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">' \
            b'<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>' \
            b'</rootfiles></container>\n'


def page(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
            '<head><title>page</title></head>\n<body>' + body + '</body></html>\n').encode("utf-8")


def opf(items, spine_attributes, itemrefs):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<package xmlns="http://www.idpf.org/2007/opf" version="3.0">\n'
            '<metadata><dc:title>Book</dc:title></metadata>\n<manifest>\n' + items +
            '</manifest>\n<spine' + spine_attributes + '>\n' + itemrefs + '</spine>\n</package>\n').encode("utf-8")


def epub():
    items2 = ('<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>\n'
              '<item id="c1" href="text/c1.xhtml" media-type="application/xhtml+xml"/>\n'
              '<item id="c2" href="text/c2.xhtml" media-type="application/xhtml+xml"/>\n'
              '<item id="img" href="images/p.png" media-type="image/png"/>\n')
    ncx = ('<?xml version="1.0" encoding="UTF-8"?>\n<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">'
           '<navMap><navPoint id="n1" playOrder="1"><navLabel><text>One &amp; 一</text></navLabel>'
           '<content src="text/c1.xhtml"/><navPoint id="n2" playOrder="2"><navLabel><text>Two</text></navLabel>'
           '<content src="text/c2.xhtml#x"/></navPoint></navPoint></navMap></ncx>\n').encode("utf-8")
    book2 = [(b"mimetype", b"application/epub+zip"), (b"META-INF/container.xml", CONTAINER),
             (b"OEBPS/content.opf", opf(items2, ' toc="ncx"', '<itemref idref="c1"/><itemref idref="c2"/>\n')),
             (b"OEBPS/toc.ncx", ncx),
             (b"OEBPS/text/c1.xhtml", page("<h1>하나</h1><p>본문 <ruby>漢字<rt>かんじ</rt></ruby> &amp;&#x41;&#66;</p>")),
             (b"OEBPS/text/c2.xhtml", page('<h2 id="x">Two</h2><p><img src="../images/p.png"/></p>')),
             (b"OEBPS/images/p.png", b"\x89PNG\r\n\x1a\n")]
    write("NodeEpub", "epub2", members(book2))
    items3 = ('<item id="nav" href="nav.xhtml" properties="nav" media-type="application/xhtml+xml"/>\n'
              '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>\n'
              "<item id='c2' href='c2.xhtml' media-type='application/xhtml+xml'/>\n")
    nav = page('<nav epub:type="toc" id="toc"><h1>Contents</h1><ol><li><a href="c1.xhtml">첫 장</a></li>'
               '<li><a href="c2.xhtml">둘째 장</a><ol><li><a href="c2.xhtml#s">절</a></li></ol></li></ol></nav>')
    book3 = [(b"META-INF/container.xml", CONTAINER),
             (b"OEBPS/content.opf", opf(items3, ' page-progression-direction="rtl"',
                                        '<itemref idref="c1"/><itemref idref="c2" linear="no"/><itemref idref="c1"/>\n')),
             (b"OEBPS/nav.xhtml", nav),
             (b"OEBPS/c1.xhtml", page("<p>日本語の本文。</p>")),
             (b"OEBPS/c2.xhtml", page('<section id="s"><h3>절</h3><p>끝</p></section>'))]
    write("NodeEpub", "epub3", members(book3))


def container_tree():
    write("Nodeman", "plain", b"b.txt\n" + members([(b"a.txt", b"first\n"), (b"b.txt", b"second\n"),
                                                     (b"dir/c.txt", "셋째\n".encode("utf-8"))]))
    inner = members([(b"x.txt", b"inner x\n"), (b"y.txt", b"inner y\n")], b"\1")
    write("Nodeman", "nested", b"inner.zip\ty.txt\n" + members([(b"a.txt", b"a\n"), (b"inner.zip", b"\1" + inner),
                                                               (b"z.txt", b"z\n")]))
    book = members([(b"META-INF/container.xml", CONTAINER),
                    (b"OEBPS/content.opf", opf('<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>\n',
                                               "", '<itemref idref="c1"/>\n')),
                    (b"OEBPS/c1.xhtml", page("<p>책</p>"))], b"\1")
    write("Nodeman", "book-in-zip", b"book.epub\t0\n" + members([(b"book.epub", b"\1" + book), (b"p.png", b"\x89PNG")]))


def picture_cache():
    seed_pictures.pictures(lambda name, data: write("PictureCache", name, data))


def main():
    for unit in ("MuHanCode", "MuTextModel", "MuutilHtml", "MuTextLayout", "MuConfig", "MuHash", "MulibHotKey",
                 "MulibDate", "Musqlparser", "MuZip_Zip", "MuZip_7z", "NodeEpub", "Nodeman"):
        folder = os.path.join(ROOT, unit)
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                if not name.startswith("regression-"):
                    os.remove(os.path.join(folder, name))
    han_code()
    text_model()
    util_html()
    text_layout()
    config()
    dictionary()
    hot_key()
    date()
    sql()
    zip_reader()
    if shutil.which("7z"):
        seven_zip()
    else:
        print("make-seeds: no 7z command, the MuZip_7z seeds stay as they are", file=sys.stderr)
    epub()
    container_tree()
    picture_cache()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reports interface texts written in the program's code instead of its language files.

The windows are designed in Korean and translated at run time by lang/<name>.lng, so a
word the user reads has to be a line of both shipped language files. This scans the
string literals of the code folders and reports every one that reads as words (any
Hangul, or English prose: a space between words, a capitalised word, a word in
brackets) and is not a value of data/lang/Korean.lng (or one "|" part of a value) under
a key that data/lang/English.lng has too. The language files themselves are checked as
well: no Hangul in English.lng, and no English word in Korean.lng beyond the names of
keys, programs and formats in KOREAN_LATIN.

Texts that are not interface words (log lines, file formats, sample glyphs) are listed in
ALLOWED by file and text. Exit code 1 with one line per finding, 0 when clean.

    tools/ui_texts.py [project root]   (default: the folder above tools/)
"""

import os
import re
import sys

# The folders that show things to the reader; the ones below them hand up data and errors
# that these put into words.
FOLDERS = ["view", "controls", "services", "forms", "app"]

# (file, literal) pairs that are not interface words; literal None allows the whole file.
# Keep it short: every entry says why.
ALLOWED = {
    # The font preview's sample lines show glyphs, not words.
    ("forms/Form_Option.cpp", "가나다라마바사아자차카타파하"),
    ("forms/Form_Option.cpp", "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    ("forms/Form_Option.cpp", "※☆★○●◎◇◆□■△▲▽▼→←↑↓ 漢字 韓國語 日本語"),
    # Names of font families.
    ("*", "굴림체"),
    ("*", "바탕"),
    ("*", "맑은 고딕"),
    ("*", "Malgun Gothic"),
    # The ruby mark of the documents' own syntax.
    ("view/MuTextModel.cpp", "(덧말:"),
    # The view's load errors name their cause; the tabs show them through the language files.
    ("view/MuTextModel.cpp", "지원가능한 형식의 파일이 아닙니다.1"),
    ("view/MuTextModel.cpp", "지원가능한 형식의 파일이 아닙니다.2"),
    ("view/MuTextModel.cpp", "파일을 읽을 수 없습니다."),
    ("view/MuTextModel.cpp", "파일이 너무 큽니다."),
    # Files written in formats of their own: desktop entries and MIME types, HTML and SAMI.
    ("forms/FileAssoc.cpp", None),
    ("controls/Mulistview_func.cpp", None),
    ("controls/MuCaption.h", None),
    # Reasons that only reach the debug log.
    ("services/PictureCache.cpp", None),
    # A date pattern and the file-type filters of the file choosers (patterns with names).
    ("forms/Form_BookMark.cpp", "YY-MM-DD HH24:MI"),
    ("forms/OptionShellPage.cpp", "All files(*.*)|*.*"),
    ("app/DocSave.cpp", "yyyy-MM-dd HH:mm:ss"),
    # Byte values a save message quotes as they stand in the file.
    ("app/DocSave.cpp", "FF FE"),
    ("app/DocSave.cpp", "FE FF"),
    ("services/AppContext.cpp", None),
    # The caption (subtitle) list is not shown by any window yet.
    ("controls/MuCaption.cpp", None),
    ("controls/MuListView.h", "* 합계"),
    # The action names of the key table, read by its tests; the windows show the
    # settings dialog's translated lists.
    ("app/KeyActions.cpp", None),
    # The status bar's first captions, replaced by the document's figures.
    ("app/StatusBar.cpp", "0/0 줄"),
    ("app/StatusBar.cpp", "0/0 쪽"),
    ("app/StatusBar.cpp", "0 바이트"),
    ("app/StatusBar.cpp", "일"),
}

# Latin words a Korean text may hold: names of keys, programs, formats and units.
KOREAN_LATIN = {
    "alt", "back", "bold", "cleartype", "cols", "ctrl", "del", "enter", "epub", "esc", "exe", "f1", "f2", "f3",
    "f4", "f5", "f6", "f7", "f9", "html", "kb", "marlune", "mb", "ms", "null", "quen", "shift", "space",
    "spc", "tab", "url", "utf", "txt", "up", "down", "home", "end", "page", "pgup", "pgdn", "ok", "x", "cp949",
    "euc", "jp", "kr", "sjis", "shift_jis", "johab", "gb", "big5", "ini", "bmk", "lst", "def", "zip", "cbz",
    "rar", "7z", "jpg", "png", "gif", "bmp", "hwp", "dir", "lnk", "ksg", "han", "eng", "spc", "ttf", "ascii",
    "ks", "kssm", "mix", "unicode", "be", "utf8", "jis", "o", "s", "px", "left", "right", "language",
    # The find box's hint names the history it keeps in the settings file.
    "searchtext",
}

HANGUL = re.compile("[\u1100-\u11ff\u3130-\u318f\uac00-\ud7a3]")
LATIN_WORD = re.compile(r"[A-Za-z][A-Za-z0-9_]*")
# Prose: two words with a space between, or a word in brackets.
PROSE = re.compile(r"[A-Za-z]{2,}[.,:;!?]?\s+\(?[A-Za-z]{2,}|\([a-z]{2,}\)")
# A single word is a key or a name unless it is handed straight to a caption, an item or a
# message.
WORD = re.compile(r"[A-Za-z]{2,}")
SHOWN = re.compile(r"\b(setText|setWindowTitle|setToolTip|setTitle|setTabText|addTab|addItems?|insertItems?|"
                   r"AddColumn|setPlaceholderText|addAction|setHeaderLabels?|QLabel|QCheckBox|QPushButton|"
                   r"QRadioButton|QGroupBox|QToolButton|QAction|QMenu|showMessage|Lang_MsgBox\w*|messageBox|"
                   r"SetStatusButton|ShowMsg|ShowMessagePanel)\b")
# Literals that only feed the log, the debugger or a test.
LOG_CALL = re.compile(r"\b(qDebug|qInfo|qWarning|qCritical|qFatal|DebugLog\w*|Q_ASSERT\w*|static_assert)\b")
STRING = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\((.*?)\)\1"|(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"', re.DOTALL)
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "r": "\r", "0": "\0"}


def strip_comments(text):
    """The source with comments blanked (line breaks kept), strings and chars intact."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == '"' or (c == "R" and text.startswith('R"', i)):
            m = STRING.match(text, i if c == '"' else i)
            if not m:
                out.append(c)
                i += 1
                continue
            out.append(m.group(0))
            i = m.end()
        elif c == "'":
            m = re.compile(r"'(?:[^'\\\n]|\\.)*'").match(text, i)
            j = m.end() if m else i + 1
            out.append(text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def unescape(body):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def literals(text):
    """(line number, text, statement so far) of each literal; adjacent literals joined."""
    # Preprocessor lines (#include "...") hold no texts.
    text = re.sub(r"(?m)^[ \t]*#.*$", lambda m: " " * len(m.group(0)), text)
    found, last_end = [], -1
    for m in STRING.finditer(text):
        body = m.group(2) if m.group(2) is not None else unescape(m.group(3))
        if found and text[last_end:m.start()].strip() == "":
            line_no, joined, statement = found[-1]
            found[-1] = (line_no, joined + body, statement)
        else:
            begin = max(text.rfind(";", 0, m.start()), text.rfind("{", 0, m.start()),
                        text.rfind("}", 0, m.start()))
            found.append((text.count("\n", 0, m.start()) + 1, body, text[begin + 1:m.start()]))
        last_end = m.end()
    return found


def read_lng(path):
    """key (upper case) -> value, as the language module reads a file."""
    table = {}
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith(";") or "=" not in line:
                continue
            key, value = line.split("=", 1)
            table[key.strip().upper()] = value
    return table


def is_text(literal, line):
    if HANGUL.search(literal) or PROSE.search(literal):
        return True
    # A name in code (a key, an object name): one identifier that is not a plain word.
    if re.fullmatch(r"[A-Za-z_][\w%]*", literal) and not re.fullmatch(r"[A-Z]?[a-z]+", literal):
        return False
    return bool(WORD.search(literal)) and bool(SHOWN.search(line)) and not re.fullmatch(r"[a-z]\w*", literal)


def forms_of(text, statement):
    """A literal as it may stand in a language file: "|" for line breaks, trimmed; a list
    column's caption without its "/key"."""
    if re.search(r"\bAddColumn\s*\($", statement.rstrip().rstrip("QStringLiteral(").rstrip()) or \
            "AddColumn" in statement:
        text = text.rsplit("/", 1)[0]
    lines = text.replace("\r\n", "\n")
    return {text.strip(), lines.replace("\n", "|").strip(), "|".join(l.strip() for l in lines.split("\n"))}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    korean = read_lng(os.path.join(root, "data/lang/Korean.lng"))
    english = read_lng(os.path.join(root, "data/lang/English.lng"))
    problems = []

    covered = set()
    for key, value in korean.items():
        if key not in english:
            continue
        covered.add(value.strip())
        covered.update(part.strip() for part in value.split("|"))
    for key, value in english.items():
        if HANGUL.search(value):
            problems.append("data/lang/English.lng: %s=%s: Hangul in the English texts" % (key, value))
    for key, value in korean.items():
        # Mnemonics ("(&F)"), shortcuts after a tab and file names are not words.
        shown = re.sub(r"\(&\w\)|&(?=\w)|\t.*$|\b[\w-]+\.(txt|exe|bmk|lng)\b|%\d", "", value)
        words = {w.lower() for w in LATIN_WORD.findall(shown)}
        odd = sorted(w for w in words if w not in KOREAN_LATIN and not w.isdigit())
        if odd:
            problems.append("data/lang/Korean.lng: %s=%s: English in the Korean texts (%s)"
                            % (key, value, ", ".join(odd)))

    files = 0
    for folder in FOLDERS:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            files += 1
            rel = folder + "/" + name
            if rel == "services/MuLang.cpp":
                # The built-in Korean table of the numbered messages lives here; its
                # lines are checked against Korean.lng by the language tests.
                pass
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                source = strip_comments(f.read())
            for line_no, literal, line in literals(source):
                if not is_text(literal, line) or LOG_CALL.search(line):
                    continue
                if (rel, literal) in ALLOWED or ("*", literal) in ALLOWED or (rel, None) in ALLOWED:
                    continue
                if forms_of(literal, line) & covered:
                    continue
                problems.append("%s:%d: \"%s\" is not a line of both language files"
                                % (rel, line_no, literal.replace("\n", "\\n")))
    for problem in problems:
        print(problem)
    print("ui_texts: %d files, %d text(s) outside the language files" % (files, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

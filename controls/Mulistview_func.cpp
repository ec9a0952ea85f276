/*
 * Turns a list model's header captions and shown cells into delimited or HTML text and writes it
 * to one file or to numbered part files. It also supplies the number test and sort keys used on
 * shown cells. Each export fills an ExportForm with head, row, tail and encode callbacks, and save
 * picks writeSingle or writeParts. Both collect lines and hand them to writeLines, which joins
 * them with CR LF, encodes them and writes the whole file. An exception thrown during an export
 * becomes a false result.
 */
#include "controls/Mulistview_func.h"

#include "core/Musortname.h"
#include "platform/AnsiCodePage.h"
#include "platform/SafeFile.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <exception>
#include <functional>

namespace {

QString cellText(const QAbstractItemModel &view, int row, int col)
{
    return view.data(view.index(row, col), Qt::DisplayRole).toString();
}

QString caption(const QAbstractItemModel &view, int col)
{
    return view.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
}

// True for "007" and for "0" alone; false for "", "70" or "0a".
bool isDigitsWithLeadingZero(const QString &text)
{
    if (text.isEmpty() || text.at(0) != u'0')
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Replaces the four characters that could open markup or end a quoted attribute in the HTML
// export; every other unit is copied as is.
QString escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The pieces of one export form: the lines that open a file, one row's line, and
// the lines that close a file; and how the text becomes bytes.
struct ExportForm {
    std::function<void(QStringList &)> head;
    std::function<void(QStringList &, int row)> row;
    std::function<void(QStringList &)> tail;
    std::function<QByteArray(const QString &)> encode;
};

bool writeLines(const QString &file, const QStringList &lines, const ExportForm &form)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        // Every line, the last one included, ends with CR LF.
        text += QStringLiteral("\r\n");
    }
    return SafeFile::writeWhole(file, form.encode(text));
}

bool writeSingle(const QAbstractItemModel &view, const QString &file, const ExportForm &form)
{
    QStringList lines;
    form.head(lines);
    for (int row = 0; row < view.rowCount(); ++row)
        form.row(lines, row);
    form.tail(lines);
    return writeLines(file, lines, form);
}

bool writeParts(const QAbstractItemModel &view, const QString &file, const ExportForm &form, int rowsPerFile)
{
    // The value is widened before llabs so that a rowsPerFile of INT_MIN still has a magnitude; -2
    // splits exactly as 2 does.
    const long long perPart = std::llabs(static_cast<long long>(rowsPerFile));
    QStringList lines;
    int part = 0;
    const int rows = view.rowCount();
    for (int row = 0; row < rows; ++row) {
        // A part is closed when the next row starts a new one. With 5 rows and 2 per part, rows
        // 0-1 go to part 1, rows 2-3 go to part 2, and row 4 goes to part 3, which is written
        // after the loop.
        if (row % perPart == 0) {
            if (!lines.isEmpty()) {
                form.tail(lines);
                if (!writeLines(MuListView_PartFileName(file, ++part), lines, form))
                    return false;
            }
            lines.clear();
            form.head(lines);
        }
        form.row(lines, row);
    }
    // A model without rows leaves lines empty, so no part file is written and the export still
    // succeeds.
    if (lines.isEmpty())
        return true;
    form.tail(lines);
    return writeLines(MuListView_PartFileName(file, ++part), lines, form);
}

bool save(const QAbstractItemModel &view, const QString &file, const ExportForm &form, int rowsPerFile)
{
    // A rowsPerFile of 0 writes one file even for an empty model; any other value goes through
    // parts.
    try {
        return rowsPerFile == 0 ? writeSingle(view, file, form) : writeParts(view, file, form, rowsPerFile);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QString MuListView_TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString MuListView_StrToNum(const QString &text)
{
    // Thousands separators are removed first: " 1,234 " becomes "1234", which prints back the same
    // and is returned.
    QString cleaned = MuListView_TrimBlanks(text);
    cleaned.remove(u',');
    bool ok = false;
    qlonglong value = cleaned.toLongLong(&ok, 10);
    if (!ok)
        value = 0;
    // The round trip rejects forms the number would not print back. "007" gives 7 and "+5" gives
    // 5, so both return empty. Text that fails to parse becomes 0, and "0" never equals such text.
    return cleaned == QString::number(value) ? cleaned : QString();
}

TMuListSortKey MuListView_SortKey(const QString &text)
{
    TMuListSortKey key;
    key.text = text;
    const QString number = MuListView_StrToNum(text);
    if (!number.isEmpty()) {
        key.number = true;
        // Parsing again cannot fail here, since number is the printed form of a 64-bit value.
        key.value = number.toLongLong();
        return key;
    }
    // The natural key of a name with an extension pads its digit runs; the added
    // extension makes every text such a name.
    key.natural = MuSortName.getSortName(text + QStringLiteral(".x"));
    return key;
}

int MuListView_CompareKeys(const TMuListSortKey &a, const TMuListSortKey &b)
{
    // Any number sorts before any text that is not a number.
    if (a.number != b.number)
        return a.number ? -1 : 1;
    if (a.number)
        return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    const int byKey = a.natural.compare(b.natural);
    // Texts whose natural keys tie are ordered by their exact text, so only identical texts
    // compare equal.
    return byKey != 0 ? byKey : a.text.compare(b.text);
}

int MuListView_CompareText(const QString &a, const QString &b)
{
    // Both keys are built on each call; to sort many cells, build each cell's key once with
    // MuListView_SortKey so a cell is not parsed again at every comparison.
    return MuListView_CompareKeys(MuListView_SortKey(a), MuListView_SortKey(b));
}

QString MuListView_PartFileName(const QString &file, int n)
{
    // Splitting at the last "/" first keeps a dot in a folder name from being taken as the
    // extension; with no "/" the folder is empty.
    const qsizetype slash = file.lastIndexOf(u'/');
    const QString folder = file.left(slash + 1);
    const QString name = file.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    // The two-name arg fills %1 and %2, then n is padded to three digits for %3 and ext fills %4:
    // "data" and 7 give "data007.".
    return QStringLiteral("%1%2%3.%4").arg(folder, base).arg(n, 3, 10, QChar(u'0')).arg(ext);
}

namespace {

void MuListView_AddHeaderLine(const QAbstractItemModel &view, QStringList &lines, const QString &separator)
{
    lines.clear();
    QString line;
    for (int col = 0; col < view.columnCount(); ++col)
        line += caption(view, col) + separator;
    lines << line;
}

QString MuListView_CleanCell(QString cell)
{
    cell.remove(u'\r');
    cell.replace(u'\n', u' ');
    cell.remove(u',');
    return cell;
}

void MuListView_AddItemLine(const QAbstractItemModel &view, QStringList &lines, int row,
                            const QString &separator)
{
    // Column 0 is written as shown, without the cleaning and the backtick that the other columns
    // get.
    QString line = cellText(view, row, 0) + separator;
    for (int col = 1; col < view.columnCount(); ++col) {
        const QString cell = MuListView_CleanCell(cellText(view, row, col));
        if (isDigitsWithLeadingZero(cell))
            line += u'`';
        line += cell + separator;
    }
    lines << line;
}

void MuListView_AddHtmlHead(const QAbstractItemModel &view, QStringList &lines, const QString &title)
{
    lines.clear();
    lines << QStringLiteral("<HTML>")
          << QStringLiteral("<META HTTP-EQUIV='Content-Type' CONTENT=\"text/html; charset=euc-kr\">")
          << QStringLiteral("<STYLE> td,table,body { font-face=굴림체; font-size:11pt; } </STYLE>")
          << QStringLiteral("<BODY>")
          << QStringLiteral("<FONT STYLE='font-size:14pt;'><B>") + escapeHtml(title) +
                 QStringLiteral("</B></FONT>")
          << QStringLiteral("<TABLE BORDER=1 CELLSPACING=1 CELLPADDING=1>");
    // One header row of silver cells holds the escaped captions in column order.
    QString header = QStringLiteral("<TR>");
    for (int col = 0; col < view.columnCount(); ++col)
        header +=
            QStringLiteral("<TD BGCOLOR=silver>") + escapeHtml(caption(view, col)) + QStringLiteral("</TD>");
    lines << header + QStringLiteral("</TR>");
}

void MuListView_AddHtmlRow(const QAbstractItemModel &view, QStringList &lines, int row)
{
    QString line = QStringLiteral("<TR>");
    for (int col = 0; col < view.columnCount(); ++col)
        line += QStringLiteral("<TD>") + escapeHtml(cellText(view, row, col)) + QStringLiteral("</TD>");
    lines << line + QStringLiteral("</TR>");
}

void MuListView_AddHtmlTail(QStringList &lines)
{
    lines << QStringLiteral("</TABLE>") << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
}

} // namespace

bool MuListView_SaveToFile(const QAbstractItemModel &view, const QString &file, const QString &separator,
                           int rowsPerFile)
{
    ExportForm form;
    // The callbacks capture view and separator by reference, which holds because form lives only
    // until save returns within this call.
    form.head = [&](QStringList &lines) { MuListView_AddHeaderLine(view, lines, separator); };
    form.row = [&](QStringList &lines, int row) { MuListView_AddItemLine(view, lines, row, separator); };
    form.tail = [](QStringList &) {};
    form.encode = [](const QString &text) { return text.toUtf8(); };
    return save(view, file, form, rowsPerFile);
}

bool MuListView_SaveToXls(const QAbstractItemModel &view, const QString &file, int rowsPerFile)
{
    return MuListView_SaveToFile(view, file, QStringLiteral("\t"), rowsPerFile);
}

bool MuListView_SaveToCsv(const QAbstractItemModel &view, const QString &file, int rowsPerFile)
{
    return MuListView_SaveToFile(view, file, QStringLiteral(","), rowsPerFile);
}

bool MuListView_SaveToHtml(const QAbstractItemModel &view, const QString &file, const QString &title,
                           int rowsPerFile)
{
    QString shownTitle = title;
    if (shownTitle.isEmpty()) {
        // Without a title, "/out/report.v2.html" gives "report.v2": the folder is dropped, then
        // only the text from the last dot on.
        shownTitle = QFileInfo(file).fileName();
        const qsizetype dot = shownTitle.lastIndexOf(u'.');
        if (dot >= 0)
            shownTitle.truncate(dot);
    }
    ExportForm form;
    form.head = [&](QStringList &lines) { MuListView_AddHtmlHead(view, lines, shownTitle); };
    form.row = [&](QStringList &lines, int row) { MuListView_AddHtmlRow(view, lines, row); };
    form.tail = [](QStringList &lines) { MuListView_AddHtmlTail(lines); };
    // Unlike the delimited exports, the page is encoded through AnsiCodePage::toAnsi rather than
    // as UTF-8.
    form.encode = [](const QString &text) { return AnsiCodePage::toAnsi(text); };
    return save(view, file, form, rowsPerFile);
}

/*
 * Stateless helpers over UTF-16 text, paths and Qt widgets: display widths, natural sort keys,
 * reading percentages, the input-method attribute, a zip-extension test, combo box histories and
 * scans of counted text. NaturalSorted builds one NaturalSortKey per path and sorts key/path
 * pairs. The three ComboHistory functions share one settings memo, named from the combo box's tool
 * tip. Load and Save both go through ComboHistory_Push, so the current edit text always ends up as
 * the first item.
 */
#include "services/MainText.h"

#include "core/MuConfig.h"
#include "core/Mufileinfo.h"
#include "core/MulibDisk.h"
#include "core/MulibString.h"
#include "services/BookMark.h"
#include "view/MuViewText.h"

#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool isBlank(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Where the file name of a disk path begins: after the last "/" ("\" is a character
// of the name).
qsizetype fileNameStart(const QString &path)
{
    // lastIndexOf gives -1 when there is no "/", so the name then starts at 0 and the whole path
    // is the name.
    return path.lastIndexOf(u'/') + 1;
}

QString historyMemoName(const QComboBox *combo)
{
    return QStringLiteral("@") + combo->toolTip();
}

void setEditText(QComboBox *combo, const QString &text)
{
    if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

int GetStrWidth(const char16_t *text, int &count)
{
    count = 0;
    if (!text)
        return 0;
    int width = 0;
    for (const char16_t *p = text; *p; ++p) {
        ++count;
        // For example "A가" counts 2 units with width 3, because U+AC00 is at or above 0x8000.
        width += *p >= 0x8000 ? 2 : 1;
    }
    return width;
}

QString NaturalSortKey(const QString &path, int width, bool natural)
{
    if (!natural)
        return path.toLower();
    const qsizetype nameAt = fileNameStart(path);
    // The folder part is copied as it is, so digits in folder names are never padded.
    QString key = path.left(nameAt);
    const qsizetype end = path.size();
    for (qsizetype i = nameAt; i < end;) {
        if (!isDigit(path.at(i))) {
            key += path.at(i++);
            continue;
        }
        qsizetype runEnd = i;
        while (runEnd < end && isDigit(path.at(runEnd)))
            ++runEnd;
        const qsizetype run = runEnd - i;
        // With width 4, "page7.txt" becomes "page0007.txt"; a run of five digits such as "12345"
        // is longer than the field and is kept unpadded.
        if (run < width)
            key += QString(width - run, u'0');
        key += QStringView(path).mid(i, run);
        i = runEnd;
    }
    return key.toLower();
}

QStringList NaturalSorted(const QStringList &paths, int width, bool natural)
{
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        keyed.emplace_back(NaturalSortKey(path, width, natural), path);
    // Pairs compare by key first and then by path, so paths with equal keys fall back to the order
    // of their own case-sensitive texts.
    std::sort(keyed.begin(), keyed.end());
    QStringList sorted;
    sorted.reserve(paths.size());
    for (auto &entry : keyed)
        sorted << std::move(entry.second);
    return sorted;
}

QString ReadingPercentNumber(int64_t position, int64_t size)
{
    if (size < 1 || position > size)
        return QStringLiteral("0.0");
    // Computes tenths of a percent by integer division, so the value is cut rather than rounded:
    // position 125 of size 1000 gives 125, shown as "12.5". A negative position counts as 0.
    const int64_t tenths = std::max<int64_t>(position, 0) * 1000 / size;
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
}

QString GetViewPercent(const TMuViewText *view)
{
    if (!view || view->GetLineCount() < 1)
        return QString();
    return QStringLiteral(" (") + ReadingPercentNumber(ViewReadingPosition(view), view->GetTextSize()) +
           QStringLiteral("%)");
}

int SetImeMode(QWidget *window, int mode)
{
    if (!window)
        return 0;
    const bool on = window->testAttribute(Qt::WA_InputMethodEnabled);
    bool wanted = on;
    switch (mode) {
    case 0:
        wanted = !on;
        break;
    case 1:
        wanted = false;
        break;
    case 2:
        wanted = true;
        break;
    default:
        break;
    }
    if (wanted == on)
        return on ? 1 : 0;
    window->setAttribute(Qt::WA_InputMethodEnabled, wanted);
    return 1;
}

QString GetSpecFile(const QString &spec)
{
    return getAddressFile(GetPathNoSlash(spec, false));
}

bool IsZipFile(const QString &spec)
{
    const QString file = GetSpecFile(spec);
    const qsizetype dot = file.lastIndexOf(u'.');
    // This also covers -1 (no dot at all) and a dot inside a folder name: for "a.b/file" the dot
    // is at 1 and the name starts at 4, so the result is false.
    if (dot < fileNameStart(file))
        return false;
    const QString ext = file.mid(dot).toLower();
    return ext == u".zip" || ext == u".cbz" || ext == u".epub";
}

bool ComboHistory_Push(QComboBox *combo)
{
    if (!combo)
        return false;
    const QString text = combo->currentText();
    if (text.isEmpty())
        return false;
    // The combo box's own search: the whole text, ignoring case.
    const int same = combo->findText(text, Qt::MatchFixedString);
    // Removing the old item and inserting the text at row 0 moves it to the top, spelled the way
    // it is typed now.
    if (same >= 0)
        combo->removeItem(same);
    combo->insertItem(0, text);
    // Inserting shifts the rows, so a non-editable box looks up its current row again by the text.
    setEditText(combo, text);
    return true;
}

bool ComboHistory_Load(const TMuConfig *store, QComboBox *combo)
{
    if (!store || !combo)
        return false;
    const QString text = combo->currentText();
    const QString memo = store->getMemo(historyMemoName(combo)).trimmed();
    QStringList items;
    for (QStringView line : QStringView(memo).split(u'\n')) {
        if (!line.isEmpty())
            items << line.toString();
    }
    // clear() also empties the edit text, so the text saved beforehand is put back before the push
    // and once more after it.
    combo->clear();
    combo->addItems(items);
    setEditText(combo, text);
    // The push puts the edit text on top and drops a stored item equal to it.
    ComboHistory_Push(combo);
    setEditText(combo, text);
    return true;
}

bool ComboHistory_Save(TMuConfig *store, QComboBox *combo)
{
    if (!store || !combo)
        return false;
    ComboHistory_Push(combo);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // Load skips empty lines and trims the memo, so an empty history round-trips as no items.
    store->setMemo(historyMemoName(combo), items.join(u'\n').trimmed());
    return true;
}

int StrCutTailSpc(char16_t *text, int length)
{
    if (!text)
        return 0;
    int n = length;
    // A negative length means the text is scanned for its NUL to find the length.
    if (n < 0) {
        n = 0;
        while (text[n])
            ++n;
    }
    // A TAB stops the cut, since it is not among the units removed here.
    while (n > 0 && (text[n - 1] == u'\n' || text[n - 1] == u'\r' || text[n - 1] == u' '))
        text[--n] = 0;
    return n;
}

bool StrHasText(const char16_t *text, int count)
{
    if (!text)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!isBlank(text[i]))
            return true;
    }
    return false;
}

const char16_t *StrFindN(const char16_t *text, int count, const char16_t *pattern, bool matchCase,
                         int patternLength)
{
    if (!text || !pattern || patternLength < 1 || count < patternLength)
        return nullptr;
    // The last start at which the pattern still fits: with count 10 and patternLength 3, starts 0
    // to 7 are tried.
    const int lastStart = count - patternLength;
    for (int i = 0; i <= lastStart; ++i) {
        const char16_t *at = text + i;
        const bool same = matchCase ? std::equal(at, at + patternLength, pattern)
                                    : wstrncmpi(at, pattern, unsigned(patternLength)) == 0;
        if (same)
            return at;
        // Only a unit that the next try would read is looked at.
        if (i < lastStart && text[i + 1] == 0)
            return nullptr;
    }
    return nullptr;
}

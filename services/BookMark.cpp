/*
 * Takes bookmarks from a text view and keeps them as file-info lines in a list stored in a file or
 * a registry value. GetBookMarkInfo reads the view's first text row into a TBookMarkPlace, and
 * BookMark_MakeLine turns that place into a line. AddBookMark then reads the stored list, converts
 * older entries (writing them back), puts the line first with BookMark_Insert and writes the whole
 * list again. Places are matched by the joined path chain plus the position, both in BookMark_Find
 * and in BookMark_Collapse. No list is cached: each load or add goes through BookMark_ReadList and
 * BookMark_Save on the store.
 */
#include "services/BookMark.h"

#include "core/DocAddress.h"
#include "core/MuConfig.h"
#include "core/Mufileinfo.h"
#include "core/MulibDate.h"
#include "core/MulibTextFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFile.h"
#include "services/MuLang.h"
#include "view/MuViewText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace {

// Separates file-info fields; a line that holds it is never taken for a U+0005 entry.
constexpr QChar kFieldMark = QChar(0x0001);
constexpr QChar kOldField = QChar(0x0005);
// Fourteen digits, year to second; used for new places and for old entries that have no stamp.
const QString kStampFormat = QStringLiteral("%Y%m%d%H%M%S");
const QString kValueName = QStringLiteral("BookMark");

bool isBlank(char16_t c)
{
    // Only these four count as blank; any other whitespace unit makes a row count as text.
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// A row the view returns no data for counts as empty.
bool rowHasText(const TMuViewText *view, int row)
{
    int len = 0;
    const char16_t *data = view->Line_GetData(row, len);
    if (!data)
        return false;
    for (int i = 0; i < len; ++i) {
        if (!isBlank(data[i]))
            return true;
    }
    return false;
}

// The row's text from its first non-blank unit, trailing LF, CR and blanks cut, every
// TAB as one blank.
QString rowMemo(const TMuViewText *view, int row)
{
    int len = 0;
    const char16_t *data = view->Line_GetData(row, len);
    if (!data)
        return QString();
    // The start skips TAB, LF, CR and space, but the end cuts only LF, CR and space, so a trailing
    // TAB stays and becomes a blank: "\t ab\t\r\n" gives begin 2, end 5, memo "ab ".
    int begin = 0;
    while (begin < len && isBlank(data[begin]))
        ++begin;
    int end = len;
    while (end > begin && (data[end - 1] == u'\n' || data[end - 1] == u'\r' || data[end - 1] == u' '))
        --end;
    QString memo = QString::fromUtf16(data + begin, end - begin);
    memo.replace(u'\t', u' ');
    return memo;
}

// The key of a record's place: its non-empty path parts as lines, each as it is. Two
// disk files or two members whose names differ only in case are two documents.
QString chainKey(TMuFileInfo &info)
{
    // Joining with LF keeps the levels apart inside one key string.
    return info.getFiles().join(u'\n');
}

QString registryKey(const TBookMarkStore &store)
{
    if (!store.registryKey.isEmpty())
        return store.registryKey;
    return QStringLiteral("SoftWare/") + ProgramFolder::baseName() + QStringLiteral("/App");
}

// The registry store to use: the store's own, the settings store's, or a private one.
RegistryStore &registryOf(const TBookMarkStore &store, std::unique_ptr<RegistryStore> &own)
{
    // own is filled only when the store names no registry; the caller must keep own alive while it
    // uses the returned reference.
    if (store.registry)
        return *store.registry;
    own = std::make_unique<RegistryStore>();
    return *own;
}

QStringList splitLines(const QString &text)
{
    // CR LF is unified before a lone CR, so "a\r\nb\rc\r\n" gives "a", "b", "c" and not an empty
    // line between a and b.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString joinLines(const QStringList &list)
{
    // Every line, the last one included, ends with CR LF; an empty list gives empty text.
    QString text;
    for (const QString &line : list)
        text += line + QStringLiteral("\r\n");
    return text;
}

// An entry in the U+0005 form: no file-info field mark, and a backslash before the
// first U+0005. New entries whose memo quotes a Windows path are not taken for one.
bool isOldEntry(const QString &line)
{
    if (line.contains(kFieldMark))
        return false;
    // Without U+0005 the whole line is searched, so any backslash in a line without U+0001 makes
    // it an old entry.
    const qsizetype mark = line.indexOf(kOldField);
    return QStringView(line).left(mark < 0 ? line.size() : mark).contains(u'\\');
}

QString removeTrimmed(QString text, std::initializer_list<char16_t> marks)
{
    // Each mark is removed and the text is trimmed after each one, so blanks next to a removed
    // mark are cut too.
    for (char16_t mark : marks)
        text = text.remove(QChar(mark)).trimmed();
    return text;
}

int32_t clampToInt32(double value)
{
    // The negated test also catches NaN, which becomes 0 like a negative value.
    if (!(value >= 0.0))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// One U+0005 entry as a file-info line.
QString convertOldEntry(const QString &entry)
{
    // The memo and the stamp read "\\" as "/" too.
    const TOldEntry old = DocAddress_ReadOldEntry(QString(entry).replace(u'\\', u'/'));
    const QString percentText = removeTrimmed(old.percent, {u'%'});

    bool ok = false;
    // A missing first field reads as "0", a non-number gives 0, and the result is clamped to 0
    // through INT32_MAX.
    const qlonglong rawPos = old.fields.value(0, QStringLiteral("0")).trimmed().toLongLong(&ok);
    const int32_t position =
        ok ? int32_t(std::clamp<qlonglong>(rawPos, 0, std::numeric_limits<int32_t>::max())) : 0;
    const QString memo = old.fields.value(1);
    QString stamp = old.fields.value(2).trimmed();
    if (stamp.isEmpty())
        stamp = DecodeTime(0, kStampFormat);

    // Worked case: position 500 and "25" give size 2000; a missing or non-positive percent counts
    // as 1 (size 50000); "200" gives 250, which the max below raises to 500, so size never falls
    // below position.
    float percent = percentText.toFloat(&ok);
    if (!ok || !(percent > 0.0f))
        percent = 1.0f;
    int32_t size = clampToInt32(std::trunc(double(position) * 100.0 / double(percent)));
    size = std::max(size, position);

    // An unreadable stamp (a negative time) is replaced by the current time.
    int64_t date = StringToTime(stamp);
    if (date < 0)
        date = int64_t(std::time(nullptr));
    return getMerge(old.address().levels(), position, size, size, position, 0, date, 0, memo);
}

// Only applies when the first non-blank line starts with "Book1=". Each line keeps the text after
// its first "=" ("Book3=x=y" gives "x=y"), a line without "=" stays whole, and a line ending in
// "=" is dropped.
void stripBook1Keys(QStringList &list)
{
    if (list.isEmpty() || !list.first().startsWith(QStringLiteral("Book1=")))
        return;
    QStringList values;
    values.reserve(list.size());
    for (const QString &line : std::as_const(list)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            values << line;
        else if (eq + 1 < line.size())
            values << line.mid(eq + 1);
    }
    list = std::move(values);
}

QString nowStamp()
{
    return DecodeTime(0, kStampFormat);
}

} // namespace

// ---- Stores --------------------------------------------------------------------------

TBookMarkStore TBookMarkStore::Program(const QString &file, bool regSave, const TMuConfig *settingsStore)
{
    TBookMarkStore store;
    store.path = file;
    store.programFile = file;
    store.regSave = regSave;
    // Without a settings store, registry and registryKey stay empty, so registryOf and registryKey
    // fall back to their defaults.
    if (settingsStore) {
        store.registry = settingsStore->registry.get();
        store.registryKey = settingsStore->getRegKey();
    }
    return store;
}

TBookMarkStore TBookMarkStore::File(const QString &path)
{
    TBookMarkStore store;
    store.path = path;
    return store;
}

QString TBookMarkStore::filePath() const
{
    // A path holding "/" is used as it is; an empty path stays empty, and BookMark_Save then
    // fails.
    if (path.isEmpty() || path.contains(u'/'))
        return path;
    return ProgramFolder::writableFolder() + u'/' + path;
}

bool TBookMarkStore::isProgramStore() const
{
    // A store made by File has no programFile, so only a store from Program can qualify; both
    // paths go through the same folder rule before they are compared as absolute paths.
    if (programFile.isEmpty())
        return false;
    const TBookMarkStore own = File(programFile);
    return QFileInfo(filePath()).absoluteFilePath() == QFileInfo(own.filePath()).absoluteFilePath();
}

// ---- Taking a bookmark -----------------------------------------------------------------

int FindTextLine(const TMuViewText *view, int startRow)
{
    // Without a view, startRow comes back unchanged, even when it is negative.
    if (!view)
        return startRow;
    const int count = view->GetLineCount();
    for (int row = std::max(startRow, 0); row < count; ++row) {
        if (rowHasText(view, row))
            return row;
    }
    // The upward search starts below both startRow and the last row: with 10 rows and startRow 12,
    // the first loop runs no rows and this one starts at 9.
    for (int row = std::min(startRow - 1, count - 1); row >= 0; --row) {
        if (rowHasText(view, row))
            return row;
    }
    return startRow;
}

int ViewReadingRow(const TMuViewText *view)
{
    if (!view || view->GetLineCount() < 1)
        return 0;
    // FindTextLine returns startRow itself when no row has text, which may lie outside the rows;
    // the clamp keeps the result within 0 to count-1.
    return std::clamp(FindTextLine(view, view->Row()), 0, view->GetLineCount() - 1);
}

int ViewReadingPosition(const TMuViewText *view)
{
    if (!view || view->GetLineCount() < 1)
        return 0;
    // A negative offset from the view is recorded as 0.
    return std::max(view->GetPos(ViewReadingRow(view)), 0);
}

bool GetBookMarkInfo(const TMuViewText *view, TBookMarkPlace &place)
{
    // Resetting first means every false return leaves an empty place.
    place = TBookMarkPlace();
    // A document still loading has the size of its first page, not its own.
    if (!view || view->GetLineCount() < 1 || view->IsLoading())
        return false;
    const int row = ViewReadingRow(view);
    place.memo = rowMemo(view, row);
    place.spec = view->GetFileName();
    place.spec.replace(u'\\', u'/');
    place.position = ViewReadingPosition(view);
    place.size = view->GetTextSize();
    // The date is the local time at the moment the bookmark is taken.
    place.date = nowStamp();
    return true;
}

QString BookMark_MakeLine(const TBookMarkPlace &place)
{
    QString spec = place.spec;
    spec.replace(u'\\', u'/');
    const std::unique_ptr<TMuFileInfo> info = getSplit(spec);
    // A spec that getSplit cannot read, or one with a blank file part, gives an empty line, which
    // callers treat as failure.
    if (!info || info->getFile().trimmed().isEmpty())
        return QString();
    // Only given values override the line's own: an empty memo or date and negative position or
    // size keep what spec holds, which BookMark_Collapse relies on.
    if (!place.memo.isEmpty())
        info->setMemo(place.memo);
    if (place.position >= 0)
        info->setPos(int32_t(place.position));
    if (place.size >= 0)
        info->setSize(int32_t(place.size));
    const QString date = place.date.trimmed();
    if (!date.isEmpty())
        info->setDate(date);
    // A record whose date is still missing or unreadable gets the current time.
    if (info->getDate() <= 0)
        info->setDate(int64_t(std::time(nullptr)));
    return info->toString();
}

// ---- The list --------------------------------------------------------------------------

int BookMark_Find(const QStringList &list, const QString &line)
{
    const std::unique_ptr<TMuFileInfo> wanted = getSplit(line);
    if (!wanted)
        return -1;
    const QString key = chainKey(*wanted);
    const int32_t position = wanted->getPos();
    // Entries that cannot be read are skipped, and the first match from the top wins.
    for (qsizetype i = 0; i < list.size(); ++i) {
        TMuFileInfo entry;
        if (!getSplit(&entry, list.at(i)))
            continue;
        if (entry.getPos() == position && chainKey(entry) == key)
            return int(i);
    }
    return -1;
}

void BookMark_Insert(QStringList &list, const QString &line, bool inPlace)
{
    const int same = BookMark_Find(list, line);
    // In place keeps the list order; otherwise the old entry goes and the line is put first, which
    // keeps the list newest first.
    if (inPlace) {
        if (same < 0)
            list.append(line);
        else
            list[same] = line;
        return;
    }
    if (same >= 0)
        list.removeAt(same);
    list.insert(0, line);
}

// Worked case: A@10 (memo x), B@5, A@10 (memo y) gives [A@10 y, B@5]; the later A overwrites the
// row the first A took.
QStringList BookMark_Collapse(const QStringList &lines)
{
    QStringList list;
    list.reserve(lines.size());
    // The row of each place already listed, as BookMark_Find would find it.
    QHash<std::pair<QString, int32_t>, qsizetype> rows;
    rows.reserve(lines.size());
    for (const QString &line : lines) {
        // The fields are spec, memo, date, size and position, so only spec is given and the line
        // keeps its own memo, date, size and position.
        const QString entry = BookMark_MakeLine({line, QString(), QString(), -1, -1});
        TMuFileInfo info;
        // A line that MakeLine cannot rewrite but getSplit can read is appended as it is, even
        // when its place is already listed.
        if (!getSplit(&info, entry.isEmpty() ? line : entry)) {
            list.append(line);
            continue;
        }
        const std::pair<QString, int32_t> place{chainKey(info), info.getPos()};
        const auto row = rows.constFind(place);
        if (row != rows.cend() && !entry.isEmpty()) {
            list[*row] = entry;
            continue;
        }
        if (row == rows.cend())
            rows.insert(place, list.size());
        list.append(entry.isEmpty() ? line : entry);
    }
    return list;
}

bool BookMark_ConvertList(QStringList &list)
{
    // Blank lines go before the "Book1=" test, so that test sees the first non-blank line.
    list.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    stripBook1Keys(list);

    bool converted = false;
    for (QString &line : list) {
        if (isOldEntry(line)) {
            line = convertOldEntry(line);
            converted = true;
        }
    }
    return converted;
}

// ---- Reading and writing ---------------------------------------------------------------

std::optional<QStringList> BookMark_ReadList(const TBookMarkStore &store)
{
    if (store.regSave) {
        std::unique_ptr<RegistryStore> own;
        RegistryStore &registry = registryOf(store, own);
        // Closing before and after leaves a shared registry store with no key open.
        registry.closeKey();
        if (!registry.openKey(QLatin1Char('/') + registryKey(store), false))
            return std::nullopt;
        const std::optional<QString> value = registry.readString(kValueName);
        registry.closeKey();
        // An empty value counts as nothing stored, like a missing one.
        if (!value || value->isEmpty())
            return std::nullopt;
        return splitLines(*value);
    }
    std::unique_ptr<QStringList> lines = LoadFromFile(store.filePath());
    if (!lines)
        return std::nullopt;
    return std::move(*lines);
}

namespace {

// A list as read, made ready for use; a list in an older form is converted and
// written back.
QStringList preparedList(const TBookMarkStore &store, QStringList list, bool *writeBack)
{
    // True unless a needed write-back was tried and failed.
    if (writeBack)
        *writeBack = true;
    // A byte-order mark is dropped by the reader; one left in a registry text is not a
    // character of the first entry.
    if (!list.isEmpty() && list.first().startsWith(QChar(0xFEFF)))
        list.first().remove(0, 1);
    // A converted list is written back to the same store it was read from.
    if (BookMark_ConvertList(list)) {
        const bool saved = BookMark_Save(store, list);
        if (writeBack)
            *writeBack = saved;
    }
    return list;
}

} // namespace

QStringList BookMark_Load(const TBookMarkStore &store, bool *writeBack)
{
    // A store that cannot be read gives an empty list; with no entries to convert, nothing is
    // written.
    return preparedList(store, BookMark_ReadList(store).value_or(QStringList()), writeBack);
}

bool BookMark_Save(const TBookMarkStore &store, const QStringList &list)
{
    const QString text = joinLines(list);
    if (store.regSave) {
        std::unique_ptr<RegistryStore> own;
        RegistryStore &registry = registryOf(store, own);
        registry.closeKey();
        if (!registry.openKey(QLatin1Char('/') + registryKey(store), true))
            return false;
        const bool written = registry.writeString(kValueName, text);
        registry.closeKey();
        return written;
    }
    const QString path = store.filePath();
    if (path.isEmpty())
        return false;
    // The file is a UTF-8 byte-order mark followed by the text, written whole through
    // SafeFile::writeWhole.
    return SafeFile::writeWhole(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

bool BookMark_Clear(const TBookMarkStore &store)
{
    // A registry store or a chosen file gets an empty list; only the program's own file is
    // deleted, and a file already gone counts as cleared.
    if (store.regSave || !store.isProgramStore())
        return BookMark_Save(store, QStringList());
    const QString path = store.filePath();
    return !QFile::exists(path) || QFile::remove(path);
}

bool AddBookMark(const TBookMarkStore &store, const TBookMarkPlace &place, QString *reason)
{
    // reason receives the key; the function always returns false so each failure is one return.
    const auto failed = [reason](const char *key) {
        if (reason)
            *reason = QLatin1String(key);
        return false;
    };
    const QString line = BookMark_MakeLine(place);
    // An empty key marks a place that cannot be made into a line.
    if (line.isEmpty())
        return failed("");
    std::optional<QStringList> read = BookMark_ReadList(store);
    // A list file that is there but cannot be read is not written over with one entry.
    if (!read && !store.regSave && QFile::exists(store.filePath()))
        return failed("BookMarkAddUnreadable");
    // Old entries are converted and written back here; a failed write-back is not checked, since
    // the save below writes the full list anyway.
    QStringList list = preparedList(store, std::move(read).value_or(QStringList()), nullptr);
    BookMark_Insert(list, line, false);
    if (!BookMark_Save(store, list))
        return failed("BookMarkAddUnwritable");
    if (reason)
        reason->clear();
    return true;
}

bool BookMark_AddCommand(const TMuViewText *view, const TBookMarkStore &store, QString &message)
{
    message.clear();
    TBookMarkPlace place;
    if (!GetBookMarkInfo(view, place))
        return false;
    QString reason;
    if (!AddBookMark(store, place, &reason)) {
        // An unknown or empty key falls back to the general save error; file stores also get the
        // list file's path on a second line.
        message = Lang_GetString(reason);
        if (message.isEmpty())
            message = Lang_GetMsg(mlMsgErrorSave);
        if (!store.regSave)
            message += QLatin1Char('\n') + store.filePath();
        return false;
    }
    message = Lang_GetMsg(mlBookMarkAdd);
    return true;
}

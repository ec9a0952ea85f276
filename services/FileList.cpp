/*
 * Keeps the recent-file and recent-folder lists of TRecentLists as string lists, newest first.
 * File entries are file-info lines; specs and entries in the older form (backslashes, level marks
 * or U+0005) are read through DocAddress_ReadOldEntry and become file-info lines when added.
 * Adding a file removes an earlier entry of the same disk file, inserts the new entry first, cuts
 * the list to FileMax, and may also add the file's folder. FileList_Load rebuilds both lists from
 * the config memos by adding the stored lines from last to first.
 */
#include "services/FileList.h"

#include "core/DocAddress.h"
#include "core/MuConfig.h"
#include "core/Mufileinfo.h"
#include "core/MulibDisk.h"
#include "core/Muutil.h"
#include "services/MainText.h"
#include "services/MuOption.h"
#include "view/MuViewText.h"

#include <QStringView>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr QChar kFieldMark = QChar(0x0001);
constexpr QChar kOldPosMark = QChar(0x0005);
// The trimmed, non-empty lines of a memo in stored order.
QStringList memoLines(const QString &memo)
{
    QStringList lines;
    for (QStringView line : QStringView(memo).split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line.toString();
    }
    return lines;
}

// Old form means no U+0001 and at least one backslash, address level mark or U+0005.
bool isOldForm(const QString &text)
{
    if (text.contains(kFieldMark))
        return false;
    return text.contains(u'\\') || text.contains(AddressLevelMark) || text.contains(kOldPosMark);
}

// The address of an entry or spec in either form; empty when it names no disk file.
TDocAddress readAddress(const QString &text)
{
    if (isOldForm(text))
        return TDocAddress::parse(DocAddress_ReadOldEntry(text.trimmed()).chain.trimmed());
    return TDocAddress::parse(text);
}

// Removes the entry of that disk file, named exactly as it is, walking from the oldest
// entry; entries that cannot be read go too.
void removeDiskFile(QStringList &list, const QString &diskFile)
{
    // Walking from the end removes unreadable entries met on the way, but the walk stops at the
    // first match, so unreadable entries nearer the front stay. Entries are matched by disk file
    // only, so members of one archive replace each other.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const TDocAddress entry = readAddress(list.at(i));
        if (entry.isEmpty()) {
            list.removeAt(i);
            continue;
        }
        if (entry.file() == diskFile) {
            list.removeAt(i);
            return;
        }
    }
}

// A whole decimal number, trimmed; 0 when it is none.
int wholeInt(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The text with each of the characters removed in turn, trimmed after each.
QString withoutMarks(QString text, std::initializer_list<char16_t> marks)
{
    for (char16_t mark : marks)
        text = text.remove(QChar(mark)).trimmed();
    return text;
}

// The size that makes position the given percentage of it ("50.0" with 1000 gives 2000);
// a percentage that is missing or not above 0 counts as 1.
int32_t sizeFromPercent(const QString &percent, int32_t position)
{
    bool ok = false;
    float value = withoutMarks(percent, {u'%', u'(', u')'}).toFloat(&ok);
    if (!ok || !(value > 0.0f))
        value = 1.0f;
    // The negated test below also turns a NaN result into 0.
    const double size = std::trunc(double(position) * 100.0 / double(value));
    if (!(size >= 0.0))
        return 0;
    // A tiny percentage must not push the size past what a record can hold.
    return size >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                               : int32_t(size);
}

void cutTo(QStringList &list, int maximum)
{
    if (maximum < 0)
        return;
    // A negative maximum means no limit; 0 empties the list.
    while (list.size() > maximum)
        list.removeLast();
}

QString normalFolder(const QString &path)
{
    return GetPathWithSlash(path.trimmed()).trimmed();
}

} // namespace

QString FileList_ParseItem(const QString &entry, QString &path, QString &file, QString &display,
                           int &position, QString &percent)
{
    if (!isOldForm(entry)) {
        const TDocAddress address = readAddress(entry);
        // An unreadable new-form entry sets only display; path, file, position and percent keep
        // the caller's values.
        if (address.isEmpty()) {
            display = entry;
            return display;
        }
        position = std::max(address.position(), 0);
        path = address.file();
        file = path;
        percent = ReadingPercentNumber(position, address.record().getSize());
        display = path;
        return display;
    }

    const TOldEntry old = DocAddress_ReadOldEntry(entry.trimmed());
    percent = old.percent;
    // Only a single field can parse: with two or more, the joined text holds U+0005 and gives 0.
    position = old.fields.isEmpty() ? 0 : std::max(wholeInt(old.fields.join(kOldPosMark)), 0);
    file = old.chain.trimmed();
    path = getAddressFile(file).trimmed();
    display = file;
    return display;
}

void StrList_AddFile(TRecentLists &lists, QStringList *list, const QString &spec, const QString &percent,
                     int position)
{
    if (!list)
        return;
    QString percentText = percent;
    TDocAddress address = readAddress(spec);
    // An old-form spec's own position and percent win over the percent passed in; a positive
    // position argument still wins in the overload below.
    if (isOldForm(spec)) {
        QString path, file, display, oldPercent;
        int oldPosition = 0;
        FileList_ParseItem(spec, path, file, display, oldPosition, oldPercent);
        if (oldPosition > 0)
            address.setPosition(oldPosition);
        if (!oldPercent.isEmpty())
            percentText = oldPercent;
    }
    StrList_AddFile(lists, list, address, percentText, position);
}

void StrList_AddFile(TRecentLists &lists, QStringList *list, const TDocAddress &address,
                     const QString &percent, int position)
{
    if (!list || address.isEmpty())
        return;
    TMuFileInfo info = address.record();
    removeDiskFile(*list, address.file());
    // A positive position argument overrides the record's position, a negative one is raised to 0,
    // and a missing size is derived from the percent.
    if (position > 0)
        info.setPos(position);
    if (info.getPos() < 0)
        info.setPos(0);
    if (info.getSize() <= 0)
        info.setSize(sizeFromPercent(percent, info.getPos()));

    list->insert(0, info.toString());
    cutTo(*list, lists.Limits().FileMax);

    // The folder is the disk file's folder, added through FolderList_Add with FolderMax.
    if (lists.Limits().FolderAddAuto)
        FolderList_Add(lists, MuUtils::extractFilePath(address.file()));
}

void StrList_RemoveFile(QStringList *list, const TDocAddress &address)
{
    if (list && !address.isEmpty())
        removeDiskFile(*list, address.file());
}

int StrList_GetFilePos(QStringList *list, const TDocAddress &address)
{
    if (!list || address.isEmpty())
        return 0;
    // Unlike removeDiskFile, this matches the whole path chain, so two members of one archive are
    // told apart; unreadable entries met on the way are removed.
    const QString chain = address.record().getFileAll(false, true);
    for (qsizetype i = list->size() - 1; i >= 0; --i) {
        const TDocAddress entry = readAddress(list->at(i));
        if (entry.isEmpty()) {
            list->removeAt(i);
            continue;
        }
        if (entry.record().getFileAll(false, true) == chain)
            return std::max(entry.position(), 0);
    }
    return 0;
}

void StrList_AddFolder(QStringList *list, const QString &path, int maximum)
{
    if (!list)
        return;
    // The folder gets a trailing slash so that "a/b" and "a/b/" are one entry; an empty path is
    // ignored.
    const QString folder = normalFolder(path);
    if (folder.isEmpty())
        return;
    StrList_RemoveFolder(list, folder);
    list->insert(0, folder);
    cutTo(*list, maximum);
}

void StrList_RemoveFolder(QStringList *list, const QString &path)
{
    if (!list)
        return;
    const QString folder = normalFolder(path);
    for (qsizetype i = list->size() - 1; i >= 0; --i) {
        if (list->at(i) == folder)
            list->removeAt(i);
    }
}

QString StrList_First(const QStringList *list)
{
    return list && !list->isEmpty() ? list->first() : QString();
}

void FileList_Load(const TMuConfig &config, TRecentLists &lists)
{
    const QStringList files = memoLines(config.getMemo(QStringLiteral("@FileList")));
    // The stored lines are added from last to first, and each goes to the front, so the stored
    // order is kept while duplicates and FileMax still apply.
    for (auto line = files.crbegin(); line != files.crend(); ++line)
        StrList_AddFile(lists, &lists.Files, *line, QString(), 0);
    const QStringList folders = memoLines(config.getMemo(QStringLiteral("@FolderList")));
    for (auto line = folders.crbegin(); line != folders.crend(); ++line)
        StrList_AddFolder(&lists.Folders, readStoredPath(*line), lists.Limits().FolderMax);
}

void FileList_Add(TRecentLists &lists, const TDocAddress &address)
{
    StrList_AddFile(lists, &lists.Files, address, QString(), 0);
}

void FileList_AddPos(TRecentLists &lists, const QString &spec, const QString &percent, int position)
{
    StrList_AddFile(lists, &lists.Files, spec, percent, position);
}

void FileList_SaveView(TRecentLists &lists, const TMuViewText *view)
{
    if (!view)
        return;
    // The offset of the view's top row is taken as it is, not that of the first text row.
    const int position = view->GetPos(view->Row());
    // The view's address carries the place the document was opened at; the place in
    // view now replaces it, also when that is the very top.
    TDocAddress address = view->Address();
    if (address.isEmpty())
        return;
    address.setPosition(position);
    StrList_AddFile(lists, &lists.Files, address, GetViewPercent(view).trimmed(), position);
}

void FileList_Remove(TRecentLists &lists, const TDocAddress &address)
{
    StrList_RemoveFile(&lists.Files, address);
}

int FileList_GetPos(TRecentLists &lists, const TDocAddress &address)
{
    return StrList_GetFilePos(&lists.Files, address);
}

QString FileList_First(const TRecentLists &lists)
{
    return StrList_First(&lists.Files);
}

void FileList_Clear(TRecentLists &lists)
{
    lists.Files.clear();
}

void FolderList_Add(TRecentLists &lists, const QString &path)
{
    StrList_AddFolder(&lists.Folders, path, lists.Limits().FolderMax);
}

void FolderList_Remove(TRecentLists &lists, const QString &path)
{
    StrList_RemoveFolder(&lists.Folders, path);
}

void FolderList_Clear(TRecentLists &lists)
{
    lists.Folders.clear();
}

void FileList_ViewGetPos(TRecentLists &lists, TMuViewText *, const QString &fileInfo, int &position)
{
    // Only a negative position other than -888 and -999 is looked up; those two values and any
    // position of 0 or more are left unchanged.
    if (position < 0 && position != -888 && position != -999)
        position = FileList_GetPos(lists, readAddress(fileInfo));
}

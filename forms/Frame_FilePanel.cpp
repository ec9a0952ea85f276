/*
 * Runs a file-browser panel that shows one of three lists in a table (a disk folder in mode 0,
 * favourite folders in mode 1, recent files in mode 2) beside a text preview pane. ListFolder or
 * RefillListMode fills m_slEntries with path lines and owned TFileEntry records; FillList then
 * turns each line into a sort key, assigns icons, sorts, and resets TFileListModel. The model
 * stores only a row count and asks the panel's row accessors for every cell, while NameDelegate
 * fits the name column to its width. m_nMode, m_slEntries, the mark sets and the visited list are
 * shared by all handlers, and m_filling keeps selection handling quiet while a refill is in
 * progress.
 */
#include "forms/Frame_FilePanel.h"

#include "core/FileNameBytes.h"
#include "core/MulibDate.h"
#include "core/MulibDisk.h"
#include "forms/Frame_DrivePanel.h"
#include "services/FileList.h"
#include "services/MainText.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "services/MuOption.h"
#include "view/MuViewText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serves both as the parent-folder name and as the ".." tail that FitText and ShortenPathText put
// where text was cut.
const QString kParent = QStringLiteral("..");

// ---- Paths: disk paths with "/", no trailing "/" except for the root.
QString noSlash(const QString &path)
{
    QString text = path;
    // The size check keeps a lone root: "///" becomes "/", and "/home/a//" becomes "/home/a".
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// A folder to list: "." and ".." components resolved, doubled "/" folded.
QString cleanFolder(const QString &path)
{
    // An empty path stays empty, so that callers can test isEmpty and fall back to another folder.
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString withSlash(const QString &path)
{
    const QString clean = noSlash(path);
    // The root is returned as "/" and is not doubled; "/home/a//" becomes "/home/a/".
    return clean.isEmpty() || clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

QString parentOf(const QString &folder)
{
    const QString clean = cleanFolder(folder);
    // The root and an empty text have no parent and come back unchanged.
    if (clean == QLatin1String("/") || clean.isEmpty())
        return clean;
    const int cut = clean.lastIndexOf(QLatin1Char('/'));
    // "/usr/lib" gives "/usr", and "/usr" (cut at 0) gives "/"; a text with no "/" at all (cut -1)
    // also gives "/".
    return cut <= 0 ? QStringLiteral("/") : clean.left(cut);
}

QString lastComponent(const QString &path)
{
    // With no "/" the index is -1, so the whole text is returned; a trailing "/" gives an empty
    // name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The extension from the last "." of the name on, lower case; empty when none.
QString lowerExtOf(const QString &path)
{
    const QString name = lastComponent(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.GZ" gives ".gz" and ".bashrc" gives ".bashrc", because the dot at index 0 still
    // counts; "Makefile" gives an empty string.
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Returns 14 digits, most significant first, so plain string order matches time order when
// FillList uses the stamp as a sort key.
QString stampOf(const struct stat &st)
{
    // Shown as the user's clock shows it.
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec)
        .toLocalTime()
        .toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Sets exactly one of faDirectory, faArchive or faSysFile from the followed stat, so a link to a
// folder counts as a folder, and sockets, devices and pipes get faSysFile. Names starting with "."
// are hidden except "..".
uint32_t attributesOf(const QString &name, const struct stat &st, bool link)
{
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attributes |= faArchive;
    else
        attributes |= faSysFile;
    if (name.startsWith(QLatin1Char('.')) && name != kParent)
        attributes |= faHidden;
    if (link)
        attributes |= faSymLink;
    return attributes;
}

// Fills a record from the file system; false when the path does not exist.
bool statRecord(const QString &path, TFileEntry &entry)
{
    // Works on the byte form of the path, so names that are not valid UTF-8 still resolve.
    const FileNameBytes::SystemPath native(path);
    struct stat st {};
    struct stat lst {};
    // lstat comes first so that a link is noticed even when its target cannot be reached.
    if (native.isEmpty() || ::lstat(native.c_str(), &lst) != 0)
        return false;
    const bool link = S_ISLNK(lst.st_mode);
    // A dangling link keeps its own lstat data; being neither folder nor regular file, it gets
    // faSysFile plus faSymLink.
    if (!link || ::stat(native.c_str(), &st) != 0)
        st = lst;
    entry.attributes = attributesOf(lastComponent(path), st, link);
    // Folders report size 0 so that size sorting does not rank them by the directory inode size.
    entry.size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
    entry.stamp = stampOf(st);
    return true;
}

// ---- Icons: one cache for the run, keyed per extension, folders sharing one key.
struct IconCache {
    // Built-in icons: parent, folder, greyed folder, file, greyed file and the drive icon.
    // FillList and iconOf address them through the fi... values.
    QHash<QString, int> numbers; // key -> 1-based index into icons
    QList<QIcon> icons;
    // The key of the first real folder seen. IconCacheKey returns it for every later folder, so
    // all folders share one provider icon.
    QString sharedFolderKey;
    QList<QIcon> own;
};

IconCache &iconCache()
{
    // A function-local static is built once; the style icons are filled in on the first call,
    // which comes after the application and its style exist.
    static IconCache cache;
    if (cache.own.isEmpty()) {
        QStyle *style = QApplication::style();
        const QIcon folder = style->standardIcon(QStyle::SP_DirIcon);
        const QIcon file = style->standardIcon(QStyle::SP_FileIcon);
        cache.own = {style->standardIcon(QStyle::SP_FileDialogToParent),
                     folder,
                     QIcon(folder.pixmap(16, QIcon::Disabled)),
                     file,
                     QIcon(file.pixmap(16, QIcon::Disabled)),
                     style->standardIcon(QStyle::SP_DriveCDIcon)};
    }
    return cache;
}

// Returns the cached icon number for the path's key, adds a new provider icon for an unseen key,
// or returns -1 when the path does not exist, in which case FillList uses a built-in icon instead.
int sysIconIndex(const QString &path, bool isFile)
{
    IconCache &cache = iconCache();
    // Example: "/a/B.TXT" and "/c/d.txt" both map to ".txt" and so share one provider lookup.
    const QString key = IconCacheKey(path, isFile, cache.sharedFolderKey);
    const auto found = cache.numbers.constFind(key);
    if (found != cache.numbers.constEnd())
        return found.value();
    // Known by its bytes; the provider reads only the kind and the name's extension.
    if (!FileNameBytes::factsOf(FileNameBytes::SystemPath(path)).exists)
        return -1;
    // A single provider is created on the first miss and kept for the rest of the run.
    static QFileIconProvider provider;
    cache.icons.append(provider.icon(QFileInfo(path)));
    // The size taken after append is the new icon's 1-based index, which keeps 0 free to mean
    // "unassigned" in entries.
    const int number = int(cache.icons.size());
    cache.numbers.insert(key, number);
    const QString name = lastComponent(path);
    // Only a real folder name may become the shared key; ".", ".." and empty names are skipped, so
    // the parent row cannot claim it.
    if (!isFile && cache.sharedFolderKey.isEmpty() && !name.isEmpty() && name != QLatin1String(".") &&
        name != kParent)
        cache.sharedFolderKey = key;
    return number;
}

} // namespace

// ---------------------------------------------------------------- free functions

void Entries_Clear(TEntryList &list)
{
    // The records are owned through unique_ptr, so clearing the list also frees them.
    list.clear();
}

// Builds the set of lower-case extensions from a filter text. "Text|*.TXT;*.md" becomes the lines
// "text", ".txt", ".md", and only the dot-led parts are kept: {".txt", ".md"}. An empty result
// makes ListFolder drop every file.
QSet<QString> ExtensionFilterOf(const QString &filterText)
{
    QString text = filterText.toLower();
    text.replace(QLatin1Char('|'), QLatin1Char('\n')).replace(QLatin1Char(';'), QLatin1Char('\n'));
    text.remove(QLatin1Char('*')).remove(QLatin1Char('\r'));
    QSet<QString> filter;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString ext = line.trimmed();
        if (ext.startsWith(QLatin1Char('.')))
            filter.insert(ext);
    }
    return filter;
}

// Lists a folder into list, which is cleared first and so stays empty on failure. Returns false
// for an empty path or a folder that cannot be opened. Folders are always listed; files only when
// their extension is in the set. The order is whatever readdir gives, and FillList sorts it later.
bool ListFolder(TEntryList &list, const QString &folder, bool showHidden, bool includeParent,
                const QSet<QString> &extensions)
{
    Entries_Clear(list);
    const QString base = cleanFolder(folder);
    if (base.isEmpty())
        return false;
    DIR *dir = ::opendir(FileNameBytes::systemName(base).constData());
    if (!dir)
        return false;
    const QSet<QString> &filter = extensions;
    // At the root the prefix is just "/", so children read "/bin" and not "//bin".
    const QString prefix = base == QLatin1String("/") ? base : base + QLatin1Char('/');
    // fstatat relative to the open directory takes the raw d_name bytes, so undecodable names are
    // still stat'ed by their exact bytes.
    const int fd = ::dirfd(dir);
    while (const dirent *item = ::readdir(dir)) {
        // A name that is not UTF-8 keeps its bytes, so that choosing it opens it.
        const QString name = FileNameBytes::decode(item->d_name);
        if (name == QLatin1String("."))
            continue;
        // ".." is listed only on request and never at the root.
        if (name == kParent && (!includeParent || base == QLatin1String("/")))
            continue;
        struct stat lst {};
        struct stat st {};
        // An entry that disappears between readdir and the stat call is skipped.
        if (::fstatat(fd, item->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool link = S_ISLNK(lst.st_mode);
        if (!link || ::fstatat(fd, item->d_name, &st, 0) != 0)
            st = lst;
        const uint32_t attributes = attributesOf(name, st, link);
        // With showHidden off, dot names and special files (faSysFile) are both left out.
        if (!showHidden && (attributes & (faHidden | faSysFile)))
            continue;
        const QString path = prefix + name;
        const bool isFile = !(attributes & faDirectory);
        // The match uses the lower-case extension, so "Read.ME" passes a filter containing ".me".
        if (isFile && !filter.contains(lowerExtOf(path)))
            continue;
        auto entry = std::make_unique<TFileEntry>();
        entry->path = path;
        entry->attributes = attributes;
        entry->size = isFile ? int64_t(st.st_size) : 0;
        entry->stamp = stampOf(st);
        // The path also goes into the line text, which FillList later overwrites with the sort
        // key; the record keeps the real path.
        list.push_back({path, std::move(entry)});
    }
    ::closedir(dir);
    return true;
}

// Uses binary steps: 1023 gives "1023 B", 1536 gives "1.50 KB" and 3145728 gives "3.00 MB". A
// negative size falls into the byte case.
QString SizeText(int64_t size)
{
    if (size < 1024)
        return QStringLiteral("%1 B").arg(size);
    if (size < 1048576)
        return QString::asprintf("%.2f KB", double(size) / 1024.0);
    if (size < 1073741824)
        return QString::asprintf("%.2f MB", double(size) / 1048576.0);
    return QString::asprintf("%.2f GB", double(size) / 1073741824.0);
}

QString SizeKey(int64_t size)
{
    // Zero-pads to 20 digits so that text order equals numeric order: 1536 becomes
    // "00000000000000001536". Negative sizes are clamped to 0.
    return QString::asprintf("%020lld", static_cast<long long>(std::max<int64_t>(0, size)));
}

// Files are keyed by extension so that one icon serves each type. Files with no extension, ".exe"
// and ".lnk" are keyed by their whole lower-case path instead. Folders use the shared key once one
// exists, otherwise their lower-case name, otherwise the path.
QString IconCacheKey(const QString &path, bool isFile, const QString &sharedFolderKey)
{
    if (isFile) {
        const QString ext = lowerExtOf(path);
        if (ext.isEmpty() || ext == QLatin1String(".exe") || ext == QLatin1String(".lnk"))
            return path.toLower();
        return ext;
    }
    if (!sharedFolderKey.isEmpty())
        return sharedFolderKey;
    const QString name = lastComponent(path).toLower();
    return name.isEmpty() ? path.toLower() : name;
}

// Drops leading components behind the head and inserts "/../" until the text fits. For
// "/home/user/docs/a.txt" the head is empty and the tries are "/../user/docs/a.txt",
// "/../docs/a.txt" and "/../a.txt". The last try is returned even if it is still too wide.
QString ShortenPathText(const QString &path, int width, const TTextWidth &textWidth)
{
    // A one-character path gets ".." appended without being measured.
    if (path.size() == 1)
        return path + kParent;
    const int first = path.indexOf(QLatin1Char('/'));
    // A text with no "/" has nothing to drop and comes back whole.
    if (first < 0)
        return path;
    const QString head = path.left(first);
    QStringList tail = path.mid(first + 1).split(QLatin1Char('/'));
    QString candidate = path;
    while (tail.size() > 1) {
        tail.removeFirst();
        candidate = head + QStringLiteral("/../") + tail.join(QLatin1Char('/'));
        if (textWidth(candidate) <= width)
            return candidate;
    }
    return candidate;
}

// Tries the whole text first, then the path shortening (in path mode only), then the longest left
// part that still fits with ".." appended. If nothing fits, the result is the first character plus
// "..", even though that may still be too wide.
QString FitText(const QString &text, int width, const TTextWidth &textWidth, bool pathMode)
{
    if (textWidth(text) <= width)
        return text;
    QString work = pathMode ? ShortenPathText(text, width, textWidth) : text;
    if (textWidth(work) <= width)
        return work;
    // Counts down from one character less than the text, so the first candidate that fits is the
    // longest one.
    for (int keep = int(work.size()) - 1; keep >= 1; --keep) {
        const QString candidate = work.left(keep) + kParent;
        if (textWidth(candidate) <= width)
            return candidate;
    }
    return work.left(1) + kParent;
}

// ---------------------------------------------------------------- list model

// The rows of the panel for the table view; everything is asked from the panel.
class TFileListModel : public QAbstractTableModel {
public:
    // These custom roles are read by NameDelegate so that it can re-fit the name without knowing
    // about the panel.
    enum Role { NameRole = Qt::UserRole, PathModeRole, FolderRole };

    explicit TFileListModel(TfraFile *panel) : QAbstractTableModel(panel), m_panel(panel)
    {
        // Header texts for name, extension, size and date. The size header is replaced per mode
        // through setHeaderData.
        m_headers = {QStringLiteral("파일명"), QStringLiteral("확장자"), QStringLiteral("크기"),
                     QStringLiteral("날짜")};
    }

    // Only the row count is stored; every cell is read from the panel, so m_slEntries must already
    // hold the new rows when reset runs.
    void reset(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // Repaints all four cells of one row, which is how a mark change becomes visible.
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, 3)); }
    void allChanged()
    {
        // With no rows, an index at row -1 would be invalid, so nothing is emitted.
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, 3));
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat table: items have no children.
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 4;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return m_headers[section];
        return {};
    }
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override
    {
        // Only horizontal EditRole changes to the four columns are accepted.
        if (orientation != Qt::Horizontal || section < 0 || section >= 4 || role != Qt::EditRole)
            return false;
        m_headers[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = index.row();
        // Rows past the stored count are ignored, because the count and the entry list can differ
        // during a refill.
        if (!index.isValid() || row >= m_rows)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return displayText(row, index.column());
        case NameRole:
            return m_panel->GetItemCaption(row);
        case PathModeRole:
            // True in the favourites and recent-files modes, where names are full paths that the
            // delegate may shorten.
            return m_panel->m_nMode != 0;
        case FolderRole:
            return !m_panel->IsItemFile(row);
        case Qt::DecorationRole:
            return index.column() == 0 ? iconOf(row) : QVariant();
        case Qt::ForegroundRole:
            // Favourites and recent files are drawn in cyan; an invalid value leaves the palette
            // colour.
            if (m_panel->GetItemMark(row))
                return QColor(Qt::cyan);
            return {};
        case Qt::TextAlignmentRole:
            // File sizes align right; folder and link labels align left.
            if (index.column() == 2 && m_panel->IsItemFile(row))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

private:
    QString displayText(int row, int column) const
    {
        switch (column) {
        case 0: {
            const QString caption = m_panel->GetItemCaption(row);
            // Folder names are shown in brackets, for example "[docs]".
            return m_panel->IsItemFile(row) ? caption : u'[' + caption + u']';
        }
        case 1:
            return m_panel->GetItemExt(row);
        case 2:
            return m_panel->GetItemSizeText(row);
        default:
            return m_panel->GetItemDateText(row);
        }
    }

    // Resolves the entry's icon number. The parent row always gets the parent icon. A negative
    // number selects a built-in icon; a positive one selects a provider icon, which is greyed for
    // hidden items. 0 or an out-of-range number shows no icon.
    QVariant iconOf(int row) const
    {
        const IconCache &cache = iconCache();
        if (m_panel->IsItemParent(row))
            return cache.own[fiParent];
        const int icon = m_panel->GetItemIcon(row);
        if (icon < 0 && -icon < cache.own.size())
            return cache.own[-icon];
        if (icon > 0 && icon <= cache.icons.size()) {
            const QIcon &shown = cache.icons[icon - 1];
            return m_panel->IsItemHidden(row) ? QIcon(shown.pixmap(16, QIcon::Disabled)) : shown;
        }
        return {};
    }

    // The model's QObject parent is this panel, so the pointer stays valid for the model's whole
    // life.
    TfraFile *m_panel;
    int m_rows = 0;
    QStringList m_headers;
};

namespace {

// Text colour for a marked row while it is selected.
const QColor kMarkedSelectedText(0x00, 0x40, 0x50);

// The preview shows the view once a file is previewed, else the note in its place.
void showPreviewText(QWidget *view, bool on)
{
    view->setVisible(on);
    if (auto *note = view->parentWidget()->findChild<QLabel *>(QStringLiteral("lblPreviewNone")))
        note->setVisible(!on);
}

// Fits the name cell to its width: paths are shortened in the favourites and history
// modes, folder names keep their brackets.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Rewrites only the name cell. For example, with a 228-pixel cell and 16-pixel icons the text
    // gets 228 - 40 - 2 = 186 pixels, minus the width of "[]" for folders. The result is never
    // below 1, so FitText gets a positive width.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0)
            return;
        const bool folder = index.data(TFileListModel::FolderRole).toBool();
        const QFontMetrics metrics(option->font);
        const int iconWidth = option->decorationSize.width();
        int width = option->rect.width() - 2 * (iconWidth + 4) - 2;
        if (folder)
            width -= metrics.horizontalAdvance(QStringLiteral("[]"));
        const QString name = index.data(TFileListModel::NameRole).toString();
        const QString fitted = FitText(
            name, std::max(1, width), [&metrics](const QString &t) { return metrics.horizontalAdvance(t); },
            index.data(TFileListModel::PathModeRole).toBool());
        option->text = folder ? u'[' + fitted + u']' : fitted;
        // Elision is switched off because FitText has already cut the text; the style would
        // otherwise cut it again.
        option->textElideMode = Qt::ElideNone;
        // A marked row keeps a cyan tone when selected, dark enough to read on the
        // light selection.
        if (index.data(Qt::ForegroundRole).isValid())
            option->palette.setColor(QPalette::HighlightedText, kMarkedSelectedText);
    }
};

} // namespace

// ---------------------------------------------------------------- the panel

TfraFile::TfraFile(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraFile"));
    // These labels replace the size text for folders and for links to folders.
    m_sDirLabel = Lang_GetString(QStringLiteral("FDIR"));
    m_sLinkLabel = Lang_GetString(QStringLiteral("FLINK"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The splitter holds the list side on the left and the preview pane on the right; neither side
    // may collapse.
    SplitterPreview = new QSplitter(Qt::Horizontal, this);
    SplitterPreview->setObjectName(QStringLiteral("SplitterPreview"));
    SplitterPreview->setChildrenCollapsible(false);
    outer->addWidget(SplitterPreview);

    auto *pnlBack = new QWidget(SplitterPreview);
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    auto *back = new QVBoxLayout(pnlBack);
    back->setContentsMargins(0, 0, 0, 0);
    back->setSpacing(0);

    edCurPath = new QLineEdit(pnlBack);
    edCurPath->setObjectName(QStringLiteral("edCurPath"));
    edCurPath->setFixedHeight(23);
    pmHisPath = new QMenu(edCurPath);
    pmHisPath->setObjectName(QStringLiteral("pmHisPath"));
    // A drop-down button inside the path field. Each press rebuilds the menu from the visited
    // folders, so the menu is current, and then pops it up under the field.
    btnHisPath =
        edCurPath->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    btnHisPath->setObjectName(QStringLiteral("btnHisPath"));
    connect(btnHisPath, &QAction::triggered, this, [this] {
        RebuildHistoryMenu();
        pmHisPath->popup(edCurPath->mapToGlobal(edCurPath->rect().bottomRight()));
    });
    // Enter in the path field opens a typed file or folder.
    connect(edCurPath, &QLineEdit::returnPressed, this, [this] { OpenTypedPath(edCurPath->text()); });
    back->addWidget(edCurPath);

    lvFile = new QTableView(pnlBack);
    lvFile->setObjectName(QStringLiteral("lvFile"));
    m_model = new TFileListModel(this);
    lvFile->setModel(m_model);
    // The delegate is set on every column, but it only changes column 0.
    lvFile->setItemDelegate(new NameDelegate(lvFile));
    lvFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFile->setShowGrid(false);
    lvFile->setWordWrap(false);
    // Per-item scrolling together with a fixed RowHeight lets SelectAndScroll treat the scroll
    // value as the top visible row.
    lvFile->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lvFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvFile->verticalHeader()->hide();
    lvFile->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvFile->verticalHeader()->setDefaultSectionSize(RowHeight);
    lvFile->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette colours = lvFile->palette();
    colours.setColor(QPalette::Base, QColor(0x2E, 0x2E, 0x2E));
    colours.setColor(QPalette::Text, Qt::white);
    colours.setColor(QPalette::Highlight, QColor(0xC0, 0xC0, 0xC0));
    colours.setColor(QPalette::HighlightedText, QColor(0x2E, 0x2E, 0x2E));
    lvFile->setPalette(colours);
    // Key presses are filtered on the view and resizes on its viewport; eventFilter handles both.
    lvFile->installEventFilter(this);
    lvFile->viewport()->installEventFilter(this);
    back->addWidget(lvFile, 1);

    headFile = lvFile->horizontalHeader();
    headFile->setObjectName(QStringLiteral("headFile"));
    headFile->setSectionsClickable(true);
    headFile->setSortIndicatorShown(true);
    headFile->setSortIndicator(0, Qt::AscendingOrder);
    headFile->setStretchLastSection(false);
    // A zero minimum lets headFileSectionResize shrink the date column right down when the other
    // columns take the space.
    headFile->setMinimumSectionSize(0);
    headFile->setFixedHeight(21);
    // Starting widths for name, extension, size and date; FitColumns gives the name column the
    // rest of the width.
    const int widths[4] = {228, 55, 60, 85};
    for (int k = 0; k < 4; ++k) {
        headFile->setSectionResizeMode(k, QHeaderView::Interactive);
        headFile->resizeSection(k, widths[k]);
    }
    connect(headFile, &QHeaderView::sectionClicked, this, &TfraFile::headFileSectionClick);
    connect(headFile, &QHeaderView::sectionResized, this,
            [this](int section, int, int) { headFileSectionResize(section); });

    pnlFileStatus = new QLabel(pnlBack);
    pnlFileStatus->setObjectName(QStringLiteral("pnlFileStatus"));
    pnlFileStatus->setFixedHeight(20);
    back->addWidget(pnlFileStatus);

    pnlPreview = new QFrame(SplitterPreview);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setFrameShape(QFrame::Box);
    pnlPreview->setMinimumWidth(185);
    auto *previewLayout = new QVBoxLayout(pnlPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    MuView = new TMuViewText(pnlPreview);
    MuView->setObjectName(QStringLiteral("MuView"));
    MuView->SetEpubFontUse(false);
    MuView->SetColor(1776411);
    MuView->SetFontColor(0xFFFFFF);
    MuView->SetLineSpace(5);
    MuView->SetTabSize(4);
    MuView->SetWordWrapType(wrWindow);
    MuView->SetWordWrap(true);
    previewLayout->addWidget(MuView);
    // Until a file is chosen the pane says what it is for instead of standing empty.
    auto *lblPreviewNone =
        new QLabel(QStringLiteral("파일을 고르면 앞부분을 여기에 보여줍니다."), pnlPreview);
    lblPreviewNone->setObjectName(QStringLiteral("lblPreviewNone"));
    lblPreviewNone->setAlignment(Qt::AlignCenter);
    lblPreviewNone->setWordWrap(true);
    lblPreviewNone->setMargin(8);
    previewLayout->addWidget(lblPreviewNone);
    // The preview starts hidden, so the note shows until LoadPreview has a regular file to show.
    MuView->hide();
    SplitterPreview->addWidget(pnlBack);
    SplitterPreview->addWidget(pnlPreview);
    SplitterPreview->setStretchFactor(0, 1);
    SplitterPreview->setStretchFactor(1, 0);
    SplitterPreview->setSizes({500, 185});

    pmFile = new QMenu(this);
    pmFile->setObjectName(QStringLiteral("pmFile"));
    popFolderAdd = pmFile->addAction(QStringLiteral("즐겨찾기 추가"));
    popFolderAdd->setObjectName(QStringLiteral("popFolderAdd"));
    popFolderDel = pmFile->addAction(QStringLiteral("즐겨찾기 삭제"));
    popFolderDel->setObjectName(QStringLiteral("popFolderDel"));
    popHistoryDel = pmFile->addAction(QStringLiteral("히스토리 삭제"));
    popHistoryDel->setObjectName(QStringLiteral("popHistoryDel"));
    // The actions stay hidden until lvFileSelectItem makes the one that fits the selected row
    // visible.
    for (QAction *item : {popFolderAdd, popFolderDel, popHistoryDel})
        item->setVisible(false);
    connect(popFolderAdd, &QAction::triggered, this, &TfraFile::popFolderAddClick);
    connect(popFolderDel, &QAction::triggered, this, &TfraFile::popFolderDelClick);
    connect(popHistoryDel, &QAction::triggered, this, &TfraFile::popHistoryDelClick);
    connect(lvFile, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The context menu opens only when one action is visible, so an empty menu never pops up.
        if (popFolderAdd->isVisible() || popFolderDel->isVisible() || popHistoryDel->isVisible())
            pmFile->popup(lvFile->viewport()->mapToGlobal(at));
    });

    // A single click takes the same path as a double click: files are previewed and folders are
    // opened.
    connect(lvFile, &QAbstractItemView::clicked, this, [this] { lvFileDblClick(); });
    connect(lvFile->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { lvFileSelectItem(); });
}

// Takes the recent/favourite lists and the file filter. The new filter applies from the next
// ListFolder call; the marks are recomputed right away.
void TfraFile::SetSources(TRecentLists *lists, const QString &openFilter)
{
    m_pLists = lists;
    m_extensions = ExtensionFilterOf(openFilter);
    UpdateMarks();
}

TfraFile::~TfraFile() = default;

// ---- Row accessors

const TFileEntry *TfraFile::EntryAt(int row) const
{
    // Both bounds are checked because FillList resets the model to zero rows while it rebuilds
    // entries; during that time every accessor sees no entry.
    if (row < 0 || row >= m_model->rowCount() || row >= int(m_slEntries.size()))
        return nullptr;
    return m_slEntries[size_t(row)].entry.get();
}

int TfraFile::RowCount() const
{
    return m_model->rowCount();
}

QString TfraFile::DiskFileOf(const TFileEntry &entry) const
{
    // Outside mode 2 an entry's path is the disk path itself. In mode 2 it is a recent-file line,
    // whose path part is parsed out, with the whole line as the fallback.
    if (m_nMode != 2)
        return entry.path;
    QString path, file, display, percent;
    int position = 0;
    FileList_ParseItem(entry.path, path, file, display, position, percent);
    return path.isEmpty() ? entry.path : path;
}

QString TfraFile::GetItemPath(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    return entry ? DiskFileOf(*entry) : QString();
}

QString TfraFile::GetItemName(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    if (!entry)
        return {};
    const QString path = DiskFileOf(*entry);
    // Files are named through MuExtractFileName; folders take the last path component.
    return IsItemFile(row) ? MuExtractFileName(path) : lastComponent(path);
}

QString TfraFile::GetItemExt(int row) const
{
    return IsItemFile(row) ? MuExtractFileExt(GetItemPath(row)) : QString();
}

QString TfraFile::GetItemDate(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    return entry ? entry->stamp : QString();
}

int64_t TfraFile::GetItemSize(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    return entry ? entry->size : 0;
}

QString TfraFile::GetItemPercent(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    if (!entry)
        return {};
    QString path, file, display, percent;
    int position = 0;
    FileList_ParseItem(entry->path, path, file, display, position, percent);
    // The "%" is stripped so that the value can be read as a number, and GetItemSizeText adds it
    // back for display.
    return percent.remove(QLatin1Char('%'));
}

bool TfraFile::IsItemFile(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    return entry && !(entry->attributes & faDirectory);
}

bool TfraFile::IsItemLink(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    return entry && (entry->attributes & faSymLink);
}

bool TfraFile::IsItemHidden(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    return entry && (entry->attributes & (faHidden | faSysFile));
}

bool TfraFile::IsItemParent(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    // Only mode 0 has a parent row; a folder named ".." in the other modes is treated as an
    // ordinary folder.
    return entry && m_nMode == 0 && (entry->attributes & faDirectory) &&
           lastComponent(entry->path) == kParent;
}

int TfraFile::GetItemIcon(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    return entry ? entry->icon : 0;
}

bool TfraFile::GetItemMark(int row) const
{
    const TFileEntry *entry = EntryAt(row);
    if (!entry)
        return false;
    // Keys carry no trailing slash, to match the way UpdateMarks builds the sets.
    const QString key = noSlash(GetItemPath(row));
    if (IsItemFile(row))
        return m_nMode != 2 && m_RecentMarks.contains(key);
    return m_nMode != 1 && m_FavorMarks.contains(key);
}

QString TfraFile::GetItemCaption(int row) const
{
    // Modes 1 and 2 show the full path, and mode 0 shows only the name. ShownName gives readable
    // text even for undecodable byte names.
    if (m_nMode != 0)
        return FileNameBytes::ShownName(noSlash(GetItemPath(row))).text();
    return IsItemParent(row) ? kParent : FileNameBytes::ShownName(GetItemName(row)).text();
}

QString TfraFile::GetItemSizeText(int row) const
{
    if (!EntryAt(row))
        return {};
    // A link to a folder shows the link label, a plain folder the folder label, and a file its
    // size (or its read percent in mode 2).
    if (IsItemLink(row) && !IsItemFile(row))
        return m_sLinkLabel;
    if (!IsItemFile(row))
        return m_sDirLabel;
    if (m_nMode == 2) {
        const QString percent = GetItemPercent(row);
        // No stored percent gives an empty cell, never a bare "%".
        return percent.isEmpty() ? QString() : percent + u'%';
    }
    return SizeText(GetItemSize(row));
}

QString TfraFile::GetItemDateText(int row) const
{
    // Formats the 14-digit stamp through ParseDate with a short pattern.
    return ParseDate(GetItemDate(row), QStringLiteral("YY-MM-DD"));
}

QList<int> TfraFile::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : lvFile->selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorted so that callers get rows in ascending order, whatever order the selection was built
    // in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TfraFile::CurrentRow() const
{
    const QModelIndex current = lvFile->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TfraFile::SelectRows(const QList<int> &rows)
{
    QItemSelection selection;
    for (int row : rows) {
        // Rows outside the model are skipped silently.
        if (row >= 0 && row < RowCount())
            selection.select(m_model->index(row, 0), m_model->index(row, 3));
    }
    // The first row becomes current with NoUpdate, so that the select call below alone decides the
    // selection, replacing it whole.
    if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < RowCount())
        lvFile->selectionModel()->setCurrentIndex(m_model->index(rows.first(), 0),
                                                  QItemSelectionModel::NoUpdate);
    lvFile->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// ---- Filling

void TfraFile::FillRecord(TEntryLine &line)
{
    // A favourite or recent-file line copied in: its record comes from the disk file.
    auto entry = std::make_unique<TFileEntry>();
    // The trailing slash from FilePanel_Folders is dropped, except for the root.
    QString path = line.line;
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString disk = path;
    // A mode 2 line is a recent-file item, and only its path part is stat'ed.
    if (m_nMode == 2) {
        QString file, display, percent;
        int position = 0;
        FileList_ParseItem(line.line, disk, file, display, position, percent);
    }
    // The result is ignored: a path that no longer exists keeps the record's constructed fields
    // and still gets a row.
    statRecord(noSlash(disk), *entry);
    // The original line is kept, so that DiskFileOf can parse a mode 2 item again later.
    entry->path = path;
    line.entry = std::move(entry);
}

QString TfraFile::SizeHeaderText(int mode) const
{
    // In mode 2 the size column shows the read percent, so its header changes to match.
    return mode == 2 ? Lang_GetString(QStringLiteral("Read")) : Lang_GetString(QStringLiteral("Size"));
}

void TfraFile::ApplyModePresentation(int mode)
{
    // Only the folder mode lets the user type a path; the other modes clear the field and make it
    // read-only.
    if (mode == 0) {
        emit fileModeShown();
        edCurPath->setReadOnly(false);
    } else {
        edCurPath->clear();
        edCurPath->setReadOnly(true);
    }
    // The favourites mode lists only folders and so hides the preview.
    SetPreviewVisible(mode != 1);
    m_model->setHeaderData(2, Qt::Horizontal, SizeHeaderText(mode), Qt::EditRole);
}

void TfraFile::ShowSortMarks(bool sort)
{
    if (sort)
        headFile->setSortIndicator(m_nSortColumn, m_bSortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        headFile->setSortIndicator(-1, Qt::AscendingOrder);
}

// Rebuilds the rows for mode. Each line becomes a sort key, "group_column_name", where group 0 is
// the parent, 1 a folder and 2 a file. Sorted by extension, "/a/Report.PDF" gives
// "2_.pdf_report.pdf"; sorted by name, "2_report.pdf". Records are created on demand and icons
// assigned; then the list is sorted and the folder matching m_sCurPath is selected.
void TfraFile::FillList(int mode, bool sort)
{
    const int oldMode = m_nMode;
    m_nMode = mode;
    ShowSortMarks(sort);
    ClearPreview();
    UpdateMarks();
    // Zero rows and m_filling together keep the view and lvFileSelectItem from reading entries
    // while lines and order change.
    m_filling = true;
    m_model->reset(0);
    m_nFolderCount = 0;
    m_nFileCount = 0;
    if (mode != oldMode)
        ApplyModePresentation(mode);

    for (TEntryLine &line : m_slEntries) {
        if (!line.entry)
            FillRecord(line);
        TFileEntry &entry = *line.entry;
        const bool isFile = !(entry.attributes & faDirectory);
        QString display = noSlash(entry.path);
        QString percent;
        if (mode == 2) {
            QString path, file;
            int position = 0;
            // In mode 2 the display path comes from the parsed item, with the parsed path
            // preferred when it is present.
            display = FileList_ParseItem(entry.path, path, file, display, position, percent);
            percent.remove(QLatin1Char('%'));
            display = noSlash(path.isEmpty() ? display : path);
        }
        const QString name = lastComponent(display).toLower();
        const bool parent = mode == 0 && !isFile && name == kParent;
        const QChar group = parent ? u'0' : isFile ? u'2' : u'1';
        if (isFile)
            ++m_nFileCount;
        else
            ++m_nFolderCount;
        QString column;
        switch (m_nSortColumn) {
        case 1:
            column = isFile ? lowerExtOf(display) : QString();
            break;
        case 2:
            // Mode 2 sorts by read percent, padded so that text order follows numbers: "45.5"
            // becomes "00045.50". Other modes use the padded size key.
            column = mode == 2 ? QString::asprintf("%08.2f", percent.toDouble()) : SizeKey(entry.size);
            break;
        case 3:
            column = entry.stamp;
            break;
        default:
            break;
        }
        line.line = column.isEmpty() ? group + u'_' + name : group + u'_' + column + u'_' + name;
        // Icons are worked out once per record; a later refill keeps the number already stored.
        if (entry.icon == 0) {
            const int fallback =
                isFile ? (IsZipFile(display)                          ? fiFileZip
                          : entry.attributes & (faHidden | faSysFile) ? fiFileHidden
                                                                      : fiFile)
                       : (entry.attributes & (faHidden | faSysFile) ? fiFolderHidden : fiFolder);
            // The parent row skips the provider. A -1 from sysIconIndex also falls back: the
            // negated fallback number is stored, which iconOf reads as a built-in icon.
            const int number = parent ? -1 : sysIconIndex(display, isFile);
            entry.icon = number > 0 ? number : -fallback;
        }
    }

    if (sort) {
        // Case-insensitive collation keys are built once per line; stable_sort keeps the incoming
        // order among equal keys.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QCollatorSortKey, size_t>> keys;
        keys.reserve(m_slEntries.size());
        for (size_t k = 0; k < m_slEntries.size(); ++k)
            keys.emplace_back(collator.sortKey(m_slEntries[k].line), k);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        TEntryList sorted;
        sorted.reserve(m_slEntries.size());
        for (const auto &key : keys)
            sorted.push_back(std::move(m_slEntries[key.second]));
        m_slEntries = std::move(sorted);
        // For descending order the parent row stays first, and the folder block and file block are
        // reversed separately, so folders still come before files.
        if (m_bSortDesc) {
            auto folders = m_slEntries.begin();
            if (folders != m_slEntries.end() && folders->line.startsWith(u'0'))
                ++folders;
            auto files = std::find_if(folders, m_slEntries.end(),
                                      [](const TEntryLine &l) { return l.line.startsWith(u'2'); });
            std::reverse(folders, files);
            std::reverse(files, m_slEntries.end());
        }
    }

    int chosen = -1;
    // This runs before OpenFolder stores the new folder, so m_sCurPath is still the folder just
    // left; going up therefore selects the folder you came from. An exact-case match is tried
    // first, then a case-insensitive one.
    if (!m_sCurPath.isEmpty()) {
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            const Qt::CaseSensitivity cs = pass == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
            for (size_t k = 0; k < m_slEntries.size(); ++k) {
                const TFileEntry &entry = *m_slEntries[k].entry;
                if ((entry.attributes & faDirectory) && noSlash(entry.path).compare(m_sCurPath, cs) == 0) {
                    chosen = int(k);
                    break;
                }
            }
        }
    }
    // Only now does the model see the finished list.
    m_model->reset(int(m_slEntries.size()));
    m_filling = false;
    FitColumns();
    SelectAndScroll(chosen >= 0 ? chosen : (m_slEntries.empty() ? -1 : 0));
    if (chosen < 0)
        lvFile->verticalScrollBar()->setValue(0);
    lvFile->setFocus();
    UpdateStatus();
}

void TfraFile::SelectAndScroll(int chosen)
{
    if (chosen < 0)
        return;
    const QModelIndex index = m_model->index(chosen, 0);
    lvFile->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    // The scroll value is the top row. With 20 rows per page and row 30 chosen it is 12, so row 30
    // is second from the bottom; rows near the start clamp to 0.
    const int perPage = std::max(1, lvFile->viewport()->height() / RowHeight);
    lvFile->verticalScrollBar()->setValue(std::max(0, chosen - perPage + 2));
}

void TfraFile::headFileSectionClick(int section)
{
    // A second click on the same column flips the direction; a new column keeps the current
    // direction.
    if (section == m_nSortColumn)
        m_bSortDesc = !m_bSortDesc;
    else
        m_nSortColumn = section;
    // Remembered so that later favourites and history refills are sorted too, not left in list
    // order.
    m_bUserSorted = true;
    ShowSortMarks(true);
    FillList(m_nMode, true);
}

void TfraFile::FitColumns()
{
    // resizeSection emits sectionResized, which reaches headFileSectionResize; the flag stops that
    // recursion.
    if (m_fitting)
        return;
    m_fitting = true;
    const int client = lvFile->viewport()->width();
    const int rest = client - headFile->sectionSize(1) - headFile->sectionSize(2) - headFile->sectionSize(3);
    // The name column takes whatever width the other three leave, never under 50 pixels.
    headFile->resizeSection(0, std::max(50, rest));
    m_fitting = false;
}

void TfraFile::headFileSectionResize(int section)
{
    // A user resize of name, extension or size gives the remaining width to the date column;
    // resizing the date column itself is left alone.
    if (m_fitting || section > 2)
        return;
    m_fitting = true;
    const int client = lvFile->viewport()->width();
    // The name column is capped at the viewport width less 4 pixels, so the date width computed
    // next does not go negative because of it.
    if (section == 0 && headFile->sectionSize(0) > client - 4)
        headFile->resizeSection(0, std::max(0, client - 4));
    const int rest = client - headFile->sectionSize(0) - headFile->sectionSize(1) - headFile->sectionSize(2);
    headFile->resizeSection(3, std::max(0, rest));
    m_fitting = false;
}

void TfraFile::UpdateMarks()
{
    // Both sets are rebuilt from scratch, so removed entries lose their marks; with no lists both
    // end up empty.
    m_FavorMarks.clear();
    m_RecentMarks.clear();
    if (m_pLists) {
        for (const QString &folder : std::as_const(m_pLists->Folders))
            m_FavorMarks.insert(noSlash(folder.trimmed()));
    }
    for (const QString &line : FilePanel_History(m_pLists)) {
        QString path, file, display, percent;
        int position = 0;
        FileList_ParseItem(line, path, file, display, position, percent);
        // A history line without a parsable path is marked by its whole text.
        m_RecentMarks.insert(noSlash(path.isEmpty() ? line : path));
    }
}

void TfraFile::UpdateStatus()
{
    int files = 0, folders = 0;
    // The parent row counts neither as a file nor as a folder.
    for (int row = 0; row < RowCount(); ++row) {
        if (IsItemFile(row))
            ++files;
        else if (!IsItemParent(row))
            ++folders;
    }
    int selFiles = 0, selFolders = 0;
    for (int row : SelectedRows()) {
        if (IsItemFile(row))
            ++selFiles;
        else if (!IsItemParent(row))
            ++selFolders;
    }
    // Shows selected/total for files and for folders.
    const QString text = QStringLiteral(" %1: %2/%3      %4: %5/%6")
                             .arg(Lang_GetString(QStringLiteral("File")))
                             .arg(selFiles)
                             .arg(files)
                             .arg(Lang_GetString(QStringLiteral("Folder")))
                             .arg(selFolders)
                             .arg(folders);
    // The label is only set when the text changes, which avoids a repaint on every selection
    // change.
    if (pnlFileStatus->text() != text)
        pnlFileStatus->setText(text);
}

// ---- Navigation

QString TfraFile::ResolveFolder(const QString &folder, QString &name) const
{
    QString path = folder.trimmed();
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !m_sCurPath.isEmpty())
        path = m_sCurPath + u'/' + path; // a relative text is read from the folder shown
    path = cleanFolder(path);
    // Falls back in turn to the current folder, the last visited one, and then the root.
    if (path.isEmpty())
        path = m_sCurPath;
    if (path.isEmpty())
        path = GetLastVisitedFolder();
    if (path.isEmpty())
        path = QStringLiteral("/");
    name = lastComponent(path);
    if (name.isEmpty())
        name = path;
    return path;
}

QString TfraFile::GetLastVisitedFolder() const
{
    return m_slVisited.isEmpty() ? QString() : noSlash(m_slVisited.last());
}

QString TfraFile::DriveOf(const QString &folder) const
{
    // VolumeRoots is optional; without it the root lookup gets an empty list.
    return VolumeRootOf(folder, VolumeRoots ? VolumeRoots() : QStringList());
}

void TfraFile::AddVisitedFolder(const QString &folder)
{
    const QString text = folder.trimmed();
    if (text.isEmpty())
        return;
    // Stored with a trailing slash, which GetLastVisitedFolder and GetDriveFolder strip again.
    const QString entry = withSlash(text);
    // Removing an existing copy moves a revisited folder to the newest end instead of listing it
    // twice.
    m_slVisited.removeIf([&entry](const QString &old) { return old == entry; });
    // Drops the oldest folders so that, after the append, at most VisitedMax are kept.
    while (m_slVisited.size() > VisitedMax - 1)
        m_slVisited.removeFirst();
    m_slVisited.append(entry);
    // Remembers the latest folder for each drive root.
    m_DriveFolders.insert(DriveOf(entry), entry);
}

QString TfraFile::GetDriveFolder(const QString &drive) const
{
    const QString root = withSlash(drive);
    const QString remembered = m_DriveFolders.value(root);
    // For a drive with no remembered folder, the newest visited folder on that drive is returned,
    // else the drive root itself. An empty drive falls through to the last visited folder, then to
    // "/".
    if (!root.isEmpty() && remembered.isEmpty()) {
        for (auto it = m_slVisited.crbegin(); it != m_slVisited.crend(); ++it) {
            if (DriveOf(*it) == root)
                return noSlash(*it);
        }
        return noSlash(root);
    }
    QString folder = remembered;
    if (folder.isEmpty())
        folder = GetLastVisitedFolder();
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return noSlash(folder);
}

void TfraFile::SetCurPath(const QString &folder)
{
    edCurPath->setText(withSlash(folder));
}

bool TfraFile::SetPreviewVisible(bool on)
{
    // Returns false when the pane already has the requested state, true when it was changed.
    if (!pnlPreview->isHidden() == on)
        return false;
    pnlPreview->setVisible(on);
    return true;
}

int TfraFile::FindItemByFile(const QString &path) const
{
    for (int row = 0; row < RowCount(); ++row) {
        // Callers pass a path with no trailing slash; the comparison is exact case and runs over
        // every row.
        if (noSlash(GetItemPath(row)) == path)
            return row;
    }
    return -1;
}

bool TfraFile::OpenFolder(const QString &folder, int mode)
{
    ClearPreview();
    QString name;
    const QString path = ResolveFolder(folder, name);
    // Read into a fresh list, so that the rows shown stay usable when the folder cannot
    // be read.
    TEntryList listed;
    // The preview was cleared above even when this listing fails and the old rows stay.
    if (!ListFolder(listed, path, false, true, m_extensions)) {
        MuDialogs::messageBox(
            this, QString(),
            QStringLiteral("[%1]").arg(path) + Lang_GetString(QStringLiteral("FolderListError")), MB_OK);
        return false;
    }
    m_slEntries = std::move(listed);
    // FillList runs before m_sCurPath changes, so that the folder just left can be selected.
    FillList(mode, true);
    m_sCurPath = path;
    SetCurPath(path);
    UpdateStatus();
    // Recorded only after a successful listing, so the history holds only folders that opened.
    AddVisitedFolder(path);
    return true;
}

void TfraFile::OpenTypedPath(const QString &typed)
{
    QString name;
    const QString path = ResolveFolder(typed, name);
    // A typed file is chosen as it is, whatever the list's filter shows; anything else
    // is listed as a folder.
    if (!typed.trimmed().isEmpty() && FileNameBytes::factsOf(FileNameBytes::SystemPath(path)).regular) {
        emit fileChosen(path);
        return;
    }
    // The raw text is passed on, and OpenFolder resolves it again the same way.
    OpenFolder(typed, 0);
}

void TfraFile::OpenParentFolder()
{
    // At the root, parentOf returns "/", so the root is listed again.
    OpenFolder(parentOf(m_sCurPath.isEmpty() ? QStringLiteral("/") : m_sCurPath), 0);
}

void TfraFile::ClearPreview()
{
    MuView->Text_Clear();
    m_sPreviewPath.clear();
    showPreviewText(MuView, false);
}

void TfraFile::LoadPreview(const QString &path)
{
    // Choosing the same path twice does nothing; ClearPreview empties the path so that the next
    // choice reloads.
    if (path == m_sPreviewPath)
        return;
    // The path is recorded even when it cannot be previewed, so a repeated click does not check it
    // again.
    m_sPreviewPath = path;
    // Only regular files: opening a pipe or a device could block or never end.
    if (!FileNameBytes::factsOf(FileNameBytes::SystemPath(path)).regular) {
        MuView->Text_Clear();
        showPreviewText(MuView, false);
        return;
    }
    showPreviewText(MuView, true);
    // Only the first PreviewBytes of the file are loaded.
    MuView->LoadFromFile(TDocAddress::parse(path), ttAuto, 0, PreviewBytes);
}

void TfraFile::lvFileDblClick()
{
    const QList<int> rows = SelectedRows();
    // Acts only on a single selected row.
    if (rows.size() != 1)
        return;
    const int row = rows.first();
    const QString path = noSlash(GetItemPath(row));
    if (path.isEmpty())
        return;
    if (IsItemFile(row)) {
        LoadPreview(path);
        return;
    }
    if (IsItemParent(row))
        OpenParentFolder();
    else
        OpenFolder(path, 0);
}

// Decides which context action fits the chosen row and remembers its path for the click handlers.
// The current row is used when it is selected, otherwise the first selected row.
void TfraFile::lvFileSelectItem()
{
    // Selection changes made by FillList itself are ignored.
    if (m_filling)
        return;
    UpdateStatus();
    m_sSelFolder.clear();
    m_sSelFile.clear();
    // All three actions are hidden first, so at most one shows after this runs.
    for (QAction *item : {popFolderAdd, popFolderDel, popHistoryDel})
        item->setVisible(false);
    int row = CurrentRow();
    if (row < 0 || !lvFile->selectionModel()->isRowSelected(row, QModelIndex())) {
        const QList<int> rows = SelectedRows();
        if (rows.isEmpty())
            return;
        row = rows.first();
    }
    const QString path = GetItemPath(row);
    if (path.isEmpty()) {
        ClearPreview();
        return;
    }
    const bool mark = GetItemMark(row);
    if (IsItemFile(row)) {
        // A file can be removed from history when it is in the history: in mode 2, or when it
        // carries a mark.
        if (m_nMode == 2 || mark) {
            popHistoryDel->setVisible(true);
            popHistoryDel->setToolTip(path);
        }
        m_sSelFile = path;
        return;
    }
    // A folder gets the delete action in the favourites mode or when it is already a favourite,
    // and the add action otherwise.
    QAction *shown = m_nMode == 1 || mark ? popFolderDel : popFolderAdd;
    shown->setVisible(true);
    shown->setToolTip(path);
    m_sSelFolder = path;
}

void TfraFile::RefillListMode(int mode, bool fromFolders)
{
    // Loads the lines without records; FillList reads each record from disk and sorts only after
    // the user has clicked a header.
    const QStringList lines = fromFolders ? FilePanel_Folders(m_pLists) : FilePanel_History(m_pLists);
    Entries_Clear(m_slEntries);
    for (const QString &line : lines)
        m_slEntries.push_back({line, nullptr});
    FillList(mode, m_bUserSorted);
}

void TfraFile::popFolderAddClick()
{
    // Adding is not offered in the favourites mode, and "." and ".." are never stored.
    if (m_nMode == 1 || m_sSelFolder.isEmpty())
        return;
    const QString name = lastComponent(noSlash(m_sSelFolder));
    if (name == QLatin1String(".") || name == kParent)
        return;
    // Favourites are stored with a trailing slash, the same form FilePanel_Folders gives.
    if (m_pLists)
        FolderList_Add(*m_pLists, withSlash(m_sSelFolder));
    UpdateMarks();
    emit messageRequested(Lang_GetMsg(mlFolderAdd), MessageTime);
    const int row = FindItemByFile(noSlash(m_sSelFolder));
    if (row >= 0)
        m_model->rowChanged(row);
    // Running the selection handler again swaps the visible action to delete now that the folder
    // is a favourite.
    lvFileSelectItem();
}

void TfraFile::popFolderDelClick()
{
    if (m_sSelFolder.isEmpty())
        return;
    if (m_pLists)
        FolderList_Remove(*m_pLists, withSlash(m_sSelFolder));
    UpdateMarks();
    emit messageRequested(Lang_GetMsg(mlFolderDel), MessageTime);
    // In the favourites mode the list is rebuilt so that the removed folder leaves it; elsewhere
    // only its row is repainted.
    if (m_nMode == 1) {
        RefillListMode(1, true);
        return;
    }
    const int row = FindItemByFile(noSlash(m_sSelFolder));
    if (row >= 0)
        m_model->rowChanged(row);
    lvFileSelectItem();
}

void TfraFile::popHistoryDelClick()
{
    if (m_sSelFile.isEmpty())
        return;
    if (m_pLists)
        FileList_Remove(*m_pLists, TDocAddress::parse(m_sSelFile));
    UpdateMarks();
    emit messageRequested(Lang_GetMsg(mlHistoryDel), MessageTime);
    // In the recent-files mode the list is rebuilt without the removed file.
    if (m_nMode == 2) {
        RefillListMode(2, false);
        return;
    }
    const int row = FindItemByFile(noSlash(m_sSelFile));
    if (row >= 0)
        m_model->rowChanged(row);
    lvFileSelectItem();
}

void TfraFile::RebuildHistoryMenu()
{
    pmHisPath->clear();
    // Oldest first; each action captures its folder by value, so later changes to m_slVisited do
    // not affect it.
    for (const QString &folder : m_slVisited) {
        QAction *item = pmHisPath->addAction(folder);
        item->setToolTip(folder);
        connect(item, &QAction::triggered, this, [this, folder] { OpenFolder(folder, 0); });
    }
}

bool TfraFile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvFile->viewport() && event->type() == QEvent::Resize) {
        FitColumns();
        // Returns false so that the viewport still handles its own resize.
        return false;
    }
    if (watched != lvFile || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_A:
        if (key->modifiers() & Qt::ControlModifier) {
            lvFile->selectAll();
            return true;
        }
        break;
    case Qt::Key_Left:
    // Left and Right are swallowed, so they do not move the current column.
    case Qt::Key_Right:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter does the same as a double click on the selection.
        lvFileDblClick();
        return true;
    case Qt::Key_Backspace:
        OpenParentFolder();
        return true;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

QStringList FilePanel_History(const TRecentLists *lists)
{
    // Gives back a copy of the recent files, or an empty list without lists.
    return lists ? lists->Files : QStringList();
}

QStringList FilePanel_Folders(const TRecentLists *lists)
{
    QStringList list;
    if (!lists)
        return list;
    for (const QString &folder : lists->Folders) {
        const QString path = noSlash(folder.trimmed());
        // Only favourites that still exist as folders are listed; each is given a trailing slash
        // except the root.
        if (FileNameBytes::factsOf(FileNameBytes::SystemPath(path)).folder)
            list.append(path == QLatin1String("/") ? path : path + u'/');
    }
    return list;
}

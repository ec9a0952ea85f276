#include "services/MuDialogs.h"

#include "controls/MuScreenFit.h"
#include "core/FileNameBytes.h"

#include <QColorDialog>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>

namespace MuDialogs {

namespace {

// The innermost scope of hooks alive; the program itself opens none.
ScopedHooks *innermostHooks = nullptr;

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonAnswer> buttonsOf(int flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconOf(int flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int showMessageBox(const MessageRequest &request)
{
    const std::vector<ButtonAnswer> buttons = buttonsOf(request.flags);
    QMessageBox box(iconOf(request.flags), request.caption, request.text, QMessageBox::NoButton,
                    request.parent);
    for (const ButtonAnswer &b : buttons)
        box.addButton(b.button);
    for (const ButtonAnswer &b : buttons) {
        if (b.answer == defaultAnswer(request.flags))
            box.setDefaultButton(b.button);
    }
    box.exec();
    const QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
    for (const ButtonAnswer &b : buttons) {
        if (b.button == chosen)
            return b.answer;
    }
    // Closed without a button: the way out a person expects.
    return buttons.size() == 1 ? buttons.front().answer : IDCANCEL;
}

// The columns of the toolkit's chooser in its details view.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The toolkit's list of files writes sizes and dates in the system's locale, whatever
// language the program speaks: this list writes them in the program's (the default
// locale, which the language sets).
class ProgramLocaleFiles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        if (index.column() == kDateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// The details beside each name (size, kind, date) are shown whole, whatever words the
// language gives them and whatever the folder holds: sized from every entry, not only
// those in view, and again when entries come in or the view changes size. The names
// take the room the details leave.
class DetailColumns : public QObject {
public:
    DetailColumns(QFileDialog &dialog, QTreeView &details) : QObject(&dialog), m_details(details)
    {
        QHeaderView *header = details.header();
        header->setStretchLastSection(false);
        for (int column = 0; column < header->count(); ++column)
            header->setSectionResizeMode(column, column == kNameColumn ? QHeaderView::Stretch
                                                                       : QHeaderView::Interactive);
        // Entries come in, and their details after them, in many small steps: each
        // step measures its own rows, and one fit follows each burst.
        m_refit.setSingleShot(true);
        m_refit.setInterval(30);
        connect(&m_refit, &QTimer::timeout, this, &DetailColumns::fit);
        if (QAbstractItemModel *model = details.model()) {
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &parent, int first, int last) { measure(parent, first, last); });
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                        measure(topLeft.parent(), topLeft.row(), bottomRight.row());
                    });
            connect(model, &QAbstractItemModel::modelReset, this, [this] { m_measured = false; });
        }
        details.viewport()->installEventFilter(this);
    }

    // The width column needs for its caption (in the bold the toolkit may draw it in,
    // with its sort mark) and every cell of the folder shown.
    int wanted(int column)
    {
        remeasureIfMoved();
        const int cells = column < int(m_widest.size()) ? m_widest[size_t(column)] : 0;
        return std::max(m_details.header()->sectionSizeHint(column), cells);
    }

    // The least width the names may have: their caption whole.
    int nameLeast() const { return m_details.header()->sectionSizeHint(kNameColumn); }

    // Sizes the columns to the room the view has: every caption whole; the sizes and
    // dates whole; the kinds whole unless the names would lose their caption; the names
    // take the rest.
    void fit()
    {
        QHeaderView *header = m_details.header();
        int room = m_details.viewport()->width() - nameLeast();
        for (int column = 0; column < header->count(); ++column) {
            if (column != kNameColumn && column != kTypeColumn && !header->isSectionHidden(column)) {
                header->resizeSection(column, wanted(column));
                room -= wanted(column);
            }
        }
        if (!header->isSectionHidden(kTypeColumn))
            header->resizeSection(kTypeColumn, std::max(header->sectionSizeHint(kTypeColumn),
                                                        std::min(wanted(kTypeColumn), room)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_refit.start();
        return false;
    }

private:
    // Rows first to last of parent came in or changed.
    void measure(const QModelIndex &parent, int first, int last)
    {
        remeasureIfMoved();
        if (parent == m_details.rootIndex()) // not another folder the model reads on the way
            measureRows(first, last);
    }

    // Takes the cells of rows first to last of the folder shown into the widest.
    void measureRows(int first, int last)
    {
        const QAbstractItemModel *model = m_details.model();
        const QModelIndex parent = m_details.rootIndex();
        m_widest.resize(size_t(std::max(model->columnCount(parent), 0)), 0);
        for (int row = std::max(first, 0); row <= last; ++row) {
            for (size_t column = 0; column < m_widest.size(); ++column)
                m_widest[column] =
                    std::max(m_widest[column],
                             m_details.sizeHintForIndex(model->index(row, int(column), parent)).width());
        }
        m_refit.start();
    }

    // Another folder shown: measured anew, at most its first few thousand rows at once
    // (those after them are measured as their details come in).
    void remeasureIfMoved()
    {
        if (m_measured && m_root == m_details.rootIndex())
            return;
        constexpr int kMeasuredRows = 4000;
        m_measured = true;
        m_root = m_details.rootIndex();
        m_widest.clear();
        if (const QAbstractItemModel *model = m_details.model())
            measureRows(0, std::min(model->rowCount(m_root), kMeasuredRows) - 1);
    }

    QTreeView &m_details;
    QTimer m_refit;
    bool m_measured = false;
    QPersistentModelIndex m_root;
    std::vector<int> m_widest;
};

// The toolkit sizes its chooser for its English words and an empty folder: the names
// of the side panel and the columns of a listed folder may need more. The chooser
// grows (never past its screen) until the side panel's names and every column show
// whole, the names column holding at least a short name where the screen has room.
void growToShowColumns(QFileDialog &dialog, DetailColumns &columns)
{
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *side = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!details || !side || !splitter || splitter->count() < 2)
        return;
    const int sideWanted = side->sizeHintForColumn(0) + 2 * side->frameWidth() +
                           side->verticalScrollBar()->sizeHint().width();
    const int sideMissing = std::max(0, sideWanted - side->width());

    QHeaderView *header = details->header();
    // The width the names' cells want (public on the item view, not the tree).
    const QAbstractItemView *cells = details;
    const int shortName = details->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12;
    const int nameWanted = std::max(
        columns.nameLeast(), std::clamp(cells->sizeHintForColumn(kNameColumn), shortName, 2 * shortName));
    // The scroll bar counted whether or not it shows yet: a longer folder brings it.
    int wanted =
        nameWanted + (details->verticalScrollBar()->isVisible()
                          ? 0
                          : details->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, details));
    for (int column = 0; column < header->count(); ++column) {
        if (column != kNameColumn && !header->isSectionHidden(column))
            wanted += columns.wanted(column);
    }
    const int detailsMissing = std::max(0, wanted - details->viewport()->width());
    if (sideMissing + detailsMissing > 0) {
        QList<int> sizes = splitter->sizes();
        sizes[0] += sideMissing;
        sizes[1] += detailsMissing;
        int width = dialog.width() + sideMissing + detailsMissing;
        if (const QScreen *screen = dialog.screen())
            width = std::min(width, screen->availableGeometry().width());
        dialog.resize(width, dialog.height());
        splitter->setSizes(sizes);
        // Grown to the right from where it opened: back within the screen.
        if (dialog.isVisible())
            ScreenFit_Keep(dialog);
    }
    columns.fit();
}

// Grows the chooser as it opens and again when the folder it lists has come in.
void showColumnsWhole(QFileDialog &dialog)
{
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    auto *columns = new DetailColumns(dialog, *details);
    if (auto *files = dialog.findChild<QFileSystemModel *>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog, columns] { growToShowColumns(dialog, *columns); });
    QTimer::singleShot(0, &dialog, [&dialog, columns] { growToShowColumns(dialog, *columns); });
}

// A chooser that asks the request's check before it closes with a name.
class CheckedFileDialog : public QFileDialog {
public:
    CheckedFileDialog(const FileRequest &request)
        : QFileDialog(request.parent, request.caption, request.directory, request.filter),
          m_check(request.check)
    {
    }

    int usedFilterIndex() const { return int(nameFilters().indexOf(selectedNameFilter())) + 1; }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder typed in is opened by the chooser itself.
        if (m_check && !files.isEmpty() && !QFileInfo(files.first()).isDir() &&
            !m_check(FileAnswer{true, files, usedFilterIndex()}))
            return;
        QFileDialog::accept();
    }

private:
    FileCheck m_check;
};

FileAnswer showFileDialog(const FileRequest &request)
{
    CheckedFileDialog dialog(request);
    // The program's own chooser speaks the language chosen in the program, which the
    // desktop's does not know.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ProgramLocaleFiles(&dialog));
    showColumnsWhole(dialog);
    switch (request.kind) {
    case FileDialogKind::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogKind::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogKind::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(request.defaultSuffix);
        break;
    case FileDialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    const QStringList filters = dialog.nameFilters();
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    FileAnswer answer;
    answer.filterIndex = request.filterIndex;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    answer.accepted = true;
    answer.files = dialog.selectedFiles();
    if (dialog.usedFilterIndex() > 0)
        answer.filterIndex = dialog.usedFilterIndex();
    return answer;
}

QString firstOf(const FileAnswer &answer)
{
    return answer.accepted && !answer.files.isEmpty() ? answer.files.first() : QString();
}

FileRequest makeRequest(FileDialogKind kind, QWidget *parent, const QString &caption)
{
    FileRequest request;
    request.kind = kind;
    request.parent = parent;
    request.caption = caption;
    return request;
}

// The names in a folder, given by the parts of its path, as bytes; none when it
// cannot be listed.
QList<QByteArray> entriesOf(const QStringList &folderParts)
{
    QList<QByteArray> names;
    QString folder = folderParts.join(QLatin1Char('/'));
    if (folder.isEmpty())
        folder = folderParts.isEmpty() ? QStringLiteral(".") : QStringLiteral("/");
    const FileNameBytes::SystemPath path(folder);
    DIR *dir = path.isEmpty() ? nullptr : ::opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

} // namespace

int defaultAnswer(int flags)
{
    const std::vector<ButtonAnswer> buttons = buttonsOf(flags);
    const size_t index = size_t((flags & MB_DEFMASK) >> 8);
    return buttons[index < buttons.size() ? index : 0].answer;
}

QList<QByteArray> entriesShownAs(const QString &shown, const QList<QByteArray> &entries)
{
    QList<QByteArray> found;
    for (const QByteArray &entry : entries) {
        if (QFile::decodeName(entry) == shown)
            found << entry;
    }
    return found;
}

ChosenPath matchShownPath(const QString &path)
{
    ChosenPath chosen{path, false};
    // Only a part holding U+FFFD may stand for bytes other than its own UTF-8.
    if (!path.contains(QChar(QChar::ReplacementCharacter)))
        return chosen;
    const QStringList parts = path.split(QLatin1Char('/'));
    QStringList matched;
    for (const QString &part : parts) {
        if (!part.contains(QChar(QChar::ReplacementCharacter))) {
            matched << part;
            continue;
        }
        const QList<QByteArray> found = entriesShownAs(part, entriesOf(matched));
        if (found.size() > 1) {
            chosen.several = true;
            return chosen;
        }
        matched << (found.isEmpty() ? part : FileNameBytes::decode(found.first()));
    }
    chosen.path = matched.join(QLatin1Char('/'));
    return chosen;
}

int messageBox(QWidget *parent, const QString &caption, const QString &text, int flags)
{
    const MessageRequest request{parent, caption, text, flags};
    if (const MessageHook *hook = ScopedHooks::Message())
        return (*hook)(request);
    return showMessageBox(request);
}

FileAnswer chooseFile(const FileRequest &request)
{
    const FileHook *hook = ScopedHooks::File();
    if (!hook)
        return showFileDialog(request);
    std::optional<FileAnswer> refused;
    for (;;) {
        FileAnswer answer = (*hook)(request);
        if (!answer.accepted || answer.files.isEmpty() || !request.check)
            return answer;
        if (refused && refused->files == answer.files && refused->filterIndex == answer.filterIndex)
            return FileAnswer{false, {}, answer.filterIndex};
        if (request.check(answer))
            return answer;
        refused = std::move(answer);
    }
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter)
{
    FileRequest request = makeRequest(FileDialogKind::OpenFile, parent, caption);
    request.directory = directory;
    request.filter = filter;
    return firstOf(chooseFile(request));
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory,
                             const QString &filter)
{
    FileRequest request = makeRequest(FileDialogKind::OpenFiles, parent, caption);
    request.directory = directory;
    request.filter = filter;
    const FileAnswer answer = chooseFile(request);
    return answer.accepted ? answer.files : QStringList();
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter)
{
    FileRequest request = makeRequest(FileDialogKind::SaveFile, parent, caption);
    request.fileName = fileName;
    request.filter = filter;
    return firstOf(chooseFile(request));
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    FileRequest request = makeRequest(FileDialogKind::Folder, parent, caption);
    request.directory = directory;
    return firstOf(chooseFile(request));
}

QString qtFilter(const QString &storedFilter)
{
    const QStringList parts = storedFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &mask : masks) {
            mask = mask.trimmed();
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*");
        }
        if (masks.isEmpty())
            continue;
        filters << parts[i].trimmed() + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool chooseColor(QWidget *parent, int &color)
{
    if (const ColorHook *hook = ScopedHooks::Color())
        return (*hook)(parent, color);
    const QColor first(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(first, parent);
    if (!chosen.isValid())
        return false;
    color = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
    return true;
}

ScopedHooks::ScopedHooks(MessageHook message, FileHook file, ColorHook color)
    : m_message(std::move(message)), m_file(std::move(file)), m_color(std::move(color)),
      m_outer(innermostHooks)
{
    innermostHooks = this;
}

ScopedHooks::ScopedHooks(RealDialogs) : m_real(true), m_outer(innermostHooks)
{
    innermostHooks = this;
}

ScopedHooks::~ScopedHooks()
{
    for (ScopedHooks **link = &innermostHooks; *link; link = &(*link)->m_outer) {
        if (*link == this) {
            *link = m_outer;
            break;
        }
    }
}

template <class Hook> const Hook *ScopedHooks::Find(Hook ScopedHooks::*hook)
{
    for (const ScopedHooks *scope = innermostHooks; scope && !scope->m_real; scope = scope->m_outer) {
        if (scope->*hook)
            return &(scope->*hook);
    }
    return nullptr;
}

const MessageHook *ScopedHooks::Message()
{
    return Find(&ScopedHooks::m_message);
}

const FileHook *ScopedHooks::File()
{
    return Find(&ScopedHooks::m_file);
}

const ColorHook *ScopedHooks::Color()
{
    return Find(&ScopedHooks::m_color);
}

} // namespace MuDialogs

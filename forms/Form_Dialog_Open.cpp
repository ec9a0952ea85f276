/*
 * Builds the file-open dialog and its entry points. A row of folder shortcuts and a drive bar
 * (TfraDrive) sit above the mode buttons. A file panel (TfraFile) lists folders, favourites or
 * recent files and previews the selection. Stored sizes are read from the settings store when the
 * dialog is made, and column widths are written back in done(). SetStartPath resolves and
 * remembers a folder per drive, and the next showing opens it. Each owner holds at most one
 * instance as a direct child. DialogOpen_GetFiles and DialogOpen_GetFile run it modally and read
 * m_slFiles or m_sFileName only when it was accepted.
 */
#include "forms/Form_Dialog_Open.h"

#include "core/MuConfig.h"
#include "core/MulibDisk.h"
#include "forms/Frame_FilePanel.h"
#include "platform/ShellFolders.h"
#include "services/FileList.h"
#include "services/MuLang.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// All settings live in the "Option" section of the store. The three header keys match columns 1 to
// 3 of the file list, in that order.
const QString kOption = QStringLiteral("Option");
const QString kWidthKey = QStringLiteral("Dialog.Open.Tablet.Width");
const QString kHeightKey = QStringLiteral("Dialog.Open.Tablet.Height");
const QString kPreviewKey = QStringLiteral("Dialog.Open.Tablet.Preview");
const QString kHeaderKeys[3] = {QStringLiteral("Dialog.Open.Tablet.Header.Ext"),
                                QStringLiteral("Dialog.Open.Tablet.Header.Size"),
                                QStringLiteral("Dialog.Open.Tablet.Header.Date")};

// Room enough for any stored size where the screen cannot be asked.
constexpr int kNoRoom = 32767;

// Strips trailing slashes but keeps a lone root: "/home/a//" becomes "/home/a", and "/" stays "/".
QString folderNoSlash(const QString &path)
{
    QString text = path;
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString specialFolder(int csidl)
{
    return folderNoSlash(GetSpecialFolderName(csidl));
}

// Without a store, every setting takes its default.
int configInt(const TMuConfig *store, const QString &key, int def)
{
    return store ? store->getInt(kOption, key, def) : def;
}

// The int holds blue, green and red from high byte to low: 0x0000FF gives red 255, green 0, blue
// 0.
QColor colourOf(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The dialog keeps its dark look in either theme. Every role its controls draw with is
// dark or light as a whole, so that white text never lands on a light button face,
// header or pressed mode button.
QPalette darkPanelPalette(QPalette colours)
{
    const QColor window = colourOf(1447446);
    const QColor face(0x3A, 0x3A, 0x3A);
    // Active and Inactive get the same colours, so the dialog looks the same with or without the
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Window, window);
        colours.setColor(group, QPalette::Base, QColor(0x2E, 0x2E, 0x2E));
        colours.setColor(group, QPalette::AlternateBase, face);
        colours.setColor(group, QPalette::Button, face);
        colours.setColor(group, QPalette::Light, face.lighter(160));
        colours.setColor(group, QPalette::Midlight, face.lighter(130));
        colours.setColor(group, QPalette::Mid, face.darker(130));
        colours.setColor(group, QPalette::Dark, window.darker(150));
        colours.setColor(group, QPalette::Shadow, Qt::black);
        for (const auto role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::BrightText})
            colours.setColor(group, role, Qt::white);
        colours.setColor(group, QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
        colours.setColor(group, QPalette::PlaceholderText, QColor(0xB0, 0xB0, 0xB0));
    }
    // Disabled controls keep the dark background but draw their text in grey.
    colours.setColor(QPalette::Disabled, QPalette::Window, window);
    colours.setColor(QPalette::Disabled, QPalette::Button, face);
    colours.setColor(QPalette::Disabled, QPalette::Base, QColor(0x2E, 0x2E, 0x2E));
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(QPalette::Disabled, role, QColor(0x90, 0x90, 0x90));
    return colours;
}

void placeOverOwner(QWidget *dialog)
{
    // Centred on the main window, with the whole frame on the owner's screen, so that the
    // title bar can always be reached.
    QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QScreen *screen = owner ? owner->screen() : dialog->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QRect around = owner ? owner->frameGeometry() : room;
    // With no owner frame and no screen area there is nothing to centre on, so the dialog stays
    // where it is.
    if (around.isEmpty())
        return;
    // The width of the window frame on each side, so that the whole outer frame, title bar
    // included, is placed and not only the client area.
    const QMargins frame(dialog->geometry().left() - dialog->frameGeometry().left(),
                         dialog->geometry().top() - dialog->frameGeometry().top(),
                         dialog->frameGeometry().right() - dialog->geometry().right(),
                         dialog->frameGeometry().bottom() - dialog->geometry().bottom());
    QRect outer(QPoint(0, 0), dialog->size().grownBy(frame));
    outer.moveCenter(around.center());
    // Right and bottom are clamped before left and top, so a frame larger than the screen keeps
    // its top-left corner visible. Example: room 0..999 and a frame 1200 wide centred at 500 gives
    // left −100. moveRight brings the left edge to −200, and moveLeft then sets it to 0.
    if (!room.isEmpty()) {
        outer.moveRight(std::min(outer.right(), room.right()));
        outer.moveBottom(std::min(outer.bottom(), room.bottom()));
        outer.moveLeft(std::max(outer.left(), room.left()));
        outer.moveTop(std::max(outer.top(), room.top()));
    }
    // For a top-level window, move() places the frame's top-left corner, which matches outer.
    dialog->move(outer.topLeft());
}

} // namespace

TfrmDialogOpen::TfrmDialogOpen(QWidget *owner, TVolumeSource volumes, TDialogOpenSources sources)
    : QDialog(owner), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("frmDialogOpen"));
    setWindowTitle(QStringLiteral("파일 열기"));
    // The window is on top and can be maximised; it has no minimise button.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(450, 350);
    resize(718, 497);
    setPalette(darkPanelPalette(palette()));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    btnFolder_DeskTop = makeButton(QStringLiteral("btnFolder_DeskTop"), QStringLiteral("바탕화면"), 85);
    btnFolder_Documents = makeButton(QStringLiteral("btnFolder_Documents"), QStringLiteral("내 문서"), 85);
    btnFolder_DownLoads = makeButton(QStringLiteral("btnFolder_DownLoads"), QStringLiteral("다운로드"), 85);
    btnFolder_DeskTop->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    btnFolder_Documents->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    btnFolder_DownLoads->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    fraDrive = new TfraDrive(this, std::move(volumes));
    for (QToolButton *button : {btnFolder_DeskTop, btnFolder_Documents, btnFolder_DownLoads})
        top->addWidget(button);
    top->addWidget(fraDrive, 1);
    page->addLayout(top);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(0);
    btnFile_File = makeButton(QStringLiteral("btnFile_File"), QStringLiteral("파일탐색"), 80);
    btnFile_Up = makeButton(QStringLiteral("btnFile_Up"), QStringLiteral("위로이동"), 80);
    btnFile_Favor = makeButton(QStringLiteral("btnFile_Favor"), QStringLiteral("즐겨찾기"), 80);
    btnFile_History = makeButton(QStringLiteral("btnFile_History"), QStringLiteral("최근문서"), 80);
    // Only the three list modes are exclusive. "위로이동" is an action, not a mode, and stays
    // uncheckable.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QToolButton *button : {btnFile_File, btnFile_Favor, btnFile_History}) {
        button->setCheckable(true);
        group->addButton(button);
    }
    btnFile_File->setChecked(true);
    for (QToolButton *button : {btnFile_File, btnFile_Up, btnFile_Favor, btnFile_History})
        modes->addWidget(button);
    modes->addStretch(1);
    page->addLayout(modes);

    fraFile = new TfraFile(this);
    // The panel gets the favourites and history lists and the open filter from the sources.
    fraFile->SetSources(m_sources.Lists, m_sources.OpenFilter);
    // The panel asks for the drive roots at each use, so it sees the drive bar's current list.
    fraFile->VolumeRoots = [this] { return fraDrive->DriveRoots(); };
    connect(fraFile, &TfraFile::fileModeShown, this, [this] { SetFileMode(); });
    connect(fraFile, &TfraFile::messageRequested, this, &TfrmDialogOpen::ShowMsg);
    // A file chosen inside the panel ends the dialog at once with that one path, without OK.
    connect(fraFile, &TfraFile::fileChosen, this, [this](const QString &path) {
        m_slFiles = {path};
        m_sFileName = path;
        m_accepted = true;
        accept();
    });
    page->addWidget(fraFile, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->addStretch(1);
    btnOk = makeButton(QStringLiteral("btnOk"), QStringLiteral("확인"), 170);
    btnCancel = makeButton(QStringLiteral("btnCancel"), QStringLiteral("취소"), 116);
    // OK and Cancel are raised buttons, so that they read as buttons and not as captions.
    for (QToolButton *button : {btnOk, btnCancel}) {
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    page->addLayout(bottom);

    pnlMsg = new QLabel(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg->setAlignment(Qt::AlignCenter);
    // The message panel is not in any layout. It floats over the controls at a fixed size, and
    // CentreMsg places it.
    pnlMsg->setFixedSize(372, 53);
    pnlMsg->setAutoFillBackground(true);
    QPalette tip = pnlMsg->palette();
    // Unlike the rest of the dialog, the message panel uses the application's tooltip colours.
    tip.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ToolTipText));
    pnlMsg->setPalette(tip);
    QFont msgFont = pnlMsg->font();
    msgFont.setPixelSize(20);
    pnlMsg->setFont(msgFont);
    pnlMsg->hide();
    tmMsg = new QTimer(this);
    tmMsg->setSingleShot(true);
    connect(tmMsg, &QTimer::timeout, this, &TfrmDialogOpen::HideMsg);

    connect(btnOk, &QToolButton::clicked, this, &TfrmDialogOpen::btnOkClick);
    connect(btnCancel, &QToolButton::clicked, this, &TfrmDialogOpen::btnCancelClick);
    connect(btnFile_File, &QToolButton::clicked, this, &TfrmDialogOpen::btnFile_FileClick);
    connect(btnFile_Up, &QToolButton::clicked, this, &TfrmDialogOpen::btnFile_UpClick);
    connect(btnFile_Favor, &QToolButton::clicked, this, &TfrmDialogOpen::btnFile_FavorClick);
    connect(btnFile_History, &QToolButton::clicked, this, &TfrmDialogOpen::btnFile_HistoryClick);
    connect(btnFolder_DeskTop, &QToolButton::clicked, this, &TfrmDialogOpen::btnFolder_DeskTopClick);
    connect(btnFolder_Documents, &QToolButton::clicked, this, &TfrmDialogOpen::btnFolder_DocumentsClick);
    connect(btnFolder_DownLoads, &QToolButton::clicked, this, &TfrmDialogOpen::btnFolder_DownLoadsClick);
    fraDrive->OnDriveClick = [this](QToolButton *sender) { fraDrivebtnDrive1Click(sender); };
    connect(fraFile->lvFile, &QAbstractItemView::doubleClicked, this, [this] { fraFilelvFileDblClick(); });

    // Captions are translated before ApplySettings, so the buttons' minimum widths can already
    // grow to fit them.
    Lang_ApplyControl(Lang_Table(), this);
    ApplySettings();
    fraDrive->UpdateDrives();
}

TfrmDialogOpen::~TfrmDialogOpen() = default;

QToolButton *TfrmDialogOpen::makeButton(const QString &name, const QString &text, int width)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // At least the designed width, wider where a translated caption needs it.
    button->setMinimumWidth(width);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    button->setMinimumHeight(28);
    return button;
}

void TfrmDialogOpen::ApplySettings()
{
    // Stored sizes fit the screen: a hand-edited file never makes a dialog larger than it.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : this;
    const QSize room =
        owner->screen() ? owner->screen()->availableGeometry().size() : QSize(kNoRoom, kNoRoom);
    // Example: a stored width of 2000 on a screen area 1920 wide gives 1920. A missing key gives
    // 0.
    const int width = std::min(configInt(m_sources.Store, kWidthKey, 0), room.width());
    const int height = std::min(configInt(m_sources.Store, kHeightKey, 0), room.height());
    // The preview is never wider than the dialog. Unless all three values are positive, the
    // designed size stays.
    const int preview = std::min(configInt(m_sources.Store, kPreviewKey, 0), width);
    if (width > 0 && height > 0 && preview > 0) {
        resize(width, height);
        const int total = fraFile->SplitterPreview->width();
        // The file list gets what the preview leaves of the splitter, never less than 0.
        fraFile->SplitterPreview->setSizes({std::max(0, total - preview), preview});
        fraFile->pnlPreview->resize(preview, fraFile->pnlPreview->height());
    }
    // The size column holds "1023.99 KB" whole.
    const int designed[3] = {70, 85, 90};
    for (int k = 0; k < 3; ++k) {
        // A stored width is used only when it lies between 0 and the screen width; otherwise the
        // designed width applies.
        const int stored = configInt(m_sources.Store, kHeaderKeys[k], -1);
        fraFile->headFile->resizeSection(k + 1, stored >= 0 && stored <= room.width() ? stored : designed[k]);
    }
}

// ---- Start folder

QString TfrmDialogOpen::DriveOf(const QString &path) const
{
    return VolumeRootOf(path, fraDrive->DriveRoots());
}

QString TfrmDialogOpen::ResolveStartPath(const QString &path) const
{
    // Blank input falls back to the current start folder.
    QString result = path.trimmed().isEmpty() ? m_sStartPath : path.trimmed();
    QString wanted;
    for (const QString &root : fraDrive->DriveRoots()) {
        // A path that is a bare drive without its trailing slash, other than "/", is treated as
        // "go to that drive". Example: root "/media/usb/" and path "/media/usb" give wanted
        // "/media/usb/".
        if (root != QLatin1String("/") && result + u'/' == root) {
            wanted = root;
            result.clear();
        }
    }
    if (!wanted.isEmpty()) {
        // For that drive, a folder remembered in m_slDriveFolders wins over the current start
        // folder. Failing both, the drive root itself is used.
        if (!m_sStartPath.isEmpty() && DriveOf(m_sStartPath) == wanted)
            result = m_sStartPath;
        for (const QString &folder : m_slDriveFolders) {
            if (DriveOf(folder) == wanted) {
                result = folder;
                break;
            }
        }
        if (result.isEmpty())
            result = wanted;
    }
    // With nothing else left, the platform's start folder is asked for with no hint.
    if (result.isEmpty())
        result = ShellFolders::startFolder(QString());
    return result;
}

// Keeps at most one folder per drive: a folder on a drive already listed replaces that entry,
// otherwise it is appended.
void TfrmDialogOpen::RememberDriveFolder(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString drive = DriveOf(path);
    for (QString &folder : m_slDriveFolders) {
        if (DriveOf(folder) == drive) {
            folder = path;
            return;
        }
    }
    m_slDriveFolders.append(path);
}

void TfrmDialogOpen::SetStartPath(const QString &path)
{
    m_sStartPath = ResolveStartPath(path);
    RememberDriveFolder(m_sStartPath);
    // The flag makes the next FormShow open this folder even if the dialog was shown before.
    m_startPathNew = true;
}

// ---- Showing and closing

void TfrmDialogOpen::showEvent(QShowEvent *event)
{
    // Only shows started by the program move the dialog and reset it. Shows from the window
    // system, such as a restore, leave both alone.
    if (!event->spontaneous())
        placeOverOwner(this);
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmDialogOpen::FormShow()
{
    // Each showing starts with no result, so a cancel cannot return an earlier file.
    m_sFileName.clear();
    m_accepted = false;
    if (!m_bShown || m_startPathNew) {
        // A start folder handed in since the last showing is opened, not only the first.
        m_bShown = true;
        // The folder may be gone since; the dialog never starts on an error.
        m_sStartPath = ShellFolders::startFolder(m_sStartPath);
        m_startPathNew = false;
        btnFile_File->setChecked(true);
        fraFile->OpenFolder(m_sStartPath, 0);
    } else {
        btnFile_File->setChecked(true);
        // On later showings without a new start folder, the panel reopens its current folder in
        // file mode.
        btnFile_FileClick();
    }
}

void TfrmDialogOpen::done(int result)
{
    // Column widths are stored on every close, after OK and after cancel alike.
    for (int k = 0; k < 3; ++k) {
        if (m_sources.Store)
            m_sources.Store->set(kOption, kHeaderKeys[k], fraFile->headFile->sectionSize(k + 1));
    }
    HideMsg();
    QDialog::done(result);
}

void TfrmDialogOpen::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The preview may take at most two thirds of the dialog. Example: at width 900 the limit is
    // 600, so a 700-pixel preview shrinks to 600.
    const int limit = width() * 2 / 3;
    if (limit < fraFile->pnlPreview->width()) {
        const int total = fraFile->SplitterPreview->width();
        fraFile->SplitterPreview->setSizes({std::max(0, total - limit), limit});
    }
    CentreMsg();
}

// ---- Buttons

void TfrmDialogOpen::btnOkClick()
{
    const QList<int> rows = fraFile->SelectedRows();
    // Nothing happens when the list is empty or nothing is selected; the dialog stays open.
    if (fraFile->RowCount() == 0 || rows.isEmpty())
        return;
    m_sFileName.clear();
    m_slFiles.clear();
    for (int row : rows) {
        // Folder rows are skipped. Only file rows make up the result.
        if (!fraFile->IsItemFile(row))
            continue;
        m_slFiles.append(fraFile->GetItemPath(row));
    }
    // A selection of folders alone does not close the dialog.
    if (m_slFiles.isEmpty())
        return;
    // m_sFileName is the first selected file, for callers that take only one.
    m_sFileName = m_slFiles.first();
    m_accepted = true;
    accept();
}

void TfrmDialogOpen::btnCancelClick()
{
    m_accepted = false;
    reject();
}

void TfrmDialogOpen::OpenFileMode(const QString &folder)
{
    fraFile->OpenFolder(folder, 0);
}

void TfrmDialogOpen::btnFile_FileClick()
{
    OpenFileMode(fraFile->m_sCurPath);
}

void TfrmDialogOpen::btnFile_UpClick()
{
    // The key is posted rather than sent, so the list handles it from the event loop after this
    // click has returned.
    QApplication::postEvent(fraFile->lvFile,
                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
}

void TfrmDialogOpen::btnFile_FavorClick()
{
    btnFile_Favor->setChecked(true);
    const QStringList folders = FilePanel_Folders(m_sources.Lists);
    // The panel's entries are cleared before the favourite folders are put in. The user's sort
    // order is reset for the new list.
    Entries_Clear(fraFile->m_slEntries);
    for (const QString &folder : folders)
        fraFile->m_slEntries.push_back({folder, nullptr});
    fraFile->m_bUserSorted = false;
    fraFile->FillList(1, false);
}

void TfrmDialogOpen::btnFile_HistoryClick()
{
    btnFile_History->setChecked(true);
    const QStringList files = FilePanel_History(m_sources.Lists);
    // Same as the favourites mode, filled with the recent-files list.
    Entries_Clear(fraFile->m_slEntries);
    for (const QString &file : files)
        fraFile->m_slEntries.push_back({file, nullptr});
    fraFile->m_bUserSorted = false;
    fraFile->FillList(2, false);
}

void TfrmDialogOpen::btnFolder_DeskTopClick()
{
    OpenFileMode(specialFolder(ShellFolders::DesktopDirectory));
}

void TfrmDialogOpen::btnFolder_DocumentsClick()
{
    OpenFileMode(specialFolder(ShellFolders::Documents));
}

void TfrmDialogOpen::btnFolder_DownLoadsClick()
{
    // The desktop names its own downloads folder (localised on Korean desktops).
    OpenFileMode(specialFolder(ShellFolders::Downloads));
}

void TfrmDialogOpen::fraDrivebtnDrive1Click(QObject *sender)
{
    // The root of the pressed button, else the first drive button's, else "/". The panel then
    // picks the folder it keeps for that root.
    QString root = TfraDrive::DriveRoot(sender);
    if (root.isEmpty())
        root = TfraDrive::DriveRoot(fraDrive->button(0));
    if (root.isEmpty())
        root = QStringLiteral("/");
    OpenFileMode(fraFile->GetDriveFolder(root));
}

void TfrmDialogOpen::fraFilelvFileDblClick()
{
    // The click has already previewed the file or entered the folder.
    fraFile->lvFileDblClick();
    // btnOkClick closes the dialog only when the selection then holds a file.
    btnOkClick();
}

void TfrmDialogOpen::SetFileMode()
{
    // Already in file mode: nothing changes. Otherwise the mode button is checked and the preview
    // cleared.
    if (btnFile_File->isChecked())
        return;
    btnFile_File->setChecked(true);
    fraFile->ClearPreview();
}

// ---- Message panel

void TfrmDialogOpen::CentreMsg()
{
    const QSize outer = frameGeometry().size();
    // Centred on the dialog's outer size, in the dialog's own coordinates.
    pnlMsg->move((outer.width() - pnlMsg->width()) / 2, (outer.height() - pnlMsg->height()) / 2);
}

void TfrmDialogOpen::ShowMsg(const QString &text, int milliseconds)
{
    // Any running timer is stopped first, so a new message gets its full time.
    HideMsg();
    CentreMsg();
    pnlMsg->setText(text);
    pnlMsg->show();
    pnlMsg->raise();
    // The panel is painted at once, so the message shows even if the event loop is busy.
    pnlMsg->repaint();
    // A negative time is treated as 0, which hides the message at the next pass of the event loop.
    tmMsg->start(std::max(0, milliseconds));
}

void TfrmDialogOpen::HideMsg()
{
    tmMsg->stop();
    pnlMsg->hide();
}

// ---------------------------------------------------------------- entry points

TfrmDialogOpen *DialogOpen_Create(QWidget *owner, TVolumeSource volumes, const TDialogOpenSources &sources)
{
    // An existing instance is returned as it is; the volumes and sources passed in are then not
    // used.
    Q_ASSERT(owner);
    if (TfrmDialogOpen *dialog = DialogOpen_Instance(owner))
        return dialog;
    return new TfrmDialogOpen(owner, std::move(volumes), sources);
}

TfrmDialogOpen *DialogOpen_Instance(const QWidget *owner)
{
    // Only direct children count; a null owner has no dialog.
    return owner ? owner->findChild<TfrmDialogOpen *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void DialogOpen_Free(const QWidget *owner)
{
    // Deleting a null pointer does nothing, so this is harmless when no dialog exists.
    delete DialogOpen_Instance(owner);
}

bool DialogOpen_GetFiles(QWidget *owner, QStringList &files)
{
    files.clear();
    TfrmDialogOpen *dialog = DialogOpen_Create(owner);
    // The dialog is not deleted after exec and is reused at the next call.
    dialog->exec();
    // Without acceptance, files stays empty and the result is false.
    if (dialog->IsAccepted())
        files = dialog->m_slFiles;
    return !files.isEmpty();
}

QString DialogOpen_GetFile(QWidget *owner)
{
    TfrmDialogOpen *dialog = DialogOpen_Create(owner);
    dialog->exec();
    return dialog->IsAccepted() ? dialog->m_sFileName : QString();
}

void DialogOpen_SetPath(QWidget *owner, const QString &path)
{
    // Creates the dialog if needed, so a start folder can be set before the first showing.
    DialogOpen_Create(owner)->SetStartPath(path);
}

bool DialogOpen_IsShown(const QWidget *owner)
{
    const TfrmDialogOpen *dialog = DialogOpen_Instance(owner);
    // m_bShown is set by the first FormShow.
    return dialog && dialog->m_bShown;
}

bool DialogOpen_GetSize(const QWidget *owner, int &width, int &height, int &preview)
{
    const TfrmDialogOpen *dialog = DialogOpen_Instance(owner);
    if (!dialog)
        return false;
    // The outer frame size, matching what placeOverOwner places.
    const QSize outer = dialog->frameGeometry().size();
    width = outer.width();
    height = outer.height();
    preview = dialog->fraFile->pnlPreview->width();
    return true;
}

bool DialogOpen_SetFileMode(const QWidget *owner)
{
    TfrmDialogOpen *dialog = DialogOpen_Instance(owner);
    if (!dialog)
        return false;
    dialog->SetFileMode();
    return true;
}

void DialogOpen_ShowMsg(const QWidget *owner, const QString &text, int milliseconds)
{
    if (TfrmDialogOpen *dialog = DialogOpen_Instance(owner))
        dialog->ShowMsg(text, milliseconds);
}

bool DialogOpen_GetHistory(const QWidget *owner, QStringList &list)
{
    const TfrmDialogOpen *dialog = DialogOpen_Instance(owner);
    // Without a dialog the lists are asked for with null sources. The result is always true.
    list = FilePanel_History(dialog ? dialog->Sources().Lists : nullptr);
    return true;
}

bool DialogOpen_GetFolders(const QWidget *owner, QStringList &list)
{
    const TfrmDialogOpen *dialog = DialogOpen_Instance(owner);
    list = FilePanel_Folders(dialog ? dialog->Sources().Lists : nullptr);
    return true;
}

/*
 * Turns the machine's mount table into a row of volume buttons. SystemVolumes filters the
 * QStorageInfo mounts through IsUserVolume and labels them with VolumeLabel. TfraDrive takes a
 * list from its source, adds the trailing slash to each root and sorts it, and UpdateDrives then
 * fills a fixed pool of buttons, storing each root in a dynamic property that DriveRoot reads
 * back. The timer starts only in UpdateDrives; each rebuild compares the new list with m_lastList,
 * which DriveRoots also reports.
 */
#include "forms/Frame_DrivePanel.h"

#include <QHBoxLayout>
#include <QStorageInfo>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The property name that UpdateDrives sets and DriveRoot reads.
const char *const kRootProperty = "volumeRoot";
constexpr int kLabelMax = 8;
constexpr int kButtonWidth = 28;

bool isNetworkFs(const QString &fsType)
{
    static const QStringList network = {
        QStringLiteral("nfs"),   QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("9p"),   QStringLiteral("afs"),  QStringLiteral("ncpfs")};
    // The match is exact, so a network type missing from this list falls through to the device
    // test in IsUserVolume.
    return network.contains(fsType);
}

QString withSlash(const QString &root)
{
    return root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
}

} // namespace

bool IsUserVolume(const QString &root, const QString &device, const QString &fsType)
{
    if (root == QLatin1String("/"))
        return true;
    // These FUSE types are rejected before the general "fuse." rule below, which would otherwise
    // admit them, so the order of these tests matters.
    if (fsType == QLatin1String("squashfs") || fsType == QLatin1String("fuse.portal") ||
        fsType == QLatin1String("fuse.gvfsd-fuse"))
        return false;
    if (isNetworkFs(fsType) || fsType.startsWith(QLatin1String("fuse.")) ||
        fsType == QLatin1String("fuseblk"))
        return true;
    // For example, "/dev/sda1" passes, while "/dev/loop3" and a device such as "tmpfs" do not.
    return device.startsWith(QLatin1String("/dev/")) && !device.startsWith(QLatin1String("/dev/loop"));
}

QString VolumeLabel(const QString &root, const QString &name)
{
    if (root == QLatin1String("/"))
        return root;
    QString label = name.trimmed();
    if (label.isEmpty()) {
        QString path = root;
        // Trailing slashes are stripped so that the last component is the folder name:
        // "/media/usb/" becomes "/media/usb", and the label becomes "usb".
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        label = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // For example, "MyExternalDisk" becomes "MyExtern".
    return label.left(kLabelMax);
}

QList<TVolume> SystemVolumes()
{
    QList<TVolume> found;
    for (const QStorageInfo &info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady())
            continue;
        const QString root = info.rootPath();
        if (!IsUserVolume(root, QString::fromUtf8(info.device()), QString::fromUtf8(info.fileSystemType())))
            continue;
        // The stored root gets a trailing slash, so that the prefix test in VolumeRootOf cannot
        // match "/media/usb" inside "/media/usb2/...".
        found.append({withSlash(root), VolumeLabel(root, info.name())});
    }
    std::sort(found.begin(), found.end(), [](const TVolume &a, const TVolume &b) { return a.root < b.root; });
    return found;
}

QString VolumeRootOf(const QString &path, const QStringList &roots)
{
    // The path gets a slash too, so a path equal to a volume root matches it: "/media/usb" becomes
    // "/media/usb/".
    const QString folder = withSlash(path);
    QString best = QStringLiteral("/");
    for (const QString &root : roots) {
        // The longest matching root wins. With roots "/", "/media/" and "/media/usb/", the path
        // "/media/usb/a.txt" gives "/media/usb/", and a path matching no root keeps the starting
        // value "/".
        if (root.size() > best.size() && folder.startsWith(root))
            best = root;
    }
    return best;
}

TfraDrive::TfraDrive(QWidget *parent, TVolumeSource source) : QFrame(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("fraDrive"));
    setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The pool is made once; UpdateDrives only relabels or hides buttons, so volumes past
    // ButtonCount get no button.
    for (int k = 0; k < ButtonCount; ++k) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("btnDrive%1").arg(k + 1));
        button->setAutoRaise(true);
        button->setMinimumWidth(kButtonWidth);
        button->setText(QStringLiteral("/"));
        connect(button, &QToolButton::clicked, this, [this, button] {
            // OnDriveClick may be unset; a click then does nothing.
            if (OnDriveClick)
                OnDriveClick(button);
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    row->addStretch(1);
    tmDriveCheck = new QTimer(this);
    tmDriveCheck->setInterval(CheckInterval);
    connect(tmDriveCheck, &QTimer::timeout, this, &TfraDrive::tmDriveCheckTimer);
}

TfraDrive::~TfraDrive() = default;

QList<TVolume> TfraDrive::GetDriveList() const
{
    // With no source the list is empty. The roots get their slash and the list is sorted again,
    // because a source handed in need not follow the form SystemVolumes produces.
    QList<TVolume> list = m_source ? m_source() : QList<TVolume>();
    for (TVolume &volume : list)
        volume.root = withSlash(volume.root);
    std::sort(list.begin(), list.end(), [](const TVolume &a, const TVolume &b) { return a.root < b.root; });
    return list;
}

void TfraDrive::UpdateDrives()
{
    const QList<TVolume> list = GetDriveList();
    // TVolume equality covers both the root and the label, so a renamed volume also causes a
    // rebuild. m_built forces the first call through, even when the list is empty.
    if (m_built && list == m_lastList)
        return;
    tmDriveCheck->stop();
    m_built = true;
    m_lastList = list;
    for (int k = 0; k < ButtonCount; ++k) {
        QToolButton *button = m_buttons[k];
        if (k < list.size()) {
            button->setText(list[k].label);
            button->setToolTip(list[k].root);
            button->setProperty(kRootProperty, list[k].root);
            button->setVisible(true);
        } else {
            button->setVisible(false);
            // A hidden button loses its root, so DriveRoot gives an empty string for it.
            button->setProperty(kRootProperty, QString());
        }
    }
    tmDriveCheck->start();
}

void TfraDrive::tmDriveCheckTimer()
{
    UpdateDrives();
}

QToolButton *TfraDrive::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

QString TfraDrive::DriveRoot(const QObject *button)
{
    return button ? button->property(kRootProperty).toString() : QString();
}

QStringList TfraDrive::DriveRoots() const
{
    QStringList roots;
    // The roots come from the last rebuild, not from a fresh query, so the list is empty before
    // the first UpdateDrives.
    for (const TVolume &volume : m_lastList)
        roots.append(volume.root);
    return roots;
}

bool TfraDrive::IsChecking() const
{
    return tmDriveCheck->isActive();
}

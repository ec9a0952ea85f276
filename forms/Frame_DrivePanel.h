#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class QToolButton;

// A mounted volume a user opens files from: the volume's key is its mount root.
struct TVolume {
    QString root;  // the mount root with one trailing "/" ("/", "/media/usb/")
    QString label; // the short text of its button
    bool operator==(const TVolume &) const = default;
};

// Where the drive panel learns which volumes exist; tests hand in their own.
using TVolumeSource = std::function<QList<TVolume>()>;

// Whether a mount is one a user opens files from: the root "/", block devices other than
// loop devices (snap packages), network shares and FUSE mounts; pseudo and in-memory
// file systems are not.
bool IsUserVolume(const QString &root, const QString &device, const QString &fsType);
// The mounted volumes of this machine that IsUserVolume admits, ordered by root.
QList<TVolume> SystemVolumes();
// The button text of a mount root: "/" for the root, else the volume name or the last
// component of the root, at most eight characters.
QString VolumeLabel(const QString &root, const QString &name);
// The root among roots (each ending with "/") that holds path, the longest that
// matches; "/" when none does. Paths are compared exactly: the file system is
// case-sensitive.
QString VolumeRootOf(const QString &path, const QStringList &roots);

// One flat button per mounted volume, so that a touch user reaches a volume with one
// tap. A timer checks the volumes once a second and rebuilds the buttons when the set
// changed. The owner wires OnDriveClick; a button's volume is DriveRoot(button).
class TfraDrive : public QFrame {
    Q_OBJECT

public:
    static constexpr int ButtonCount = 14;
    static constexpr int CheckInterval = 1000; // milliseconds

    explicit TfraDrive(QWidget *parent = nullptr, TVolumeSource source = SystemVolumes);
    ~TfraDrive() override;

    // The volumes present, ordered by root.
    QList<TVolume> GetDriveList() const;
    // Rebuilds the buttons when the volumes differ from the last rebuild, and on the
    // first call in any case (with no volume every button is hidden), then keeps the
    // check timer running.
    void UpdateDrives();
    // The timer's tick.
    void tmDriveCheckTimer();

    QToolButton *button(int index) const;
    // The mount root a button stands for; empty for anything else.
    static QString DriveRoot(const QObject *button);
    // The roots of the last rebuild.
    QStringList DriveRoots() const;
    bool IsChecking() const;

    std::function<void(QToolButton *sender)> OnDriveClick;

private:
    TVolumeSource m_source;
    QList<TVolume> m_lastList;
    bool m_built = false;
    QList<QToolButton *> m_buttons;
    QTimer *tmDriveCheck = nullptr;
};

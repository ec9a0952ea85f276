/*
 * Keeps one running instance per user and program folder: three shared blocks (main, file, lock)
 * are named after a key hashed from the program folder, the main block records the running
 * process, and that process listens on a local socket. Instance_Start opens the blocks and reads
 * the record. If another live process is recorded, it writes the first file to the file block and
 * sends one message line over the socket after checking the peer's pid and uid; otherwise it
 * listens and records itself. On the listening side, serveClient checks the peer's uid, reads one
 * line and posts UM_OPENFILE to the receiver set by Instance_SetReceiver. All state sits in one
 * function-static TInstanceState, and the block functions do nothing until Instance_Create has
 * run.
 */
#include "services/Instance.h"

#include "core/Muexec.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Used both for connecting and for waiting until the message line is written.
constexpr int kConnectMs = 2000;
// How long sendHandOver waits for the answer; no answer in time still counts as handed over.
constexpr int kAnswerMs = 5000;
// A client that has not said its line by then is dropped.
constexpr int kIdleMs = 5000;
// "1350 1 0\n" and a little room; a longer line is not ours.
constexpr qsizetype kMaxLineBytes = 64;
// Sent back only for a line that parses; any other line is closed without an answer.
const QByteArray kAnswer = "1\n";

// The key is empty before Instance_Create and after Instance_Free; receiver is a QPointer, so a
// destroyed receiver makes deliver drop messages.
struct TInstanceState {
    QString key;
    std::unique_ptr<TMuExec> main;
    std::unique_ptr<TMuExec> file;
    std::unique_ptr<TMuExec> lock;
    std::unique_ptr<QLocalServer> server;
    QPointer<QObject> receiver;
};

TInstanceState &state()
{
    static TInstanceState s;
    return s;
}

// Null before Instance_Create or after Instance_Free, so every caller then returns 0 or false.
TMuExec *block(TInstanceBlock which)
{
    auto &s = state();
    switch (which) {
    case TInstanceBlock::Main:
        return s.main.get();
    case TInstanceBlock::File:
        return s.file.get();
    case TInstanceBlock::Lock:
        return s.lock.get();
    }
    return nullptr;
}

int openBlock(TInstanceBlock which)
{
    TMuExec *b = block(which);
    return b ? b->Open() : 0;
}

// lstat does not follow a link, so a link to a folder is refused; the folder must belong to the
// effective user with no group or other permission bits, and a relative or empty path is refused.
bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) ||
        ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// XDG_RUNTIME_DIR is used only when it passes isPrivateFolder; otherwise the temporary folder is
// used.
QString socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    return TempFolder::path();
}

// Removes a socket file left at path; anything else there is left alone.
// False when something other than a socket is in the way.
bool removeStaleSocket(const QString &path)
{
    // Nothing at the path counts as removed (true); a socket owned by another user also gives
    // false, as does a failed unlink.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return true;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::unlink(name.constData()) == 0;
}

// The process and user at the other end of a connected local socket.
bool peerOf(const QLocalSocket &socket, pid_t &pid, uid_t &uid)
{
    // A short or failed SO_PEERCRED answer gives false, so the caller rejects the peer.
    ucred cred{};
    socklen_t length = sizeof cred;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    pid = cred.pid;
    uid = cred.uid;
    return true;
}

QByteArray messageLine(int message, int wParam, int lParam)
{
    return QByteArray::number(message) + ' ' + QByteArray::number(wParam) + ' ' + QByteArray::number(lParam) +
           '\n';
}

// "1350 w l": only the hand-over message comes from outside, its first
// parameter 0 (come to the front) or 1 (open the file block).
bool parseMessageLine(const QByteArray &line, int &wParam, int &lParam)
{
    // trimmed drops the newline; "1350 1 0\n" splits into three parts, while a doubled space makes
    // an empty part whose toInt fails, so the line is refused.
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 3)
        return false;
    bool ok[3] = {};
    const int message = parts[0].toInt(&ok[0]);
    wParam = parts[1].toInt(&ok[1]);
    lParam = parts[2].toInt(&ok[2]);
    return ok[0] && ok[1] && ok[2] && message == UM_OPENFILE && (wParam == 0 || wParam == 1);
}

void deliver(int wParam, int lParam)
{
    if (QObject *receiver = state().receiver.data())
        PostMessage(receiver, UM_OPENFILE, wParam, lParam);
}

// One client of the running instance: a single line, answered once, then closed.
void serveClient(QLocalSocket *socket)
{
    pid_t pid = 0;
    uid_t uid = 0;
    // The peer's uid is checked before anything is read; another user's connection is aborted and
    // deleted at once.
    if (!peerOf(*socket, pid, uid) || uid != ::geteuid()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Without a line within kIdleMs, the socket is aborted.
    QTimer::singleShot(kIdleMs, socket, [socket] { socket->abort(); });
    // Shared by every copy of the lambda, so readyRead after the line has been taken is ignored.
    auto done = std::make_shared<bool>(false);
    const auto readLine = [socket, done] {
        if (*done)
            return;
        if (!socket->canReadLine()) {
            // More than kMaxLineBytes buffered without a newline cannot be a message line.
            if (socket->bytesAvailable() > kMaxLineBytes)
                socket->abort();
            return;
        }
        *done = true;
        const QByteArray line = socket->readLine(kMaxLineBytes + 1);
        int wParam = 0;
        int lParam = 0;
        if (parseMessageLine(line, wParam, lParam)) {
            deliver(wParam, lParam);
            socket->write(kAnswer);
            socket->flush();
        }
        socket->disconnectFromServer();
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, readLine);
    // Bytes may have arrived before readyRead was connected, so they are read now.
    if (socket->bytesAvailable() > 0)
        readLine();
}

// Succeeds once the line is written; the answer is waited for but not required.
bool sendHandOver(QLocalSocket &socket, int wParam)
{
    socket.write(messageLine(UM_OPENFILE, wParam, 0));
    if (!socket.waitForBytesWritten(kConnectMs))
        return false;
    // The answer says the message was taken; a busy instance may still take it later.
    if (socket.waitForReadyRead(kAnswerMs))
        socket.readAll();
    return true;
}

} // namespace

// A null target is ignored; the event is queued and handled later by the target's event loop,
// which takes ownership of it.
void PostMessage(QObject *target, int message, int wParam, int lParam)
{
    if (target)
        QCoreApplication::postEvent(target, new TMuMessageEvent(message, wParam, lParam));
}

QString Instance_BaseName()
{
    if (!QCoreApplication::instance())
        return QStringLiteral("marlune");
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QStringLiteral("marlune") : name;
}

// Example: the folder's canonical path is hashed with SHA-256, and the first 12 hex digits (48
// bits) follow the base name and "-".
QString Instance_Key(const QString &baseName, const QString &programFolder)
{
    // One folder reached by two spellings (a link, a trailing "/") is one key.
    const QFileInfo info(programFolder);
    // canonicalFilePath is empty for a folder that does not exist, so the cleaned absolute path is
    // used instead.
    QString folder = info.exists() ? info.canonicalFilePath() : QString();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    // 48 bits tell folders apart and keep the socket path short.
    return baseName + QLatin1Char('-') + QString::fromLatin1(hash.left(12));
}

void Instance_Create(const QString &baseName, const QString &programFolder)
{
    // Freeing first closes any server, so a second Create leaves the instance not listening.
    Instance_Free();
    auto &s = state();
    s.key = Instance_Key(baseName.isEmpty() ? Instance_BaseName() : baseName,
                         programFolder.isEmpty() ? ProgramFolder::folder() : programFolder);
    s.main = std::make_unique<TMuExec>(s.key);
    s.file = std::make_unique<TMuExec>(s.key + QStringLiteral("_File"));
    s.lock = std::make_unique<TMuExec>(s.key + QStringLiteral("_Lock"));
}

void Instance_Free()
{
    auto &s = state();
    // The server is closed before the blocks named after the key go.
    if (s.server)
        s.server->close();
    s.server.reset();
    s.main.reset();
    s.file.reset();
    s.lock.reset();
    s.key.clear();
}

QString Instance_Name()
{
    return state().key;
}

int Instance_OpenMain()
{
    return openBlock(TInstanceBlock::Main);
}
int Instance_OpenFile()
{
    return openBlock(TInstanceBlock::File);
}
int Instance_OpenLock()
{
    return openBlock(TInstanceBlock::Lock);
}

bool Instance_Read(QString &out, TInstanceBlock which)
{
    out.clear();
    TMuExec *b = block(which);
    return b && b->Read(out);
}

bool Instance_Save(const QString &text, TInstanceBlock which)
{
    TMuExec *b = block(which);
    return b && b->Save(text);
}

bool Instance_SaveHandle(int handle, TInstanceBlock which)
{
    TMuExec *b = block(which);
    return b && b->Save(handle);
}

// Reads up to the first zero unit; a text of kHandOverUnits - 1 units or more may have been cut
// and is refused.
bool Instance_ReadFile(QString &out)
{
    out.clear();
    TMuExec *b = block(TInstanceBlock::File);
    if (!b)
        return false;
    // One unit more than we take, to tell a text that fits from one that was cut.
    std::vector<char16_t> buffer(kHandOverUnits + 1);
    if (!b->Read(buffer.data(), static_cast<int>(buffer.size())))
        return false;
    const QString text = QString::fromUtf16(buffer.data());
    if (text.size() > kHandOverUnits - 1)
        return false;
    out = text;
    return true;
}

bool Instance_SaveFile(const QString &text)
{
    return Instance_Save(text, TInstanceBlock::File);
}

// The path is the socket folder, the safe block name, the effective uid and the listener's pid
// joined by "/" and ".", so each process and user has its own name.
QString Instance_ServerName(int handle)
{
    QString base = Instance_Name();
    if (base.isEmpty())
        base = Instance_Key(Instance_BaseName(), ProgramFolder::folder());
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + TempFolder::safeName(TMuExec::BlockName(base)) + QLatin1Char('.') +
           QString::number(::geteuid()) + QLatin1Char('.') + QString::number(handle);
}

bool Instance_Listen()
{
    auto &s = state();
    if (s.server)
        return true;
    // Named after this process's pid, which is what senders look up when the record holds no
    // server path.
    const QString path = Instance_ServerName(static_cast<int>(::getpid()));
    if (path.isEmpty() || !removeStaleSocket(path))
        return false;
    auto server = std::make_unique<QLocalServer>();
    // UserAccessOption limits the socket file to the current user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return false;
    QLocalServer *raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw] {
        // Every pending connection is served, since one signal may stand for several.
        while (QLocalSocket *socket = raw->nextPendingConnection())
            serveClient(socket);
    });
    s.server = std::move(server);
    return true;
}

bool Instance_IsListening()
{
    return state().server != nullptr;
}

void Instance_SetReceiver(QObject *receiver)
{
    state().receiver = receiver;
}

// A relative argument is resolved against this process's current folder before it is handed to
// another process.
QString Instance_AbsolutePath(const QString &argument)
{
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('/')))
        return argument;
    return QDir::current().absoluteFilePath(argument);
}

bool Instance_ReadRecord(TInstanceRecord &out)
{
    out = {};
    QString text;
    if (!Instance_Read(text, TInstanceBlock::Main))
        return false;
    // Record lines: pid, start stamp, server path; the pid itself comes from the block's own Read,
    // and fewer than three lines leave started 0 and server empty.
    const QStringList lines = text.split(QLatin1Char('\n'));
    out.pid = block(TInstanceBlock::Main)->Read();
    if (lines.size() >= 3) {
        out.started = lines.at(1).toULongLong();
        // Only a full path; anything else leaves the usual name in force.
        if (lines.at(2).startsWith(QLatin1Char('/')))
            out.server = lines.at(2);
    }
    return true;
}

bool Instance_SaveRecord()
{
    const int pid = static_cast<int>(::getpid());
    const QString server = state().server ? state().server->fullServerName() : QString();
    return Instance_Save(QString::number(pid) + QLatin1Char('\n') +
                         QString::number(TMuExec::ProcessStamp(pid)) + QLatin1Char('\n') + server);
}

bool Instance_RecordIsAlive(const TInstanceRecord &record)
{
    if (!TMuExec::IsLiveInstance(record.pid))
        return false;
    // A stamp of 0 accepts any live pid; otherwise the stamp must match, so a reused pid is not
    // taken for the instance.
    return record.started == 0 || TMuExec::ProcessStamp(record.pid) == record.started;
}

bool Instance_HandOver(int handle, const QString &file, const QString &server)
{
    // Refuses this process's own pid and a handle that is not a live instance.
    if (handle <= 0 || handle == static_cast<int>(::getpid()) || !TMuExec::IsLiveInstance(handle))
        return false;
    const QString path = server.isEmpty() ? Instance_ServerName(handle) : server;
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    pid_t pid = 0;
    uid_t uid = 0;
    // The peer must be the recorded process itself, not another program listening at the path.
    if (!peerOf(socket, pid, uid) || pid != handle || uid != ::geteuid())
        return false;
    const bool withFile = !file.isEmpty();
    // The file is written only after the peer is verified, so a refused connection leaves the file
    // block untouched.
    if (withFile && !Instance_SaveFile(file))
        return false;
    return sendHandOver(socket, withFile ? 1 : 0);
}

// True only when the files went to another instance; false means this process runs on its own.
bool Instance_Start(const QStringList &files, bool execute)
{
    Instance_OpenMain();
    Instance_OpenFile();
    Instance_OpenLock();
    TInstanceRecord record;
    Instance_ReadRecord(record);
    const bool other = record.pid > 0 && record.pid != static_cast<int>(::getpid());
    if (execute && other &&
        Instance_HandOver(record.pid, Instance_AbsolutePath(files.value(0)), record.server))
        return true;
    if (execute && other && Instance_RecordIsAlive(record)) {
        // An instance that runs but did not answer (busy, or its socket is out
        // of reach): this start runs on its own and leaves the record to it.
        qWarning("Marlune: the running instance (process %d) does not answer; opening another window",
                 record.pid);
        return false;
    }
    // The recorded instance is gone: its socket goes with it.
    if (other) {
        // When the record names its own server path, the default name for that pid is removed too.
        removeStaleSocket(record.server.isEmpty() ? Instance_ServerName(record.pid) : record.server);
        if (!record.server.isEmpty())
            removeStaleSocket(Instance_ServerName(record.pid));
    }
    // Failures to listen or to save the record are not reported; the start still runs.
    Instance_Listen();
    Instance_SaveRecord();
    return false;
}

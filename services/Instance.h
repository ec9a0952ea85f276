#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

// Messages of the program's windows. They travel as Qt events of the same
// numbers; UM_OPENFILE also reaches a running instance from a second start.
constexpr int UM_OPENFILE = 1350;   // open the path handed over in the file block
constexpr int UM_FILECLOSE = 2029;  // close the current document
constexpr int UM_FILEDELETE = 2030; // delete the current document

// A window message with its two parameters.
class TMuMessageEvent : public QEvent {
public:
    explicit TMuMessageEvent(int message, int wParam = 0, int lParam = 0)
        : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam)
    {
    }

    int Message() const { return static_cast<int>(type()); }
    bool IsProgramMessage() const { return IsProgramMessage(Message()); }
    static bool IsProgramMessage(int message)
    {
        return message == UM_OPENFILE || message == UM_FILECLOSE || message == UM_FILEDELETE;
    }

    const int WParam;
    const int LParam;
};

// Posts a message to a window's event queue.
void PostMessage(QObject *target, int message, int wParam = 0, int lParam = 0);

// The single-instance hand-over.
//
// Three shared-memory blocks named after the instance key (the executable's
// base name and the program folder, see Instance_Key): the main
// block holds the record of the instance that runs (its process id, the start
// time of that process and the full path of its socket, one per line), the
// "_File" block the document a second start hands over, the "_Lock" block
// nothing. The running instance listens on a local socket of its own (see
// Instance_ServerName); a second start checks that the recorded process is
// alive, connects to the recorded path (which may lie in another login's
// runtime folder), makes sure the peer is that very process of this user,
// stores its file and sends UM_OPENFILE. A start that cannot confirm the
// instance takes the block over only when the recorded process is gone; while
// it runs, the start opens a window of its own and leaves the record alone.
enum class TInstanceBlock { Main, File, Lock };

// The executable's file name without folder and extension.
QString Instance_BaseName();

// The name of one program folder's instance: the base name and a short hash of
// the folder's canonical path. The blocks and the socket are the user's own
// already, so readers of two program folders (two installations, or test
// programs each with a folder of their own) run side by side, while starts of
// one folder hand over to each other.
QString Instance_Key(const QString &baseName, const QString &programFolder);

// Releases any blocks, then makes the three block objects (not opened yet)
// named after the key of baseName (the executable's base name when empty) and
// programFolder (the program folder, see ProgramFolder::folder, when empty).
void Instance_Create(const QString &baseName = QString(), const QString &programFolder = QString());
// Closes the blocks, stops listening and forgets both.
void Instance_Free();
// The key the blocks were made with; empty when none exist.
QString Instance_Name();

// Open (create or join) one block and return the integer value of its text;
// 0 when the block objects do not exist or the block cannot be opened.
int Instance_OpenMain();
int Instance_OpenFile();
int Instance_OpenLock();

// Copies a block's text out or stores a text; false when the block is missing.
bool Instance_Read(QString &out, TInstanceBlock block);
bool Instance_Save(const QString &text, TInstanceBlock block = TInstanceBlock::Main);
// Stores an instance's process id as decimal text.
bool Instance_SaveHandle(int handle, TInstanceBlock block = TInstanceBlock::Main);

// What the main block says about the running instance.
struct TInstanceRecord {
    int pid = 0;
    quint64 started = 0; // 0 when the record does not say
    QString server;      // empty when the record does not say
};
// Reads the main block's record; false when the block is missing.
bool Instance_ReadRecord(TInstanceRecord &out);
// Records this process, listening at its socket, as the running instance.
bool Instance_SaveRecord();
// Whether the recorded process still runs: the same id of this user, started
// at the recorded time when the record says.
bool Instance_RecordIsAlive(const TInstanceRecord &record);

// The most text units the receiving side takes from the file block, the
// terminator included.
constexpr int kHandOverUnits = 8192;
// The handed-over path. The copy stops at kHandOverUnits; a longer text is
// refused (empty, false) rather than cut into a different path.
bool Instance_ReadFile(QString &out);
bool Instance_SaveFile(const QString &text);

// The local socket on which the instance with that process id listens: inside
// $XDG_RUNTIME_DIR when it is a private folder of this user, else inside the
// private temporary folder; named from the key, the user id and the id.
QString Instance_ServerName(int handle);

// Makes this process reachable for later starts: listens on its socket (user
// only) and posts each UM_OPENFILE that arrives to the receiver set with
// Instance_SetReceiver. False when the socket cannot be made.
bool Instance_Listen();
bool Instance_IsListening();
// The object that gets the messages of later starts (the main window); the
// hand-over keeps only a guarded pointer.
void Instance_SetReceiver(QObject *receiver);

// A command-line document as the running instance must see it: a relative path
// joined to this process's current folder. Empty stays empty.
QString Instance_AbsolutePath(const QString &argument);

// The second start's side: when handle is a live process of this user (not this
// one) that answers on its socket (server, else Instance_ServerName(handle)),
// stores file (when not empty) in the file block and sends UM_OPENFILE to it.
// True when the running instance got the message, so this start may end; false
// when this start must run itself.
bool Instance_HandOver(int handle, const QString &file, const QString &server = QString());

// The start-up decision, with the blocks already created: hands the first
// document over to a running instance (true: the caller ends with 0), or
// runs this process (false): as the running instance, unless the recorded
// instance still runs without answering. execute is "App.Execute".
bool Instance_Start(const QStringList &files, bool execute);

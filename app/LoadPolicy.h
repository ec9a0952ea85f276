#pragma once

// What each command of the main window does while a large document shows its first
// page and the rest still loads. A command that changes the text or how it reads
// waits for the whole text (app/WholeTextWait.h): run on the first page, the end of
// the load would undo it or decode and lay out the file under settings that changed
// half-way. A command that leaves the document (closing it, opening its neighbour,
// reading it again) stops the load and goes on. The rest act at once: they change
// nothing the load makes, or what they open waits its turn behind the load.

#include <QStringView>

#include <optional>

enum class TLoadPolicy {
    Acts,
    WaitsForWholeText,
    StopsLoad,
};

// The policy of the command of that object name; none for a name not listed, which
// the command table then treats as waiting.
std::optional<TLoadPolicy> CommandLoadPolicy(QStringView name);

// How a command of that name is kept while it waits for the whole text, and how it
// meets the commands kept around it.
enum class TWaitKind {
    // Runs in its turn on its own: a move, a save, a search.
    InTurn,
    // Opens a dialog: after the load the keys pressed after it would go to that dialog,
    // not to the document.
    OpensDialog,
    // Only sets a state of how the text reads (encoding, spacing, font size): a run of
    // such commands ends in the state they leave, at the cost of one layout.
    SetsState,
    // Sets a state that the same command, run again at once, sets back.
    Toggles,
};
// The kind of the command of that name; InTurn for a name not listed. Ways into a
// command that are not its action (a panel's button, a key the window handles) are
// listed under the names they wait by.
TWaitKind CommandWaitKind(QStringView name);

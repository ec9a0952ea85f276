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

// Whether a waiting command of that name, asked for again, is kept once: it opens a
// dialog, and after the load the same keys would find that dialog open. Every other
// command waits as often as it is asked for.
bool CommandWaitsOnce(QStringView name);

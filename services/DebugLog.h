#pragma once

#include <QString>

// The debug log "aaa.log" in the program's writable folder (the program folder, or the
// folder MARLUNE_HOME names): diagnostics of the drawing, written only while "App.Debug"
// is on. The file grows without limit; the program never truncates it.

// Where the log is written.
QString DebugLog_FilePath();

// The text as one log line: a backslash doubled, LF, CR and TAB as "\n", "\r" and
// "\t", other control characters as "\xHH" or "\uHHHH". A name that holds a line
// break thus cannot forge a line of its own.
QString DebugLog_Escaped(const QString &text);

// Appends the text (DebugLog_Escaped) and a line end as UTF-8 when on ("App.Debug").
// The file is opened and closed for every line, never through a symbolic link and
// only when it is a plain file; false (and nothing written) when it cannot be opened
// that way or the setting is off.
bool WriteLog(bool on, const QString &text);

// A line of the debug log, for callers that do not need to know whether it was written.
inline void DebugLog(bool on, const QString &text)
{
    WriteLog(on, text);
}

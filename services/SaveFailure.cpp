/*
 * Turns a write failure reason into a message in the interface's language with the file's name
 * filled in.
 */
#include "services/SaveFailure.h"

#include "services/MuLang.h"

namespace {

QString textOf(SafeFile::TWriteFailure reason)
{
    // Each listed reason has its own text key; None, Other and any value not listed fall through
    // to the general failure text.
    switch (reason) {
    case SafeFile::TWriteFailure::ReadOnlyFile:
        return Lang_GetString(QStringLiteral("SaveReadOnlyFile"));
    case SafeFile::TWriteFailure::ReadOnlyFolder:
        return Lang_GetString(QStringLiteral("SaveReadOnlyFolder"));
    case SafeFile::TWriteFailure::NoSpace:
        return Lang_GetString(QStringLiteral("SaveNoSpace"));
    case SafeFile::TWriteFailure::Gone:
        return Lang_GetString(QStringLiteral("SaveGone"));
    case SafeFile::TWriteFailure::NoMemory:
        return Lang_GetString(QStringLiteral("SaveNoMemory"));
    case SafeFile::TWriteFailure::NotAFile:
        return Lang_GetString(QStringLiteral("SaveNameNotAFile"));
    case SafeFile::TWriteFailure::ChangedWhileCopying:
        return Lang_GetString(QStringLiteral("SaveCopyChangedShort"));
    case SafeFile::TWriteFailure::None:
    case SafeFile::TWriteFailure::Other:
        break;
    }
    return Lang_GetString(QStringLiteral("SaveFailed"));
}

} // namespace

QString SaveFailure_Message(const QString &fileName, SafeFile::TWriteFailure reason)
{
    // The file name fills the lowest-numbered placeholder of the translated text.
    return textOf(reason).arg(fileName);
}

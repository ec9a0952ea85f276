#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

// Whole-file writes that never leave a half-written file behind: the bytes go
// to a temporary file beside the target, which is renamed over the target only
// when everything was written. On failure the old file stays as it was.
namespace SafeFile {

// Writes bytes as the whole content of path. False when any step failed.
bool writeWhole(const QString &path, QByteArrayView bytes);

// As above; the file gets exactly the given permissions (a new file and an
// existing one alike), set before any byte is written.
bool writeWhole(const QString &path, QByteArrayView bytes, QFileDevice::Permissions permissions);

// Copies the file from onto to. A new destination gets the source's
// permissions, an existing one keeps its own. False when the source cannot be
// read or the destination cannot be written; the old destination then survives.
bool copyFile(const QString &from, const QString &to);

} // namespace SafeFile

#pragma once

// What every fuzz target shares. Linked into each target, it gives the process a
// private root folder before anything runs: $TMPDIR, the XDG folders and
// MARLUNE_HOME point inside it, Qt uses the offscreen platform, and the root is
// removed at exit. So a target never touches the user's files or needs a display.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzEnv {

// The private root of this process.
QString root();

// Writes the input to a file of that name in a folder of the root (replacing it);
// the path, or an empty text when it cannot be written.
QString writeInput(const QString &name, const uint8_t *data, size_t size);

// A QCoreApplication for units that ask for the program's folder; made once.
void ensureCoreApplication();

// Reads the input as UTF-16 units (an odd last byte dropped).
QString utf16(const uint8_t *data, size_t size);

// Reads the input as UTF-16LE units (an odd last byte dropped) or as UTF-8.
QString decode(const uint8_t *data, size_t size, bool utf16);

// Takes the first byte of the input (0 when empty) and moves past it.
uint8_t takeByte(const uint8_t *&data, size_t &size);

} // namespace FuzzEnv

namespace FuzzEnv {

// Writes a zip file built from a member list, so that targets of the container tree
// get archives with valid checksums however the input is mutated. The description
// is name, content, name, content, ... split at the byte sep (0 at the top level);
// a member whose content begins with the byte sep + 1 holds, after that byte, the
// description of a nested zip split at sep + 1 (three levels at most). Members are
// stored uncompressed. False when the file cannot be written.
bool writeZip(const QString &path, const QByteArray &description, char sep = 0);

} // namespace FuzzEnv

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The "ANSI code page" of 8-bit text without a byte-order mark: CP949 (Korean,
// a superset of EUC-KR), converted through the C library's iconv. Safe to call
// from any thread.
namespace AnsiCodePage {

// Decodes CP949 bytes. A byte that starts no valid character becomes U+FFFD
// and decoding goes on with the next byte; a character cut off at the end
// becomes one U+FFFD.
QString fromAnsi(QByteArrayView bytes);

// Encodes text as CP949. A character CP949 cannot hold (and a lone surrogate)
// becomes one "?".
QByteArray toAnsi(QStringView text);

} // namespace AnsiCodePage

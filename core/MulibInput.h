#pragma once

#include <QString>

// Checks and formatters for the Korean number forms a data-entry control types in:
// digit strings, telephone, bank account, driver's licence, resident and business
// registration numbers and postcodes. Formatters join their groups with "-" and
// leave out an empty group together with its "-".

// True when every unit is an ASCII digit (an empty text too).
bool CheckNum(const QString &text);

// True when the first unit is a digit and every other one a digit or "-".
bool CheckTel(const QString &text);

// True for more than 4 units, all digits, beginning with "0", "15" or "16"
// (the national short numbers).
bool CheckTelEx(const QString &text);

// A telephone number in groups: area code (4 digits after "050", 2 after "02",
// 3 after another "0", else 4), exchange and the last 4 digits ("****" when
// maskLast is set). A text holding anything but digits and "-", beginning with
// "-", or beginning with a Hangul letter or a later character is returned unchanged.
QString GetSplitTel(const QString &text, bool maskLast);

// The digits in groups of 3, 3, 4, 4 and the rest.
QString GetSplitBankNo(const QString &text);

// A driver's licence number: a leading region name (its non-ASCII characters) or
// region code (the digits before the last ten), then the digits in groups of 2, 6 and 2.
QString GetSplitLicNo(const QString &text);

// Cuts a resident registration number (13 digits without "-") into its first 6
// and following 7 characters, trailing blanks cut.
void GetSplitJuminNo(const QString &text, QString &first, QString &second);

// A business registration number: the digits in groups of 3, 2 and the rest.
QString ParseRegNo(const QString &text);

// A postcode: the first 6 digits in groups of 3 and 3.
QString ParseZipCode(const QString &text);

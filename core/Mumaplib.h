#pragma once

#include <QString>

// Map coordinates in two text forms and the distance between two points.
//
// Decimal form: degrees with six decimals, "127.025000", "37.500000".
// Packed form: degrees x 100 + whole minutes in five digits, then the seconds
// x 100 in four digits: 127 deg 01' 30.00" is "127013000".
// A negative coordinate keeps its "-" in front of either form.

// A decimal coordinate (a text holding ".") in the packed form; any other text unchanged.
QString Map_GoogleToXy(const QString &text);

// A packed coordinate (a text without ".") in the decimal form; a text holding "." unchanged.
QString Map_XyToGoogle(const QString &text);

// The great-circle distance in whole metres between two points, each coordinate
// in either form; -1 when a coordinate is not a finite number.
int Map_Dist(const QString &lat1, const QString &lon1, const QString &lat2, const QString &lon2);

// Map_Dist in kilometres; -1 when a coordinate is not a finite number.
double Map_Dist_Km(const QString &lat1, const QString &lon1, const QString &lat2, const QString &lon2);

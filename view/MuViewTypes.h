#pragma once

// The enumerations of the text view's settings, shared by the view widget, its
// text model and its layout. Values are the ordinal numbers stored in settings
// files and used as list indexes by the settings dialog, so their order is fixed.

// TMuEncodeType (ttKeep, ttAuto, ttKs, ttKssm, ttAscii, ttJis, ttEucJp, ttUtf8,
// ttUnicode, ttUnicode_Big, ttMix) is declared with the code converter.
#include "hancode/MuHanCode.h"

enum TMuFontType : int {
    ftTTF = 0,     // a system font
    ftBitmap = 1,  // the 16-dot bitmap fonts of the Hangul library
    ftBitmap24 = 2 // the 24-dot bitmap fonts
};

// Pixel format of the back buffers.
// Why a view's last choice of another encoding was not taken: the file changed after it
// was read (its bytes cannot be read again as they were), or the text is no longer the
// file's as read (re-flowed, a selection cut out of it), so there is nothing to read in
// another encoding.
enum class TEncodingRefusal { None, FileChanged, TextChanged };

enum TMuDrawType : int { dtAuto = 0, dtDraw32 = 1, dtDevice = 2 };

enum TMuFontSmoothType : int { fstNone = 0, fstDefault = 1, fstAntiAlias = 2, fstClearType = 3 };

enum TWordWrapType : int {
    wrNone = 0,
    wrWindow = 1, // wrap at the window width
    wrUser = 2    // wrap at WordWrapSize columns
};

// Where a row may break: anywhere, between English words, or between all words.
enum TWordWrapMode : int { wtNone = 0, wtEng = 1, wtAll = 2 };

enum TAutoScrollType : int { smPixel = 0, smLine = 1, smPage = 2 };

enum TMuSelectMode : int {
    bmBlockLine = 0, // a stream of characters
    bmBlockVert = 1  // a rectangle of columns
};

enum TMouseButtonMode : int {
    mmNone = 0,
    mmPageVert = 1,
    mmPageVertRev = 2,
    mmPageHorz = 3,
    mmPageHorzRev = 4,
    mmScrollHorz = 5,
    mmScrollHorzRev = 6,
    mmFullScreen = 7,
    mmBlock = 8,
    mmPopup = 9,
    mmPageUp = 10,
    mmPageDown = 11,
    mmHalfPageUp = 12,
    mmHalfPageDown = 13,
    mmWindowMove = 14,
    mmMinimize = 15,
    mmMaximize = 16
};

enum TMouseWheelMode : int { wwNone = 0, wwScroll = 1, wwPage = 2, wwHalfPage = 3 };

// A display setting the reader steps with a key or the wheel on a view.
enum class TMuSettingStep : int { FontSize, LineSpace, CharSpace, TabSize };

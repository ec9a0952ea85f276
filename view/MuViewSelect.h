#pragma once

// Selection state of the text view and what is built from it: the unit under a mouse
// point, stream and column selections, the selected text (marks removed), the clipboard
// form of a text and the document text without the selected units. It works on the row
// layout, never on the widget, so it is tested without a window.
//
// Positions are offsets in UTF-16 units into the decoded text; -1 means none. A column
// block is a rectangle of rows and of pixels measured from the page's left text edge.
// Ruby marks (U+007F and five digits) and image marks ("}", five digits and LF) are
// skipped by the mouse, never copied and never cut in half.

#include "view/MuTextLayout.h"
#include "view/MuViewTypes.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringView>

#include <functional>

// A range of the decoded text under the mouse: from Start (included) to End (excluded);
// none while Start is -1.
struct TMuUrlInfo {
    int Start = -1;
    int End = -1;

    bool isSet() const { return Start >= 0 && End > Start; }
    bool contains(int pos) const { return isSet() && pos >= Start && pos < End; }
    void clear() { Start = End = -1; }
};

// The unit under a client point: its position (-1 for none), its row and the point's x
// on the page in pixels from the row's text edge.
struct TMuHitTest {
    int pos = -1;
    int row = 0;
    int x = 0;

    bool found() const { return pos >= 0; }
};

// The unit under a client point with the page's top row and horizontal column: the row's
// units are walked with their advances (justification included); a point left of the text
// gives the row's first unit, a point right of it the position after the row.
TMuHitTest MuSelect_HitTest(TMuTextLayout &layout, QPoint point, int topRow, int col);

// The text without ruby and image keys and without U+00FF units: what the clipboard gets.
QString MuSelect_ClipboardText(QStringView text);

class TMuViewSelect {
public:
    TMuSelectMode BlockMode = bmBlockLine;

    // A selection exists and is shown; the press that starts (or started) now selects;
    // a drag selection is in progress.
    bool Active = false;
    bool Armed = false;
    bool Dragging = false;

    // The text of the last finished or programmatic selection, marks removed.
    QString SelectText;

    // Column block: rows from first to last, pixels from left to right (both included).
    int BlockFirstRow = -1;
    int BlockLastRow = -1;
    int BlockLeft = -1;
    int BlockRight = -1;

    // Ranges under the hovering mouse; forgotten at every layout.
    TMuUrlInfo Url;
    TMuUrlInfo Hanja;
    TMuUrlInfo Kana;

    // Forgets the selection (not the ranges under the mouse).
    void Block_Init();
    void clearRanges();

    // The anchors in the order they were set, and the ordered ends.
    int anchorStart() const { return m_anchorStart; }
    int anchorEnd() const { return m_anchorEnd; }
    int orderedStart() const { return m_start; }
    int orderedEnd() const { return m_end; }

    // A selection with both ends is shown.
    bool BlockCheck() const { return Active && m_anchorStart >= 0 && m_anchorEnd >= 0; }
    // The ordered ends as text positions; -1 without an anchor (or without text).
    int GetSelStart(int textLength) const;
    int GetSelEnd(int textLength) const;

    // Starts a drag selection at the hit unit; false (and nothing selected) when the
    // hit found none.
    bool beginAt(const TMuHitTest &hit);
    // Extends it to the hit unit: false when the hit found none or nothing was begun.
    bool extendTo(const TMuHitTest &hit);

    // What a programmatic end asks of the view.
    enum class Change { None, Stored, Redraw };
    // pos < 0 forgets the selection; pos above textLength is refused; with both anchors
    // set the selection is shown and its block recomputed.
    Change SetSelStart(TMuTextLayout &layout, int pos, int textLength);
    Change SetSelEnd(TMuTextLayout &layout, int pos, int textLength);

    // Selects the whole text as a stream; false for an empty text.
    bool SelectAll(const char16_t *text, int textLength);

    // Recomputes the block rows and the block's horizontal bounds from the two ends.
    void Block_Calc(TMuTextLayout &layout);
    void Block_Calc(TMuTextLayout &layout, int pos, bool isEnd);

    // The selected text in the current mode, marks removed; empty without a selection.
    QString selectedText(TMuTextLayout &layout) const;
    // The decoded text with only the selected units removed (marks inside a stream
    // selection go with it, marks inside a column block stay); empty when nothing is
    // selected, with ok false.
    QString textWithoutSelection(TMuTextLayout &layout, bool &ok) const;

    // Whether painting shows the unit at pos, standing on row at page x with the given
    // advance, as selected (stream range, column block or the URL under the mouse).
    bool isSelected(int row, int pos, int pageX, int advance) const;

private:
    bool columnHolds(int row, int x, int advance) const;
    void orderAnchors();
    Change setAnchor(TMuTextLayout &layout, int pos, int textLength, bool isEnd);

    int m_anchorStart = -1;
    int m_anchorEnd = -1;
    int m_start = -1;
    int m_end = -1;
    // The press of a drag selection: the block's fixed corner.
    int m_pressRow = -1;
    int m_pressX = -1;
    // Horizontal spans of the glyphs at the two ends, as the block was computed from them.
    int m_startLeft = -1;
    int m_startRight = -1;
    int m_endLeft = -1;
    int m_endRight = -1;
};

// ---- Runs of characters under the mouse (free functions of the unit)

// The URL through the unit at pos: a run of URL characters (ASCII letters and digits and
// "-_:/?&%;~@.=") of at least 5 units that holds a "." not at its start and ends in a
// suffix of two or more units, or in a dotted IPv4 address. False when there is none.
bool MuSelect_FindUrl(const char16_t *text, int textLength, int pos, TMuUrlInfo &range);

// The run of units for which pred holds through the unit at pos; rowStart is where the
// run starts when it reaches back to the start of the text.
bool MuSelect_FindRun(const char16_t *text, int textLength, int pos, int rowStart,
                      const std::function<bool(char16_t)> &pred, TMuUrlInfo &range);

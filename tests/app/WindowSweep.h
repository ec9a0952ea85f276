#pragma once

// Looks at a whole window the way a reader does: every visible caption must stand out
// from what it is drawn on, fit its room and speak the interface's language.

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QAbstractItemView;
class QHeaderView;
class QMenu;
class QModelIndex;
class QRect;
class QTabBar;
class QWidget;

namespace WindowSweep {

// The WCAG 2 relative luminance of an opaque colour and the contrast ratio of two.
double luminance(QRgb colour);
double contrast(QRgb a, QRgb b);

// The highest contrast between the pixels that differ in two renderings of one place,
// one with the text and one without: the ink of the text against what it is drawn on.
// -1 when nothing differs (no text was drawn there).
double inkContrast(const QImage &withText, const QImage &withoutText);
// The colour that covers most of an image.
QRgb dominantColour(const QImage &image);
// How many pixels differ between two renderings of one place.
qsizetype changedPixels(const QImage &a, const QImage &b);
// The highest contrast of any pixel of image against the colour that covers most of it:
// for a place holding one text (or one indicator) on a plain ground, that mark's contrast.
double markContrast(const QImage &image);
// What a state adds to a place, from two renderings of it with and without the state:
// the colour that covers most of the pixels that differ against the colour that covers
// most of those pixels without it. -1 when nothing differs.
double stateContrast(const QImage &withState, const QImage &withoutState);

// What a language file says, read once.
struct Languages {
    // Words of English.lng that Korean.lng translates: some English line holds the
    // word and the Korean line of the same key does not.
    QSet<QString> translatedWords;
    static const Languages &shipped(const QString &folder);
};

// True when text holds a Hangul syllable or jamo.
bool hasHangul(const QString &text);
// The words of text that Korean.lng translates.
QStringList translatedEnglish(const QString &text, const Languages &languages);

class Sweeper {
public:
    // korean: the interface is Korean (else English). window names the case in failures.
    Sweeper(const QString &window, bool korean, const Languages &languages);

    // Looks at every visible caption of top (a window, a dialog or a shown menu).
    void look(QWidget *top);
    // One shown tool tip: its colours and language.
    void lookToolTip(QWidget *owner);
    // The mark that tells a checked button (the current choice of a row of buttons) from
    // the others: it must stand out 3:1 from the button's ground.
    void lookCheckedMark(QAbstractButton *button);
    const QStringList &failures() const { return m_failures; }

private:
    void fail(QWidget *widget, const QString &what, const QString &text);
    void checkLanguage(QWidget *widget, const QString &text, const QString &what = QString());
    void checkWidgetText(QWidget *top, QWidget *widget);
    void checkTabs(QWidget *top, QTabBar *bar);
    void checkHeader(QWidget *top, QHeaderView *header);
    void checkCells(QAbstractItemView *view);
    void checkIndicator(QWidget *button);
    void checkCellIndicator(QAbstractItemView *view, const QModelIndex &index, const QRect &cell);
    void checkCombo(QWidget *combo);
    void checkMenu(QMenu *menu);

    QString m_window;
    bool m_korean;
    const Languages &m_languages;
    QStringList m_failures;
};

} // namespace WindowSweep

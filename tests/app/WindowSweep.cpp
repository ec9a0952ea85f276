/*
 * Inspects shown windows and collects each interface fault as one text line "window | control |
 * what | text". The faults are text in the wrong language, text wider than the room its control,
 * tab, header section or cell gives it, text covered by something else, and ink too faint against
 * its ground. Contrast is found by grabbing an area twice, with the text and without it (or with a
 * mark in both states), and comparing the pixels that changed by the sRGB relative-luminance
 * ratio. Sweeper::look walks a top widget and its visible children and hands each one to the check
 * for its kind, while menus, check marks and tool tips have entry points of their own. The
 * language check uses Languages::shipped, the English words that the Korean language file puts
 * differently.
 */
#include "tests/app/WindowSweep.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>

namespace WindowSweep {

namespace {

// The controls that shorten their text on purpose say so with this property.
constexpr char kElides[] = "elidesText";
// Text whose ink reaches less than this ratio is reported; contrast() runs from 1 for equal
// colours up to 21 for black on white.
constexpr double kMinContrast = 4.5;
// Check-box and radio-button indicators are marks, not text.
constexpr double kMinIndicatorContrast = 3.0;
// Length in pixels along the slider's own orientation; look reports any shorter slider.
constexpr int kMinSliderLength = 100;

// Turns an 8-bit sRGB component into linear light: 255 gives 1.0, and 10 gives 10/255 = 0.039,
// which is at most 0.04045 and so becomes 0.039/12.92 ≈ 0.003. Larger values go through the power
// curve.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Keys are trimmed and upper-cased, values trimmed with '|' turned into spaces: "
// Open=&Open|file" gives "OPEN" → "&Open file". Lines starting with ';' are skipped, and so are
// lines with no '=' or with '=' first. A later duplicate key replaces the earlier one. A file that
// cannot be opened gives an empty map.
QHash<QString, QString> readLanguageFile(const QString &path)
{
    QHash<QString, QString> values;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return values;
    for (QString line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        // Strips a byte-order mark, so that the first key of the file compares like every other
        // key.
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u';') || equals <= 0)
            continue;
        values.insert(line.left(equals).trimmed().toUpper(),
                      line.mid(equals + 1).replace(u'|', u' ').trimmed());
    }
    return values;
}

const QRegularExpression &wordPattern()
{
    // Only runs of two or more ASCII letters count as words, so single letters, digits and Hangul
    // never do.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return word;
}

// Example: "Save &As..." gives "Save" and "As", because '&' and '.' split the words.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    for (auto it = wordPattern().globalMatch(text); it.hasNext();)
        words << it.next().captured();
    return words;
}

// The text as drawn: "&&" is one "&", a single "&" marks the mnemonic and is not drawn.
QString shownText(const QString &text)
{
    QString shown;
    // Trace of "Save && &Quit": the first '&' skips to the second, which is kept, and the '&'
    // before Q is dropped, giving "Save & Quit". A lone '&' at the very end is kept, because
    // nothing follows it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// For text over several lines the width needed is that of its longest line, not of the whole
// string.
int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

bool elides(const QObject *object)
{
    // Walks up through the parents, so setting the property on a container excuses every control
    // inside it.
    for (; object; object = object->parent()) {
        if (object->property(kElides).toBool())
            return true;
    }
    return false;
}

QString nameOf(const QObject *object)
{
    // An object with no name, or with a "qt_" name, is described by its class and its owner's name
    // instead. An unnamed QLabel inside a dialog named "dlgFind" becomes "QLabel in dlgFind", and
    // the rule recurses when the owner is unnamed too.
    QString name = object->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) {
        const QString owner = object->parent() ? nameOf(object->parent()) : QString();
        name = QString::fromLatin1(object->metaObject()->className()) +
               (owner.isEmpty() ? QString() : QStringLiteral(" in ") + owner);
    }
    return name;
}

// Paints top's area of widget twice, once as it is and once after hide() took the
// text away, and gives the contrast of the ink.
double inkOf(QWidget *top, const QRect &area, const std::function<void()> &hide,
             const std::function<void()> &show)
{
    // Grabs before hide() and after it, then show() puts the text back. The result is -1 when the
    // two grabs differ in size or are empty, or when nothing changed.
    const QImage with = top->grab(area).toImage();
    hide();
    const QImage without = top->grab(area).toImage();
    show();
    return inkContrast(with, without);
}

QRect areaIn(QWidget *top, QWidget *widget, const QRect &rect)
{
    // Maps the rectangle into top's coordinates and clips it to top, so only the part lying inside
    // top is grabbed.
    return QRect(widget->mapTo(top, rect.topLeft()), rect.size()) & top->rect();
}

// A palette whose text roles draw nothing.
QPalette inkless(QPalette palette)
{
    // Clears all three colour groups, so that inactive and disabled widgets lose their text as
    // well. The palette is taken by value, so the caller's copy is left as it was.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                QPalette::HighlightedText, QPalette::BrightText})
            palette.setColor(group, role, Qt::transparent);
    }
    return palette;
}

// Remembers the widget's palette and whether that palette was set on the widget itself. show()
// puts an own palette back; otherwise it sets a default QPalette rather than pinning the copied
// palette on the widget.
class PaletteSwap {
public:
    explicit PaletteSwap(QWidget *widget)
        : m_widget(widget), m_palette(widget->palette()), m_own(widget->testAttribute(Qt::WA_SetPalette))
    {
    }
    void hide() { m_widget->setPalette(inkless(m_palette)); }
    void show() { m_widget->setPalette(m_own ? m_palette : QPalette()); }

private:
    QWidget *m_widget;
    QPalette m_palette;
    bool m_own;
};

} // namespace

// Both images are brought to RGB32 so that equal colours compare equal whatever format they were
// grabbed in. Images of different sizes count as having no changed pixels.
qsizetype changedPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qsizetype count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *px = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *py = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            count += px[column] != py[column];
    }
    return count;
}

// Ties go to the colour that reached the top count first, because only a strictly larger count
// replaces it. An empty image gives white.
QRgb dominantColour(const QImage &image)
{
    const QImage x = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    QRgb best = qRgb(255, 255, 255);
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *px = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            const int n = ++counts[px[column]];
            if (n > most) {
                most = n;
                best = px[column];
            }
        }
    }
    return best;
}

// The most common colour is taken as the ground, and the result is the strongest contrast of any
// other pixel against it. A null image, or one of a single colour, gives -1, which is below every
// threshold and so is reported.
double markContrast(const QImage &image)
{
    if (image.isNull())
        return -1;
    const QImage x = image.convertToFormat(QImage::Format_RGB32);
    const QRgb ground = dominantColour(x);
    double best = -1;
    for (int row = 0; row < x.height(); ++row) {
        const auto *px = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            if (px[column] != ground)
                best = std::max(best, contrast(px[column], ground));
        }
    }
    return best;
}

// Only pixels that differ between the two states count. The commonest of them in the first image
// is the mark, and the commonest of the same pixels in the second image is the ground. The result
// is -1 when the sizes differ, the image is null or nothing changed.
double stateContrast(const QImage &withState, const QImage &withoutState)
{
    if (withState.size() != withoutState.size() || withState.isNull())
        return -1;
    const QImage a = withState.convertToFormat(QImage::Format_RGB32);
    const QImage b = withoutState.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> marks, grounds;
    QRgb mark = 0, ground = 0;
    int mostMark = 0, mostGround = 0;
    // Adds one to the colour's tally and makes it the leader once its count passes the current
    // one; the same lambda serves both tallies.
    const auto count = [](QHash<QRgb, int> &counts, QRgb colour, QRgb &best, int &most) {
        const int n = ++counts[colour];
        if (n > most) {
            most = n;
            best = colour;
        }
    };
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] == pb[x])
                continue;
            count(marks, pa[x], mark, mostMark);
            count(grounds, pb[x], ground, mostGround);
        }
    }
    return mostMark == 0 ? -1 : contrast(mark, ground);
}

// Weights the linear channels: white gives 1.0, black 0.0, and pure green 0.7152.
double luminance(QRgb colour)
{
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

// The result is the same in either order. White against grey 128: the grey's luminance is about
// 0.216, so (1 + 0.05) / (0.216 + 0.05) ≈ 3.95, below kMinContrast.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Compares pixels at the same position, and the strongest changed pixel decides, so faint
// anti-aliased edges do not pull the result down. The result is -1 when no pixel changed.
double inkContrast(const QImage &withText, const QImage &withoutText)
{
    if (withText.size() != withoutText.size() || withText.isNull())
        return -1;
    const QImage a = withText.convertToFormat(QImage::Format_RGB32);
    const QImage b = withoutText.convertToFormat(QImage::Format_RGB32);
    double best = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] != pb[x])
                best = std::max(best, contrast(pa[x], pb[x]));
        }
    }
    return best;
}

const Languages &Languages::shipped(const QString &folder)
{
    // Built once, on the first call. Later calls get the same set whatever folder they pass.
    static const Languages languages = [&folder] {
        Languages result;
        const auto english = readLanguageFile(folder + QStringLiteral("/English.lng"));
        const auto korean = readLanguageFile(folder + QStringLiteral("/Korean.lng"));
        // A word counts when at least one line of Korean.lng says it in Korean. Names
        // written in capitals (KS, UTF8, HTML) are the same in either language.
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            const auto korean_value = korean.constFind(it.key());
            if (korean_value == korean.cend())
                continue;
            const QStringList koreanWords = wordsOf(*korean_value);
            for (const QString &word : wordsOf(it.value())) {
                // Words in capitals are skipped, and so is any word the Korean line keeps as it
                // is, so a name written the same in both files is never flagged.
                if (word != word.toUpper() && !koreanWords.contains(word))
                    result.translatedWords.insert(word);
            }
        }
        return result;
    }();
    return languages;
}

bool hasHangul(const QString &text)
{
    // The ranges are the Unicode blocks Hangul Syllables, Hangul Jamo, Hangul Compatibility Jamo,
    // and Hangul Jamo Extended-A and Extended-B.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F) ||
               (u >= 0xA960 && u <= 0xA97F) || (u >= 0xD7B0 && u <= 0xD7FF);
    });
}

QStringList translatedEnglish(const QString &text, const Languages &languages)
{
    // Names of keys stay as they are printed on the keyboard.
    static const QSet<QString> keys{QStringLiteral("Up"),    QStringLiteral("Down"),  QStringLiteral("Left"),
                                    QStringLiteral("Right"), QStringLiteral("Home"),  QStringLiteral("End"),
                                    QStringLiteral("Page"),  QStringLiteral("Tab"),   QStringLiteral("Enter"),
                                    QStringLiteral("Space"), QStringLiteral("Back"),  QStringLiteral("Esc"),
                                    QStringLiteral("Ctrl"),  QStringLiteral("Shift"), QStringLiteral("Alt")};
    // File masks (*.now, *.for) name extensions, not words.
    static const QRegularExpression masks(QStringLiteral("\\*\\.\\w+"));
    QStringList found;
    // File masks are removed before the text is split into words. "Open (*.txt) with Ctrl" leaves
    // "Open" to be flagged if it is translated, while "Ctrl" is a key name and passes. A repeated
    // word is listed once for each time it occurs.
    for (const QString &word : wordsOf(QString(text).remove(masks))) {
        if (languages.translatedWords.contains(word) && !keys.contains(word))
            found << word;
    }
    return found;
}

Sweeper::Sweeper(const QString &window, bool korean, const Languages &languages)
    : m_window(window), m_korean(korean), m_languages(languages)
{
}

void Sweeper::fail(QWidget *widget, const QString &what, const QString &text)
{
    // Line breaks in the text become '|', so each failure stays on one line; a null widget is
    // shown as "-".
    m_failures << QStringLiteral("%1 | %2 | %3 | \"%4\"")
                      .arg(m_window, widget ? nameOf(widget) : QStringLiteral("-"), what,
                           QString(text).replace(u'\n', u'|'));
}

void Sweeper::checkLanguage(QWidget *widget, const QString &text, const QString &what)
{
    // The "what" label, such as "tool tip:", goes in front of the reason. The English interface
    // fails on any Hangul, and the Korean interface fails on any English word that has a Korean
    // translation.
    const QString where = what.isEmpty() ? QString() : what + QLatin1Char(' ');
    if (!m_korean && hasHangul(text))
        fail(widget, where + QStringLiteral("Hangul in the English interface"), text);
    if (m_korean) {
        const QStringList words = translatedEnglish(text, m_languages);
        if (!words.isEmpty())
            fail(widget, where + QStringLiteral("English (%1) in the Korean interface").arg(words.join(u',')),
                 text);
    }
}

void Sweeper::look(QWidget *top)
{
    // Handles pending events first, so that layouts and paints have settled before sizes are read
    // and areas grabbed.
    QApplication::processEvents();
    if (auto *menu = qobject_cast<QMenu *>(top)) {
        checkMenu(menu);
        return;
    }
    // Every window title is checked except that of the main window, which is named "Marlune".
    if (top->isWindow() && top->objectName() != QLatin1String("Marlune"))
        checkLanguage(top, top->windowTitle(), QStringLiteral("title:"));
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *widget : widgets) {
        // Skips hidden widgets, widgets clipped wholly out of view, and top-level windows other
        // than top itself.
        if (!widget->isVisible() || widget->visibleRegion().isEmpty() ||
            (widget != top && widget->isWindow()))
            continue;
        if (!widget->toolTip().isEmpty())
            checkLanguage(widget, widget->toolTip(), QStringLiteral("tool tip:"));
        // QHeaderView is itself a QAbstractItemView, so headers must be matched before the
        // item-view case or they would be checked as cells.
        if (auto *bar = qobject_cast<QTabBar *>(widget))
            checkTabs(top, bar);
        else if (auto *header = qobject_cast<QHeaderView *>(widget))
            checkHeader(top, header);
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            checkCells(view);
        else if (qobject_cast<QComboBox *>(widget))
            checkCombo(widget);
        else if (auto *slider = qobject_cast<QSlider *>(widget)) {
            // A track bar too short to aim at one value with the pointer.
            const int length = slider->orientation() == Qt::Horizontal ? slider->width() : slider->height();
            if (length < kMinSliderLength)
                fail(slider, QStringLiteral("slider squeezed to %1 px").arg(length), QString());
        } else {
            // Anything else gets the text check, and check boxes and radio buttons also get their
            // indicator checked.
            checkWidgetText(top, widget);
            if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
                checkIndicator(widget);
        }
    }
}

void Sweeper::checkCombo(QWidget *widget)
{
    // Editable combos hold the user's own text, so they are skipped.
    auto *combo = static_cast<QComboBox *>(widget);
    // The choices are words of the interface, but for lists of data: the installed font
    // families, and the bitmap font files after their first item, the built-in font.
    if (combo->isEditable() || elides(combo) || combo->objectName() == QLatin1String("cboFontName"))
        return;
    const bool files = combo->objectName().startsWith(QLatin1String("Combo"));
    // Names starting with "Combo" mark lists of files, so only the first item (at most one) is
    // checked; an empty combo checks nothing.
    for (int i = 0; i < (files ? std::min(1, combo->count()) : combo->count()); ++i)
        checkLanguage(combo, combo->itemText(i), QStringLiteral("item:"));
}

void Sweeper::checkIndicator(QWidget *widget)
{
    if (!widget->isEnabled())
        return;
    auto *button = static_cast<QAbstractButton *>(widget);
    QStyleOptionButton option;
    option.initFrom(button);
    const bool box = qobject_cast<QCheckBox *>(button) != nullptr;
    const QRect rect = button->style()->subElementRect(
        box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
    if (rect.isEmpty())
        return;
    // The indicator with a little of the ground around it, in both of its states.
    const QRect around = rect.adjusted(-3, -3, 3, 3) & button->rect();
    const bool checked = button->isChecked();
    // Measures the current state first and then the other one. Signals are blocked, so no toggle
    // handlers run, and the original state is put back at the end.
    for (const bool state : {checked, !checked}) {
        {
            const QSignalBlocker quiet(button);
            button->setChecked(state);
        }
        const double ink = markContrast(button->grab(around).toImage());
        if (ink < kMinIndicatorContrast)
            fail(button,
                 QStringLiteral("%1 indicator contrast %2:1")
                     .arg(state ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                     .arg(ink, 0, 'f', 2),
                 button->text());
    }
    const QSignalBlocker quiet(button);
    button->setChecked(checked);
}

void Sweeper::checkWidgetText(QWidget *top, QWidget *widget)
{
    // Labels, buttons and group boxes each supply their text, a setter used to blank it, the width
    // the text needs and the room it has. Any other widget returns at once.
    QString text;
    std::function<void(const QString &)> setText;
    int room = 0;
    int needed = 0;
    const QFontMetrics metrics(widget->font());
    QStyle *style = widget->style();
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        text = label->text();
        setText = [label](const QString &t) { label->setText(t); };
        if (text.isEmpty())
            return;
        // Follows QLabel's own choice for AutoText, so the text is measured the way the label
        // renders it.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                              -label->margin(), -label->margin());
        if (label->wordWrap()) {
            // A word-wrapped label is checked by height, with 1 px of slack. needed and room stay
            // 0, so the width check below passes.
            if (label->heightForWidth(label->width()) > label->height() + 1)
                fail(widget, QStringLiteral("text taller than its room"), text);
        } else if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(text);
            // idealWidth is the width the HTML needs without wrapping. The margin is set to 0 so
            // that it compares with the contents rectangle.
            needed = int(std::ceil(document.idealWidth()));
            room = contents.width();
        } else {
            // Only a label with a buddy treats '&' as a mnemonic; any other label draws the text
            // as it is.
            needed = widestLine(metrics, label->buddy() ? shownText(text) : text);
            room = contents.width();
        }
        if (!rich)
            checkLanguage(widget, text);
        else {
            // The language is checked on the plain text, so that tag names in the markup are not
            // taken for English words.
            QTextDocument document;
            document.setHtml(text);
            checkLanguage(widget, document.toPlainText());
        }
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        text = button->text();
        setText = [button](const QString &t) { button->setText(t); };
        auto *tool = qobject_cast<QToolButton *>(button);
        // Icon-only tool buttons with an icon do not show their text, so they have nothing to
        // check.
        if (text.isEmpty() ||
            (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
            return;
        checkLanguage(widget, shownText(text));
        needed = widestLine(metrics, shownText(text));
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // A button with an icon loses the icon's width plus a 4 px gap from its room.
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (qobject_cast<QCheckBox *>(button))
            room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width() - icon;
        else if (qobject_cast<QRadioButton *>(button))
            room = style->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width() - icon;
        else if (tool) {
            // Tool buttons: the width less the frame on both sides, less the icon when the text
            // sits beside it, less the arrow when there is a menu-button popup. A button 80 px
            // wide with a 2 px frame and a 16 px icon beside its text has 80 − 4 − 20 = 56 px.
            room = button->width() - 2 * frame;
            if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                room -= icon;
            if (tool->popupMode() == QToolButton::MenuButtonPopup)
                room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
        } else {
            room = button->width() - 2 * frame - icon;
        }
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        text = group->title();
        setText = [group](const QString &t) { group->setTitle(t); };
        if (text.isEmpty())
            return;
        checkLanguage(widget, shownText(text));
        needed = metrics.horizontalAdvance(shownText(text));
        room = group->width() - 8;
    } else {
        return;
    }
    // Allows 1 px of slack: with room 56, a need of 57 passes and 58 fails. Controls under an
    // owner that elides are excused.
    if (needed > room + 1 && !elides(widget))
        fail(widget, QStringLiteral("text wider than its room (%1 > %2 px)").arg(needed).arg(room), text);
    if (!widget->isEnabled())
        return; // captions of controls that cannot be used need no contrast
    // Grabs the area from the window and the widget on its own, each with its text and then
    // blanked. The text must be put back only after all four grabs.
    const QRect area = areaIn(top, widget, widget->rect());
    const QImage with = top->grab(area).toImage();
    const QImage alone = widget->grab().toImage();
    setText(QString());
    const QImage without = top->grab(area).toImage();
    const QImage bare = widget->grab().toImage();
    setText(text);
    // What of the text reaches the window, against what the control draws on its own:
    // less means something lies over it.
    // Only the part a scroll area or the window's edge leaves in view counts.
    const QRect inView = widget->visibleRegion().boundingRect();
    const qsizetype shown = changedPixels(with, without);
    const qsizetype drawn = changedPixels(alone.copy(inView), bare.copy(inView));
    // The integer comparison with drawn 200 needs at least 180 pixels shown: 170 fails and 185
    // passes. A widget that draws no text pixels is skipped.
    if (drawn > 0 && shown < drawn * 9 / 10)
        fail(widget,
             QStringLiteral("covered by another control (%1 of %2 text pixels show)").arg(shown).arg(drawn),
             text);
    // Contrast is taken from the window grabs, so whatever lies behind the widget or over it
    // counts.
    const double ink = inkContrast(with, without);
    if (ink < 0)
        return;
    if (ink < kMinContrast)
        fail(widget, QStringLiteral("contrast %1:1").arg(ink, 0, 'f', 2), text);
}

void Sweeper::checkTabs(QWidget *top, QTabBar *bar)
{
    const QFontMetrics metrics(bar->font());
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    // The tab bar named "TabSetFileName" holds file names, which are data, so its tabs skip the
    // language check.
    const bool data = bar->objectName() == QLatin1String("TabSetFileName");
    for (int i = 0; i < bar->count(); ++i) {
        const QRect rect = bar->tabRect(i);
        const QString text = bar->tabText(i);
        if (!bar->isTabVisible(i) || text.isEmpty() || !bar->rect().intersects(rect))
            continue;
        if (!data)
            checkLanguage(bar, shownText(text), QStringLiteral("tab:"));
        const int needed = metrics.horizontalAdvance(shownText(text));
        // A tab's text may use its width less half of the style's horizontal tab padding. A 100 px
        // tab with 24 px of padding fails when its text needs more than 88 px.
        if (needed > rect.width() - space / 2 && !elides(bar))
            fail(bar,
                 QStringLiteral("tab text wider than its tab (%1 > %2 px)").arg(needed).arg(rect.width()),
                 text);
        if (!bar->isTabEnabled(i))
            continue;
        const QColor saved = bar->tabTextColor(i);
        // Makes just this tab's text transparent and then restores its saved colour. When nothing
        // changed in the grab the result is negative and is reported as covered.
        const double ink = inkOf(
            top, areaIn(top, bar, rect), [&] { bar->setTabTextColor(i, Qt::transparent); },
            [&] { bar->setTabTextColor(i, saved); });
        if (ink >= 0 && ink < kMinContrast)
            fail(bar, QStringLiteral("tab contrast %1:1").arg(ink, 0, 'f', 2), text);
        else if (ink < 0)
            fail(bar, QStringLiteral("tab text covered"), text);
    }
}

void Sweeper::checkHeader(QWidget *top, QHeaderView *header)
{
    if (!header->model())
        return;
    const QFontMetrics metrics(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Grabs the whole header once with its text and once with an inkless palette, then cuts each
    // section out of both images.
    PaletteSwap swap(header);
    const QImage with = top->grab(areaIn(top, header, header->rect())).toImage();
    swap.hide();
    const QImage without = top->grab(areaIn(top, header, header->rect())).toImage();
    swap.show();
    // The offset from header coordinates to the grab. It is not zero when areaIn clipped the
    // header: a header starting at x = −10 in top gives an origin of (−10, 0).
    const QPoint origin = header->mapTo(top, QPoint(0, 0)) - areaIn(top, header, header->rect()).topLeft();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const QString text = header->model()->headerData(logical, header->orientation()).toString();
        if (text.isEmpty())
            continue;
        // Positions are in viewport coordinates, so sections scrolled out of view get negative
        // positions or ones past the edge.
        QRect rect = header->orientation() == Qt::Horizontal
                         ? QRect(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                                 header->height())
                         : QRect(0, header->sectionViewportPosition(logical), header->width(),
                                 header->sectionSize(logical));
        // A column that runs past the view's right edge shows only part of what it holds.
        if (header->orientation() == Qt::Horizontal && rect.left() + rect.width() > header->viewport()->width())
            fail(header,
                 QStringLiteral("column cut at the view's right edge (%1 + %2 > %3 px)")
                     .arg(rect.left())
                     .arg(rect.width())
                     .arg(header->viewport()->width()),
                 text);
        // A column narrower than its widest cell cuts it short (or elides it).
        if (const QAbstractItemView *tree = qobject_cast<QTreeView *>(header->parentWidget());
            tree && header->orientation() == Qt::Horizontal && tree->model() &&
            tree->sizeHintForColumn(logical) > header->sectionSize(logical) + 1)
            fail(header,
                 QStringLiteral("column narrower than what it holds (%1 > %2 px)")
                     .arg(tree->sizeHintForColumn(logical))
                     .arg(header->sectionSize(logical)),
                 text);
        // Sections wholly outside the grab are skipped, but only after the column checks above.
        rect = rect.translated(origin) & with.rect();
        if (rect.isEmpty())
            continue;
        checkLanguage(header, text, QStringLiteral("header:"));
        // The header margin counts on both sides of the text.
        const int needed = metrics.horizontalAdvance(text) + 2 * margin;
        if (header->orientation() == Qt::Horizontal && needed > header->sectionSize(logical) + 1 &&
            !elides(header))
            fail(header,
                 QStringLiteral("header text wider than its section (%1 > %2 px)")
                     .arg(needed)
                     .arg(header->sectionSize(logical)),
                 text);
        double ink = inkContrast(with.copy(rect), without.copy(rect));
        if (ink < 0) {
            // The section did not take the header's palette: its text colour against the
            // colour that covers most of the section.
            ink = contrast(header->palette().color(QPalette::ButtonText).rgb(),
                           dominantColour(with.copy(rect)));
        }
        if (ink < kMinContrast)
            fail(header, QStringLiteral("header contrast %1:1").arg(ink, 0, 'f', 2), text);
    }
}

void Sweeper::checkCells(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model || elides(view))
        return;
    const QFontMetrics metrics(view->font());
    const QRect visible = view->viewport()->rect();
    // Only the first 200 rows under the root index are checked, and only cells that reach into the
    // viewport.
    const int rows = std::min(model->rowCount(view->rootIndex()), 200);
    const int columns = model->columnCount(view->rootIndex());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect rect = view->visualRect(index);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || rect.isEmpty() || !visible.intersects(rect))
                continue;
            const bool icon = !index.data(Qt::DecorationRole).isNull();
            // Text, plus the icon and a 4 px gap when there is one, plus 6 px. Text of 90 px with
            // a 16 px icon needs 116 px.
            const int needed =
                metrics.horizontalAdvance(text) + (icon ? view->iconSize().width() + 4 : 0) + 6;
            if (needed > rect.width())
                fail(view,
                     QStringLiteral("cell text wider than its cell (%1 > %2 px)")
                         .arg(needed)
                         .arg(rect.width()),
                     text);
            // The text against its row's ground, as the row is now (selected or not,
            // marked or not): the part of the cell right of its icon.
            QRect textArea = (rect & visible).adjusted(icon ? view->iconSize().width() + 4 : 0, 1, 0, -1);
            if (!index.data(Qt::CheckStateRole).isNull()) {
                // Checkable cells also lose the indicator's width plus 4 px from the text area,
                // and the indicator is measured on its own.
                textArea.adjust(view->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4, 0, 0, 0);
                checkCellIndicator(view, index, rect & visible);
            }
            // Under 2 px in either direction too little is left to measure, so the cell is
            // skipped.
            if (textArea.width() < 2 || textArea.height() < 2)
                continue;
            const double ink = markContrast(view->viewport()->grab(textArea).toImage());
            if (ink >= 0 && ink < kMinContrast)
                fail(view,
                     QStringLiteral("%1cell contrast %2:1")
                         .arg(view->selectionModel() && view->selectionModel()->isSelected(index)
                                  ? QStringLiteral("selected ")
                                  : QString())
                         .arg(ink, 0, 'f', 2),
                     text);
        }
    }
}

// A row's check mark against the row's ground, checked and not.
void Sweeper::checkCellIndicator(QAbstractItemView *view, const QModelIndex &index, const QRect &cell)
{
    QAbstractItemModel *model = view->model();
    QStyleOptionViewItem option;
    // Asks the style where an item check indicator would sit in this cell, and grabs it with 3 px
    // of the cell around it.
    option.initFrom(view->viewport());
    option.rect = cell;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect mark = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    const QRect around = mark.adjusted(-3, -3, 3, 3) & cell;
    if (around.width() < 2 || around.height() < 2)
        return;
    const QVariant was = index.data(Qt::CheckStateRole);
    // Sets Checked and then Unchecked through the model, grabs after each, and afterwards writes
    // back the value the cell had before.
    for (const Qt::CheckState state : {Qt::Checked, Qt::Unchecked}) {
        {
            // The view paints from the model when grabbed; nobody else need hear of it.
            const QSignalBlocker quiet(model);
            model->setData(index, state, Qt::CheckStateRole);
        }
        const double ink = markContrast(view->viewport()->grab(around).toImage());
        if (ink < kMinIndicatorContrast)
            fail(view,
                 QStringLiteral("%1 row indicator contrast %2:1")
                     .arg(state == Qt::Checked ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                     .arg(ink, 0, 'f', 2),
                 index.data(Qt::DisplayRole).toString());
    }
    const QSignalBlocker quiet(model);
    model->setData(index, was, Qt::CheckStateRole);
}

void Sweeper::checkMenu(QMenu *menu)
{
    // The menu title is checked even when the menu has no items.
    checkLanguage(menu, shownText(menu->title()), QStringLiteral("menu:"));
    PaletteSwap swap(menu);
    // Grabs the whole menu once with its text and once with an inkless palette; each item's part
    // is cut from these two images.
    const QImage with = menu->grab().toImage();
    swap.hide();
    const QImage without = menu->grab().toImage();
    swap.show();
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty())
            continue;
        const QString text = shownText(action->text());
        // After a tab stands the shortcut: key names, the same in every language. The
        // language menu names each language in its own words.
        if (menu->objectName() != QLatin1String("mnuLang"))
            checkLanguage(menu, text.section(u'\t', 0, 0), QStringLiteral("menu item:"));
        const QRect rect = menu->actionGeometry(action) & with.rect();
        // Disabled items get the language check but not the contrast check.
        if (!action->isEnabled() || rect.isEmpty())
            continue;
        const double ink = inkContrast(with.copy(rect), without.copy(rect));
        if (ink >= 0 && ink < kMinContrast)
            fail(menu, QStringLiteral("menu item contrast %1:1").arg(ink, 0, 'f', 2), text);
    }
}

// Grabs the button checked and then unchecked, with signals blocked, and then restores its state.
// A button whose look does not change gives −1, which fails.
void Sweeper::lookCheckedMark(QAbstractButton *button)
{
    const bool checked = button->isChecked();
    const auto grabIn = [button](bool state) {
        const QSignalBlocker quiet(button);
        button->setChecked(state);
        return button->grab().toImage();
    };
    const QImage with = grabIn(true);
    const QImage without = grabIn(false);
    {
        const QSignalBlocker quiet(button);
        button->setChecked(checked);
    }
    const double ink = stateContrast(with, without);
    if (ink < kMinIndicatorContrast)
        fail(button, QStringLiteral("checked mark contrast %1:1").arg(ink, 0, 'f', 2), button->text());
}

void Sweeper::lookToolTip(QWidget *owner)
{
    // Shows the owner's tool tip at its centre and handles events, so the tip's label exists as a
    // top-level window before the search.
    QToolTip::showText(owner->mapToGlobal(owner->rect().center()), owner->toolTip(), owner);
    QApplication::processEvents();
    for (QWidget *tip : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(tip);
        // Only visible top-level QLabels that inherit QTipLabel, the class Qt uses for tool tips,
        // are measured. If no tip appeared, nothing is checked.
        if (!label || !tip->inherits("QTipLabel") || !tip->isVisible())
            continue;
        const QString text = label->text();
        checkLanguage(owner, text, QStringLiteral("tool tip:"));
        // Measures the tip by blanking its text and then restoring it; afterwards the tip is
        // hidden.
        const double ink = inkOf(
            label, label->rect(), [&] { label->setText(QString()); }, [&] { label->setText(text); });
        if (ink >= 0 && ink < kMinContrast)
            fail(owner, QStringLiteral("tool tip contrast %1:1").arg(ink, 0, 'f', 2), text);
    }
    QToolTip::hideText();
}

} // namespace WindowSweep

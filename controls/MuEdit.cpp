/*
 * Implements the edit box, which shows grouped or split data while it is left and raw data while
 * it has focus, and the focus and key helpers the other controls share. Enter turns the text into
 * raw form with DataGet and Leave turns it back with DataShow. Change reformats text the program
 * sets while the box is left. m_changeDetached keeps OnChange quiet during these conversions, and
 * m_reformatting stops Change from formatting text twice. Typed characters go through OnKeyPress,
 * which may drop or replace them.
 */
#include "controls/MuEdit.h"

#include "core/MulibDate.h"
#include "core/MulibInput.h"
#include "core/MulibString.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <climits>

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A text's leading number: blanks, an optional sign, then the digits up to the first
// other character. negative and the digits without leading zeros ("0" for none).
void leadingNumber(QStringView text, bool &negative, QString &digits)
{
    // Example: " -007x" gives negative and "7". "-0" gives "0" with the sign dropped.
    text = StrTrimBlanksLeft(text);
    negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    qsizetype end = 0;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    qsizetype begin = 0;
    while (begin < end && text[begin] == u'0')
        ++begin;
    digits = begin < end ? text.mid(begin, end - begin).toString() : QStringLiteral("0");
    if (digits == QStringLiteral("0"))
        negative = false;
}

// An amount with "," between groups of three digits. The digits are grouped as
// text, so amounts of any length keep every digit.
QString moneyShow(const QString &text)
{
    bool negative = false;
    QString digits;
    // Commas are removed wherever they stand and parsing stops at the first other character, so
    // "1,2a34" keeps only "12".
    leadingNumber(StrTrimBlanks(QString(text).remove(u',')), negative, digits);
    return ConvertComma(negative ? u'-' + digits : digits, 0);
}

QString juminShow(const QString &digits)
{
    QString first;
    QString second;
    GetSplitJuminNo(digits, first, second);
    // A number that does not split into two halves is shown without the dash.
    return !first.isEmpty() && !second.isEmpty() ? first + u'-' + second : first;
}

} // namespace

void MuPaintRoles(QWidget *w, const QColor &color, std::initializer_list<QPalette::ColorRole> roles)
{
    QPalette painted = w->palette();
    for (QPalette::ColorRole role : roles)
        painted.setColor(role, color);
    // Setting the palette marks the widget as having its own palette.
    w->setPalette(painted);
}

void TMuFocusColor::enter(QWidget *w, const QColor &focused, std::initializer_list<QPalette::ColorRole> roles)
{
    // Recorded before painting, because painting always sets an own palette.
    m_ownPalette = w->testAttribute(Qt::WA_SetPalette);
    m_palette = w->palette();
    m_entered = true;
    MuPaintRoles(w, focused, roles);
}

void TMuFocusColor::leave(QWidget *w)
{
    // A leave without a matching enter, or a second leave, changes nothing.
    if (!m_entered)
        return;
    m_entered = false;
    // An empty palette lets the widget inherit again, so a later change of the
    // application's palette (the dark skin) still reaches it.
    w->setPalette(m_ownPalette ? m_palette : QPalette());
}

bool MuKeepsFocus(Qt::FocusReason reason)
{
    // Opening a popup or switching windows is not treated as leaving, so the box keeps its raw
    // text and focus colour.
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

bool TMuFocusKeys::isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void TMuFocusKeys::passTypedKey(QObject *sender, QKeyEvent *event, bool keepEnter,
                                const std::function<void(QKeyEvent *)> &pass) const
{
    const bool enter = isEnterKey(event);
    // Enter is passed to OnKeyPress as the character '\r'.
    QChar ch = enter ? QChar(u'\r') : (event->text().isEmpty() ? QChar() : event->text()[0]);
    if (ch.isNull()) {
        // Keys without text, such as arrows, go to the widget untouched.
        pass(event);
        return;
    }
    if (keepEnter && enter)
        ch = QChar();
    const QChar typed = ch;
    // After the handler, a null character means drop the key and a different one means type that
    // one instead.
    if (!ch.isNull() && OnKeyPress)
        OnKeyPress(sender, ch);
    if (ch.isNull()) {
        event->accept();
        return;
    }
    if (ch == typed) {
        pass(event);
        return;
    }
    // The handler typed another character in place of this one.
    QKeyEvent replaced(event->type(), Qt::Key_unknown, Qt::NoModifier, QString(ch));
    // The widget inserts the replacing character, and its accept state is copied back to the
    // original event.
    pass(&replaced);
    event->setAccepted(replaced.isAccepted());
}

TMuEdit::TMuEdit(QWidget *parent) : QLineEdit(parent)
{
    // Text changes made by the user and by the program both pass through Change.
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

TMuEdit::~TMuEdit() = default;

QColor TMuEdit::Color() const
{
    return palette().color(QPalette::Base);
}

void TMuEdit::SetColor(const QColor &color)
{
    MuPaintRoles(this, color, {QPalette::Base});
}

QString TMuEdit::DataShow(const QString &text) const
{
    switch (EditType) {
    case etNone:
        return text;
    case etTel:
        return GetSplitTel(text, false);
    case etJuminNo:
        return juminShow(GetStrToNum(text));
    case etMoney:
        return moneyShow(text);
    case etDate:
        return ParseDate(GetStrToNum(text), FDateFormat);
    case etRegNo:
        return ParseRegNo(text);
    case etZipCode:
        return ParseZipCode(text);
    case etNumber:
        return GetStrToNum(text);
    case etLicNo:
        return GetSplitLicNo(text);
    case etBankNo:
        return GetSplitBankNo(text);
    }
    return text;
}

QString TMuEdit::DataGet(const QString &text) const
{
    QString raw;
    switch (EditType) {
    case etNone:
        raw = text;
        break;
    case etTel:
        raw = QString(text).remove(u'-');
        break;
    case etMoney:
        raw = QString(text).remove(u',');
        break;
    case etLicNo:
        raw = GetSplitLicNo(text);
        break;
    case etJuminNo:
    case etDate:
    case etRegNo:
    case etZipCode:
    case etNumber:
    case etBankNo:
        // These types keep digits only. The result of every type is trimmed of blanks, so a money
        // "1,234 " gives "1234".
        raw = GetStrToNum(text);
        break;
    }
    return StrTrimBlanks(raw).toString();
}

void TMuEdit::SetData(const QString &value)
{
    // A value equal to the current text is left unformatted, even when DataShow would change it.
    if (value == text())
        return;
    const QString shown = DataShow(value);
    if (shown != text())
        setText(shown);
}

int TMuEdit::Value() const
{
    bool negative = false;
    QString digits;
    leadingNumber(Data(), negative, digits);
    bool ok = false;
    // At most 18 digits always fit a qlonglong. Larger values clamp: "3000000000" gives INT_MAX,
    // and "-2147483648" gives INT_MIN.
    const qlonglong n = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    if (!ok || n > INT_MAX)
        return negative ? INT_MIN : INT_MAX;
    return static_cast<int>(negative ? -n : n);
}

void TMuEdit::SetValue(int n)
{
    // Other edit types ignore numeric values.
    if (EditType != etMoney && EditType != etNumber)
        return;
    const QString shown = DataShow(QString::number(n));
    if (shown != text())
        setText(shown);
}

void TMuEdit::SetDateFormat(const QString &value)
{
    if (value == FDateFormat)
        return;
    const QString trimmed = value.trimmed();
    // A blank format falls back to "YYYY-MM-DD". The early return compares the untrimmed value.
    FDateFormat = trimmed.isEmpty() ? QStringLiteral("YYYY-MM-DD") : trimmed;
}

void TMuEdit::Change()
{
    if (!m_reformatting) {
        m_reformatting = true;
        // A text set by the program while the box is left is shown in display form;
        // that change comes back here and fires OnChange itself.
        if (!m_inside && EditType != etNone) {
            const QString shown = DataShow(text());
            if (shown != text())
                setText(shown);
        }
        m_reformatting = false;
    }
    if (OnChange && !m_changeDetached)
        OnChange(this);
}

void TMuEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_inside)
        Enter(event->reason());
}

void TMuEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_inside && !MuKeepsFocus(event->reason()))
        Leave();
    QLineEdit::focusOutEvent(event);
}

void TMuEdit::Enter(Qt::FocusReason reason)
{
    m_inside = true;
    m_focusColor.enter(this, ColorFocused, {QPalette::Base});
    // The raw conversion and OnEnter run without raising OnChange.
    m_changeDetached = true;
    const QString raw = DataGet(text());
    if (raw != text())
        setText(raw);
    // A mouse click keeps the caret where it was clicked instead of selecting all.
    if (AutoSelect && reason != Qt::MouseFocusReason)
        selectAll();
    else if (!AutoSelect)
        deselect();
    if (OnEnter)
        OnEnter(this);
    m_changeDetached = false;
}

void TMuEdit::Leave()
{
    m_inside = false;
    m_focusColor.leave(this);
    m_changeDetached = true;
    // Keeps Change from formatting the already formatted text a second time.
    m_reformatting = true;
    const QString shown = DataShow(text());
    if (shown != text())
        setText(shown);
    m_reformatting = false;
    if (OnExit)
        OnExit(this);
    m_changeDetached = false;
}

void TMuEdit::MoveFocus(bool next)
{
    // A box that is a window of its own has no next control to move to.
    if (!isWindow())
        focusNextPrevChild(next);
}

void TMuEdit::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    // Unlike the combo box, the arrow is still passed on after the focus moves.
    if (UseUpDownKey && (key == Qt::Key_Up || key == Qt::Key_Down))
        MoveFocus(key == Qt::Key_Down);
    if (OnKeyDown)
        OnKeyDown(this, key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }

    if (UseReturnKey && isEnterKey(event))
        MoveFocus(true);
    // Enter is not swallowed here, so it still reaches OnKeyPress and the line edit.
    passTypedKey(this, event, false, [this](QKeyEvent *e) { QLineEdit::keyPressEvent(e); });
}

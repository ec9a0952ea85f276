#pragma once

#include <QChar>
#include <QColor>
#include <QLineEdit>
#include <QPalette>

class QKeyEvent;

#include <functional>
#include <initializer_list>

// Paints the given roles of the widget's palette in one colour.
void MuPaintRoles(QWidget *w, const QColor &color, std::initializer_list<QPalette::ColorRole> roles);

// The focus colour that the data-entry boxes share: on entry it remembers the
// widget's own palette and paints the given roles in the focus colour; on leaving it
// gives the widget back the palette it had, inheritance from its parent included.
class TMuFocusColor {
public:
    void enter(QWidget *w, const QColor &focused, std::initializer_list<QPalette::ColorRole> roles);
    void leave(QWidget *w);

private:
    QPalette m_palette;
    bool m_ownPalette = false;
    bool m_entered = false;
};

// The focus keys and events that the data-entry boxes (TMuEdit, TMuComboBox)
// share, with the step of their key handling that treats the typed character.
class TMuFocusKeys {
public:
    using NotifyEvent = std::function<void(QObject *sender)>;
    using KeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
    using KeyPressEvent = std::function<void(QObject *sender, QChar &key)>;

    bool UseUpDownKey = false;
    bool UseReturnKey = false;
    QColor ColorFocused = QColor(255, 255, 0);

    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    // A Qt key before the box handles it; setting key to 0 keeps it from the box.
    KeyEvent OnKeyDown;
    // A typed character (Enter is '\r'); setting it to 0 keeps it from the box.
    KeyPressEvent OnKeyPress;

protected:
    ~TMuFocusKeys() = default;

    static bool isEnterKey(const QKeyEvent *event);
    // The key's character (Enter is '\r') goes to OnKeyPress, which may keep it from
    // the box or type another in its place; pass hands the key (or the replacing
    // one) on to the box's own handling. keepEnter keeps Enter from both.
    void passTypedKey(QObject *sender, QKeyEvent *event, bool keepEnter,
                      const std::function<void(QKeyEvent *)> &pass) const;
};

// The kind of value a TMuEdit holds, which decides its display and raw forms.
enum TMuEditType : int {
    etNone,
    etTel,     // telephone number
    etJuminNo, // resident registration number
    etMoney,   // amount of money
    etDate,
    etRegNo,   // business registration number
    etZipCode, // postcode
    etNumber,
    etLicNo, // driving-licence number
    etBankNo // bank account number
};

// A one-line edit box for Korean form data. While it does not have the focus it
// shows its text in a display form with separators ("02-1234-5678", "1,234,567");
// on entry the text becomes its raw form (mostly bare digits), which Data and Value
// hand out. The user may type anything; the forms decide what remains.
//
// While focused the background is ColorFocused. UseReturnKey makes Enter move the
// focus to the next control of the window, UseUpDownKey the arrows to the previous
// and next one; the key then still reaches the box.
class TMuEdit : public QLineEdit, public TMuFocusKeys {
    Q_OBJECT

public:
    using ImeDataEvent = std::function<void(QObject *sender, QString &data)>;

    explicit TMuEdit(QWidget *parent = nullptr);
    ~TMuEdit() override;

    // Selects the whole text when the keyboard brings the focus in.
    bool AutoSelect = true;
    // Stored as is: the current text keeps its form until the box is next left.
    TMuEditType EditType = etNone;

    // The background colour (the palette's base colour).
    QColor Color() const;
    void SetColor(const QColor &color);

    // The display and raw forms of a text for the current EditType.
    QString DataShow(const QString &text) const;
    QString DataGet(const QString &text) const;

    // The raw form of the text; setting shows the value's display form, unless the
    // value is the text already there.
    QString Data() const { return DataGet(text()); }
    void SetData(const QString &value);

    // The raw form read as a number (leading blanks and a sign, then digits); 0
    // without digits, the nearest 32-bit value when larger.
    int Value() const;
    // Only etMoney and etNumber take a number.
    void SetValue(int n);

    QString DateFormat() const { return FDateFormat; }
    // Stored without surrounding blanks; empty means "YYYY-MM-DD". The current text
    // keeps its form.
    void SetDateFormat(const QString &value);

    NotifyEvent OnChange;
    // Never raised by the box; kept for the forms that assign it.
    ImeDataEvent OnImeData;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Change();
    void Enter(Qt::FocusReason reason);
    void Leave();
    // Moves the focus to the next (or previous) control of the window, wrapping at the
    // ends as Tab does; nothing when the box is a window of its own.
    void MoveFocus(bool next);

    QString FDateFormat = QStringLiteral("YYYY-MM-DD");
    TMuFocusColor m_focusColor;
    bool m_inside = false; // between entry and leaving
    bool m_reformatting = false;
    bool m_changeDetached = false;
};

// True for the focus changes that do not take the focus from a box in the program's
// sense: a popup menu opening over it and its window losing activation.
bool MuKeepsFocus(Qt::FocusReason reason);

#pragma once

#include <QColor>
#include <QProxyStyle>

class QPalette;

// The program's style: the desktop's (or a named) style whose check-box and radio-button
// indicators get an outline that stands out from the window and the field they sit on.
// Several styles draw an unchecked box in tones a shade off its background, which in a
// dark palette all but hides it.
class TMuIndicatorStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Takes ownership of base; null wraps the application's default style.
    explicit TMuIndicatorStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // The outline colour for a palette: its text colour moved toward the window colour,
    // as far as it keeps at least 3:1 against both the window and the base colour.
    static QColor OutlineColor(const QPalette &palette);

    // The palette with its selection colour darkened or lightened, where needed, until the
    // selected text reads on it (4.5:1).
    static QPalette ReadableSelection(QPalette palette);

    // Makes the application's style one of these around the style named (the current
    // style when empty), unless it already is.
    static void Install(const QString &baseName = QString());
    // The name of the application's style, of the style inside when it is one of these.
    static QString CurrentName();
};

/*
 * Wraps a base style so that enabled check-box and radio indicators get an outline drawn over the
 * base drawing. Palette helpers judge colours with the sRGB relative-luminance formula and its
 * contrast ratio. OutlineColor and ReadableSelection both rest on that measure. Install replaces
 * the application's style with a wrapper around a freshly created base, and CurrentName looks
 * through such a wrapper.
 */
#include "controls/MuIndicatorStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// The lowest ratio an outline must reach against both the window and the base colour.
constexpr double kMinContrast = 3.0;

double luminanceOf(const QColor &colour)
{
    const auto channel = [](double c) {
        // Turns a gamma-encoded channel in 0..1 into linear light.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrastOf(const QColor &a, const QColor &b)
{
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    // Runs from 1 (equal luminance) to 21 (black on white); the added 0.05 keeps it finite for
    // black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mix(const QColor &from, const QColor &to, double share)
{
    // A share of 0 gives from, 1 gives to, 0.5 the midpoint of each channel; alpha is not carried
    // over.
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

} // namespace

TMuIndicatorStyle::TMuIndicatorStyle(QStyle *base) : QProxyStyle(base) {}

QColor TMuIndicatorStyle::OutlineColor(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // From the window colour toward the text, the first step that reads on both.
    for (int step = 4; step <= 10; ++step) {
        const QColor candidate = mix(window, text, step / 10.0);
        if (contrastOf(candidate, window) >= kMinContrast && contrastOf(candidate, base) >= kMinContrast)
            return candidate;
    }
    return text;
}

void TMuIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const
{
    // The base style paints first, so the outline lies on top of its indicator.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool box = element == PE_IndicatorCheckBox;
    const bool radio = element == PE_IndicatorRadioButton;
    if ((!box && !radio) || !(option->state & State_Enabled))
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    // The half-pixel inset centres the antialiased circle's stroke on pixel centres.
    QRectF rect = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (box) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(OutlineColor(option->palette), 1));
        // Shrinking the integer rect by one keeps the unantialiased 1-pixel line inside the
        // indicator's last row and column.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    } else {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(OutlineColor(option->palette), 1.2));
        const double side = std::min(rect.width(), rect.height());
        // Centres a square on the smaller side so the ellipse is a circle: an inset 15x13 rect
        // gives a 13x13 circle.
        rect = QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        painter->drawEllipse(rect);
    }
    painter->restore();
}

QPalette TMuIndicatorStyle::ReadableSelection(QPalette palette)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = palette.color(group, QPalette::HighlightedText);
        QColor ground = palette.color(group, QPalette::Highlight);
        // Away from the text: darker under light text, lighter under dark text.
        const bool darker = luminanceOf(text) > 0.5;
        // At most 20 steps of 10% each; if 4.5:1 is still not reached, the last colour is kept.
        for (int step = 0; step < 20 && contrastOf(text, ground) < 4.5; ++step)
            ground = darker ? ground.darker(110) : ground.lighter(110);
        palette.setColor(group, QPalette::Highlight, ground);
    }
    return palette;
}

QString TMuIndicatorStyle::CurrentName()
{
    QStyle *current = QApplication::style();
    if (auto *own = qobject_cast<TMuIndicatorStyle *>(current))
        return own->baseStyle()->name();
    return current->name();
}

void TMuIndicatorStyle::Install(const QString &baseName)
{
    // Without a widget QApplication nothing is installed.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QStyle *current = QApplication::style();
    // With no name, an existing wrapper stays; with a name, a new wrapper is built around that
    // style.
    if (baseName.isEmpty() && qobject_cast<TMuIndicatorStyle *>(current))
        return;
    // CurrentName looks through a wrapper, so one never wraps another; an unknown name yields null
    // and the style stays.
    QStyle *base = QStyleFactory::create(baseName.isEmpty() ? CurrentName() : baseName);
    if (!base)
        return;
    QApplication::setStyle(new TMuIndicatorStyle(base));
}

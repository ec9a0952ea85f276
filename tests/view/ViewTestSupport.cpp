/*
 * Makes and drives the views under test: bitmapView yields a fresh view with fixed bitmap cells,
 * and sendMouse delivers an event synchronously to that view's viewport.
 */
#include "tests/view/ViewTestSupport.h"

#include "core/MuutilHtml.h"
#include "view/MuGlyphMetrics.h"

#include <QApplication>
#include <QMouseEvent>

namespace ViewTest {

std::unique_ptr<TMuViewText> bitmapView(int width, int height)
{
    MuUtils::MuLib_clearRubyData();
    MuUtils::MuLib_clearImgData();
    auto view = std::make_unique<TMuViewText>();
    view->SetBorderStyle(TMuViewText::bsNone);
    // The 16-dot metrics make each unit 8 or 16 pixels wide in rows of 16, the grid that
    // ViewTest::cell counts on.
    view->SetGlyphMetricsOverride(std::make_shared<TMuBitmapGlyphMetrics>(16));
    view->resize(width, height);
    return view;
}

void sendMouse(TMuViewText &view, QEvent::Type type, Qt::MouseButton button, QPoint p,
               Qt::KeyboardModifiers mods, Qt::MouseButtons held)
{
    QWidget *port = view.viewport();
    QMouseEvent event(type, QPointF(p), port->mapToGlobal(QPointF(p)), button, held, mods);
    QApplication::sendEvent(port, &event);
}

} // namespace ViewTest

/*
 * Forwards each view callback to the key actions, the picture pages or the callbacks given to it,
 * so the views need not know the window. Mouse-down, mouse-move and click return false after
 * forwarding. Mouse-up returns what the key actions answer. The setting-step answer depends only
 * on whether SetSettingStep gave a callback.
 */
#include "app/ViewClient.h"

#include "app/ImagePages.h"
#include "app/KeyActions.h"

TViewClient::TViewClient(TMuKeyActions &keys, TMuImagePages &pictures, const TMuViewText *defaultView,
                         GetPosEvent getPos)
    : m_keys(keys), m_pictures(pictures), m_defaultView(defaultView), m_getPos(std::move(getPos))
{
}

void TViewClient::viewDrawImage(TMuViewText *sender, QPainter *canvas, int row, int left, int top,
                                QRect *rect, const QString &fileName, bool fullSize)
{
    // A null rect means there is no area to draw into, so the picture pages are not called.
    if (rect)
        m_pictures.MuViewDefDrawImage(sender, canvas, row, left, top, *rect, fileName, fullSize);
}

void TViewClient::viewPaintOver(TMuViewText *sender, QPainter *canvas)
{
    m_pictures.MuViewDefPaint(sender, canvas);
}

void TViewClient::viewGetPos(TMuViewText *sender, const QString &fileName, int &pos)
{
    // Without a callback, pos stays as the view passed it.
    if (m_getPos)
        m_getPos(sender, fileName, pos);
}

void TViewClient::viewKeyDown(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift)
{
    m_keys.MuViewDefKeyDown(sender, key, shift);
}

void TViewClient::viewKeyUp(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift)
{
    m_keys.MuViewDefKeyUp(sender, key, shift);
}

void TViewClient::viewKeyPress(TMuViewText *sender, QChar &key)
{
    m_keys.MuViewDefKeyPress(sender, key);
}

bool TViewClient::viewMouseDown(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                int x, int y)
{
    m_keys.MuViewDefMouseDown(sender, button, shift, x, y);
    return false;
}

bool TViewClient::viewMouseMove(TMuViewText *sender, Qt::KeyboardModifiers shift, int x, int y)
{
    m_keys.MuViewDefMouseMove(sender, shift, x, y);
    return false;
}

bool TViewClient::viewMouseUp(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                              int y)
{
    return m_keys.MuViewDefMouseUp(sender, button, shift, x, y);
}

bool TViewClient::viewClick(TMuViewText *sender, bool doubleClick)
{
    // Double clicks reach the key actions from any view. Single clicks reach them only from views
    // other than m_defaultView.
    if (doubleClick)
        m_keys.MuViewDefDblClick(sender);
    else if (sender != m_defaultView)
        m_keys.MuViewDefClick(sender);
    return false;
}

bool TViewClient::viewSettingStep(TMuViewText *, TMuSettingStep step, int value)
{
    // Taken also when refused at a limit: the view never changes a setting on its own.
    if (m_settingStep)
        m_settingStep(step, value);
    // The callback's own bool is ignored. The answer tells only whether a callback is set.
    return bool(m_settingStep);
}

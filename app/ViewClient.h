#pragma once

// The window's client of its document views (TMuViewClient): keys, mouse buttons and
// clicks go to the key actions, pictures and the drawing over the text to the picture
// pages, a load's start position to the window, and a display setting a key or the wheel
// steps to the settings, which carry it to every view. The default view reacts to no
// single click.

#include "view/MuViewText.h"

#include <functional>
#include <utility>

class TMuImagePages;
class TMuKeyActions;

class TViewClient final : public TMuViewClient {
public:
    using GetPosEvent = std::function<void(TMuViewText *sender, const QString &fileName, int &pos)>;
    // Makes the step in the settings; false where it is refused at a limit.
    using SettingStepEvent = std::function<bool(TMuSettingStep step, int value)>;

    TViewClient(TMuKeyActions &keys, TMuImagePages &pictures, const TMuViewText *defaultView,
                GetPosEvent getPos);
    TViewClient(const TViewClient &) = delete;
    TViewClient &operator=(const TViewClient &) = delete;

    void SetSettingStep(SettingStepEvent step) { m_settingStep = std::move(step); }

    void viewDrawImage(TMuViewText *sender, QPainter *canvas, int row, int left, int top, QRect *rect,
                       const QString &fileName, bool fullSize) override;
    void viewPaintOver(TMuViewText *sender, QPainter *canvas) override;
    void viewGetPos(TMuViewText *sender, const QString &fileName, int &pos) override;
    void viewKeyDown(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift) override;
    void viewKeyUp(TMuViewText *sender, int &key, Qt::KeyboardModifiers shift) override;
    void viewKeyPress(TMuViewText *sender, QChar &key) override;
    bool viewMouseDown(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                       int y) override;
    bool viewMouseMove(TMuViewText *sender, Qt::KeyboardModifiers shift, int x, int y) override;
    bool viewMouseUp(TMuViewText *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                     int y) override;
    bool viewClick(TMuViewText *sender, bool doubleClick) override;
    bool viewSettingStep(TMuViewText *sender, TMuSettingStep step, int value) override;

private:
    TMuKeyActions &m_keys;
    TMuImagePages &m_pictures;
    const TMuViewText *m_defaultView;
    GetPosEvent m_getPos;
    SettingStepEvent m_settingStep;
};

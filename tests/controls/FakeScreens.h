#pragma once

#include "controls/DoviAutoPos.h"

#include <memory>

// Monitors the tests choose, in place of the desktop's.
class FakeScreens : public TMuScreenSource {
public:
    QList<TMuScreenArea> list;
    QList<TMuScreenArea> screens() const override { return list; }

    // One 1920 x 1080 monitor with a 40-pixel panel along its bottom.
    static std::shared_ptr<FakeScreens> panelAtBottom()
    {
        auto screens = std::make_shared<FakeScreens>();
        screens->list = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
        return screens;
    }
};

#pragma once

#include "controls/MuSpeedButton.h"

// The repeating, movable speed button of the program's windows (the quick menu's
// steps that a user holds down). It behaves as TMuSpeedButton and draws flat, as the
// skinned buttons around it do, until the mouse is over it.
class TsMuSpeedButton : public TMuSpeedButton {
    Q_OBJECT

public:
    explicit TsMuSpeedButton(QWidget *parent = nullptr);
};

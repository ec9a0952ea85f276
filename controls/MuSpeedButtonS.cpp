/*
 * Sets auto-raise so the speed button draws flat until the mouse is over it.
 */
#include "controls/MuSpeedButtonS.h"

TsMuSpeedButton::TsMuSpeedButton(QWidget *parent) : TMuSpeedButton(parent)
{
    setAutoRaise(true);
}

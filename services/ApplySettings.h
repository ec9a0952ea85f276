#pragma once

// How the settings record reaches the screen: the display settings of the views,
// the bitmap fonts, the dark skin, the see-through mode, the notification-area
// state and the place of the tab strip. The main window calls these with its own
// components; each works on what it is given, so it can be driven without a window.

#include "controls/DoviAutoPos.h"
#include "services/MuOption.h"
#include "view/MuViewTypes.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;
class TMuViewText;

// Checks of the window's commands that the views take over.
struct TMuApplyChecks {
    bool FullScreen = false;  // actFullScreen
    bool ChangeHanja = false; // actChangeHanja: Hanja shown with their Hangul readings
    bool ChangeJapan = false; // actChangeJapan: kana shown with their Hangul readings
};

// The display settings of option (and the reading modes of checks) over base, the
// settings a view has: what the record does not hold stays as base has it.
TMuViewSettings ViewSettingsFor(const TMuOption &option, const TMuApplyChecks &checks, TMuViewSettings base);

// Sets the display settings of option on one view, whole (TMuViewText::SetSettings).
// The view's font and colours come from its parent.
void ApplyViewOptions(TMuViewText &view, const TMuOption &option, const TMuApplyChecks &checks);

// The view takes its font and colours from its parent again; only its own font
// smoothing stays.
void InheritParentLook(TMuViewText &view);

// The whole application: option goes into defView (the view shown without a document)
// and into current (the selected document's view, or defView itself), each straight
// from the record. With a document open, current is enabled and follows the
// full-screen check first. The Changed signals of both views are held back meanwhile
// and let go again afterwards, also when a step throws; defView's batch then emits one.
// onChange runs once for a current view other than defView after it took the settings.
void ApplyOptionsToViews(TMuViewText &defView, TMuViewText *current, bool documentOpen,
                         const TMuOption &option, const TMuApplyChecks &checks,
                         const std::function<void(TMuViewText *)> &onChange);

// A step of a display setting from a key, the wheel or a command, made in option: the
// font size by value points within 8..96, the line spacing by value within 0..200, the
// letter spacing by value within 0..10, the tab size set to value where its row takes it.
// A step that would leave those bounds (a step back towards them is taken) changes
// nothing and answers false.
bool StepDisplaySetting(TMuOption &option, TMuSettingStep step, int value);

// The path a bitmap-font name loads from: the font folder joined with the name's
// file part; "Default" (any case) and an empty name stay "Default", the built-in
// font of the slot.
QString BitmapFontPath(const QString &fontFolder, const QString &name);

// Loads the Hangul, English, KS-symbol and special-symbol bitmap fonts, in this
// order, through view into the library it shares with every other view. A missing
// or wrongly sized file gives the built-in font of its slot.
void LoadBitmapFontsInto(TMuViewText &view, const TMuOption &names, const QString &fontFolder);

// The dark skin: while active the application runs with the Fusion style and a dark
// palette; switching it off brings back the style and palette it found. In both the
// check-box indicators and the selection are made readable (TMuIndicatorStyle); the
// manager's end gives back the application's style and palette as they were.
class TMuSkinManager : public QObject {
public:
    explicit TMuSkinManager(QObject *owner = nullptr);
    ~TMuSkinManager() override;

    bool Active() const { return m_active; }
    void SetActive(bool on);

    // The palette of the dark skin.
    static QPalette DarkPalette();

private:
    bool m_active = false;
    QString m_savedStyle;
    QPalette m_savedPalette;
    QString m_foundStyle;
    QPalette m_foundPalette;
};

// The see-through mode of a top-level window: translucent, with clientArea (the
// widget under all the window's panels) filling its background, so that only
// what the views paint with alpha 0 shows the desktop. A shown window is shown
// again after the switch (the platform window is made anew).
void SetWindowSeeThrough(QWidget *window, QWidget *clientArea, bool on);

// What the notification-area icon and the task-bar button should do.
struct TMuTrayState {
    bool Enabled = false;        // the icon is enabled and visible
    bool MinimizeToTray = false; // minimising sends the window to the tray
    bool TaskBarButton = true;   // the window keeps its task-bar button
};

// From "App.Tray" and "App.TaskBar". Without a tray on the desktop (trayAvailable
// false) the option does nothing: no icon could bring a hidden window back.
TMuTrayState TrayStateFor(const TMuOption &option, bool trayAvailable);

// The smallest main window a stored size opens, where the screen has room for it.
inline constexpr QSize kSmallestMainWindow{240, 160};

// The bounds (without the frame) a window with the stored bounds opens at: on the
// monitor whose work area holds most of it (none: the first), no larger than that work
// area less the frame, at least minimum where the work area allows, and moved so that
// the whole frame, title bar included, lies in the work area. No monitors: as stored.
QRect FitWindowToScreens(const QRect &bounds, const QList<TMuScreenArea> &screens, const QMargins &frame,
                         const QSize &minimum = kSmallestMainWindow);

// Docks the tab-strip panel in its parent's column just above (top) or just below
// mainPanel, with the tabs facing the documents.
void PlaceTabStrip(QWidget *tabPanel, QWidget *mainPanel, bool top);

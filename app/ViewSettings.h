#pragma once

// The settings in the document views. The views' owner follows the settings object: a
// change of the view settings goes from the record into every view, the one shown
// without a document among them, and a change of the bitmap fonts into the library they
// all draw with. Nothing flows back: a key or a menu that changes the display changes
// the record.

#include "services/ApplySettings.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TDocTabs;
class TMuSettings;
class TMuViewText;
class TMuWindowState;
class TWholeTextWait;
class TWindowModes;

class TViewSettings : public QObject {
    Q_OBJECT

public:
    // state: the default view, the current view and their bitmap-font library. settings:
    // followed from now on. tabs: whether a document is open. viewPanel: the views are its
    // direct children. modes: the reading modes the views take over. wholeText: where an
    // application to a loading current view waits for its end. fontFolder: where the
    // bitmap fonts are. viewChanged: run once for a document's view after it took the
    // settings; connectViews: before an application, connects the change signals of the
    // default view and a document's view to the window's handler.
    TViewSettings(TMuWindowState &state, TMuSettings &settings, const TDocTabs &tabs, QWidget &viewPanel,
                  const TWindowModes &modes, TWholeTextWait &wholeText, QString fontFolder,
                  std::function<void(TMuViewText *)> viewChanged,
                  std::function<void(TMuViewText *, TMuViewText *)> connectViews, QObject *owner = nullptr);

    // The settings into the default view and into the current document's view.
    // A current view that is loading takes them at the end of its load, as a command
    // that waits for the whole text (announce: saying so) or silently.
    void ApplyToCurrent(bool announce = true);
    // The same into every other document's view; one that is loading, after its load.
    void ApplyToOthers();
    // The bitmap fonts of the settings into the views' library, and every view redrawn.
    void LoadBitmapFonts();

signals:
    // Every view took the changed settings: the window's checks follow.
    void Applied();

private:
    TMuApplyChecks Checks() const;
    // Whether view's text is being written: settings reach it once that ends.
    bool beingSaved(const TMuViewText *view) const;
    // Every document's page drawn again (a loading one draws at the end of its load).
    void RedrawViews();

    TMuWindowState &m_state;
    TMuSettings &m_settings;
    const TDocTabs &m_tabs;
    QWidget &m_viewPanel;
    const TWindowModes &m_modes;
    TWholeTextWait &m_wholeText;
    const QString m_fontFolder;
    std::function<void(TMuViewText *)> m_viewChanged;
    std::function<void(TMuViewText *, TMuViewText *)> m_connectViews;
};

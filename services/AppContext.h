#pragma once

#include "controls/DoviAutoPos.h"
#include "core/MuConfig.h"
#include "core/MuHash.h"
#include "services/BookMark.h"
#include "services/FileList.h"
#include "services/MuOption.h"
#include "services/MuSettings.h"
#include "services/TitleListRules.h"

#include <QString>

#include <functional>
#include <memory>

// The program's folders and files. The folders end with "/".
struct TAppPaths {
    QString App;          // the program folder
    QString Font;         // bitmap fonts
    QString BookMarkFile; // the bookmark list

    // The choosers' filter text for opening ("caption|masks|caption|masks..."), the
    // captions in the loaded language: read each time a chooser opens, so that a
    // change of language reaches it.
    static QString OpenFilter();

    // The paths of the program folder in use (platform/ProgramFolder.h).
    static TAppPaths OfProgramFolder();
};

// What the desktop offers the window: its monitors with their work areas, and whether a
// notification area (tray) is there to hold an icon. Tests hand in their own.
struct TAppDesktop {
    std::shared_ptr<TMuScreenSource> Screens;
    std::function<bool()> TrayAvailable;

    // The application's screens and the desktop's own answer about its tray.
    static TAppDesktop System();
};

// What the program runs with, owned by the program entry and handed to the main window,
// which hands its parts on to its helpers and dialogs: the paths, the settings store,
// the settings (read through Settings(), changed only through its Set and Commit), the
// recent-file and favourite-folder lists, the title-list rules and the user hot-key
// table (hot-key texts to action codes, which the key handlers build).
class TAppContext {
public:
    explicit TAppContext(TAppPaths paths = TAppPaths::OfProgramFolder());
    TAppContext(const TAppContext &) = delete;
    TAppContext &operator=(const TAppContext &) = delete;

    const TAppPaths &Paths() const { return m_paths; }
    TMuConfig &Config() { return m_config; }
    const TMuConfig &Config() const { return m_config; }
    TMuSettings &Settings() { return m_settings; }
    const TMuOption &Option() const { return m_settings.Get(); }
    TRecentLists &Lists() { return m_lists; }
    TTitleListRules &TitleList() { return m_titleList; }
    TMuHash &HotKeys() { return m_hotKeys; }
    // The desktop the window places itself on; tests set their own before the window
    // is made.
    TAppDesktop &Desktop() { return m_desktop; }
    const TAppDesktop &Desktop() const { return m_desktop; }

    // The settings file into the store (Config_Load): path empty means the program's
    // ".ini" file.
    void LoadConfig(const QString &path = QString());
    // The program entry's keys (LoadEntryOptions), the store loaded first when it is not.
    void LoadEntryOptions();
    // Every other key (LoadOptions), then the lists (FileList_Load); the store is loaded
    // first when it is not.
    void LoadOptions(TMuOptionWindow &window, const TMuOptionEnv &env = TMuOptionEnv());
    // The settings, window's and the lists into the store and the store to disk
    // (SaveOptions); false when it could not be written.
    bool SaveOptions(const TMuOptionWindow &window);
    bool ConfigLoaded() const { return m_configLoaded; }

    // The program's own bookmark list, in the registry mode of the settings.
    TBookMarkStore BookMarkStore() const;

private:
    TAppPaths m_paths;
    TMuConfig m_config;
    TMuOption m_record;
    TMuSettings m_settings{m_record};
    TRecentLists m_lists{m_record};
    TTitleListRules m_titleList;
    TMuHash m_hotKeys;
    TAppDesktop m_desktop = TAppDesktop::System();
    bool m_configLoaded = false;
};

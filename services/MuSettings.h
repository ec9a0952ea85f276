#pragma once

#include "services/MuOption.h"

#include <QObject>
#include <QRect>

#include <utility>

// The settings the program runs with, as one object: typed reading of the record, and
// every change announced once to the part of the program that reads it (its group in
// SettingRows()). The program entry owns it and hands it to the window, the views' owner
// and the dialogs; they follow the signals instead of copying settings about.
class TMuSettings : public QObject {
    Q_OBJECT

public:
    // record: the record the program reads (loaded and saved by services/MuOption.h).
    explicit TMuSettings(TMuOption &record, QObject *owner = nullptr);

    const TMuOption &Get() const { return m_record; }
    template <typename T> const T &Get(T TMuOption::*field) const { return m_record.*field; }

    // One setting; its group hears of it when the value changed.
    template <typename T, typename V> void Set(T TMuOption::*field, V &&value)
    {
        TMuOption edited = m_record;
        edited.*field = static_cast<T>(std::forward<V>(value));
        Commit(m_record, edited);
    }

    // The settings in which edited differs from base go into the record, and nothing
    // else: a setting changed elsewhere meanwhile, or never touched, stays as it is. Each
    // group with a changed setting is announced once, after all of them are in; the
    // window's place (TSettingRow::Place) is announced to no one, as only the window
    // itself reports it. Returns the groups announced (bits of GroupBit).
    int Commit(const TMuOption &base, const TMuOption &edited);

    // The window's normal bounds as the window reports them ("App.Left" to "App.Height").
    void SetPlace(const QRect &bounds);

    // Announces groups (bits of GroupBit) in the order the window applies them: window,
    // panel, bitmap fonts, views, status bar, tray, hot keys; then Changed with all of them.
    void Announce(int groups);
    static constexpr int GroupBit(TSettingGroup group) { return 1 << int(group); }

signals:
    void WindowChanged();
    void PanelChanged();
    void BitmapFontsChanged();
    void ViewChanged();
    void StatusBarChanged();
    void TrayChanged();
    void HotKeysChanged();
    // After the groups' own signals, with all of them. The groups without a signal of
    // their own (documents, input, program entry, store) are read where they are used.
    void Changed(int groups);

private:
    // Copies the settings in which edited differs from base into the record; returns their groups.
    int Take(const TMuOption &base, const TMuOption &edited);

    TMuOption &m_record;
};

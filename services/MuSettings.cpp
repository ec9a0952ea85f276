/*
 * Applies edits to the program's record and tells the program which groups of settings changed.
 * Commit copies from an edited copy each row's field that differs from both the base it was edited
 * from and the record, then announces the groups touched.
 */
#include "services/MuSettings.h"


TMuSettings::TMuSettings(TMuOption &record, QObject *owner) : QObject(owner), m_record(record)
{
    setObjectName(QStringLiteral("Settings"));
}

int TMuSettings::Commit(const TMuOption &base, const TMuOption &edited)
{
    const int groups = Take(base, edited);
    Announce(groups);
    return groups;
}

int TMuSettings::Take(const TMuOption &base, const TMuOption &edited)
{
    int groups = 0;
    for (const TSettingRow &row : SettingRows()) {
        // A row the edit left as in base keeps the record's value, even if the record has since
        // moved on.
        if (SettingEqual(base, edited, row) || SettingEqual(m_record, edited, row))
            continue;
        SettingCopy(m_record, edited, row);
        // Place rows update the record but raise no group.
        if (!(row.flags & TSettingRow::Place))
            groups |= GroupBit(row.group);
    }
    return groups;
}

void TMuSettings::SetPlace(const QRect &bounds)
{
    TMuOption edited = m_record;
    edited.AppLeft = bounds.left();
    edited.AppTop = bounds.top();
    edited.AppWidth = bounds.width();
    edited.AppHeight = bounds.height();
    Commit(m_record, edited);
}

void TMuSettings::Announce(int groups)
{
    // Entry, Documents, Input and Store have no signal of their own and show only in Changed's
    // mask.
    const std::pair<TSettingGroup, void (TMuSettings::*)()> order[] = {
        {TSettingGroup::Window, &TMuSettings::WindowChanged},
        {TSettingGroup::Panel, &TMuSettings::PanelChanged},
        {TSettingGroup::BitmapFonts, &TMuSettings::BitmapFontsChanged},
        {TSettingGroup::View, &TMuSettings::ViewChanged},
        {TSettingGroup::StatusBar, &TMuSettings::StatusBarChanged},
        {TSettingGroup::Tray, &TMuSettings::TrayChanged},
        {TSettingGroup::HotKeys, &TMuSettings::HotKeysChanged},
    };
    // With nothing changed, no signal fires, Changed included.
    if (groups == 0)
        return;
    for (const auto &[group, signal] : order)
        if (groups & GroupBit(group))
            (this->*signal)();
    emit Changed(groups);
}

// The settings object: commits only what changed and tells each reader once.
#include "services/MuSettings.h"

#include "view/MuViewText.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <variant>

namespace {

// The record with the field of row moved away from its default.
TMuOption withChanged(const TSettingRow &row)
{
    TMuOption o;
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(o.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                o.*member = !(o.*member);
            else if constexpr (std::is_same_v<T, QString>)
                o.*member += QStringLiteral("-바뀜");
            else
                o.*member = static_cast<T>(int(o.*member) + 3);
        },
        row.field);
    return o;
}

// One spy per group signal plus one on Changed, all attached before a commit so every emission is
// counted.
struct Spies {
    explicit Spies(TMuSettings &s)
        : window(&s, &TMuSettings::WindowChanged), panel(&s, &TMuSettings::PanelChanged),
          view(&s, &TMuSettings::ViewChanged), statusBar(&s, &TMuSettings::StatusBarChanged),
          tray(&s, &TMuSettings::TrayChanged), bitmapFonts(&s, &TMuSettings::BitmapFontsChanged),
          hotKeys(&s, &TMuSettings::HotKeysChanged), changed(&s, &TMuSettings::Changed)
    {
    }
    int total() const
    {
        // total counts the group signals only; Changed is checked on its own.
        return int(window.size() + panel.size() + view.size() + statusBar.size() + tray.size() +
                   bitmapFonts.size() + hotKeys.size());
    }
    QSignalSpy window, panel, view, statusBar, tray, bitmapFonts, hotKeys, changed;
};

// The groups whose readers follow a signal of their own.
bool announcedOnItsOwn(TSettingGroup group)
{
    // Groups not listed here are announced through Changed alone.
    switch (group) {
    case TSettingGroup::Window:
    case TSettingGroup::Panel:
    case TSettingGroup::BitmapFonts:
    case TSettingGroup::View:
    case TSettingGroup::StatusBar:
    case TSettingGroup::Tray:
    case TSettingGroup::HotKeys:
        return true;
    default:
        return false;
    }
}

TEST(MuSettings, EveryRowHasOneFieldAndKeysAreUnique)
{
    QStringList keys;
    for (const TSettingRow &row : SettingRows()) {
        // SettingRowOf maps each member pointer back to its row, so two rows sharing one field
        // fail here.
        EXPECT_EQ(SettingRowOf(row.field), &row) << row.Key().toStdString();
        if (row.flags & TSettingRow::Unstored) {
            EXPECT_TRUE(row.Key().isEmpty());
            continue;
        }
        EXPECT_FALSE(keys.contains(row.Key())) << row.Key().toStdString();
        keys << row.Key();
        EXPECT_EQ(SettingRowOfKey(row.Key()), &row);
        // Memo rows have no section and a key starting with '@'; every other row lives in App,
        // Font or Option.
        if (row.flags & TSettingRow::Memo)
            EXPECT_TRUE(row.Section().isEmpty() && row.Key().startsWith(u'@')) << row.Key().toStdString();
        else
            EXPECT_TRUE(QStringList({"App", "Font", "Option"}).contains(row.Section()))
                << row.Key().toStdString();
    }
    EXPECT_EQ(SettingRowOfKey(u"No.Such.Key"), nullptr);
}

TEST(MuSettings, ACommitOfOneSettingTellsItsGroupOnceAndNobodyElse)
{
    for (const TSettingRow &row : SettingRows()) {
        SCOPED_TRACE(row.Key().isEmpty() ? "unstored" : row.Key().toStdString());
        TMuOption record;
        TMuSettings settings(record);
        Spies spies(settings);
        const TMuOption edited = withChanged(row);
        // Commit writes what differs between the two records into record and returns the bits of
        // the groups it told.
        const int groups = settings.Commit(TMuOption(), edited);
        EXPECT_EQ(record, edited);
        // The window's place is what the window itself reports: nobody is told.
        if (row.flags & TSettingRow::Place) {
            EXPECT_EQ(groups, 0);
            EXPECT_EQ(spies.changed.size(), 0);
            continue;
        }
        EXPECT_EQ(groups, TMuSettings::GroupBit(row.group));
        // The groups read where they are used are in Changed alone.
        EXPECT_EQ(spies.total(), announcedOnItsOwn(row.group) ? 1 : 0);
        EXPECT_EQ(spies.changed.size(), 1);
        // The first argument of Changed carries the same group bits that Commit returned.
        EXPECT_EQ(spies.changed.value(0).value(0).toInt(), groups);

        // The same commit again changes nothing and tells nobody.
        EXPECT_EQ(settings.Commit(TMuOption(), edited), 0);
        EXPECT_EQ(spies.changed.size(), 1);
    }
}

TEST(MuSettings, OnlyTheSettingsTheEditorChangedAreCommitted)
{
    TMuOption record;
    TMuSettings settings(record);
    const TMuOption base = record;
    TMuOption edited = base;
    edited.SpacingLine = 12;
    // Changed elsewhere after the editor took its copy: the editor did not touch it.
    settings.Set(&TMuOption::FontName, QStringLiteral("Not Installed Serif"));
    settings.Set(&TMuOption::ShowStatusBarPageInfo, true);

    Spies spies(settings);
    // Only SpacingLine differs between base and edited, so View alone is committed and the two
    // values set through Set stay in record.
    EXPECT_EQ(settings.Commit(base, edited), TMuSettings::GroupBit(TSettingGroup::View));
    EXPECT_EQ(record.SpacingLine, 12);
    EXPECT_EQ(record.FontName, QStringLiteral("Not Installed Serif"));
    EXPECT_TRUE(record.ShowStatusBarPageInfo);
    EXPECT_EQ(spies.view.size(), 1);
    EXPECT_EQ(spies.panel.size(), 0);
    EXPECT_EQ(spies.statusBar.size(), 0);

    // Several settings of several groups: each group once, all values in before the first.
    int seenSpacing = 0;
    // The slot reads the record while WindowChanged fires; seeing 4 there shows every value was in
    // place before any signal went out.
    QObject::connect(&settings, &TMuSettings::WindowChanged, [&] { seenSpacing = record.SpacingChar; });
    edited = record;
    edited.SpacingChar = 4;
    edited.WordWrapUse = true;
    edited.AppTheme = 1;
    edited.FileTabType = 1;
    const int groups = settings.Commit(record, edited);
    EXPECT_EQ(groups,
              TMuSettings::GroupBit(TSettingGroup::View) | TMuSettings::GroupBit(TSettingGroup::Window));
    EXPECT_EQ(spies.view.size(), 2);
    EXPECT_EQ(spies.window.size(), 1);
    EXPECT_EQ(seenSpacing, 4);
}

} // namespace

#pragma once

#include "core/MuConfig.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The title list's rules: what the header line of a board post, a file-library
// entry or a mail looks like, and the rule file that keeps them together with the
// title-list window's options.
//
// A rule has up to four conditions, each a text that must occur in the line
// (ASCII letters compared without case, everything else exactly), optionally at a
// fixed column counted from 1 after the line's leading blanks. Only the first
// occurrence of a text counts: a text found first at the wrong column fails even
// when a later occurrence would stand right.
//
// The rule file is a TMuConfig store (UTF-16LE with sections, or the registry
// value "TitleList" in registry mode): the window's options in "App" and
// "Option", the version and the column list in "Info", and the rules in the memo
// "@List", one comma-separated row each.

// Kinds of rule, numbered as the title list's tabs.
enum TListKind : int32_t { ltBoard = 1, ltDownload = 2, ltMail = 3 };

// One condition of a rule.
struct TListTypeCond {
    // Longest condition text; longer texts are cut when read.
    static constexpr int MaxText = 199;

    char16_t text[MaxText + 1] = {};
    // Column where the text must begin (from 1); negative: anywhere. For condition
    // 1, 0 makes the rule unusable; for the others 0 means anywhere.
    int32_t pos = 0;
    // Length of text; 0 leaves conditions 2 to 4 unused.
    int32_t len = 0;
    int32_t type = 0;

    // Stores text cut to MaxText units and sets len.
    void setText(const QString &value);
    QString getText() const { return QString::fromUtf16(text, len); }
};

// One rule, copied by value.
struct TListType {
    int32_t type = 0;
    TListTypeCond cond[4];
    // The title entry jumps to the line this many lines after the matching one.
    int32_t show = 0;
    // 0: kept but not applied.
    int32_t use = 0;
    // Kept and stored; the matcher hands it back, nothing acts on it.
    int32_t dellen = 0;
    int32_t deltype = 0;
};

// The rule table: one list per kind in the order added.
class TListTypes {
public:
    static constexpr int Kinds = 3;
    static constexpr int PerKind = 50;
    static constexpr int MaxTotal = 150;

    void clear();
    // False, and nothing added, for a kind outside 1 to 3, a full kind list or a
    // full table.
    bool add(const TListType &rule);

    // The rules of kind 1 to 3; an empty list for any other kind.
    const std::vector<TListType> &kind(int type) const;
    int total() const { return m_total; }

    // The kind (1 to 3) of the first usable rule that matches the line, kinds in
    // order and rules in list order, with its show and dellen; -1 (both out values
    // 0) when none matches. The line need not be NUL-terminated; a NUL ends it.
    int match(const char16_t *line, int length, int &show, int &dellen) const;

private:
    std::vector<TListType> m_lists[Kinds];
    int m_total = 0;
};

// The title-list window's options, stored in the rule file.
struct TListOption {
    static constexpr int NotSet = -9999;

    // 0 user-defined, 1 top right of the screen, 2 left of the main window,
    // 3 right of it, 4 above it, 5 below it.
    int32_t posMode = 1;
    bool saveSize = true;
    int32_t left = NotSet;
    int32_t top = NotSet;
    int32_t width = NotSet;
    int32_t height = NotSet;
    bool topWindow = true;
    // Fold blanks in titles.
    bool trimSpace = true;
    // Close the window after a file is chosen in its file list.
    bool selectClose = true;
};

// Where the rules live: the rule file, its shipped defaults (read when the rule
// store is empty) and whether the store is the registry value instead of the file.
struct TListStore {
    QString file;
    QString defFile;
    bool regSave = false;
};

// The program's rule table and options, and whether they hold the store's content.
struct TTitleListRules {
    TListTypes types;
    TListOption option;
    bool loaded = false;
};

// The column list of a rule row as it is always written.
extern const QString ListType_DefaultFormat;

// The rule file beside the program's other writable files ("marlune.lst").
QString ListType_DefaultFile();
// The shipped default rules ("marlune.lst.def"): the program folder's, else the
// one beside the executable.
QString ListType_DefaultDefFile();
// Both default paths and the given registry mode.
TListStore ListType_DefaultStore(bool regSave);

void ListType_Clear(TTitleListRules &rules);
bool ListType_Add(TTitleListRules &rules, const TListType &rule);

// Fills the options and table of rules from the store; does nothing while rules.loaded
// is set unless force is given. A store with at most one entry is
// replaced by the defaults (always read again; see ListType_OpenStore).
void ListType_Load(TTitleListRules &rules, const TListStore &store, bool force);
// Writes the options and table of rules to the store, keeping the store's other
// entries; the next load reads the store again. False when the store could not be
// written (the old file then stays as it was).
bool ListType_Save(TTitleListRules &rules, const TListStore &store);

// Opens a configuration store for the rules: the rule store, or the default file
// when that holds at most one entry, or the built-in copy of the default file
// when that cannot be read either; either way later saves go to store.file.
std::unique_ptr<TMuConfig> ListType_OpenStore(const TListStore &store);
// Reads options and rules from an open store into the given objects. Rows with an
// empty first condition are skipped, so are rows the table refuses (bad kind, full
// kind list); reading ends once the table holds MaxTotal rules.
void ListType_ReadStore(const TMuConfig &config, TListOption &option, TListTypes &types);
// Writes options and rules into an open store (width and height become NotSet in
// option when saveSize is off).
void ListType_WriteStore(TMuConfig &config, TListOption &option, const TListTypes &types);

// The one-line text form of a rule: dictionary pairs separated by U+0003.
QString ListType_ToString(const TListType &rule);
std::unique_ptr<TMuHash> ListType_StrToHash(const QString &text);
bool ListType_FromHash(TListType &rule, const TMuHash &hash);
bool ListType_FromString(TListType &rule, const QString &text);

// The first place in line where needle begins (ASCII letters folded), or null.
// Looks only at places with at least needleLength units of the line left, and
// stops at a NUL unit or after lineLength units.
const char16_t *TitleList_FindText(const char16_t *line, const char16_t *needle, int lineLength,
                                   int needleLength);

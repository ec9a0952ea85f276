#pragma once

#include "core/MuHash.h"
#include "platform/RegistryStore.h"

#include <QString>
#include <QStringView>

#include <memory>

// The sectioned settings store. Entries are dictionary pairs named section + "."
// + key; memo sections (free multi-line texts such as file lists) are named "@" +
// name. The whole store travels as one settings text, kept either in a UTF-16LE
// file or, in registry mode, in one string value of the per-user registry store
// under "SoftWare/<appKey>/App", where the 32-bit value "RegSave" says which mode
// is in use.
//
// Settings text: FF FE (file only), then sections in name order, each a header
// line "[section]" followed by its "key=value" lines (a memo: its text lines),
// one empty line between sections, every line ending in CR LF. Line breaks inside
// a value are kept as U+0003.
class TMuConfig : public TMuHash {
public:
    explicit TMuConfig(int capacity = 1024);
    ~TMuConfig() override;

    // The dictionary members stay available on the stored names.
    using TMuHash::get;
    using TMuHash::getInt;
    using TMuHash::parse;
    using TMuHash::set;

    // Path of the last LoadFromFile; SaveToFile falls back to it.
    QString fileName;
    // Name of the registry string value that holds the text in registry mode.
    QString valueName = QStringLiteral("Data");
    // Registry mode: the text lives in the registry value instead of the file.
    bool regSave = false;
    // The per-user registry store (also used by other stores of the program, such
    // as the bookmarks, under the same application key).
    std::unique_ptr<RegistryStore> registry;

    // The executable's base name: the registry sub-key under "SoftWare".
    const QString &getAppKey() const { return appKey; }
    // "SoftWare/<appKey>/App", the key that holds "RegSave" and the text value.
    QString getRegKey() const;

    int LoadFromReg() const { return regSave; }
    int SaveToReg() const { return regSave; }

    // Reads the settings text (registry value or file) into the store, adding to
    // and replacing entries. 0 when the text is missing or empty, else 1.
    int LoadFromFile(const QString &path);
    // Writes "RegSave", then the settings text: to the registry value in registry
    // mode, else to the file (an empty path means fileName), replaced whole. 1 on
    // success; 0 when no path is known or any write failed (the old file or value
    // then stays as it was).
    int SaveToFile(const QString &path);

    // Reads a settings text into the store; 1.
    int parse(const QString &text);
    // Reads the lines of one section's body; 0 for an empty section name.
    int parseItem(const QString &section, const QString &text);

    // Stores value under section.key (a section beginning with "@": the memo of
    // that name). CR removed, LF kept as U+0003, trailing TAB and space cut. 0 for
    // an empty section, else 1.
    int set(const QString &section, const QString &key, const QString &value);
    int set(const QString &section, const QString &key, int value);
    // Stores a memo ("@" put in front when missing); CR removed, trailing TAB, LF
    // and space cut. 0 when name is empty or a single unit, else 1.
    int setMemo(const QString &name, const QString &text);
    int setMemo(const QString &name, int value);

    // The value of section.key with its line breaks back, or def when missing or empty.
    QString get(const QString &section, const QString &key, const QString &def = QString()) const;
    int getInt(const QString &section, const QString &key, int def) const;
    QString getMemo(const QString &name, const QString &def = QString()) const;

    int Delete(const QString &section, const QString &key);
    // "@name": that memo; any other name: the entry of that exact name and the
    // whole section (every entry beginning with name + ".").
    int DeleteItem(const QString &name);

    void addHash(const TMuHash *other) { TMuHash::addHash(other); }
    void assign(const TMuHash *other, bool clearFirst) { TMuHash::assign(other, clearFirst); }

    // The settings text as SaveToFile writes it (without the byte-order mark).
    QString toSettingsText() const;

private:
    bool writeRegSave();
    QString readRegistryText();

    QString appKey;
};

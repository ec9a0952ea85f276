#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The per-user key store that stands in for the Windows registry's current-user
// hive: keys named by paths such as "SoftWare/marlune/App", each holding named
// string and 32-bit values. Everything lives in one file, by default
// $XDG_CONFIG_HOME/marlune/registry.ini with mode 0600, read for every call and
// rewritten whole (temporary file, then rename) for every change, under a file
// lock, so several stores and processes see the same data.
//
// Like the Windows registry object, a store has one open ("current") key that
// value calls work on. A key path starting with "/" counts from the root; any
// other path counts from the current key when one is open. Key and value names
// compare ignoring case and keep the spelling they were created with. Values
// hold any text (line breaks, control characters, "=", "[") and come back exactly.
class RegistryStore {
public:
    enum class ValueType { None, String, Dword };

    // The user's store at defaultPath().
    RegistryStore();
    // A store in another file (tests, other hives).
    explicit RegistryStore(const QString &filePath);

    static QString defaultPath();
    const QString &filePath() const { return m_filePath; }

    // Makes key the current key; with canCreate it and its missing parents are
    // created. False (and no key open) when it does not exist or cannot be made.
    bool openKey(const QString &key, bool canCreate);
    void closeKey();
    bool hasCurrentKey() const { return m_current.has_value(); }
    // The current key's path from the root without a leading "/", as spelled in the store.
    QString currentPath() const;

    bool keyExists(const QString &key) const;
    bool createKey(const QString &key);
    // Deletes the key with everything below it. False when it did not exist.
    bool deleteKey(const QString &key);

    // Names of the current key's sub-keys and values (empty without a current key).
    QStringList keyNames() const;
    QStringList valueNames() const;

    ValueType valueType(const QString &name) const;
    bool valueExists(const QString &name) const { return valueType(name) != ValueType::None; }
    // A value of the current key; nothing when missing or of the other type.
    std::optional<QString> readString(const QString &name) const;
    std::optional<int32_t> readDword(const QString &name) const;

    // Create or replace a value of the current key; false without a current key
    // (or when it was deleted meanwhile) or when the store cannot be written.
    bool writeString(const QString &name, const QString &value);
    bool writeDword(const QString &name, int32_t value);
    bool deleteValue(const QString &name);

private:
    QStringList resolve(const QString &key) const;

    QString m_filePath;
    std::optional<QStringList> m_current;
};

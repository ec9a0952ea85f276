/*
 * Keeps a tree of keys holding named text and 32-bit number values in one UTF-8 file per user.
 * Every public call reads the file again under an flock on "<store>.lock". Reads share the lock.
 * Changes take it alone, then parse into a Tree, alter it and write the whole text back. A
 * RegistryStore holds only the file path and the parts of the open key, m_current, which relative
 * key names are resolved against. Keys and value names match regardless of case, keep the spelling
 * first stored, and keep their lines' bytes while unchanged.
 */
#include "platform/RegistryStore.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using ValueType = RegistryStore::ValueType;

struct Value {
    QString name;
    ValueType type = ValueType::String;
    QString text;
    int32_t number = 0;
    // The line as read, written back as it stands while the value is unchanged: bytes
    // that are not UTF-8 must not turn into U+FFFD because another value changed.
    QByteArray line;
};

// A key: its parts in the spelling first seen, its values in file order, and an index from
// case-folded name to place in values that every change keeps in step.
struct Key {
    QStringList parts;
    std::vector<Value> values;
    // The header line as read; empty for a key made here.
    QByteArray header;
    // Each value's place in values, by case-folded name.
    QHash<QString, size_t> index;

    Value *find(const QString &name)
    {
        const auto at = index.constFind(name.toCaseFolded());
        return at == index.cend() ? nullptr : &values[*at];
    }
    // Stores value, in the place of one of the same name.
    void put(Value value)
    {
        // A value whose name folds the same replaces the old one in its place, new spelling
        // included. Any other value is appended and indexed at the end.
        if (Value *old = find(value.name)) {
            *old = std::move(value);
            return;
        }
        index.insert(value.name.toCaseFolded(), values.size());
        values.push_back(std::move(value));
    }
    bool remove(const QString &name)
    {
        const auto at = index.constFind(name.toCaseFolded());
        if (at == index.cend())
            return false;
        // Erasing shifts later values down, so the index is rebuilt: removing "a" from "a", "b"
        // moves "b" from 1 to 0.
        values.erase(values.begin() + qsizetype(*at));
        index.clear();
        for (size_t i = 0; i < values.size(); ++i)
            index.insert(values[i].name.toCaseFolded(), i);
        return true;
    }
};

// Every key by its case-folded path; parents are always present.
using Tree = std::map<QString, Key>;

// A key is found by its parts joined with "/" and case-folded, so "Software/X" and "software/x"
// are one key; the root is "".
QString folded(const QStringList &parts)
{
    return parts.join(QLatin1Char('/')).toCaseFolded();
}

// Every non-empty path lies below the root. Otherwise "a/b" lies below "a", but "ab" does not.
bool isChildOf(const QString &child, const QString &parent)
{
    if (parent.isEmpty())
        return !child.isEmpty();
    return child.size() > parent.size() && child.startsWith(parent) &&
           child.at(parent.size()) == QLatin1Char('/');
}

// --- text form ------------------------------------------------------------------
//
// One UTF-8 line per section header "[path]" and per value "name=s:text" or
// "name=d:number". Backslash, control characters, "=", "[", "]", ";" and lone
// surrogates are written as "\uXXXX" ("\\" for a backslash), so a line never
// holds a line break and every text comes back exactly.

bool needsEscape(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x20 || c == 0x7F || c == u'=' || c == u'[' || c == u']' || c == u';')
        return true;
    if (QChar::isHighSurrogate(c))
        return !(i + 1 < text.size() && text.at(i + 1).isLowSurrogate());
    if (QChar::isLowSurrogate(c))
        return !(i > 0 && text.at(i - 1).isHighSurrogate());
    return false;
}

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (needsEscape(text, i))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

std::optional<QString> unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 5 >= text.size() || text.at(i + 1) != QLatin1Char('u'))
            return std::nullopt;
        bool ok = false;
        const ushort unit = text.mid(i + 2, 4).toUShort(&ok, 16);
        if (!ok)
            return std::nullopt;
        out += QChar(unit);
        // This plus the loop's own increment passes all six characters: the backslash, "u" and the
        // four digits.
        i += 5;
    }
    return out;
}

QStringList splitPath(const QString &path)
{
    // Backslashes count as separators and empty parts are dropped: "\A//B\" gives A and B.
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normal.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void ensureKey(Tree &tree, const QStringList &parts)
{
    // Creates every prefix, from the root (n = 0) to the key itself, so parents always exist. A
    // key already there keeps its spelling.
    for (qsizetype n = 0; n <= parts.size(); ++n) {
        const QStringList prefix = parts.mid(0, n);
        auto [it, added] = tree.try_emplace(folded(prefix));
        if (added)
            it->second.parts = prefix;
    }
}

bool parseValueLine(QStringView line, const QByteArray &raw, Key &key)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.size() < eq + 3 || line.at(eq + 2) != QLatin1Char(':'))
        return false;
    const std::optional<QString> name = unescaped(line.left(eq));
    const QStringView data = line.mid(eq + 3);
    if (!name)
        return false;
    Value value;
    value.name = *name;
    const QChar type = line.at(eq + 1);
    if (type == QLatin1Char('s')) {
        const std::optional<QString> text = unescaped(data);
        if (!text)
            return false;
        value.text = *text;
    } else if (type == QLatin1Char('d')) {
        bool ok = false;
        // Text that is not a 32-bit decimal number, such as "12x" or 5000000000, drops the line.
        value.number = data.toInt(&ok);
        if (!ok)
            return false;
        value.type = ValueType::Dword;
    } else {
        return false;
    }
    // A line that ends in CR would lose it when read back; it is written anew.
    if (!raw.endsWith('\r'))
        value.line = raw;
    // A later line whose name folds the same replaces the earlier one.
    key.put(std::move(value));
    return true;
}

// A NUL byte is left out, as every reader of the program's stores does: it must not
// cost the line it stands in.
Tree parse(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\0'; });
    Tree tree;
    ensureKey(tree, {});
    Key *current = nullptr;
    // Lines split on LF lose one trailing CR, so CRLF files read the same.
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        // Empty lines and ";" comments are not kept, so a write drops them; serialize starts with
        // its own comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const std::optional<QString> path = unescaped(QStringView(line).mid(1, line.size() - 2));
            // A header that does not unescape clears current, so the values under it are skipped
            // until the next readable header.
            current = nullptr;
            if (!path)
                continue;
            const QStringList parts = splitPath(*path);
            ensureKey(tree, parts);
            current = &tree[folded(parts)];
            // Several headers may name one key; their values merge and the first header's bytes
            // are kept.
            if (current->header.isEmpty())
                current->header = raw;
            continue;
        }
        if (current)
            parseValueLine(line, raw, *current);
    }
    return tree;
}

QByteArray serialize(const Tree &tree)
{
    QByteArray out("; Marlune settings store of this user. Texts: s:, 32-bit numbers: d:.\n");
    // Keys come out in the map's order of folded paths, not in file order.
    for (const auto &[path, key] : tree) {
        // The root is written, as "[]", only when it holds values; any other key is written even
        // when empty, so a created key lasts.
        if (key.parts.isEmpty() && key.values.empty())
            continue;
        out += '\n';
        if (key.header.isEmpty())
            out += ('[' + escaped(key.parts.join(QLatin1Char('/'))) + ']').toUtf8();
        else
            out += key.header;
        out += '\n';
        for (const Value &value : key.values) {
            // An unchanged value goes out byte for byte; a new or changed one is built from its
            // name and type, as "n=d:5".
            if (!value.line.isEmpty()) {
                out += value.line;
            } else {
                QString text = escaped(value.name);
                if (value.type == ValueType::Dword)
                    text += QStringLiteral("=d:") + QString::number(value.number);
                else
                    text += QStringLiteral("=s:") + escaped(value.text);
                out += text.toUtf8();
            }
            out += '\n';
        }
    }
    return out;
}

// --- file access ----------------------------------------------------------------

// An advisory lock on "<store>.lock", held for one read or one read-change-write.
class FileLock {
public:
    // The lock file is opened without following a link at its name. When flock fails, the
    // descriptor is closed and held() answers false.
    FileLock(const QString &storePath, bool exclusive)
    {
        const QByteArray lockPath = QFile::encodeName(storePath + QStringLiteral(".lock"));
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0 && ::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        // Closing the descriptor also releases the flock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The stored tree; nothing when the file exists but cannot be read (so that a
// write never replaces data it could not see).
std::optional<Tree> load(const QString &path)
{
    // A missing file gives a tree holding only the root. A file that exists but cannot be read
    // gives nothing.
    QFile file(path);
    if (!file.exists()) {
        Tree tree;
        ensureKey(tree, {});
        return tree;
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse(bytes);
}

Tree loadForReading(const QString &path)
{
    FileLock lock(path, false);
    std::optional<Tree> tree = load(path);
    // A store that cannot be read looks empty to readers.
    if (tree)
        return std::move(*tree);
    Tree empty;
    ensureKey(empty, {});
    return empty;
}

// Loads, lets change alter the tree (false: nothing to write), writes it back.
template <class Change> bool modify(const QString &path, Change change)
{
    // The folder is made first because the lock file lives in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The exclusive lock is held from load to write, so a writer using the same lock cannot change
    // the file in between.
    FileLock lock(path, true);
    if (!lock.held())
        return false;
    std::optional<Tree> tree = load(path);
    // False covers a failed read, a failed write and a change that had nothing to do; callers tell
    // these apart by reading again.
    if (!tree || !change(*tree))
        return false;
    return SafeFile::writeWhole(path, serialize(*tree), SafeFile::kOwnerOnly);
}

} // namespace

RegistryStore::RegistryStore() : RegistryStore(defaultPath()) {}

RegistryStore::RegistryStore(const QString &filePath) : m_filePath(filePath) {}

QString RegistryStore::defaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is used; an empty or relative one gives
    // "$HOME/.config/marlune/registry.ini".
    if (config.isEmpty() || !config.startsWith(QLatin1Char('/')))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config) + QStringLiteral("/marlune/registry.ini");
}

QStringList RegistryStore::resolve(const QString &key) const
{
    const QStringList parts = splitPath(key);
    // With "Software/X" open, "Sub\Deep" resolves to Software/X/Sub/Deep. A leading "/" or "\", or
    // having no key open, makes the name absolute.
    if (key.startsWith(QLatin1Char('/')) || key.startsWith(QLatin1Char('\\')) || !m_current)
        return parts;
    return *m_current + parts;
}

bool RegistryStore::openKey(const QString &key, bool canCreate)
{
    // The name is resolved before the open key is dropped, so a relative name follows the old key.
    // Any failure below leaves no key open.
    const QStringList parts = resolve(key);
    m_current.reset();
    if (canCreate) {
        // modify also answers false when the key already existed, so a read then decides whether
        // to open.
        if (!modify(m_filePath,
                    [&](Tree &tree) {
                        const bool missing = !tree.count(folded(parts));
                        ensureKey(tree, parts);
                        return missing;
                    }) &&
            !loadForReading(m_filePath).count(folded(parts)))
            return false;
    } else if (!loadForReading(m_filePath).count(folded(parts))) {
        return false;
    }
    m_current = parts;
    return true;
}

void RegistryStore::closeKey()
{
    m_current.reset();
}

QString RegistryStore::currentPath() const
{
    if (!m_current)
        return {};
    const Tree tree = loadForReading(m_filePath);
    const auto it = tree.find(folded(*m_current));
    // Opening "software/x" over a stored "[Software/X]" gives "Software/X".
    return (it != tree.end() ? it->second.parts : *m_current).join(QLatin1Char('/'));
}

bool RegistryStore::keyExists(const QString &key) const
{
    return loadForReading(m_filePath).count(folded(resolve(key))) > 0;
}

bool RegistryStore::createKey(const QString &key)
{
    const QStringList parts = resolve(key);
    modify(m_filePath, [&](Tree &tree) {
        const bool missing = !tree.count(folded(parts));
        ensureKey(tree, parts);
        return missing;
    });
    // The key is checked again by its absolute path, so a key that already existed also gives
    // true.
    return keyExists(QLatin1Char('/') + parts.join(QLatin1Char('/')));
}

bool RegistryStore::deleteKey(const QString &key)
{
    const QStringList parts = resolve(key);
    // The root cannot be deleted.
    if (parts.isEmpty())
        return false;
    const QString target = folded(parts);
    return modify(m_filePath, [&](Tree &tree) {
        const bool found = tree.erase(target) > 0;
        // "A/B" is removed with "A", but "AB" stays; only the key itself decides the answer.
        std::erase_if(tree, [&](const auto &entry) { return isChildOf(entry.first, target); });
        return found;
    });
}

QStringList RegistryStore::keyNames() const
{
    if (!m_current)
        return {};
    const Tree tree = loadForReading(m_filePath);
    // Only keys exactly one level below are listed, in their stored spelling.
    const qsizetype depth = m_current->size() + 1;
    const QString parent = folded(*m_current);
    QStringList names;
    for (const auto &[path, key] : tree)
        if (key.parts.size() == depth && isChildOf(path, parent))
            names << key.parts.last();
    return names;
}

QStringList RegistryStore::valueNames() const
{
    if (!m_current)
        return {};
    const Tree tree = loadForReading(m_filePath);
    const auto it = tree.find(folded(*m_current));
    QStringList names;
    if (it != tree.end())
        for (const Value &value : it->second.values)
            names << value.name;
    return names;
}

namespace {

// The value called name in the key at parts, as the file holds it now.
std::optional<Value> storedValue(const QString &filePath, const QStringList &parts, const QString &name)
{
    // Every read parses the whole file again, so it sees what other processes have written.
    Tree tree = loadForReading(filePath);
    const auto it = tree.find(folded(parts));
    if (it == tree.end())
        return std::nullopt;
    const Value *value = it->second.find(name);
    return value ? std::optional<Value>(*value) : std::nullopt;
}

} // namespace

RegistryStore::ValueType RegistryStore::valueType(const QString &name) const
{
    if (!m_current)
        return ValueType::None;
    const std::optional<Value> value = storedValue(m_filePath, *m_current, name);
    return value ? value->type : ValueType::None;
}

std::optional<QString> RegistryStore::readString(const QString &name) const
{
    if (!m_current)
        return std::nullopt;
    const std::optional<Value> value = storedValue(m_filePath, *m_current, name);
    // A value stored with the other type reads as nothing.
    if (!value || value->type != ValueType::String)
        return std::nullopt;
    return value->text;
}

std::optional<int32_t> RegistryStore::readDword(const QString &name) const
{
    if (!m_current)
        return std::nullopt;
    const std::optional<Value> value = storedValue(m_filePath, *m_current, name);
    if (!value || value->type != ValueType::Dword)
        return std::nullopt;
    return value->number;
}

namespace {

template <class Change> bool changeValue(const QString &filePath, const QStringList &keyParts, Change change)
{
    // When the key is missing, perhaps deleted meanwhile, nothing is written and the key is not
    // recreated.
    return modify(filePath, [&](Tree &tree) {
        const auto it = tree.find(folded(keyParts));
        return it != tree.end() && change(it->second);
    });
}

// Replaces a value keeping the spelling of its name, or adds it.
void putValue(Key &key, Value value)
{
    // Writing "Width" where "width" is stored keeps "width". The new value has no line, so it is
    // written anew.
    if (const Value *old = key.find(value.name))
        value.name = old->name;
    key.put(std::move(value));
}

} // namespace

bool RegistryStore::writeString(const QString &name, const QString &value)
{
    if (!m_current)
        return false;
    return changeValue(m_filePath, *m_current, [&](Key &key) {
        putValue(key, Value{name, ValueType::String, value, 0, {}});
        return true;
    });
}

bool RegistryStore::writeDword(const QString &name, int32_t value)
{
    if (!m_current)
        return false;
    return changeValue(m_filePath, *m_current, [&](Key &key) {
        putValue(key, Value{name, ValueType::Dword, {}, value, {}});
        return true;
    });
}

bool RegistryStore::deleteValue(const QString &name)
{
    if (!m_current)
        return false;
    // A name that is not there gives false and leaves the file unwritten.
    return changeValue(m_filePath, *m_current, [&](Key &key) { return key.remove(name); });
}

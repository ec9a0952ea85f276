/*
 * Maps sectioned settings onto the flat sorted dictionary it inherits. set, setMemo and parse turn
 * section, key and memo into stored names with normalized values, and get, getInt and getMemo turn
 * the line-break mark back into LF on the way out. LoadFromFile reads the whole text from the file
 * or, when regSave is on, from the registry value, and passes it to parse. parse collects every
 * pair before storing them all with one addAll. toSettingsText walks the sorted names back into
 * header and key lines. SaveToFile writes RegSave first, then that text to the registry value or,
 * as UTF-16LE with a byte-order mark, to the file.
 */
#include "core/MuConfig.h"

#include "core/MulibString.h"
#include "core/MulibTextFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

namespace {

// Marks LF inside a stored value, because the settings text is line based; get turns it back into
// LF.
const QChar kLineBreakMark(0x0003);
const QString kRegSave = QStringLiteral("RegSave");

// Every unit from U+0000 through U+0020 counts as blank, so TAB, CR, LF and the other control
// units are trimmed like spaces.
bool isSpaceOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

// Units up to U+0020 removed at both ends.
QStringView trimControls(QStringView s)
{
    // Works on a view, so trimming copies nothing; a line that is blank throughout becomes empty,
    // and callers use that as their blank-line test.
    while (!s.isEmpty() && isSpaceOrControl(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isSpaceOrControl(s.back()))
        s.chop(1);
    return s;
}

// Cuts trailing units of the given set.
QString chopTrailing(QString s, QStringView units)
{
    // Walks back from the end only, so leading units stay; e.g. "a b \t" with the set TAB and
    // space gives "a b".
    qsizetype n = s.size();
    while (n > 0 && units.contains(s.at(n - 1)))
        --n;
    s.truncate(n);
    return s;
}

QString withMemoMark(const QString &name)
{
    // Never adds a second mark: "Files" and "@Files" both name the memo "@Files".
    return name.startsWith(u'@') ? name : QLatin1Char('@') + name;
}

QString entryName(const QString &section, const QString &key)
{
    // E.g. section "Window" and key "Left" give the stored name "Window.Left".
    return section + QLatin1Char('.') + key;
}

// The body of a memo section: its lines without the blank lines right after the
// header and without trailing blank lines, TAB, LF and space.
QString memoBody(const QList<QStringView> &lines)
{
    // Lines blank by trimControls are skipped only at the start; the first kept line and every
    // later one are taken whole, with their own leading units.
    qsizetype first = 0;
    while (first < lines.size() && trimControls(lines[first]).isEmpty())
        ++first;
    QStringList kept;
    for (qsizetype i = first; i < lines.size(); ++i)
        kept << lines[i].toString();
    // Joined with LF only; CR LF appears only when toSettingsText writes the text out.
    return chopTrailing(kept.join(QLatin1Char('\n')), u"\t\n ");
}

// A value as stored: CR removed, LF kept as U+0003, trailing TAB and space cut.
QString storedValue(const QString &value)
{
    QString stored = value;
    stored.remove(u'\r');
    // E.g. "a\r\nb " becomes "a", U+0003, "b": CR removed, LF marked, trailing space cut.
    stored.replace(u'\n', kLineBreakMark);
    return chopTrailing(stored, u"\t ");
}

// A memo as stored: CR removed, trailing TAB, LF and space cut.
QString storedMemo(const QString &text)
{
    QString stored = text;
    stored.remove(u'\r');
    return chopTrailing(stored, u"\t\n ");
}

} // namespace

TMuConfig::TMuConfig(int capacity)
    : TMuHash(capacity), registry(std::make_unique<RegistryStore>()), appKey(ProgramFolder::baseName())
{
    // Opened read-only; when the key is missing, regSave keeps false, and a missing or zero
    // RegSave also means file mode.
    if (registry->openKey(getRegKey(), false)) {
        regSave = registry->readDword(kRegSave).value_or(0) != 0;
        registry->closeKey();
    }
}

TMuConfig::~TMuConfig() = default;

QString TMuConfig::getRegKey() const
{
    return QStringLiteral("/SoftWare/") + appKey + QStringLiteral("/App");
}

// ---------------------------------------------------------------- entries

int TMuConfig::set(const QString &section, const QString &key, const QString &value)
{
    // For a memo section the key is ignored and the whole value becomes the memo text.
    if (section.startsWith(u'@'))
        return setMemo(section, value);
    if (section.isEmpty())
        return 0;
    TMuHash::set(entryName(section, key), storedValue(value));
    return 1;
}

int TMuConfig::set(const QString &section, const QString &key, int value)
{
    return set(section, key, QString::number(value));
}

int TMuConfig::setMemo(const QString &name, const QString &text)
{
    // A lone "@" is refused, and so is any other one-unit name such as "A", even though
    // withMemoMark would have made it "@A".
    if (name.size() < 2)
        return 0;
    TMuHash::set(withMemoMark(name), storedMemo(text));
    return 1;
}

int TMuConfig::setMemo(const QString &name, int value)
{
    return setMemo(name, QString::number(value));
}

QString TMuConfig::get(const QString &section, const QString &key, const QString &def) const
{
    // A missing entry and an empty value both come out empty here, so both give def.
    const QString value = QString::fromUtf16(TMuHash::get(entryName(section, key)));
    if (value.isEmpty())
        return def;
    return QString(value).replace(kLineBreakMark, QLatin1Char('\n'));
}

int TMuConfig::getInt(const QString &section, const QString &key, int def) const
{
    // def goes in as text, so a missing entry parses back to def; a stored non-number such as
    // "abc" gives 0, not def.
    const QString value = get(section, key, QString::number(def));
    return leadingInt(reinterpret_cast<const char16_t *>(value.utf16()));
}

QString TMuConfig::getMemo(const QString &name, const QString &def) const
{
    const QString value = QString::fromUtf16(TMuHash::get(withMemoMark(name)));
    return value.isEmpty() ? def : value;
}

int TMuConfig::Delete(const QString &section, const QString &key)
{
    remove(entryName(section, key));
    return 1;
}

int TMuConfig::DeleteItem(const QString &name)
{
    remove(name);
    if (name.startsWith(u'@'))
        return 1;
    // The dot keeps a delete of "Win" from removing the entries of "Window".
    const QString prefix = name + QLatin1Char('.');
    // Walks from the end so that removing entry i leaves the indexes still to visit unchanged.
    for (int i = count - 1; i >= 0; --i) {
        if (QStringView(names[i]).startsWith(prefix))
            remove(i);
    }
    return 1;
}

// ---------------------------------------------------------------- reading

int TMuConfig::parse(const QString &text)
{
    QString plain = text;
    plain.remove(u'\r');
    // A stray U+0000 is dropped: the settings after it still count.
    plain.remove(QChar(u'\0'));
    // The byte-order mark is only recognised after CR and U+0000 have been removed.
    if (plain.startsWith(QChar(0xFEFF)))
        plain.remove(0, 1);
    // Collected and stored at once: a file in falling key order would otherwise
    // shift the dictionary for every entry.
    std::vector<Pair> pairs;
    const QList<QStringView> lines = QStringView(plain).split(u'\n');

    qsizetype i = 0;
    while (i < lines.size() && !lines[i].startsWith(u'['))
        ++i; // lines before the first header are not part of any section
    while (i < lines.size()) {
        const QStringView header = trimControls(lines[i]);
        qsizetype end = i + 1;
        // A body runs up to the next line that begins with "[" in its first unit; an indented "["
        // stays body text.
        while (end < lines.size() && !lines[end].startsWith(u'['))
            ++end;
        const QList<QStringView> body = lines.mid(i + 1, end - i - 1);
        i = end;

        // A header without "]" drops its whole body; text after "]" is ignored.
        const qsizetype close = header.indexOf(u']');
        if (close < 0)
            continue;
        const QString name = header.sliced(1, close - 1).toString();
        const bool hasText =
            std::any_of(body.begin(), body.end(), [](QStringView l) { return !trimControls(l).isEmpty(); });
        // Names shorter than three units and sections whose lines are all blank are skipped; e.g.
        // "[ab]" and "[@a]" store nothing.
        if (name.size() < 3 || !hasText)
            continue;

        if (name.startsWith(u'@')) {
            pairs.emplace_back(name, storedMemo(memoBody(body)));
            continue;
        }
        for (QStringView line : body) {
            line = trimControls(line);
            const qsizetype split = line.indexOf(u'=');
            if (split < 0)
                continue;
            // Both sides are trimmed; a pair with an empty key or value is dropped, so "k=" stores
            // nothing.
            const QStringView key = StrTrimBlanks(line.first(split));
            const QStringView value = StrTrimBlanks(line.sliced(split + 1));
            if (!key.isEmpty() && !value.isEmpty())
                pairs.emplace_back(entryName(name, key.toString()), storedValue(value.toString()));
        }
    }
    // For a name given twice, the later pair wins, because addSorted keeps the last of equal
    // names.
    addAll(std::move(pairs));
    return 1;
}

int TMuConfig::parseItem(const QString &section, const QString &text)
{
    if (section.isEmpty())
        return 0;
    if (section.startsWith(u'@'))
        return section.size() >= 2 ? setMemo(section, text) : 0;
    // Unlike parse, a line's value keeps trailing blanks until set cuts TAB and space, and a line
    // with an empty value is still passed to set.
    for (QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype split = line.indexOf(u'=');
        if (split < 0)
            continue;
        set(section, StrTrimBlanks(line.first(split)).toString(),
            StrTrimBlanksLeft(line.sliced(split + 1)).toString());
    }
    return 1;
}

QString TMuConfig::readRegistryText()
{
    // Any key left open is closed first, so the read always uses the App key.
    registry->closeKey();
    if (!registry->openKey(getRegKey(), false))
        return QString();
    const QString text = registry->readString(valueName).value_or(QString());
    registry->closeKey();
    return text;
}

int TMuConfig::LoadFromFile(const QString &path)
{
    fileName = path;
    // In registry mode path is only remembered for SaveToFile; the text comes from the value named
    // valueName.
    const QString text = regSave ? readRegistryText() : ReadFile_SkipNul(path);
    if (text.isEmpty())
        return 0;
    return parse(text);
}

// ---------------------------------------------------------------- writing

QString TMuConfig::toSettingsText() const
{
    QStringList lines;
    QString last;
    int sections = 0;
    // The first header gets no blank line in front; each later one gets one.
    auto startSection = [&](const QString &header) {
        if (++sections > 1)
            lines << QString();
        lines << QLatin1Char('[') + header + QLatin1Char(']');
    };
    for (int i = 0; i < count; ++i) {
        const QString name = names.at(i);
        if (name.startsWith(u'@')) {
            // A name beginning with "@" that also contains a dot is left out of the text.
            if (name.contains(u'.'))
                continue;
            startSection(name);
            // Blank lines in front go, as reading drops them; the first line keeps its own
            // first characters (a file-info line may start with U+0001).
            const QString memo = memoBody(QStringView(values.at(i)).split(u'\n'));
            // A memo that is blank throughout keeps its header line but gets no body lines.
            if (!trimControls(memo).isEmpty())
                lines << memo;
            last.clear();
            continue;
        }
        const qsizetype dot = name.indexOf(u'.');
        // A name without a dot belongs to no section and is not written.
        if (dot < 0)
            continue;
        const QString section = name.first(dot);
        const QString key = name.sliced(dot + 1);
        // Names are sorted and a section's names all begin with section + ".", so its entries lie
        // together and need only one header.
        if (section != last) {
            startSection(section);
            last = section;
        }
        if (!key.isEmpty())
            lines << key + QLatin1Char('=') + values.at(i);
    }
    if (lines.isEmpty())
        return QString();
    // Every line, the last one included, ends in CR LF; any CR still inside a value or memo is
    // removed before LF becomes CR LF.
    QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    text.remove(u'\r');
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

bool TMuConfig::writeRegSave()
{
    // Opened with create set, so the key exists for the text write that follows in registry mode.
    const bool ok = registry->openKey(getRegKey(), true) && registry->writeDword(kRegSave, regSave ? 1 : 0);
    registry->closeKey();
    return ok;
}

int TMuConfig::SaveToFile(const QString &path)
{
    bool ok = writeRegSave();
    const QString text = toSettingsText();

    if (regSave) {
        if (!text.isEmpty()) {
            // The result of writeRegSave is kept, so a failed RegSave write still makes the save
            // report 0; an empty text writes nothing and leaves the old value.
            ok = registry->openKey(getRegKey(), false) && registry->writeString(valueName, text) && ok;
            registry->closeKey();
        }
        return ok ? 1 : 0;
    }

    const QString target = path.isEmpty() ? fileName : path;
    if (target.isEmpty())
        return 0;
    QByteArray bytes;
    if (!text.isEmpty()) {
        // Two bytes per unit after the mark FF FE; an empty store leaves bytes empty, so the file
        // is written empty, without the mark.
        bytes.resize(2 + text.size() * 2);
        bytes[0] = '\xFF';
        bytes[1] = '\xFE';
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    }
    // The settings hold the recent-file list: for the user's eyes only.
    return (SafeFile::writeWhole(target, bytes, SafeFile::kOwnerOnly) && ok) ? 1 : 0;
}

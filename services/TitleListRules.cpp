/*
 * Holds the title-list rules and their store. A rule has up to four text conditions, and a line
 * that meets all of them is taken as that rule's kind; the first matching rule in kind order wins.
 * ListType_Load opens the user's store, falling back to the shipped file and then to the built-in
 * copy, and reads the list window's options and a comma table of rule rows keyed by a format line.
 * ListType_Save writes them back in the default format. Single rules also go to and from a text
 * form keyed by field name.
 */
#include "services/TitleListRules.h"

#include "core/MuConfig.h"
#include "core/MuHash.h"
#include "core/MulibString.h"
#include "core/Musqlparser.h"
#include "platform/ProgramFolder.h"

#include <QStringList>

#include <algorithm>

// The shipped default rules (data/marlune.lst.def), embedded by the build.
namespace TitleListDefaults {
// Supplied by the build; size counts bytes, not UTF-16 units.
extern const unsigned char data[];
extern const size_t size;
} // namespace TitleListDefaults

// The column order in which ruleRow writes each row.
const QString ListType_DefaultFormat =
    QStringLiteral("type,use,line,del,title1,pos1,title2,pos2,title3,pos3,title4,pos4");

namespace {

const QString kApp = QStringLiteral("App");
const QString kOption = QStringLiteral("Option");
const QString kInfo = QStringLiteral("Info");
const QString kListMemo = QStringLiteral("@List");
const QString kVersion = QStringLiteral("3.0");
// The registry value that holds the rule store in registry mode.
const QString kRegValue = QStringLiteral("TitleList");
// Widest rule table the reader accepts.
constexpr int kMaxColumns = 2048;
// Separates the fields of a rule's text form.
constexpr char16_t kTextFormSep = 0x0003;

char16_t foldAscii(char16_t c)
{
    // Folds only a-z, to upper case.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Whether the condition holds in the line: its text occurs, and when it has a
// column, its first occurrence begins there. Only places up to that column need
// looking at: an earlier occurrence fails the condition and a later one is not
// the first.
bool holds(const char16_t *line, int length, const TListTypeCond &cond)
{
    if (cond.pos >= 1) {
        // The column past the end of an occurrence that starts at the column; with pos 3 and len 4
        // the search covers the first 6 units, and a match counts only at index 2. The sum is
        // taken in 64 bits so that a huge pos cannot overflow.
        const int64_t reach = int64_t(cond.pos) - 1 + cond.len;
        const int limit = int(std::min<int64_t>(length, reach));
        const char16_t *found = TitleList_FindText(line, cond.text, limit, cond.len);
        return found && found - line == cond.pos - 1;
    }
    return TitleList_FindText(line, cond.text, length, cond.len) != nullptr;
}

bool matches(const char16_t *line, int length, const TListType &rule)
{
    const TListTypeCond &base = rule.cond[0];
    // The base condition must have text and a nonzero column; a negative column means anywhere, as
    // holds treats any value below 1.
    if (rule.use == 0 || base.pos == 0 || base.len <= 0)
        return false;
    if (!holds(line, length, base))
        return false;
    // Conditions 2 to 4 with empty text are skipped; every non-empty one must hold.
    for (int k = 1; k < 4; ++k) {
        if (rule.cond[k].len > 0 && !holds(line, length, rule.cond[k]))
            return false;
    }
    return true;
}

QString hashText(const TMuHash &hash, const QString &name)
{
    return QString::fromUtf16(hash.get(name));
}

TListType ruleFromRow(const TMuHash &row)
{
    TListType rule;
    // Cells are read by the format's column names: "line" goes to show and "del" to dellen.
    rule.type = row.getInt(u"type");
    rule.use = row.getInt(u"use");
    rule.show = row.getInt(u"line");
    rule.dellen = row.getInt(u"del");
    for (int k = 0; k < 4; ++k) {
        // setText cuts the text to MaxText and sets len from what is kept.
        rule.cond[k].setText(hashText(row, QStringLiteral("title%1").arg(k + 1)));
        rule.cond[k].pos = row.getInt(QStringLiteral("pos%1").arg(k + 1));
    }
    return rule;
}

QString ruleRow(const TListType &rule)
{
    QStringList cells{QString::number(rule.type), QString::number(rule.use), QString::number(rule.show),
                      QString::number(rule.dellen)};
    // Each condition adds its text and then its column, matching the title/pos pairs of the
    // format.
    for (const TListTypeCond &cond : rule.cond)
        cells << cond.getText() << QString::number(cond.pos);
    return cells.join(QLatin1Char(','));
}

} // namespace

// ---------------------------------------------------------------- records

void TListTypeCond::setText(const QString &value)
{
    // Counts up to the first NUL or MaxText units, whichever comes first.
    qsizetype n = 0;
    while (n < value.size() && n < MaxText && value.at(n).unicode() != 0)
        ++n;
    // A cut never splits a surrogate pair.
    if (n == MaxText && n < value.size() && value.at(n - 1).isHighSurrogate())
        --n;
    // Clears the whole buffer first, so no old units remain past the new text.
    std::fill(std::begin(text), std::end(text), u'\0');
    std::copy_n(reinterpret_cast<const char16_t *>(value.utf16()), n, text);
    len = int32_t(n);
}

void TListTypes::clear()
{
    for (auto &list : m_lists)
        list.clear();
    m_total = 0;
}

bool TListTypes::add(const TListType &rule)
{
    // A type outside ltBoard to ltMail is refused, as is a rule added when the table or its kind
    // is full.
    if (rule.type < ltBoard || rule.type > ltMail || m_total >= MaxTotal)
        return false;
    std::vector<TListType> &list = m_lists[rule.type - 1];
    if (int(list.size()) >= PerKind)
        return false;
    list.push_back(rule);
    ++m_total;
    return true;
}

const std::vector<TListType> &TListTypes::kind(int type) const
{
    static const std::vector<TListType> none;
    // An out-of-range type gets one shared empty list.
    return (type >= ltBoard && type <= ltMail) ? m_lists[type - 1] : none;
}

int TListTypes::match(const char16_t *line, int length, int &show, int &dellen) const
{
    show = 0;
    dellen = 0;
    if (!line || length <= 0)
        return -1;
    // Kinds are tried in order and, within a kind, rules in the order added; the first match sets
    // show and dellen, and with no match both stay 0.
    for (int type = ltBoard; type <= ltMail; ++type) {
        for (const TListType &rule : m_lists[type - 1]) {
            if (matches(line, length, rule)) {
                show = rule.show;
                dellen = rule.dellen;
                return type;
            }
        }
    }
    return -1;
}

// ---------------------------------------------------------------- paths and the global table

QString ListType_DefaultFile()
{
    return ProgramFolder::dataFile(QStringLiteral(".lst"));
}

QString ListType_DefaultDefFile()
{
    return ProgramFolder::shippedFile(ProgramFolder::baseName() + QStringLiteral(".lst.def"));
}

TListStore ListType_DefaultStore(bool regSave)
{
    return TListStore{ListType_DefaultFile(), ListType_DefaultDefFile(), regSave};
}

void ListType_Clear(TTitleListRules &rules)
{
    rules.types.clear();
}

bool ListType_Add(TTitleListRules &rules, const TListType &rule)
{
    return rules.types.add(rule);
}

// ---------------------------------------------------------------- the rule store

namespace {

// The shipped default rules as built into the program (UTF-16LE with its mark).
QString builtInDefaults()
{
    const auto *units = reinterpret_cast<const char16_t *>(TitleListDefaults::data);
    return QString::fromUtf16(units, qsizetype(TitleListDefaults::size / 2));
}

} // namespace

std::unique_ptr<TMuConfig> ListType_OpenStore(const TListStore &store)
{
    auto config = std::make_unique<TMuConfig>(1024);
    config->valueName = kRegValue;
    config->regSave = store.regSave;
    config->LoadFromFile(store.file);
    // A store with count at most 1 is taken as empty.
    if (config->count <= 1) {
        // The shipped defaults are a file even in registry mode; saving still
        // goes to the user's own store.
        config->regSave = false;
        config->LoadFromFile(store.defFile);
        // Without the file the built-in copy stands in: a save made now would
        // otherwise write a store without the defaults, and they would be gone.
        if (config->count <= 1)
            config->parse(builtInDefaults());
        // Restoring the mode and the file name makes a later save go to the user's store, not to
        // the shipped file.
        config->regSave = store.regSave;
        config->fileName = store.file;
    }
    return config;
}

void ListType_ReadStore(const TMuConfig &config, TListOption &option, TListTypes &types)
{
    types.clear();
    // Without stored values the position mode is 1 and the size is saved.
    option.posMode = config.getInt(kApp, QStringLiteral("Save.Position"), 1);
    option.saveSize = config.getInt(kApp, QStringLiteral("Save.Size"), 1) != 0;
    // When the size is not saved, any stored width and height are ignored.
    if (option.saveSize) {
        option.width = config.getInt(kApp, QStringLiteral("App.Width"), TListOption::NotSet);
        option.height = config.getInt(kApp, QStringLiteral("App.Height"), TListOption::NotSet);
    } else {
        option.width = TListOption::NotSet;
        option.height = TListOption::NotSet;
    }
    option.left = config.getInt(kApp, QStringLiteral("App.Left"), TListOption::NotSet);
    option.top = config.getInt(kApp, QStringLiteral("App.Top"), TListOption::NotSet);
    option.topWindow = config.getInt(kApp, QStringLiteral("App.TopWindow"), 1) != 0;
    option.trimSpace = config.getInt(kOption, QStringLiteral("TitleList.Trim"), 1) != 0;
    option.selectClose = config.getInt(kOption, QStringLiteral("Select.Close"), 1) != 0;

    // The format line names the table's columns; an empty one falls back to the default.
    QString format = config.get(kInfo, QStringLiteral("Format"), ListType_DefaultFormat).trimmed();
    if (format.isEmpty())
        format = ListType_DefaultFormat;
    const QString rows = config.getMemo(kListMemo).trimmed();
    if (rows.isEmpty())
        return;

    // The header line is put first so the parser keys each row by column name; rows are split at
    // newlines and cells at commas, up to kMaxColumns.
    QString table = format + QLatin1Char('\n') + rows;
    TMuSqlParser parser(reinterpret_cast<char16_t *>(table.data()), u'\n', u',', kMaxColumns);
    // Reading stops once the table is full; the rows after that are dropped.
    while (types.total() < TListTypes::MaxTotal) {
        const std::unique_ptr<TMuHash> row = parser.parse();
        if (!row)
            break;
        const TListType rule = ruleFromRow(*row);
        // A row the table refuses is dropped alone, so that the rows after it
        // survive the next save.
        if (rule.cond[0].len > 0)
            types.add(rule);
    }
}

void ListType_WriteStore(TMuConfig &config, TListOption &option, const TListTypes &types)
{
    // Clears the caller's width and height as well, since option is written back to.
    if (!option.saveSize) {
        option.width = TListOption::NotSet;
        option.height = TListOption::NotSet;
    }
    config.set(kApp, QStringLiteral("Save.Position"), option.posMode);
    config.set(kApp, QStringLiteral("Save.Size"), option.saveSize ? 1 : 0);
    config.set(kApp, QStringLiteral("App.Width"), option.width);
    config.set(kApp, QStringLiteral("App.Height"), option.height);
    config.set(kApp, QStringLiteral("App.Left"), option.left);
    config.set(kApp, QStringLiteral("App.Top"), option.top);
    config.set(kApp, QStringLiteral("App.TopWindow"), option.topWindow ? 1 : 0);
    config.set(kOption, QStringLiteral("TitleList.Trim"), option.trimSpace ? 1 : 0);
    config.set(kOption, QStringLiteral("Select.Close"), option.selectClose ? 1 : 0);
    config.set(kInfo, QStringLiteral("Version"), kVersion);
    // The default format is always written, because ruleRow always uses that order.
    config.set(kInfo, QStringLiteral("Format"), ListType_DefaultFormat);

    QStringList rows;
    // Rows are written grouped by kind in match order, so reading them back keeps each kind's
    // order.
    for (int type = ltBoard; type <= ltMail; ++type) {
        for (const TListType &rule : types.kind(type))
            rows << ruleRow(rule);
    }
    config.setMemo(kListMemo, rows.join(QLatin1Char('\n')).trimmed());
}

void ListType_Load(TTitleListRules &rules, const TListStore &store, bool force)
{
    // force makes the store be read again even after an earlier load.
    if (force)
        rules.loaded = false;
    if (rules.loaded)
        return;
    rules.loaded = true;
    const std::unique_ptr<TMuConfig> config = ListType_OpenStore(store);
    ListType_ReadStore(*config, rules.option, rules.types);
}

bool ListType_Save(TTitleListRules &rules, const TListStore &store)
{
    // The store is opened fresh, so stored keys that are not written here keep their values.
    const std::unique_ptr<TMuConfig> config = ListType_OpenStore(store);
    ListType_WriteStore(*config, rules.option, rules.types);
    const bool saved = config->SaveToFile(QString()) != 0;
    // Clearing the flag makes the next Load read back what was just saved.
    rules.loaded = false;
    return saved;
}

// ---------------------------------------------------------------- text form

QString ListType_ToString(const TListType &rule)
{
    // Unlike the table, the text form also keeps each condition's len and type, and the rule's
    // deltype.
    TMuHash hash(64);
    for (int k = 0; k < 4; ++k) {
        const TListTypeCond &cond = rule.cond[k];
        const QString n = QString::number(k + 1);
        hash.set(QStringLiteral("data") + n, cond.getText());
        hash.set(QStringLiteral("pos") + n, cond.pos);
        hash.set(QStringLiteral("len") + n, cond.len);
        hash.set(QStringLiteral("type") + n, cond.type);
    }
    hash.set(u"type", rule.type);
    hash.set(u"show", rule.show);
    hash.set(u"use", rule.use);
    hash.set(u"dellen", rule.dellen);
    hash.set(u"deltype", rule.deltype);
    return hash.toString(kTextFormSep);
}

std::unique_ptr<TMuHash> ListType_StrToHash(const QString &text)
{
    auto hash = std::make_unique<TMuHash>(1024);
    hash->parse(text, kTextFormSep, false);
    return hash;
}

bool ListType_FromHash(TListType &rule, const TMuHash &hash)
{
    // The rule is reset first, so nothing of its earlier content remains.
    rule = TListType{};
    for (int k = 0; k < 4; ++k) {
        TListTypeCond &cond = rule.cond[k];
        const QString n = QString::number(k + 1);
        // The length always follows the text: a stored length could point past it.
        cond.setText(hashText(hash, QStringLiteral("data") + n));
        cond.pos = hash.getInt(QStringLiteral("pos") + n);
        cond.type = hash.getInt(QStringLiteral("type") + n);
    }
    rule.type = hash.getInt(u"type");
    rule.show = hash.getInt(u"show");
    rule.use = hash.getInt(u"use");
    rule.dellen = hash.getInt(u"dellen");
    rule.deltype = hash.getInt(u"deltype");
    return true;
}

bool ListType_FromString(TListType &rule, const QString &text)
{
    return ListType_FromHash(rule, *ListType_StrToHash(text));
}

// ---------------------------------------------------------------- matching

const char16_t *TitleList_FindText(const char16_t *line, const char16_t *needle, int lineLength,
                                   int needleLength)
{
    // Null input, an empty needle, or a line shorter than the needle gives null.
    if (!line || !needle || needleLength <= 0 || lineLength < needleLength)
        return nullptr;
    const char16_t first = foldAscii(needle[0]);
    const int lastPlace = lineLength - needleLength;
    // Starts run up to lineLength - needleLength (0 to 7 for a line of 10 and a needle of 3) and
    // stop early at a NUL in the line.
    for (int i = 0; i <= lastPlace && line[i] != 0; ++i) {
        // The cheap folded check on the first unit comes before the full case-insensitive compare.
        if (foldAscii(line[i]) == first && wstrncmpi(line + i, needle, unsigned(needleLength)) == 0)
            return line + i;
    }
    return nullptr;
}

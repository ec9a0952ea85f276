/*
 * Implements a list view whose columns come from declarations and whose rows are name=value
 * records. TMuListColumns turns "caption/key" declarations into specs and a list of shown columns,
 * which a saved header file may reorder, trim or resize. Each row keeps its whole record as text
 * in a data role, so columns can be rebuilt or changed and every row refilled without the source
 * data. TMuListViewCommon holds the widget-independent parts. TMuListView fills a QTreeWidget,
 * adds an optional sum row, and sorts data rows while keeping blank and sum rows together at the
 * top or bottom.
 */
#include "controls/MuListView.h"

#include "controls/Mulistview_func.h"
#include "core/MuHash.h"
#include "core/Mubufuni.h"
#include "core/MulibTextFile.h"
#include "core/Musqlparser.h"
#include "platform/AnsiCodePage.h"
#include "platform/SafeFile.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSet>

#include <algorithm>
#include <climits>
#include <exception>

namespace {

// Separates the name=value pairs of a record's stored text (see RecordText and RecordFromText).
constexpr char16_t kRecordSep = 0x0003;

bool isRecordBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// The leading decimal integer (blanks and a sign allowed), 0 without digits,
// held within the int range.
int leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // Clamping at INT_MAX on each digit prevents overflow; negating then gives at least -INT_MAX,
    // so "-99999999999" yields -2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

int clampWidth(int width)
{
    return std::clamp(width, 0, TMuListColumns::kMaxWidth);
}

// Paints nothing while a batch of rows changes.
class UpdateBracket {
public:
    // Remembering the previous state lets nested brackets restore it instead of turning painting
    // back on early.
    explicit UpdateBracket(QWidget *widget) : m_widget(widget), m_was(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdateBracket() { m_widget->setUpdatesEnabled(m_was); }
    UpdateBracket(const UpdateBracket &) = delete;
    UpdateBracket &operator=(const UpdateBracket &) = delete;

private:
    QWidget *m_widget;
    bool m_was;
};

} // namespace

// ---- TMuListColumns -------------------------------------------------------------

std::vector<TMuListColumnDecl> TMuListColumns::ParseDecls(const QString &table)
{
    std::vector<TMuListColumnDecl> decls;
    QString text = table;
    // Dropping carriage returns lets CRLF tables split on '\n' like LF ones.
    text.remove(u'\r');
    TMuBufUni buffer(text);
    TMuSqlParser parser(buffer.get(), u'\n', u'\t', 0);
    while (auto row = parser.parse()) {
        const QString caption = QString::fromUtf16(row->get(u"caption"));
        if (caption.isEmpty())
            continue;
        TMuListColumnDecl decl;
        decl.caption = caption;
        const QString width = QString::fromUtf16(row->get(u"width"));
        // A missing width defaults to 50, while a non-numeric one gives 0.
        decl.width = width.isEmpty() ? 50 : leadingNumber(width);
        decl.tag = leadingNumber(QString::fromUtf16(row->get(u"tag")));
        decl.alignment = leadingNumber(QString::fromUtf16(row->get(u"align")));
        decl.minWidth = leadingNumber(QString::fromUtf16(row->get(u"min")));
        decl.maxWidth = leadingNumber(QString::fromUtf16(row->get(u"max")));
        decls.push_back(decl);
    }
    return decls;
}

void TMuListColumns::Build(const std::vector<TMuListColumnDecl> &decls)
{
    // Starting over means repeated builds never pile up specs.
    m_specs.clear();
    m_specByCaption.clear();
    for (const TMuListColumnDecl &decl : decls) {
        const qsizetype slash = decl.caption.indexOf(u'/');
        // Only "shown/key" captions declare a column, and specs past kMaxSpecs are dropped;
        // "Name/cust_name" shows Name and reads field cust_name.
        if (slash < 0 || specCount() >= kMaxSpecs)
            continue;
        TMuListColumnSpec spec;
        spec.caption = decl.caption.left(slash);
        spec.key = decl.caption.mid(slash + 1);
        spec.width = clampWidth(decl.width);
        spec.tag = decl.tag;
        // MuListView_Alignment maps 0, 1 and 2 to left, right and centre; other values are held to
        // that range.
        spec.alignment = std::clamp(decl.alignment, 0, 2);
        // With duplicate captions the map keeps the last spec, which specOf then returns for all
        // of them.
        m_specByCaption.insert(spec.caption, specCount());
        m_specs.push_back(spec);
    }
    // Every build shows all specs in declaration order, discarding any header applied before.
    m_shown = allColumns();
    m_built = true;
}

int TMuListColumns::findSpec(const QString &caption) const
{
    // Unlike specOf, this returns the first spec with the caption.
    for (int i = 0; i < specCount(); ++i)
        if (m_specs[size_t(i)].caption == caption)
            return i;
    return -1;
}

const TMuListColumnSpec *TMuListColumns::specOf(const QString &caption) const
{
    const auto it = m_specByCaption.constFind(caption);
    return it == m_specByCaption.cend() ? nullptr : &m_specs[size_t(*it)];
}

bool TMuListColumns::ParseHeader(QStringList &lines, std::vector<TMuListShownColumn> &columns,
                                 bool &complete) const
{
    for (QString &line : lines)
        line = MuListView_TrimBlanks(line);
    // Lines that trim to nothing are dropped; with none left the header is refused and the shown
    // columns stay unchanged.
    lines.removeAll(QString());
    if (lines.isEmpty())
        return false;
    columns.clear();
    complete = true;
    for (const QString &line : lines) {
        // A line is "caption" or "caption,width": "Name,120" shows Name 120 wide, "Name,abc" 0
        // wide, and "Name" uses the declared width.
        const qsizetype comma = line.indexOf(u',');
        const QString caption = comma < 0 ? line : line.left(comma);
        const TMuListColumnSpec *spec = specOf(caption);
        // Unknown captions and lines past kMaxShown are skipped but mark the header incomplete,
        // which makes LoadHeader fall back to all columns.
        if (!spec || static_cast<int>(columns.size()) >= kMaxShown) {
            complete = false;
            continue;
        }
        const int width =
            comma < 0 ? spec->width : clampWidth(leadingNumber(QStringView(line).mid(comma + 1)));
        columns.push_back({caption, width, spec->alignment, spec->tag});
    }
    return true;
}

std::vector<TMuListShownColumn> TMuListColumns::allColumns() const
{
    std::vector<TMuListShownColumn> columns;
    for (const TMuListColumnSpec &spec : m_specs) {
        if (static_cast<int>(columns.size()) >= kMaxShown)
            break;
        // Equal captions show the spec the caption stands for.
        const TMuListColumnSpec &shown = *specOf(spec.caption);
        columns.push_back({spec.caption, spec.width, shown.alignment, shown.tag});
    }
    return columns;
}

QString TMuListColumns::keyOf(int col) const
{
    if (col < 0 || col >= shownCount())
        return QString();
    // The key is found through the caption, so every column sharing a caption reads the last such
    // spec's key.
    const TMuListColumnSpec *spec = specOf(m_shown[size_t(col)].caption);
    return spec ? spec->key : QString();
}

int TMuListColumns::tagOf(int col) const
{
    if (col < 0 || col >= shownCount())
        return 0;
    const TMuListColumnSpec *spec = specOf(m_shown[size_t(col)].caption);
    return spec ? spec->tag : 0;
}

QStringList TMuListColumns::shownCaptions() const
{
    QStringList captions;
    for (const TMuListShownColumn &column : m_shown)
        captions << column.caption;
    return captions;
}

QStringList TMuListColumns::allCaptions() const
{
    QStringList captions;
    for (const TMuListColumnSpec &spec : m_specs)
        captions << spec.caption;
    return captions;
}

QStringList TMuListColumns::restCaptions(const QStringList &current) const
{
    QStringList rest = allCaptions();
    for (const QString &caption : current) {
        for (qsizetype i = 0; i < rest.size(); ++i) {
            // Each current caption removes one matching spec, ignoring case, so a caption declared
            // twice and shown once still appears once in the rest.
            if (rest[i].compare(caption, Qt::CaseInsensitive) == 0) {
                rest.removeAt(i);
                break;
            }
        }
    }
    return rest;
}

QStringList TMuListColumns::HeaderFileLines(const QStringList &captions, const QList<int> &widths)
{
    QStringList lines;
    for (qsizetype i = 0; i < captions.size(); ++i)
        lines << captions[i] + u',' + QString::number(i < widths.size() ? widths[i] : 0);
    return lines;
}

QStringList TMuListColumns::SplitLines(const QString &text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    // CRLF, lone CR and LF all end a line, and the empty piece after a final break is dropped, so
    // "a\r\nb\r\n" gives a and b.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString TMuListColumns::RecordText(const TMuHash &rec)
{
    return rec.toString(kRecordSep);
}

std::unique_ptr<TMuHash> TMuListColumns::RecordFromText(const QString &text, int capacity)
{
    auto rec = std::make_unique<TMuHash>(capacity);
    for (QStringView piece : QStringView(text).tokenize(QChar(kRecordSep))) {
        // Pieces without '=' are skipped; names are trimmed of blanks, values kept as they are,
        // and empty names or values are not stored.
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        QStringView name = piece.left(eq);
        while (!name.isEmpty() && isRecordBlank(name.front()))
            name = name.mid(1);
        while (!name.isEmpty() && isRecordBlank(name.back()))
            name.chop(1);
        const QStringView value = piece.mid(eq + 1);
        if (!name.isEmpty() && !value.isEmpty())
            rec->set(name, value);
    }
    return rec;
}

std::unique_ptr<TMuHash> TMuListColumns::SumRecord(const std::vector<const TMuHash *> &records,
                                                   const QString &sumField, bool showSumName) const
{
    const int n = shownCount();
    QSet<QString> summed;
    // An empty sumField sums every shown key. Otherwise it lists keys split by commas or newlines,
    // and only the first kMaxShown entries count.
    if (sumField.isEmpty()) {
        for (int k = 0; k < n; ++k)
            summed.insert(keyOf(k));
    } else {
        const QStringList fields = QString(sumField).replace(u',', u'\n').split(u'\n');
        for (qsizetype i = 0; i < fields.size() && i < kMaxShown; ++i) {
            const QString key = MuListView_TrimBlanks(fields[i]);
            if (!key.isEmpty())
                summed.insert(key);
        }
    }
    // Totals wrap around like the 64-bit sums they are, instead of overflowing.
    std::vector<quint64> totals(size_t(std::max(n, 0)), 0);
    for (const TMuHash *rec : records) {
        // Rows carrying the sum marker are skipped so an earlier total is not added in again.
        if (!rec || rec->getIndex(kMuListSumMarker) >= 0)
            continue;
        // Column 0 and columns with tag 0 are never summed.
        for (int k = 1; k < n; ++k) {
            const QString key = keyOf(k);
            if (tagOf(k) == 0 || !summed.contains(key))
                continue;
            const QString number = MuListView_StrToNum(QString::fromUtf16(rec->get(key)));
            // A value that StrToNum turns into an empty string adds nothing.
            if (!number.isEmpty())
                totals[size_t(k)] += static_cast<quint64>(number.toLongLong());
        }
    }
    auto sum = std::make_unique<TMuHash>(256);
    // Every shown column after the first gets a value, 0 where nothing was summed.
    for (int k = 1; k < n; ++k)
        sum->SetLong(keyOf(k), static_cast<qint64>(totals[size_t(k)]));
    if (showSumName && n > 0)
        sum->set(keyOf(0), kMuListSumName);
    // The marker is what later sums, ApplyItemData and sorting use to recognise the row.
    sum->set(kMuListSumMarker, u"1");
    return sum;
}

// ---- shared helpers ---------------------------------------------------------------

Qt::Alignment MuListView_Alignment(int alignment)
{
    switch (alignment) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

bool MuListView_IsSumRecord(const QString &recordText)
{
    static const QString marker = kMuListSumMarker + u'=';
    // The marker must open the text or follow a separator, so a field whose name merely ends in it
    // does not count.
    return recordText.startsWith(marker) || recordText.contains(QChar(kRecordSep) + marker);
}

void MuListView_ApplyHeaderWidths(QHeaderView *header, const std::vector<TMuListShownColumn> &columns)
{
    for (int k = 0; k < static_cast<int>(columns.size()) && k < header->count(); ++k) {
        // Interactive is set first so that a section fixed earlier can be resized again;
        // buildColumns fixes the declared ones afterwards.
        header->setSectionResizeMode(k, QHeaderView::Interactive);
        header->resizeSection(k, columns[size_t(k)].width);
    }
}

QList<int> MuListView_HeaderWidths(const QHeaderView *header, int count)
{
    QList<int> widths;
    for (int k = 0; k < count; ++k)
        widths << (k < header->count() ? header->sectionSize(k) : 0);
    return widths;
}

void MuListView_FixDeclaredWidths(QHeaderView *header, const std::vector<TMuListColumnDecl> &decls, int shown)
{
    int k = 0;
    for (const TMuListColumnDecl &decl : decls) {
        // Only '/' declarations are counted, in the order Build makes specs from them.
        if (!decl.caption.contains(u'/') || k >= shown)
            continue;
        // A positive min equal to max makes the section Fixed.
        if (decl.minWidth > 0 && decl.minWidth == decl.maxWidth)
            header->setSectionResizeMode(k, QHeaderView::Fixed);
        ++k;
    }
}

int MuListView_ReadTable(const QString &text, int rowSep, int colSep, bool noTrim,
                         const std::function<void(const TMuHash &)> &each)
{
    int count = 0;
    if (text.isEmpty())
        return 0;
    try {
        TMuBufUni buffer(text);
        TMuSqlParser parser(buffer.get(), rowSep, colSep, 1024);
        parser.noTrim = noTrim;
        while (auto rec = parser.parse()) {
            // Each record is handed on before being counted, so the count matches the rows
            // delivered even if parsing throws later.
            each(*rec);
            ++count;
        }
    } catch (const std::exception &) {
        // The rows read so far stay.
    }
    return count;
}

bool MuListView_WriteHeaderFile(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // Lines end in CRLF, and the text is converted to the ANSI code page before being written as a
    // whole.
    return SafeFile::writeWhole(path, AnsiCodePage::toAnsi(text));
}

QStringList MuListView_ReadHeaderFile(const QString &path)
{
    // An unreadable file gives an empty list, which applyHeader refuses.
    const std::unique_ptr<QStringList> lines = LoadFromFile(path);
    return lines ? *lines : QStringList();
}

// ---- TMuListViewCommon ---------------------------------------------------------

void TMuListViewCommon::AddColumn(const QString &caption, int width, int tag, int alignment, int minWidth,
                                  int maxWidth)
{
    m_decls.push_back({caption, width, tag, alignment, minWidth, maxWidth});
}

bool TMuListViewCommon::GetHeaderAll(QStringList *list) const
{
    if (!list)
        return false;
    *list = m_cols.allCaptions();
    return true;
}

bool TMuListViewCommon::GetHeaderCur(QStringList *list) const
{
    if (!list)
        return false;
    *list = m_cols.shownCaptions();
    return true;
}

bool TMuListViewCommon::GetHeaderRest(QStringList *list) const
{
    if (!list)
        return false;
    *list = m_cols.restCaptions(m_cols.shownCaptions());
    return true;
}

QString TMuListViewCommon::GetColName(const QString &caption) const
{
    const TMuListColumnSpec *spec = m_cols.specOf(caption);
    return spec ? spec->key : QString();
}

bool TMuListViewCommon::SaveToXls(const QString &file, int rowsPerFile)
{
    return MuListView_SaveToXls(shownModel(), file, rowsPerFile);
}

bool TMuListViewCommon::SaveToCsv(const QString &file, int rowsPerFile)
{
    return MuListView_SaveToCsv(shownModel(), file, rowsPerFile);
}

bool TMuListViewCommon::SaveToHtml(const QString &file, const QString &title, int rowsPerFile)
{
    return MuListView_SaveToHtml(shownModel(), file, title, rowsPerFile);
}

bool TMuListViewCommon::buildColumns(bool force, QHeaderView *header, const std::function<void()> &show)
{
    // Once built, nothing is rebuilt unless force is set; callers refill rows only on true.
    if (m_cols.isBuilt() && !force)
        return false;
    m_dataCol = static_cast<int>(m_decls.size()) + 5;
    m_cols.Build(m_decls);
    show();
    // Fixed widths come from the declarations only; a header file sets plain ones.
    MuListView_FixDeclaredWidths(header, m_decls, m_cols.shownCount());
    return true;
}

bool TMuListViewCommon::applyHeader(QStringList *lines, const std::function<void()> &show)
{
    // A null or empty list is refused before parsing.
    if (!lines || lines->isEmpty())
        return false;
    try {
        std::vector<TMuListShownColumn> columns;
        bool complete = false;
        if (!m_cols.ParseHeader(*lines, columns, complete))
            return false;
        m_cols.setShown(std::move(columns));
        show();
        // The parsed columns are shown even if some lines were skipped; false only reports that
        // the header was incomplete.
        return complete;
    } catch (const std::exception &) {
        return false;
    }
}

bool TMuListViewCommon::savedHeaderLines(QStringList &lines) const
{
    // The saved file is read only when saving is on and the file exists; otherwise the declared
    // columns stay.
    if (!HeaderSave || HeaderFile.isEmpty() || !QFileInfo::exists(HeaderFile))
        return false;
    lines = MuListView_ReadHeaderFile(HeaderFile);
    return true;
}

bool TMuListViewCommon::saveHeader(const QHeaderView *header) const
{
    if (HeaderFile.isEmpty())
        return false;
    // Widths come from the live header, so the user's resizing is what gets saved.
    const QList<int> widths = MuListView_HeaderWidths(header, m_cols.shownCount());
    return MuListView_WriteHeaderFile(HeaderFile,
                                      TMuListColumns::HeaderFileLines(m_cols.shownCaptions(), widths));
}

std::unique_ptr<TMuHash>
TMuListViewCommon::sumRecord(int count, const std::function<std::unique_ptr<TMuHash>(int)> &recordAt) const
{
    // owned keeps the decoded records alive while SumRecord reads them through raw pointers; rows
    // without record text are left out.
    std::vector<std::unique_ptr<TMuHash>> owned;
    std::vector<const TMuHash *> records;
    for (int i = 0; i < count; ++i) {
        if (auto rec = recordAt(i)) {
            records.push_back(rec.get());
            owned.push_back(std::move(rec));
        }
    }
    return m_cols.SumRecord(records, SumField, ShowSumName);
}

// ---- TMuListView ---------------------------------------------------------------

TMuListView::TMuListView(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // No edit triggers and whole-row selection make the list read-only.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
    // A minimum section size of 0 lets a width of 0 hide a column.
    header()->setMinimumSectionSize(0);
    // Unmovable sections keep the header order equal to m_cols.shown(), which keyOf and tagOf
    // index.
    header()->setSectionsMovable(false);
    setColumnCount(0);
}

TMuListView::~TMuListView()
{
    // Saving on destruction keeps the user's last widths for the next LoadHeader.
    if (HeaderSave && !HeaderFile.isEmpty())
        SaveHeader();
}

void TMuListView::SetSortOnHeaderClick(bool on)
{
    // The early return stops the same connection from being made twice, which would sort twice per
    // click.
    if (on == m_sortOnClick)
        return;
    m_sortOnClick = on;
    header()->setSectionsClickable(on);
    header()->setSortIndicatorShown(on);
    if (on)
        connect(header(), &QHeaderView::sectionClicked, this, &TMuListView::headerClicked);
    else
        disconnect(header(), &QHeaderView::sectionClicked, this, &TMuListView::headerClicked);
}

void TMuListView::headerClicked(int col)
{
    // Clicking the column that is sorted ascending sorts it descending; any other click sorts
    // ascending.
    m_sortOrder =
        (col == m_sortCol && m_sortOrder == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortCol = col;
    header()->setSortIndicator(col, m_sortOrder);
    SortColumn(col, m_sortOrder);
}

void TMuListView::InitHeader(bool force)
{
    // Rows are refilled only when columns were actually rebuilt, since each row's texts depend on
    // the shown columns.
    if (buildColumns(force, header(), [this] { showColumns(); }))
        reapplyRecords();
}

void TMuListView::Loaded()
{
    // Declared columns are built first, so that a saved header can then override them.
    InitHeader(false);
    LoadHeader();
}

void TMuListView::showColumns()
{
    const std::vector<TMuListShownColumn> &columns = m_cols.shown();
    setColumnCount(static_cast<int>(columns.size()));
    for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
        headerItem()->setText(k, columns[size_t(k)].caption);
        headerItem()->setTextAlignment(k, MuListView_Alignment(columns[size_t(k)].alignment));
        headerItem()->setData(k, Qt::UserRole, columns[size_t(k)].tag);
    }
    MuListView_ApplyHeaderWidths(header(), columns);
}

void TMuListView::reapplyRecords()
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        const QString text = GetData(item);
        // Only rows with stored record text are refilled; the others are left untouched.
        if (!text.isEmpty())
            ApplyItemData(item, *TMuListColumns::RecordFromText(text));
    }
}

bool TMuListView::setHeader(QStringList *lines)
{
    return applyHeader(lines, [this] {
        // Painting stays off while the columns change and every row is refilled.
        UpdateBracket bracket(this);
        showColumns();
        reapplyRecords();
    });
}

void TMuListView::LoadHeader()
{
    QStringList lines;
    // A saved header that is unreadable or names unknown columns falls back to all declared
    // columns.
    if (savedHeaderLines(lines) && !setHeader(&lines))
        ResetHeader();
}

bool TMuListView::SaveHeader()
{
    return saveHeader(header());
}

void TMuListView::ResetHeader()
{
    // Plain captions without ',' give each column its declared width.
    QStringList all = m_cols.allCaptions();
    setHeader(&all);
}

QString TMuListView::GetData(const QTreeWidgetItem *item) const
{
    // The record is held as text in column 0 under kRecordRole, and GetDataHash decodes it anew on
    // each call.
    return item ? item->data(0, kRecordRole).toString() : QString();
}

std::unique_ptr<TMuHash> TMuListView::GetDataHash(const QTreeWidgetItem *item) const
{
    const QString text = GetData(item);
    // A row without record text gives null rather than an empty record.
    return text.isEmpty() ? nullptr : TMuListColumns::RecordFromText(text);
}

QString TMuListView::GetColData(QTreeWidgetItem *item, int col, const TMuHash &rec)
{
    if (col < 0 || col >= m_cols.shownCount())
        return QString();
    const QString key = m_cols.keyOf(col);
    QString data = QString::fromUtf16(rec.get(key));
    // OnColumnData may rewrite the text, for example to format a number, using the column's tag
    // and key.
    if (OnColumnData)
        OnColumnData(this, item, rec, m_cols.tagOf(col), key, data);
    return data;
}

void TMuListView::ApplyItemData(QTreeWidgetItem *item, const TMuHash &rec)
{
    if (!item)
        return;
    const std::vector<TMuListShownColumn> &columns = m_cols.shown();
    item->setText(0, GetColData(item, 0, rec));
    if (!ImageField.isEmpty()) {
        // ImageField holds an index into SmallImages; an index outside the list clears the icon.
        const int image = rec.getInt(ImageField);
        item->setData(0, kImageRole, image);
        item->setIcon(0, image >= 0 && image < SmallImages.size() ? SmallImages[image] : QIcon());
    }
    for (int k = 1; k < static_cast<int>(columns.size()); ++k)
        item->setText(k, GetColData(item, k, rec));
    for (int k = 0; k < static_cast<int>(columns.size()); ++k)
        item->setTextAlignment(k, MuListView_Alignment(columns[size_t(k)].alignment));
    // A sum row shows the sum name in column 0, whatever its record holds there.
    if (ShowSumName && rec.getIndex(kMuListSumMarker) >= 0)
        item->setText(0, kMuListSumName);
    // The record is stored last, as the text that reapplyRecords, FindItem and sorting read back.
    item->setData(0, kRecordRole, TMuListColumns::RecordText(rec));
}

QTreeWidgetItem *TMuListView::FindItem(const QString &key1, const QString &value1, const QString &key2,
                                       const QString &value2) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const std::unique_ptr<TMuHash> rec = GetDataHash(topLevelItem(i));
        if (!rec)
            continue;
        // Field texts are compared exactly; an empty key2 leaves the match to key1 alone.
        if (QStringView(rec->get(key1)) != value1)
            continue;
        if (key2.isEmpty() || QStringView(rec->get(key2)) == value2)
            return topLevelItem(i);
    }
    return nullptr;
}

int TMuListView::Find(const QString &key1, const QString &value1, const QString &key2,
                      const QString &value2) const
{
    QTreeWidgetItem *item = FindItem(key1, value1, key2, value2);
    return item ? indexOfTopLevelItem(item) : -1;
}

QTreeWidgetItem *TMuListView::insertRow(int index, const TMuHash &rec)
{
    auto *item = new QTreeWidgetItem();
    insertTopLevelItem(index, item);
    ApplyItemData(item, rec);
    return item;
}

QTreeWidgetItem *TMuListView::AddItem(const TMuHash &rec)
{
    return insertRow(topLevelItemCount(), rec);
}

void TMuListView::ShowSum()
{
    if (SumType == lvsNone)
        return;
    const std::unique_ptr<TMuHash> sum =
        sumRecord(topLevelItemCount(), [this](int i) { return GetDataHash(topLevelItem(i)); });
    const bool top = SumType == lvsTop;
    if (ShowSumBlankLine)
        insertRow(top ? 0 : topLevelItemCount(), TMuHash(16));
    insertRow(top ? 0 : topLevelItemCount(), *sum);
}

int TMuListView::AppendData(const QString &text, int rowSep, int colSep)
{
    int added = 0;
    {
        UpdateBracket bracket(this);
        // Rows and the sum are added while painting is off, and the bracket closes before the
        // current item is set.
        added = MuListView_ReadTable(text, rowSep, colSep, NoTrimData,
                                     [this](const TMuHash &rec) { AddItem(rec); });
        ShowSum();
    }
    // The first row is selected; with lvsTop that is the sum row.
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
    return added;
}

int TMuListView::SetData(const QString &text, int rowSep, int colSep)
{
    {
        UpdateBracket bracket(this);
        clear();
    }
    // Empty text only clears the list and adds no sum row.
    return text.isEmpty() ? 0 : AppendData(text, rowSep, colSep);
}

void TMuListView::SortColumn(int col, Qt::SortOrder order)
{
    if (col < 0 || col >= columnCount())
        return;
    UpdateBracket bracket(this);
    // All rows are taken out, sorted and put back in one go.
    const QList<QTreeWidgetItem *> items = invisibleRootItem()->takeChildren();
    std::vector<std::pair<TMuListSortKey, QTreeWidgetItem *>> rows;
    QList<QTreeWidgetItem *> others;
    for (QTreeWidgetItem *item : items) {
        const QString record = GetData(item);
        // Rows without record text and sum rows stay out of the sort and keep their order.
        if (record.isEmpty() || MuListView_IsSumRecord(record))
            others << item;
        else
            rows.emplace_back(MuListView_SortKey(item->text(col)), item);
    }
    // A stable sort keeps equal keys in their previous order, so ties keep the order of an earlier
    // sort.
    std::stable_sort(rows.begin(), rows.end(), [order](const auto &a, const auto &b) {
        const int c = MuListView_CompareKeys(a.first, b.first);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<QTreeWidgetItem *> sorted;
    for (const auto &row : rows)
        sorted << row.second;
    // With lvsTop, blank and sum rows go before the data; otherwise they go after it.
    addTopLevelItems(SumType == lvsTop ? others + sorted : sorted + others);
}

/*
 * Keeps each row of a keyed list as one record text and shows it through a flat table model that
 * builds a row's cells only when the view asks for them. TMuvListModel owns the texts, while the
 * shown columns, cell building and image settings come from the TMuvListView that owns it. Row
 * edits on the view turn records into texts and hand them to the model, which signals the matching
 * insert, change, remove or reset. The model caches only one row's cells, so every change that
 * moves or alters rows must drop that cache. When the shown columns change, the model must be
 * reset before the header widths are applied.
 */
#include "controls/MuListView_v.h"

#include "controls/Mulistview_func.h"
#include "core/MuHash.h"

#include <QHeaderView>

#include <algorithm>
#include <numeric>

// ---- TMuvListModel ---------------------------------------------------------------

TMuvListModel::TMuvListModel(TMuvListView *view) : QAbstractTableModel(view), m_view(view) {}

int TMuvListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would be a row, and rows have no children, so the list stays flat.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TMuvListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_view->m_cols.shownCount();
}

const TMuvListModel::ShownRow &TMuvListModel::shownRow(int row) const
{
    // Only the last row asked for is cached, and another row's cells are rebuilt from its text.
    // The cache is marked empty while it is being built, so it never names a row whose cells are
    // half made. OnData fires only when a row's cells are built, not on every data call.
    if (row != m_cachedRow) {
        m_cachedRow = -1;
        m_cached = ShownRow();
        const auto rec = TMuListColumns::RecordFromText(m_rows[row], 1024);
        m_cached.cells = m_view->ApplyItemData(row, *rec, &m_cached.image);
        m_cachedRow = row;
        if (m_view->OnData)
            m_view->OnData(m_view, row);
    }
    return m_cached;
}

QVariant TMuvListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        const ShownRow &row = shownRow(index.row());
        // The cells may be fewer than the columns if the columns changed, so a column past the end
        // shows empty text.
        return index.column() < row.cells.size() ? row.cells[index.column()] : QString();
    }
    case Qt::DecorationRole: {
        // Only column 0 carries an icon, and only while ImageField is set. An image index of -1,
        // or any index outside SmallImages, shows no icon.
        if (index.column() != 0 || m_view->ImageField.isEmpty())
            return QVariant();
        const int image = shownRow(index.row()).image;
        return image >= 0 && image < m_view->SmallImages.size() ? QVariant(m_view->SmallImages[image])
                                                                : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant(MuListView_Alignment(m_view->m_cols.shown()[size_t(index.column())].alignment));
    default:
        return QVariant();
    }
}

QVariant TMuvListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    const TMuListShownColumn &column = m_view->m_cols.shown()[size_t(section)];
    if (role == Qt::DisplayRole)
        return column.caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant(MuListView_Alignment(column.alignment));
    return QVariant();
}

void TMuvListModel::append(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const int first = rowCount();
    // With 3 rows and 2 new texts, rows 3 to 4 are announced. An empty list returns earlier
    // because the last row would come before the first.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
    // Appending keeps every existing row index, so the cached row stays valid.
    m_rows += texts;
    endInsertRows();
}

void TMuvListModel::insert(int row, const QString &text)
{
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, text);
    // Inserting shifts every later row down by one, so the cached index may now point at a
    // different text.
    m_cachedRow = -1;
    endInsertRows();
}

void TMuvListModel::replace(int row, const QString &text)
{
    m_rows[row] = text;
    // Only the replaced row's cache goes, because the other rows keep their texts.
    if (row == m_cachedRow)
        m_cachedRow = -1;
    // With no columns there is no last column to name, so no change is signalled.
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TMuvListModel::removeAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_cachedRow = -1;
    endRemoveRows();
}

void TMuvListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_cachedRow = -1;
    endResetModel();
}

void TMuvListModel::reorder(const std::vector<int> &order)
{
    emit layoutAboutToBeChanged();
    QStringList rows;
    rows.reserve(m_rows.size());
    // order[i] is the old index of the row placed at i, so it is expected to list every old row
    // exactly once.
    for (int i : order)
        rows << m_rows[i];
    m_rows = std::move(rows);
    m_cachedRow = -1;
    emit layoutChanged();
}

void TMuvListModel::columnsChanged()
{
    // The column count changes here, and the cached cells were made for the old columns, so the
    // whole model is reset.
    beginResetModel();
    m_cachedRow = -1;
    endResetModel();
}

// ---- TMuvListView ----------------------------------------------------------------

TMuvListView::TMuvListView(QWidget *parent) : QTreeView(parent), m_model(new TMuvListModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
    // A minimum of 0 lets a column be narrowed down to nothing.
    header()->setMinimumSectionSize(0);
}

TMuvListView::~TMuvListView()
{
    // The shown columns and their widths are written back on destruction while saving is on.
    if (HeaderSave && !HeaderFile.isEmpty())
        SaveHeader();
}

void TMuvListView::InitHeader(bool force)
{
    buildColumns(force, header(), [this] { showColumns(); });
}

void TMuvListView::Loaded()
{
    InitHeader(false);
    // The specs are built first so that the saved header's captions can be matched to them.
    LoadHeader();
}

void TMuvListView::showColumns()
{
    // The model is reset first so the header has a section for each shown column before widths are
    // applied.
    m_model->columnsChanged();
    MuListView_ApplyHeaderWidths(header(), m_cols.shown());
}

bool TMuvListView::setHeader(QStringList *lines)
{
    return applyHeader(lines, [this] { showColumns(); });
}

void TMuvListView::LoadHeader()
{
    QStringList lines;
    // If a saved header has any line that makes no column, the list falls back to every spec.
    // Without a saved header the columns stay as they are.
    if (savedHeaderLines(lines) && !setHeader(&lines))
        ResetHeader();
}

bool TMuvListView::SaveHeader()
{
    return saveHeader(header());
}

void TMuvListView::ResetHeader()
{
    QStringList all = m_cols.allCaptions();
    setHeader(&all);
}

void TMuvListView::Clear()
{
    m_model->clear();
}

int TMuvListView::AddData(const TMuHash &rec)
{
    m_model->append({TMuListColumns::RecordText(rec)});
    return RowCount() - 1;
}

int TMuvListView::InsertData(int index, const TMuHash &rec)
{
    // An index equal to RowCount appends the row at the end.
    if (index < 0 || index > RowCount())
        return -1;
    m_model->insert(index, TMuListColumns::RecordText(rec));
    return index;
}

bool TMuvListView::UpdateData(int index, const TMuHash &rec)
{
    if (index < 0 || index >= RowCount())
        return false;
    m_model->replace(index, TMuListColumns::RecordText(rec));
    return true;
}

bool TMuvListView::OnDeletion(int index)
{
    if (index < 0 || index >= RowCount())
        return false;
    m_model->removeAt(index);
    return true;
}

QString TMuvListView::GetData(int index) const
{
    return index >= 0 && index < RowCount() ? m_model->texts()[index] : QString();
}

std::unique_ptr<TMuHash> TMuvListView::GetDataHash(int index) const
{
    const QString text = GetData(index);
    // A record with no pairs has empty text, such as the blank row under a sum, so it gives no
    // hash.
    return text.isEmpty() ? nullptr : TMuListColumns::RecordFromText(text);
}

QString TMuvListView::GetColData(int row, int col, const TMuHash &rec)
{
    if (col < 0 || col >= m_cols.shownCount())
        return QString();
    const QString key = m_cols.keyOf(col);
    QString data = QString::fromUtf16(rec.get(key));
    if (OnColumnData)
        OnColumnData(this, row, rec, m_cols.tagOf(col), key, data);
    return data;
}

QStringList TMuvListView::ApplyItemData(int row, const TMuHash &rec, int *image)
{
    QStringList cells;
    cells << GetColData(row, 0, rec);
    if (image)
        *image = ImageField.isEmpty() ? -1 : rec.getInt(ImageField);
    for (int k = 1; k < m_cols.shownCount(); ++k)
        cells << GetColData(row, k, rec);
    // The sum name is set after OnColumnData has run, so the callback cannot replace it.
    if (ShowSumName && rec.getIndex(kMuListSumMarker) >= 0)
        cells[0] = kMuListSumName;
    return cells;
}

int TMuvListView::FindItem(const QString &key1, const QString &value1, const QString &key2,
                           const QString &value2) const
{
    for (int i = 0; i < RowCount(); ++i) {
        const std::unique_ptr<TMuHash> rec = GetDataHash(i);
        // Rows without a record are skipped, and the first matching row wins. An empty key2
        // matches on key1 alone.
        if (!rec || QStringView(rec->get(key1)) != value1)
            continue;
        if (key2.isEmpty() || QStringView(rec->get(key2)) == value2)
            return i;
    }
    return -1;
}

void TMuvListView::ShowSum()
{
    if (SumType == lvsNone)
        return;
    // The sum covers only the rows that exist before the sum and blank rows are inserted.
    const std::unique_ptr<TMuHash> sum = sumRecord(RowCount(), [this](int i) { return GetDataHash(i); });
    const bool top = SumType == lvsTop;
    // For lvsTop the blank row goes in at 0 and then the sum goes in at 0 above it. For the
    // bottom, the blank row comes first and the sum follows it as the last row.
    if (ShowSumBlankLine)
        InsertData(top ? 0 : RowCount(), TMuHash(16));
    InsertData(top ? 0 : RowCount(), *sum);
}

int TMuvListView::AppendData(const QString &text, int rowSep, int colSep)
{
    QStringList texts;
    MuListView_ReadTable(text, rowSep, colSep, NoTrimData,
                         [&texts](const TMuHash &rec) { texts << TMuListColumns::RecordText(rec); });
    m_model->append(texts);
    // Each call adds its own sum row, and the totals of sum rows leave earlier sum rows out.
    ShowSum();
    if (RowCount() > 0)
        setCurrentIndex(m_model->index(0, 0));
    // The count is the number of table rows read, not counting any sum or blank row.
    return static_cast<int>(texts.size());
}

int TMuvListView::SetData(const QString &text, int rowSep, int colSep)
{
    Clear();
    return text.isEmpty() ? 0 : AppendData(text, rowSep, colSep);
}

void TMuvListView::SortColumn(int col, Qt::SortOrder order)
{
    if (col < 0 || col >= m_cols.shownCount())
        return;
    std::vector<std::pair<TMuListSortKey, int>> rows;
    std::vector<int> others;
    for (int i = 0; i < RowCount(); ++i) {
        const QString record = GetData(i);
        // Blank rows and sum rows are kept out of the sort and keep their relative order.
        if (record.isEmpty() || MuListView_IsSumRecord(record)) {
            others.push_back(i);
            continue;
        }
        const auto rec = TMuListColumns::RecordFromText(record);
        // The sort key is the shown text after OnColumnData has run, so the callback fires again
        // for every cell. A missing cell sorts as empty text.
        rows.emplace_back(MuListView_SortKey(ApplyItemData(i, *rec).value(col)), i);
    }
    std::stable_sort(rows.begin(), rows.end(), [order](const auto &a, const auto &b) {
        const int c = MuListView_CompareKeys(a.first, b.first);
        // A strict comparison in both directions keeps rows with equal keys in their old order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<int> sorted;
    for (const auto &row : rows)
        sorted.push_back(row.second);
    std::vector<int> arranged;
    if (SumType == lvsTop) {
        arranged = others;
        arranged.insert(arranged.end(), sorted.begin(), sorted.end());
    } else {
        arranged = sorted;
        arranged.insert(arranged.end(), others.begin(), others.end());
    }
    m_model->reorder(arranged);
}

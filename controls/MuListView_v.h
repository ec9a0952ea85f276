#pragma once

#include "controls/MuListView.h"

#include <QAbstractTableModel>
#include <QTreeView>

class TMuvListView;

// The rows of a TMuvListView: one record text per row. A row is parsed only when the
// view asks for one of its cells, and the last row parsed is kept, so a list of any
// length costs one parse per row shown.
class TMuvListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TMuvListModel(TMuvListView *view);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QStringList &texts() const { return m_rows; }
    void append(const QStringList &texts);
    void insert(int row, const QString &text);
    void replace(int row, const QString &text);
    void removeAt(int row);
    void clear();
    // Puts the rows in a new order (a permutation of the row indexes).
    void reorder(const std::vector<int> &order);
    // The shown columns changed.
    void columnsChanged();

private:
    struct ShownRow {
        QStringList cells;
        int image = -1;
    };
    const ShownRow &shownRow(int row) const;

    TMuvListView *m_view;
    QStringList m_rows;
    mutable int m_cachedRow = -1;
    mutable ShownRow m_cached;
};

// The owner-data twin of TMuListView: the same column specs, header file, cell
// rules, search, sums and export, over rows it keeps itself as record texts. Rows are
// added with AddData and InsertData, changed with UpdateData and removed with
// OnDeletion; a row's cells are made only when the list shows the row. The sum row
// and its blank row are real rows: the sum row keeps its record (marked "@sum@"),
// the blank row an empty one.
class TMuvListView : public QTreeView, public TMuListViewCommon {
    Q_OBJECT

public:
    using ColumnDataEvent = std::function<void(TMuvListView *sender, int row, const TMuHash &rec, int tag,
                                               const QString &colName, QString &data)>;
    // Raised each time a row's record is parsed to show the row.
    using DataEvent = std::function<void(TMuvListView *sender, int row)>;

    explicit TMuvListView(QWidget *parent = nullptr);
    ~TMuvListView() override;

    ColumnDataEvent OnColumnData;
    DataEvent OnData;

    TMuvListModel *listModel() const { return m_model; }
    int RowCount() const { return static_cast<int>(m_model->texts().size()); }

    void InitHeader(bool force);
    void Loaded();
    bool setHeader(QStringList *lines);
    void LoadHeader();
    bool SaveHeader();
    void ResetHeader();

    void Clear();
    // Appends the record's text; the new row's index.
    int AddData(const TMuHash &rec);
    // Inserts the record's text before row index (0 to the row count); index, or -1
    // for an index outside that range, which changes nothing.
    int InsertData(int index, const TMuHash &rec);
    // Replaces row index's record; false for an index outside the rows.
    bool UpdateData(int index, const TMuHash &rec);
    // Removes row index with its record; false for an index outside the rows.
    bool OnDeletion(int index);

    // Row index's record text; empty outside the rows.
    QString GetData(int index) const;
    std::unique_ptr<TMuHash> GetDataHash(int index) const;
    QString GetColData(int row, int col, const TMuHash &rec);
    // The shown texts of a row holding the record (column 0 first), with its image
    // index in image (-1 without ImageField).
    QStringList ApplyItemData(int row, const TMuHash &rec, int *image = nullptr);
    int FindItem(const QString &key1, const QString &value1, const QString &key2 = QString(),
                 const QString &value2 = QString()) const;
    int Find(const QString &key1, const QString &value1, const QString &key2 = QString(),
             const QString &value2 = QString()) const
    {
        return FindItem(key1, value1, key2, value2);
    }

    void ShowSum();
    int AppendData(const QString &text, int rowSep, int colSep);
    int SetData(const QString &text, int rowSep, int colSep);
    void SortColumn(int col, Qt::SortOrder order);

private:
    friend class TMuvListModel;
    const QAbstractItemModel &shownModel() const override { return *m_model; }
    void showColumns();

    TMuvListModel *m_model;
};

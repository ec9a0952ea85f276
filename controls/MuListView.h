#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QHeaderView;
class TMuHash;

// Where a keyed list puts its sum row.
enum TMuListViewSumType { lvsNone = 0, lvsTop = 1, lvsBottom = 2 };

// A column as the host declares it: the caption is the shown caption, "/" and the
// record key ("Key/key"); alignment 0 left, 1 right, 2 centre. Equal minimum and
// maximum widths above 0 fix the column's width.
struct TMuListColumnDecl {
    QString caption;
    int width = 50;
    int tag = 0;
    int alignment = 0;
    int minWidth = 0;
    int maxWidth = 0;
};

// One column spec: a declared column that names a record key.
struct TMuListColumnSpec {
    QString caption;
    QString key;
    int width = 0;
    int tag = 0;
    int alignment = 0;
};

// A column the list shows: the caption of the spec it stands for, its width,
// alignment and tag.
struct TMuListShownColumn {
    QString caption;
    int width = 0;
    int alignment = 0;
    int tag = 0;
};

// The column specs of a keyed list and the columns it shows, without any widget:
// declarations become specs, header lines become shown columns, and a shown column
// gives the record key and tag of its cells. Both keyed list views keep one.
class TMuListColumns {
public:
    static constexpr int kMaxSpecs = 100;
    static constexpr int kMaxShown = 100;
    static constexpr int kMaxWidth = 99999;

    // Column declarations from a table whose first row names the fields ("caption",
    // "width", "tag", "align", "min", "max"; other fields are ignored), rows ending
    // with LF (a CR before it is dropped) and cells separated by TAB. A row without a
    // caption declares nothing; numbers that do not read are 0 (width: 50).
    static std::vector<TMuListColumnDecl> ParseDecls(const QString &table);

    // Makes the specs from the declarations whose caption holds "/", in order, at
    // most kMaxSpecs: the part before the first "/" is the caption, the rest the key.
    // Declarations without "/" make no spec and no column. The declarations stay as
    // they are, so building again gives the same specs. The shown columns become the
    // specs in spec order.
    void Build(const std::vector<TMuListColumnDecl> &decls);
    bool isBuilt() const { return m_built; }

    int specCount() const { return static_cast<int>(m_specs.size()); }
    const TMuListColumnSpec &spec(int i) const { return m_specs[size_t(i)]; }
    // Index of the first spec with exactly this caption; -1 when none.
    int findSpec(const QString &caption) const;
    // The spec a caption stands for: of several with that caption the last one.
    const TMuListColumnSpec *specOf(const QString &caption) const;

    // Trims every line in place and drops the empty ones; then each line "caption,
    // width" (the width may be left out: the spec's) whose caption names a spec makes
    // a shown column, at most kMaxShown. False, with columns untouched, when no line
    // is left; otherwise columns receives what the lines made and the result says
    // whether every line made a column.
    bool ParseHeader(QStringList &lines, std::vector<TMuListShownColumn> &columns, bool &complete) const;

    // Every spec as a shown column, in spec order, with its own width.
    std::vector<TMuListShownColumn> allColumns() const;

    void setShown(std::vector<TMuListShownColumn> columns) { m_shown = std::move(columns); }
    const std::vector<TMuListShownColumn> &shown() const { return m_shown; }
    int shownCount() const { return static_cast<int>(m_shown.size()); }
    // Record key and tag of shown column col; the empty text and 0 without one.
    QString keyOf(int col) const;
    int tagOf(int col) const;

    // Captions of the shown columns in column order.
    QStringList shownCaptions() const;
    // Captions of every spec; of the specs less one match (ignoring case) for each
    // current caption.
    QStringList allCaptions() const;
    QStringList restCaptions(const QStringList &current) const;

    // Header file lines: "caption,width" for each column.
    static QStringList HeaderFileLines(const QStringList &captions, const QList<int> &widths);
    // The header file's text split into lines (CR LF, LF or CR).
    static QStringList SplitLines(const QString &text);

    // A record's text form: name, "=", value and U+0003 for every pair in name order.
    static QString RecordText(const TMuHash &rec);
    // A record read back from its text form: split at U+0003 and each piece at its
    // first "="; the name is trimmed, the value kept; pieces without "=" and pairs
    // with an empty name or value are skipped. No unscrambling of any kind.
    static std::unique_ptr<TMuHash> RecordFromText(const QString &text, int capacity = 256);

    // The sum record of ShowSum over the given records (sum rows are left out):
    // for every shown column from the second on, its key holds the total of the
    // records' numbers (MuListView_StrToNum) when its tag is not 0 and its key is
    // summed (sumField: keys separated by ","; empty: every shown column), else 0.
    std::unique_ptr<TMuHash> SumRecord(const std::vector<const TMuHash *> &records, const QString &sumField,
                                       bool showSumName) const;

private:
    std::vector<TMuListColumnSpec> m_specs;
    QHash<QString, int> m_specByCaption; // caption -> last spec with it
    std::vector<TMuListShownColumn> m_shown;
    bool m_built = false;
};

// Marker key of the sum row's record and the caption of its first column.
inline const QString kMuListSumMarker = QStringLiteral("@sum@");
inline const QString kMuListSumName = QStringLiteral("* 합계");

// Alignment flags of a column alignment (0 left, 1 right, 2 centre).
Qt::Alignment MuListView_Alignment(int alignment);
// Whether a record text is a sum row's.
bool MuListView_IsSumRecord(const QString &recordText);

// Shared by both keyed list views: shows the columns in a tree view's header
// (captions, widths, alignments) and reads back the widths the user left.
void MuListView_ApplyHeaderWidths(QHeaderView *header, const std::vector<TMuListShownColumn> &columns);
QList<int> MuListView_HeaderWidths(const QHeaderView *header, int count);
// Fixes the width of each shown column declared with equal minimum and maximum
// widths; InitHeader calls it after the specs are built.
void MuListView_FixDeclaredWidths(QHeaderView *header, const std::vector<TMuListColumnDecl> &decls,
                                  int shown);
// Reads a delimited table whose first row names the keys (at most 1024 columns) and
// hands each further row's record on; the number of rows read. A failure ends the
// reading; the rows read so far stay counted.
int MuListView_ReadTable(const QString &text, int rowSep, int colSep, bool noTrim,
                         const std::function<void(const TMuHash &)> &each);
// Writes the header file (CP949, CR LF lines) whole; false when it cannot be written.
bool MuListView_WriteHeaderFile(const QString &path, const QStringList &lines);
// The header file's lines; empty when it is missing or cannot be read.
QStringList MuListView_ReadHeaderFile(const QString &path);

// What both keyed list views keep besides their rows and their widget: the settings
// a host sets, the declared columns, the column specs built from them, and the
// header-file and caption queries over those specs.
class TMuListViewCommon {
public:
    // Design-time columns; they become specs and shown columns at InitHeader.
    void AddColumn(const QString &caption, int width, int tag = 0, int alignment = 0, int minWidth = 0,
                   int maxWidth = 0);
    void SetColumnsText(const QString &table) { m_decls = TMuListColumns::ParseDecls(table); }
    const std::vector<TMuListColumnDecl> &Columns() const { return m_decls; }

    QString HeaderFile;
    bool HeaderSave = false;
    QString ImageField;
    QString SumField;
    TMuListViewSumType SumType = lvsNone;
    bool ShowSumBlankLine = false;
    bool ShowSumName = false;
    bool NoTrimData = false;
    // Icons for the image indexes that ImageField gives; an index outside shows none.
    QList<QIcon> SmallImages;

    // The declared column count + 5; kept for hosts that count on it.
    int DataCol() const { return m_dataCol; }

    int GetItemColCount() const { return m_cols.specCount(); }
    int GetItemCol(const QString &caption) const { return m_cols.findSpec(caption); }
    const TMuListColumns &ColumnSpecs() const { return m_cols; }

    bool GetHeaderAll(QStringList *list) const;
    bool GetHeaderCur(QStringList *list) const;
    bool GetHeaderRest(QStringList *list) const;

    QString GetColName(int col) const { return m_cols.keyOf(col); }
    QString GetColName(const QString &caption) const;

    // Exports of the shown columns and rows (see Mulistview_func.h).
    bool SaveToXls(const QString &file, int rowsPerFile);
    bool SaveToCsv(const QString &file, int rowsPerFile);
    bool SaveToHtml(const QString &file, const QString &title, int rowsPerFile);
    int SendXls(const QString &, int) { return 0; }

protected:
    TMuListViewCommon() = default;
    ~TMuListViewCommon() = default;

    // The rows as the list shows them, which the exports write.
    virtual const QAbstractItemModel &shownModel() const = 0;
    TMuListViewCommon(const TMuListViewCommon &) = delete;
    TMuListViewCommon &operator=(const TMuListViewCommon &) = delete;

    // Builds the specs from the declarations (once, unless forced) and fixes the
    // declared widths after show has shown the columns; false when nothing was built.
    bool buildColumns(bool force, QHeaderView *header, const std::function<void()> &show);
    // setHeader of both views: parses the header lines into the shown columns and
    // has show show them.
    bool applyHeader(QStringList *lines, const std::function<void()> &show);
    // The saved header file's lines when HeaderSave asks for them and the file is
    // there; false otherwise.
    bool savedHeaderLines(QStringList &lines) const;
    bool saveHeader(const QHeaderView *header) const;
    // The sum row's record over count rows, recordAt giving each row's record (or
    // none).
    std::unique_ptr<TMuHash> sumRecord(int count,
                                       const std::function<std::unique_ptr<TMuHash>(int)> &recordAt) const;

    std::vector<TMuListColumnDecl> m_decls;
    TMuListColumns m_cols;
    int m_dataCol = 0;
};

// A report-style list whose rows carry records of named values.
//
// Columns are declared with AddColumn (or SetColumnsText) as "Caption/key"; after
// Loaded (or InitHeader) the list shows "Caption" and each cell shows the record's
// value for "key", which OnColumnData may replace. Every row keeps its whole record
// as text; GetDataHash gives a copy back. The shown columns can be chosen and ordered
// by a header file of "caption,width" lines (HeaderFile, loaded by Loaded and saved
// on destruction while HeaderSave is on). AppendData fills the list from a delimited
// table whose first row names the keys; ShowSum adds a sum row; SaveToXls, SaveToCsv
// and SaveToHtml export what is shown. Captions cannot be edited in place.
class TMuListView : public QTreeWidget, public TMuListViewCommon {
    Q_OBJECT

public:
    // Raised for every cell made: the record's value for the column's key comes in
    // data; the cell shows what data holds on return. tag is the column's spec tag.
    using ColumnDataEvent = std::function<void(TMuListView *sender, QTreeWidgetItem *item, const TMuHash &rec,
                                               int tag, const QString &colName, QString &data)>;

    // Item data roles: the record text (column 0) and the image index (column 0).
    static constexpr int kRecordRole = Qt::UserRole + 1;
    static constexpr int kImageRole = Qt::UserRole + 2;

    explicit TMuListView(QWidget *parent = nullptr);
    ~TMuListView() override;

    ColumnDataEvent OnColumnData;

    // Clicking a column's caption sorts the rows by it (again: the other way).
    bool SortOnHeaderClick() const { return m_sortOnClick; }
    void SetSortOnHeaderClick(bool on);

    void InitHeader(bool force);
    // Builds the columns once and applies the header file.
    void Loaded();

    // Rebuilds the shown columns from header lines (trimmed in place, empty ones
    // removed) and re-applies every row's record; false for a null or empty list and
    // when not every line made a column.
    bool setHeader(QStringList *lines);
    void LoadHeader();
    // Writes the shown columns to HeaderFile; false when it cannot be written.
    bool SaveHeader();
    void ResetHeader();

    QString GetData(const QTreeWidgetItem *item) const;
    std::unique_ptr<TMuHash> GetDataHash(const QTreeWidgetItem *item) const;
    QString GetColData(QTreeWidgetItem *item, int col, const TMuHash &rec);
    void ApplyItemData(QTreeWidgetItem *item, const TMuHash &rec);
    QTreeWidgetItem *FindItem(const QString &key1, const QString &value1, const QString &key2 = QString(),
                              const QString &value2 = QString()) const;
    // The row index of FindItem's row; -1 when none.
    int Find(const QString &key1, const QString &value1, const QString &key2 = QString(),
             const QString &value2 = QString()) const;
    // A new row at the end holding the record.
    QTreeWidgetItem *AddItem(const TMuHash &rec);

    void ShowSum();
    int AppendData(const QString &text, int rowSep, int colSep);
    int SetData(const QString &text, int rowSep, int colSep);

    // Sorts the rows that hold records by the shown text of a column (see
    // MuListView_CompareText); the sum and blank rows stay at the end SumType puts
    // them (the top for lvsTop, else the bottom). Equal cells keep their order.
    void SortColumn(int col, Qt::SortOrder order);

private:
    const QAbstractItemModel &shownModel() const override { return *model(); }
    void showColumns();
    void reapplyRecords();
    QTreeWidgetItem *insertRow(int index, const TMuHash &rec);
    void headerClicked(int col);

    bool m_sortOnClick = false;
    int m_sortCol = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

#pragma once

#include "core/Mustrtok.h"

#include <QString>
#include <QStringList>

#include <memory>

class TMuHash;

// Reads a delimited table whose first row names the columns and hands back every
// further row as a new TMuHash from column name to cell text.
//
// Rows are separated by one unit (rowSep), cells by another (colSep). The text
// is the caller's: it is split in place and must outlive the parser. Empty rows
// between two row separators are rows (every cell empty); a trailing row
// separator adds none.
class TMuSqlParser {
public:
    // Records the text and the separators; nothing is read yet. maxCols below 1
    // means 256. A separator outside 1 to 0xFFFF reads no rows.
    TMuSqlParser(char16_t *data, int rowSep, int colSep, int maxCols);
    ~TMuSqlParser();
    TMuSqlParser(const TMuSqlParser &) = delete;
    TMuSqlParser &operator=(const TMuSqlParser &) = delete;

    // Reads the header row and moves to the first data row; false when there is no
    // text, no row, or no row after the header.
    bool first();
    // Moves to the next data row; false at the end, without text, or before first().
    bool next();

    // The record of the next data row (first() on the first call), owned by the
    // caller; nullptr at the end. With utf8 set each cell goes through UTF-8 and
    // back, which leaves well-formed text unchanged.
    std::unique_ptr<TMuHash> parse(bool utf8 = false);
    // The record of the first data row when nothing has been read yet; else nullptr.
    std::unique_ptr<TMuHash> parseOne(bool utf8 = false);

    // Uses header instead of the text's first row, which is still read and skipped;
    // false when there is no text or no row.
    bool setHeader(const QString &header);

    // Fills the column list with the text up to its first U+0001, cut at each
    // U+0002; returns 1.
    int getColList();
    // The column list; nullptr until getColList().
    const QStringList *getColumns() const { return m_columns.get(); }

    // Keeps cell texts untrimmed.
    bool noTrim = false;

private:
    bool m_started = false;
    int m_maxCols;
    char16_t *m_row = nullptr;
    char16_t *m_data;
    char16_t m_rowSep[2] = {};
    char16_t m_colSep[2] = {};
    TMuStrTok m_rows;
    QString m_header;
    QString m_headerOverride;
    bool m_hasHeaderOverride = false;
    std::unique_ptr<QStringList> m_columns;
};

// The record of one row: the header's names (split at headerSep) paired in step
// with the row's cells (split at colSep), at most maxCols pairs (below 1: 256).
// A missing cell is empty, cells past the last name are dropped, an empty name
// stores nothing and a repeated name keeps its last cell. Unless noTrim is set,
// cells lose leading and trailing TAB, LF, CR and space.
std::unique_ptr<TMuHash> PacketDispatcher(const char16_t *row, int colSep, const char16_t *header,
                                          int headerSep, int maxCols, bool noTrim, bool utf8);

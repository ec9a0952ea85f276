/*
 * Splits a caller's UTF-16 table in place into rows with one TMuStrTok and takes the first row as
 * the header, unless setHeader gave one. Each later row becomes a TMuHash through
 * PacketDispatcher. first must run before next; parse calls whichever is due, so repeated parse
 * calls walk the rows. PacketDispatcher splits private copies of the header and the row, because
 * splitting writes NULs into its text and the stored header is read again for every row.
 */
#include "core/Musqlparser.h"

#include "core/MuHash.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int DefaultMaxCols = 256;

// Room a record starts with; the dictionary grows past it when a table is wider.
constexpr int MaxInitialSlots = 1024;

int effectiveMaxCols(int maxCols)
{
    return maxCols < 1 ? DefaultMaxCols : maxCols;
}

// A separator unit as a one-unit text; an empty text (no separator) when out of range.
void makeSeparator(char16_t (&out)[2], int unit)
{
    // Out of range, the separator text is empty and TMuStrTok returns null for it: a bad row
    // separator finds no rows, and a bad column separator leaves every cell empty.
    out[0] = unit > 0 && unit <= 0xFFFF ? static_cast<char16_t>(unit) : u'\0';
    out[1] = u'\0';
}

// A private, NUL-terminated copy of a text to split in place.
std::vector<char16_t> splittableCopy(const char16_t *text)
{
    // A null text splits as empty text, which yields no token, so no name or no cell is found.
    if (!text)
        return {u'\0'};
    const size_t n = std::char_traits<char16_t>::length(text);
    return std::vector<char16_t>(text, text + n + 1);
}

bool isCellBlank(char16_t u)
{
    return u == u'\t' || u == u'\n' || u == u'\r' || u == u' ';
}

QString cellText(const char16_t *cell, bool noTrim, bool utf8)
{
    if (!cell)
        return QString();
    const char16_t *begin = cell;
    const char16_t *end = cell + std::char_traits<char16_t>::length(cell);
    if (!noTrim) {
        while (begin < end && isCellBlank(*begin))
            ++begin;
        while (end > begin && isCellBlank(end[-1]))
            --end;
    }
    QString text = QString::fromUtf16(begin, end - begin);
    return utf8 ? QString::fromUtf8(text.toUtf8()) : text;
}

} // namespace

TMuSqlParser::TMuSqlParser(char16_t *data, int rowSep, int colSep, int maxCols)
    : m_maxCols(effectiveMaxCols(maxCols)), m_data(data)
{
    makeSeparator(m_rowSep, rowSep);
    makeSeparator(m_colSep, colSep);
}

TMuSqlParser::~TMuSqlParser() = default;

bool TMuSqlParser::first()
{
    if (!m_data)
        return false;
    m_row = nullptr;
    const char16_t *headerRow = m_rows.strtok(m_data, m_rowSep);
    if (!headerRow)
        return false;
    m_started = true;
    // An override wins even though the text's own first row was consumed.
    m_header = m_hasHeaderOverride ? m_headerOverride : QString::fromUtf16(headerRow);
    m_row = m_rows.strtok(nullptr, m_rowSep);
    return m_row != nullptr;
}

bool TMuSqlParser::next()
{
    if (!m_data || !m_started)
        return false;
    m_row = m_rows.strtok(nullptr, m_rowSep);
    return m_row != nullptr;
}

std::unique_ptr<TMuHash> TMuSqlParser::parse(bool utf8)
{
    const bool reached = m_started ? next() : first();
    if (!reached)
        return nullptr;
    // Names are split at the same unit as cells. PacketDispatcher copies the header before
    // splitting, so m_header can be reused for every row.
    return PacketDispatcher(m_row, m_colSep[0], reinterpret_cast<const char16_t *>(m_header.utf16()),
                            m_colSep[0], m_maxCols, noTrim, utf8);
}

std::unique_ptr<TMuHash> TMuSqlParser::parseOne(bool utf8)
{
    if (m_started)
        return nullptr;
    return parse(utf8);
}

bool TMuSqlParser::setHeader(const QString &header)
{
    if (!m_data || m_data[0] == u'\0')
        return false;
    m_headerOverride = header;
    m_hasHeaderOverride = true;
    // After reading has begun, the new header applies from the next row.
    if (m_started)
        m_header = header;
    return true;
}

int TMuSqlParser::getColList()
{
    m_columns = std::make_unique<QStringList>();
    if (!m_data)
        return 1;
    QString text = QString::fromUtf16(m_data);
    const qsizetype end = text.indexOf(QChar(1));
    if (end >= 0)
        text.truncate(end);
    *m_columns = text.split(QChar(2));
    // A trailing U+0002 would leave an empty last name, so it is dropped: "a" U+0002 "b" U+0002
    // gives two names.
    if (!m_columns->isEmpty() && m_columns->last().isEmpty())
        m_columns->removeLast();
    return 1;
}

std::unique_ptr<TMuHash> PacketDispatcher(const char16_t *row, int colSep, const char16_t *header,
                                          int headerSep, int maxCols, bool noTrim, bool utf8)
{
    const int limit = effectiveMaxCols(maxCols);
    auto record = std::make_unique<TMuHash>(std::min(limit, MaxInitialSlots));
    char16_t nameSep[2];
    char16_t cellSep[2];
    makeSeparator(nameSep, headerSep);
    makeSeparator(cellSep, colSep);

    std::vector<char16_t> names = splittableCopy(header);
    std::vector<char16_t> cells = splittableCopy(row);
    TMuStrTok nameTok;
    TMuStrTok cellTok;
    const char16_t *name = nameTok.strtok(names.data(), nameSep);
    const char16_t *cell = cellTok.strtok(cells.data(), cellSep);
    for (int col = 0; name && col < limit; ++col) {
        record->set(QString::fromUtf16(name), cellText(cell, noTrim, utf8));
        name = nameTok.strtok(nullptr, nameSep);
        cell = cellTok.strtok(nullptr, cellSep);
    }
    return record;
}

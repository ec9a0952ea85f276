#pragma once

#include "core/Mufileinfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// A document's address as a value: the disk file, the members inside containers
// below it, the reading position, the memo and the rest of the record that the
// file-info line carries. An address is read from its text once, where a request
// comes in (TDocAddress::parse), and handed on as a value from there: nothing below
// that point reads the text again.
class TDocAddress {
public:
    TDocAddress() = default;

    // Reads an address text: a file-info line, a line without the fields section or a
    // bare path; "/?" is accepted in place of TAB between levels and "\" reads as "/"
    // in the path section. A text that names no disk file gives an empty address.
    static TDocAddress parse(const QString &text);
    // Reads a path handed over from outside (the command line, a second start, a drop,
    // a file chooser): a text that names an existing file or folder is that file, its
    // name taken as it is, whatever characters it holds; any other text is read by parse.
    static TDocAddress parseHanded(const QString &text);
    // The address of a record, read from it without its text form.
    static TDocAddress fromRecord(const TMuFileInfo &record);
    // The address of these levels (the disk file first; empty levels are left out).
    static TDocAddress fromLevels(const QStringList &levels);

    // The text the address was read from; empty when it was made from a record or levels.
    const QString &text() const { return m_text; }
    // text, or the file-info line when there is none.
    QString textOrLine() const { return m_text.isEmpty() ? toString() : m_text; }

    // No disk file: nothing to open.
    bool isEmpty() const { return m_levels.isEmpty(); }
    // The text was a bare path: no TAB, no "/?" or "\?" and no fields section; or a
    // handed path that names an existing file.
    bool isBarePath() const { return m_bare; }

    // The levels, the disk file first; never an empty one among them.
    const QStringList &levels() const { return m_levels; }
    QString file() const { return m_levels.value(0); }
    bool inContainer() const { return m_levels.size() > 1; }
    // The same disk file, its name equal to the last character (case counts); false when
    // either has none.
    bool sameFile(const TDocAddress &other) const;

    int32_t position() const { return m_record.getPos(); }
    void setPosition(int32_t position) { m_record.setPos(position); }
    QString memo() const { return m_record.getMemo(); }
    const TMuFileInfo &record() const { return m_record; }

    // The file-info line.
    QString toString() const { return m_record.toString(); }
    // The names below are texts for a person: a byte of a name that is not UTF-8 and a
    // control character read as FileNameBytes::shown writes them, so that each names the
    // very file.
    // The text a tab shows: the file names of the levels joined by "#" (part 0 as its
    // name only with nameOnly), a trailing picture and a level inside a book left out.
    QString displayName(bool nameOnly) const;
    // The levels joined by "#", a level inside a book left out, as titles show them.
    QString fullName() const;
    // The part of fullName after its last "/".
    QString fileName() const;

private:
    explicit TDocAddress(const TMuFileInfo &record);

    TMuFileInfo m_record;
    QStringList m_levels;
    QString m_text;
    bool m_bare = false;
};

// ---- Older stored forms
// The recent-file list and the bookmarks of earlier versions stored an entry as an
// address with its levels joined by "/?", then TAB and a percentage in parentheses,
// then fields each after U+0005 (the position; the bookmarks add the memo and a time
// stamp): "C:\a.zip/?b.txt\t(12.5%)\x05300". This is the one reader of that form.
struct TOldEntry {
    QString chain;      // the address as written, before TAB and the first U+0005
    QString percent;    // the text after TAB, "(" and ")" removed, trimmed
    QStringList fields; // the texts after each U+0005, in order
    // The chain read as an address ("\" as "/", "/?" between levels).
    TDocAddress address() const { return TDocAddress::parse(chain); }
};
TOldEntry DocAddress_ReadOldEntry(const QString &entry);

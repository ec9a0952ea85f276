#include "core/DocAddress.h"

#include "core/FileNameBytes.h"

#include <sys/stat.h>

namespace {

constexpr QChar kFieldMark = QChar(0x0001);
constexpr QChar kOldFieldMark = QChar(0x0005);

} // namespace

TDocAddress::TDocAddress(const TMuFileInfo &record) : m_record(record)
{
    // A chain whose first level is missing names no disk file.
    if (m_record.getFile().trimmed().isEmpty()) {
        m_record = TMuFileInfo();
        return;
    }
    // The levels as the record's line reads back: up to the first blank one.
    for (const QString &level : m_record.getFiles()) {
        if (level.trimmed().isEmpty())
            break;
        m_levels << level;
    }
}

TDocAddress TDocAddress::parse(const QString &text)
{
    TMuFileInfo record;
    // "0" is how the lists write "none".
    if (text == u"0" || !getSplit(&record, getAddressTabForm(text))) {
        TDocAddress none;
        none.m_text = text;
        return none;
    }
    TDocAddress address(record);
    address.m_text = text;
    address.m_bare = !address.isEmpty() && !text.contains(u'\t') && !text.contains(kFieldMark) &&
                     !text.contains(AddressLevelMark) && !text.contains(AddressLevelMarkBackslash);
    return address;
}

TDocAddress TDocAddress::parseHanded(const QString &text)
{
    // The name's own bytes are asked for, so that a name that is not UTF-8 is found too.
    struct stat st {};
    if (text.isEmpty() || ::stat(FileNameBytes::systemName(text).constData(), &st) != 0)
        return parse(text);
    TMuFileInfo record;
    record.set(0, text);
    TDocAddress address(record);
    address.m_text = text;
    address.m_bare = !address.isEmpty();
    return address;
}

TDocAddress TDocAddress::fromRecord(const TMuFileInfo &record)
{
    return TDocAddress(record);
}

TDocAddress TDocAddress::fromLevels(const QStringList &levels)
{
    TMuFileInfo record;
    int i = 0;
    for (const QString &level : levels) {
        if (!level.isEmpty())
            record.set(i++, level);
    }
    return TDocAddress(record);
}

bool TDocAddress::sameFile(const TDocAddress &other) const
{
    // The file system tells names apart by every byte: "A.txt" and "a.txt" are two files.
    return !isEmpty() && !other.isEmpty() && file() == other.file();
}

QString TDocAddress::displayName(bool nameOnly) const
{
    return FileNameBytes::shown(m_record.getDisplayName(nameOnly));
}

QString TDocAddress::fullName() const
{
    return FileNameBytes::shown(m_record.getFileAll(QStringLiteral("#"), false, false));
}

QString TDocAddress::fileName() const
{
    const QString full = fullName();
    return full.mid(full.lastIndexOf(u'/') + 1);
}

TOldEntry DocAddress_ReadOldEntry(const QString &entry)
{
    TOldEntry old;
    QStringList fields = entry.split(kOldFieldMark);
    QString head = fields.takeFirst();
    old.fields = fields;
    const qsizetype tab = head.indexOf(u'\t');
    if (tab >= 0) {
        old.percent = head.mid(tab + 1).remove(u'(').remove(u')').trimmed();
        head.truncate(tab);
    }
    old.chain = head;
    return old;
}

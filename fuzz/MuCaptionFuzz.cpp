// Subtitle documents from arbitrary bytes: the input is written to a file that is
// opened as SAMI or plain text, as an S2K script, and given as lines to Apply; each
// document is then written out as text and stripped of its tags.
#include "controls/MuCaption.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = QDir::tempPath() + QStringLiteral("/marlune-fuzz-caption-") + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

void exercise(TMuCaption &doc)
{
    doc.GetText();
    doc.TagStrip();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMuCaption doc;
    doc.Open(writeInput(QStringLiteral("a.smi"), data, size));
    exercise(doc);
    doc.OpenS2k(writeInput(QStringLiteral("a.s2k"), data, size));
    exercise(doc);
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    doc.Apply(text.split(u'\n'));
    exercise(doc);
    return 0;
}

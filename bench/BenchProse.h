#pragma once

// The large documents of the load benchmarks: two 100 MB files of Korean prose (common
// syllables in words, sentences and lines of 20 to 80 characters), in CP949 and in
// UTF-8, written once into the temporary folder and kept for later runs.
#include "platform/AnsiCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <random>

namespace BenchProse {

inline constexpr qint64 kFileBytes = qint64(100) << 20;

struct Files {
    QString cp949, utf8;
};

inline QString prose(qint64 units)
{
    const QString common =
        QStringLiteral("이다는의에가을를하고서한지로기있사도것들리수자시나일대인어아게보해그전부정");
    std::mt19937 rng(11);
    QString text;
    text.reserve(units + 100);
    while (text.size() < units) {
        QString line;
        const int length = 20 + int(rng() % 60);
        while (line.size() < length) {
            for (int k = 1 + int(rng() % 4); k > 0; --k)
                line += common[int(rng() % common.size())];
            line += rng() % 9 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        text += line.trimmed() + u'\n';
    }
    return text;
}

inline void writeFile(const QString &path, const QByteArray &unit)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    for (qint64 written = 0; written < kFileBytes; written += unit.size())
        out.write(unit.left(int(std::min<qint64>(unit.size(), kFileBytes - written))));
}

// Written once: a 4 MB block of prose repeated to 100 MB (the cut may split the last
// character, which the decoders must bear anyway).
inline const Files &files()
{
    static const Files f = [] {
        Files r;
        const QString dir = QDir::tempPath() + QStringLiteral("/marlune-bench-viewlayout");
        QDir().mkpath(dir);
        r.cp949 = dir + QStringLiteral("/prose-cp949.txt");
        r.utf8 = dir + QStringLiteral("/prose-utf8.txt");
        if (QFile(r.cp949).size() == kFileBytes && QFile(r.utf8).size() == kFileBytes)
            return r;
        const QString block = prose(2 << 20);
        writeFile(r.utf8, block.toUtf8());
        writeFile(r.cp949, AnsiCodePage::toAnsi(block));
        return r;
    }();
    return f;
}

// A CP949 file of megabytes MB: the prose file's first 100 MB repeated or cut, written
// once beside it.
inline QString cp949Sized(int megabytes)
{
    const QString source = files().cp949;
    if (megabytes == int(kFileBytes >> 20))
        return source;
    const QString path =
        QFileInfo(source).absolutePath() + QStringLiteral("/prose-cp949-%1mb.txt").arg(megabytes);
    const qint64 bytes = qint64(megabytes) << 20;
    if (QFile(path).size() == bytes)
        return path;
    QFile in(source);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    const QByteArray whole = in.readAll();
    for (qint64 written = 0; written < bytes; written += whole.size())
        out.write(whole.left(int(std::min<qint64>(whole.size(), bytes - written))));
    return path;
}

} // namespace BenchProse

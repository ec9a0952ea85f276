#pragma once

// A zip of many small text members spread over up to 100,000 folders in random name
// order, for the listing and window benches; made once per temporary folder and name.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <zip.h>

#include <random>

// Member i holds the text memberText(i) returns.
template <typename MemberText>
QString Bench_ManyMemberZip(const QString &name, int members, MemberText memberText)
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    if (QFile::exists(path))
        return path;
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    std::mt19937 rng(members);
    for (int i = 0; i < members; ++i) {
        const QByteArray member = QStringLiteral("f%1/%2.txt").arg(rng() % 100000).arg(i).toUtf8();
        zip_fileinfo info{};
        zipOpenNewFileInZip(zip, member.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        const QByteArray text = memberText(i);
        zipWriteInFileInZip(zip, text.constData(), unsigned(text.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
}

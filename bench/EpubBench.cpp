// The EPUB reader on hostile books: a heading made of nothing but "&" (entity
// decoding must not search to the end for every one) and a spine whose entries
// all fall back to one large chapter (read and scanned once, not once per
// entry). Each is measured at n and n/4: the time must grow about linearly.
#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/Mubufuni.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <zip.h>

namespace {

void BM_HeadingOfAmpersands(benchmark::State &state)
{
    const QString markup = QStringLiteral("<h1>") + QString(static_cast<qsizetype>(state.range(0)), u'&') +
                           QStringLiteral("</h1>");
    for (auto _ : state) {
        TMuBufUni buffer(markup);
        benchmark::DoNotOptimize(getTocTitle(&buffer));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HeadingOfAmpersands)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void addMember(zipFile zip, const QByteArray &name, const QByteArray &data)
{
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                        Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zip, data.constData(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(zip);
}

// A book whose spine lists `entries` chapters in folders that do not exist: each
// falls back, by its file name, to the one 1 MiB chapter without a heading.
QString writeFallbackBook(int entries)
{
    const QString path = QDir::tempPath() + QStringLiteral("/marlune-bench-spine-%1.epub").arg(entries);
    if (QFile::exists(path))
        return path;
    QByteArray items;
    QByteArray refs;
    for (int i = 0; i < entries; ++i) {
        items += "<item id=\"c" + QByteArray::number(i) + "\" href=\"d" + QByteArray::number(i) +
                 "/ch.xhtml\" media-type=\"application/xhtml+xml\"/>";
        refs += "<itemref idref=\"c" + QByteArray::number(i) + "\"/>";
    }
    const QByteArray opf = "<?xml version=\"1.0\"?><package><manifest>" + items + "</manifest><spine>" +
                           refs + "</spine></package>";
    QByteArray chapter = "<html><body><p>";
    chapter += QByteArray(1024 * 1024, 'x');
    chapter += "</p></body></html>";
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    addMember(zip, "mimetype", "application/epub+zip");
    addMember(zip, "META-INF/container.xml",
              "<container><rootfiles><rootfile full-path=\"content.opf\"/></rootfiles></container>");
    addMember(zip, "content.opf", opf);
    addMember(zip, "ch.xhtml", chapter);
    zipClose(zip, nullptr);
    return path;
}

void BM_SpineFallingBackToOneChapter(benchmark::State &state)
{
    const QString path = writeFallbackBook(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNodeMan tree;
        benchmark::DoNotOptimize(tree.set(nullptr, path, -1));
        tree.clearTempFiles();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SpineFallingBackToOneChapter)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();

// One page of a 3000 x 2000 JPEG drawn into a 1080-row view (fitted to 1620 x 1080):
// the first draw decodes the file and scales it, a repaint of the same page finds both
// the decoded picture and the scaled copy kept, a resize scales the kept picture again.
// For each resampling mode. The baseline of the same run is a plain QImageReader decode
// of the file; QImage::scaled with Qt's smooth transform is shown beside it.
//
//   build/release/bin/bench_ImagePage [--benchmark_filter=...]
#include "services/ImageFit.h"
#include "services/ImageResampler.h"
#include "services/PictureCache.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QSize kPicture(3000, 2000);
const TMuImageBox kBox{0, 0, 1920, 1080, 0, true, 1920};

struct Page {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/page.jpg");
    QImage canvas{1920, 1080, QImage::Format_ARGB32_Premultiplied};

    Page()
    {
        QImage picture(kPicture, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = qRgb((x * 255) / 3000, (y * 255) / 2000, ((x / 40 + y / 40) % 2) * 200);
        }
        picture.save(path, "JPEG", 90);
    }

    // What the window does for one picture of a view.
    void draw(TMuPictureCache &cache, int mode)
    {
        QString error;
        const QImage &picture = cache.Load(path, error);
        const QRect place = MuImageFit(picture.size(), kBox);
        const QImage &scaled = cache.Scaled(path, place.size(), mode, error);
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(place.topLeft(), scaled);
    }
};

Page &page()
{
    static Page p;
    return p;
}

void BM_Baseline_ReaderDecode(benchmark::State &state)
{
    for (auto _ : state) {
        QImageReader reader(page().path);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Baseline_ReaderDecode)->Unit(benchmark::kMillisecond);

void BM_QtSmoothScale(benchmark::State &state)
{
    const QImage picture(page().path);
    for (auto _ : state) {
        QImage out = picture.scaled(QSize(1620, 1080), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_QtSmoothScale)->Unit(benchmark::kMillisecond);

void BM_FirstDraw(benchmark::State &state)
{
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TMuPictureCache cache;
        page().draw(cache, mode);
    }
    state.SetLabel(MuResamplerName(mode).toStdString());
}
BENCHMARK(BM_FirstDraw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State &state)
{
    const int mode = static_cast<int>(state.range(0));
    TMuPictureCache cache;
    int decodes = 0;
    cache.OnDecode = [&decodes](TMuPictureCache *, const QString &) { ++decodes; };
    page().draw(cache, mode);
    for (auto _ : state)
        page().draw(cache, mode);
    state.counters["decodes"] = decodes;
    state.SetLabel(MuResamplerName(mode).toStdString());
}
BENCHMARK(BM_Repaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_RescaleKept(benchmark::State &state)
{
    const int mode = static_cast<int>(state.range(0));
    QString error;
    TMuPictureCache cache;
    const QImage picture = cache.Load(page().path, error);
    for (auto _ : state) {
        QImage out = MuResampleImage(picture, QSize(1620, 1080), mode);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetLabel(MuResamplerName(mode).toStdString());
}
BENCHMARK(BM_RescaleKept)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    page(); // the JPEG is written before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

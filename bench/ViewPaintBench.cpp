// Painting and scrolling of the text view on a full-HD page of Korean text with Hanja
// readings and ruby: a full render of the page (DrawTextA), a one-row scroll that moves
// the rendered rows and renders the one row that comes in, a horizontal scroll and a
// pixel auto-scroll tick that only assemble the composite again. Each with a system font
// and with the 16-dot bitmap fonts.
//
//   build/release/bin/bench_ViewPaint [--benchmark_filter=...]
#include "bench/BenchWidgets.h"
#include "view/MuHanLib.h"
#include "view/MuViewText.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <random>

namespace {

QString document()
{
    const QString common =
        QStringLiteral("이다는의에가을를하고서한지로기있사도것들리수자시나일대인어아게보해그전부정");
    std::mt19937 rng(7);
    QString text;
    for (int line = 0; line < 2000; ++line) {
        for (int word = 0; word < 40; ++word) {
            for (int k = 1 + int(rng() % 4); k > 0; --k)
                text += common[int(rng() % common.size())];
            if (rng() % 11 == 0)
                text += QStringLiteral("漢字《かんじ》");
            if (rng() % 7 == 0)
                text += QStringLiteral("大韓民國");
            text += u' ';
        }
        text += QStringLiteral("WIDE LATIN TAIL ") + QString(int(rng() % 40), u'w') + u'\n';
    }
    return text;
}

struct Page {
    TMuHanLib lib;
    std::unique_ptr<TMuViewText> view = std::make_unique<TMuViewText>();

    explicit Page(bool bitmap)
    {
        lib.Init();
        view->SetBorderStyle(TMuViewText::bsNone);
        QFont font(QStringLiteral("NanumGothic"));
        font.setPixelSize(18);
        view->setFont(font);
        view->resize(1920, 1080);
        view->SetHanjaMode(true);
        view->SetHanjaHelp(true);
        if (bitmap) {
            view->SetHanLib(&lib);
            view->SetFontType(ftBitmap);
        }
        view->SetText(document());
    }
};

void BM_FullRender(benchmark::State &state)
{
    Page page(state.range(0) != 0);
    for (auto _ : state) {
        page.view->DrawTextA();
        page.view->Paint();
    }
}

void BM_OneRowScroll(benchmark::State &state)
{
    Page page(state.range(0) != 0);
    for (auto _ : state) {
        if (!page.view->Text_ScrollDown()) {
            state.PauseTiming();
            page.view->SetRow(0);
            state.ResumeTiming();
        }
    }
}

void BM_HorizontalScroll(benchmark::State &state)
{
    Page page(state.range(0) != 0);
    int col = 0;
    for (auto _ : state) {
        col = (col + 1) % 8;
        page.view->HScrollBarScroll(scThumbTrack, col);
    }
}

void BM_PixelTick(benchmark::State &state)
{
    Page page(state.range(0) != 0);
    page.view->SetAutoScrollType(smPixel);
    page.view->SetAutoScroll(true);
    for (auto _ : state)
        page.view->AutoScrollTimer();
    page.view->SetAutoScroll(false);
}

BENCHMARK(BM_FullRender)->ArgName("bitmap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRowScroll)->ArgName("bitmap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorizontalScroll)->ArgName("bitmap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelTick)->ArgName("bitmap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}

// A text job (a reading again or a re-flow on another thread) gives the document the
// view gives doing the same on its own thread at once: text, encoding, marks, what the
// reading lost, rows and the modified mark, for awkward documents.

#include "view/MuViewText.h"

#include "containers/Nodeman.h"
#include "core/TextArrange.h"
#include "platform/AnsiCodePage.h"
#include "tests/containers/ArchiveFixtures.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestGate.h"
#include "tests/view/ViewTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Document {
    const char *name;
    // The file's bytes, and the member's name when they go into a zip.
    QByteArray bytes;
    const char *member = nullptr;
    // Bytes read of the file (0: all).
    int maxSize = 0;
};

QByteArray cp949(const QString &text)
{
    return AnsiCodePage::toAnsi(text);
}

std::vector<Document> documents()
{
    QByteArray nul = cp949(QStringLiteral("앞의 글입니다.\r\n둘째 줄\r\n"));
    nul += QByteArray("\0\0", 2) + cp949(QStringLiteral("NUL 뒤의 글\r\n"));
    QByteArray ruby = QStringLiteral("漢字《かんじ》です。\n“인용”과 ‘작은 인용’\n\n둘째 문단의 줄이\n이어집니다.\n").toUtf8();
    const QByteArray html =
        "<html><body><p>First paragraph &amp; more.</p><img src=\"a.png\"><p>Second "
        "\xEF\xBC\xA1\xEF\xBC\xA2 \xE2\x80\x9Cquoted\xE2\x80\x9D</p></body></html>";
    QByteArray crlf;
    for (int i = 0; i < 300; ++i)
        crlf += cp949(QStringLiteral("  %1번째 줄은 조금 길어서 창의 너비에서 넘어갑니다 and wraps.  \r\n").arg(i));
    QByteArray member;
    for (int i = 0; i < 200; ++i)
        member += cp949(QStringLiteral("압축 안의 %1째 줄\r\n").arg(i));
    return {
        {"NulInTheMiddle", nul},
        {"RubyAndQuotes", ruby},
        {"HtmlWithPicture", html, nullptr},
        {"CrlfLongLines", crlf},
        // Read up to the middle of a two-byte character.
        {"HalfReadMember", member, "inner.txt", int(member.size() / 2) | 1},
    };
}

struct Change {
    const char *name;
    std::function<void(TMuViewText &)> apply;
};

std::optional<QString> arrange(QStringView text, TTextArrangeMode mode, const std::atomic_bool *stop,
                               std::atomic_int *percent)
{
    TTextArrangeOptions options;
    options.mode = mode;
    options.quoteCheck = true;
    return TextArrange_Run(text, options, stop, percent);
}

// The re-flow as the command makes it: in a job when the view runs them, else at once.
void arrangeIn(TMuViewText &view, TTextArrangeMode mode)
{
    if (view.WantsTextJob()) {
        view.ArrangeText([mode](QStringView text, const std::atomic_bool *stop,
                                std::atomic_int *percent) { return arrange(text, mode, stop, percent); },
                         0x3FF00000);
        return;
    }
    view.SetArrangedText(*arrange(view.GetText(), mode, nullptr, nullptr));
    view.SetModified(true);
}

std::vector<Change> changes()
{
    return {
        {"NextEncoding", [](TMuViewText &v) { v.SetEncodeType(ttUtf8); }},
        {"BackToDetected", [](TMuViewText &v) { v.SetEncodeType(ttAuto); }},
        {"TrimAndIndent",
         [](TMuViewText &v) {
             v.beginUpdateBuf();
             v.SetTrimLine(true);
             v.SetIndentInfo(true, 2);
             v.endUpdateBuf();
         }},
        {"Replacements",
         [](TMuViewText &v) {
             v.beginUpdateBuf();
             v.SetReplaceQuot(true);
             v.SetReplaceWideChar(true);
             v.endUpdateBuf();
         }},
        {"NulAsSpace",
         [](TMuViewText &v) {
             v.SetIgnoreNULL(true);
             v.SetEncodeType(v.GetEncodeType());
         }},
        {"HtmlView", [](TMuViewText &v) { v.SetViewHtml(!v.GetViewHtml()); }},
        {"WrapAtWindow",
         [](TMuViewText &v) {
             v.SetWordWrapType(wrWindow);
             v.SetWordWrap(!v.GetWordWrap());
         }},
        {"ReflowParagraphs", [](TMuViewText &v) { arrangeIn(v, TTextArrangeMode::Paragraph); }},
        {"ReflowBlankLines", [](TMuViewText &v) { arrangeIn(v, TTextArrangeMode::InsertLine); }},
    };
}

struct Seen {
    QString text;
    TMuEncodeType encode = ttAuto;
    int lines = 0;
    bool modified = false;
    bool ruby = false;
    bool images = false;
    bool endsAtNul = false;
    qint64 lost = 0;
    bool displayChanged = false;
    int top = 0;
};

Seen seen(const TMuViewText &view)
{
    return {view.GetText(),
            view.GetEncodeType(),
            view.GetLineCount(),
            view.GetModified(),
            view.isRubyText(),
            view.isImgText(),
            view.model().EndsAtNul(),
            view.model().ReadLoss().bytes,
            view.model().DisplayChangedText(),
            view.Row()};
}

class TextJobDifferential : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(TextJobDifferential, TheJobGivesWhatTheViewGivesAtOnce)
{
    const Document doc = documents()[std::get<0>(GetParam())];
    const Change change = changes()[std::get<1>(GetParam())];
    const QString folder = TestEnv::freshDir();
    QString address = folder + QStringLiteral("/doc.") + (doc.name == std::string("HtmlWithPicture") ? "htm" : "txt");
    if (doc.member) {
        const QString zip = folder + QStringLiteral("/doc.zip");
        ArchiveFixtures::writeZip(zip, {ArchiveFixtures::utf8(QString::fromLatin1(doc.member), doc.bytes)});
        address = zip + g_sZipSplitStr + QString::fromLatin1(doc.member);
    } else {
        TestEnv::writeBytes(address, doc.bytes);
    }
    const auto open = [&](bool jobs) {
        auto view = ViewTest::bitmapView(400, 300);
        view->show();
        EXPECT_TRUE(view->LoadFromFile(TDocAddress::parse(address), ttAuto, -888, doc.maxSize));
        view->SetRow(std::min(3, std::max(0, view->GetLineCount() - 1)));
        view->SetTextJobUnits(jobs ? 0 : -1);
        return view;
    };
    const auto simple = open(false);
    const auto job = open(true);
    ASSERT_EQ(seen(*simple).text, seen(*job).text);

    change.apply(*simple);
    EXPECT_FALSE(simple->TextJobRunning());
    int ended = 0;
    QObject::connect(job.get(), &TMuViewText::TextJobFinished, job.get(), [&] { ++ended; });
    const QString before = job->GetText();
    change.apply(*job);
    EXPECT_EQ(job->GetText(), before) << "the text changed before the job's end";
    QDeadlineTimer deadline(60000);
    while (job->TextJobRunning() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(job->TextJobRunning());
    QApplication::processEvents();

    const Seen a = seen(*simple);
    const Seen b = seen(*job);
    EXPECT_TRUE(a.text == b.text) << a.text.left(80).toStdString() << " | " << b.text.left(80).toStdString();
    EXPECT_EQ(int(a.encode), int(b.encode));
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.modified, b.modified);
    EXPECT_EQ(a.ruby, b.ruby);
    EXPECT_EQ(a.images, b.images);
    EXPECT_EQ(a.endsAtNul, b.endsAtNul);
    EXPECT_EQ(a.lost, b.lost);
    EXPECT_EQ(a.displayChanged, b.displayChanged);
    EXPECT_EQ(a.top, b.top);
    EXPECT_LE(ended, 1);
    // The document keeps its text in one form: no bytes beside the decoded text, a
    // re-flowed one included, which has no file to read them back from.
    EXPECT_EQ(simple->model().GetRawData(), nullptr);
    EXPECT_EQ(job->model().GetRawData(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Documents, TextJobDifferential,
                         ::testing::Combine(::testing::Range(size_t(0), documents().size()),
                                            ::testing::Range(size_t(0), changes().size())),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>> &info) {
                             return std::string(documents()[std::get<0>(info.param)].name) + "_" +
                                    changes()[std::get<1>(info.param)].name;
                         });

// A re-flowed HTML page keeps the lines the re-flow gave it, as the same text does when
// it is a plain text file: the re-flowed text is the document's from then on, shown as
// text and never converted as HTML again, neither at once, nor by a job, nor when it is
// read again later. Each re-flow mode, each road.
struct HtmlReflowRow {
    const char *name;
    TTextArrangeMode mode;
    bool job;
};

const std::vector<HtmlReflowRow> &htmlReflowRows()
{
    static const std::vector<HtmlReflowRow> rows{
        {"ParagraphsAtOnce", TTextArrangeMode::Paragraph, false},
        {"ParagraphsByJob", TTextArrangeMode::Paragraph, true},
        {"FixedWidthAtOnce", TTextArrangeMode::FixedWidth, false},
        {"FixedWidthByJob", TTextArrangeMode::FixedWidth, true},
        {"BlankLinesAtOnce", TTextArrangeMode::InsertLine, false},
        {"BlankLinesByJob", TTextArrangeMode::InsertLine, true},
    };
    return rows;
}

class ReflowedHtmlPage : public ::testing::TestWithParam<size_t> {};

void waitForTextJob(TMuViewText &view)
{
    QDeadlineTimer deadline(60000);
    while (view.TextJobRunning() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(view.TextJobRunning());
    QApplication::processEvents();
}

TEST_P(ReflowedHtmlPage, KeepsTheLinesItsPlainTextKeeps)
{
    const HtmlReflowRow &row = htmlReflowRows()[GetParam()];
    // 200 paragraphs: some end their sentence, some do not, some are long enough for the
    // fixed width to join, one holds a quotation.
    QByteArray page = "<html><body>\n";
    for (int i = 0; i < 200; ++i) {
        QString words = QStringLiteral("%1번째 문단은 여기에서 시작해서").arg(i);
        if (i % 3 == 0)
            words += QStringLiteral(" 조금 더 길게 이어지는 줄로 끝납니다");
        if (i % 2 == 0)
            words += u'.';
        if (i == 7)
            words += QStringLiteral(" “인용한 말.”");
        page += "<p>" + words.toUtf8() + "</p>\n";
    }
    page += "</body></html>\n";
    const QString folder = TestEnv::freshDir();
    const QString html = folder + QStringLiteral("/page.html");
    TestEnv::writeBytes(html, page);
    const auto open = [&](const QString &path) {
        auto view = ViewTest::bitmapView(400, 300);
        view->show();
        EXPECT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
        view->SetTextJobUnits(row.job ? 0 : -1);
        return view;
    };
    const auto fromHtml = open(html);
    ASSERT_TRUE(fromHtml->GetViewHtml());
    ASSERT_GE(fromHtml->GetLineCount(), 200) << "the page was not read as paragraphs";
    // The page's text as a plain text file of its own.
    const QString plain = folder + QStringLiteral("/page.txt");
    QByteArray bytes("\xFF\xFE", 2);
    const QString shown = fromHtml->GetText();
    bytes += QByteArray(reinterpret_cast<const char *>(shown.utf16()), shown.size() * 2);
    TestEnv::writeBytes(plain, bytes);
    const auto fromText = open(plain);
    ASSERT_EQ(fromText->GetText(), shown);

    for (TMuViewText *view : {fromHtml.get(), fromText.get()}) {
        arrangeIn(*view, row.mode);
        waitForTextJob(*view);
    }
    EXPECT_TRUE(fromHtml->GetText() == fromText->GetText())
        << fromHtml->GetText().left(160).toStdString() << " | "
        << fromText->GetText().left(160).toStdString();
    EXPECT_EQ(fromHtml->GetLineCount(), fromText->GetLineCount());
    EXPECT_EQ(fromHtml->GetText().count(u'\n'), fromText->GetText().count(u'\n'));
    EXPECT_TRUE(fromHtml->GetModified());

    // Read again later (a setting that decodes the text anew): still the same text.
    for (TMuViewText *view : {fromHtml.get(), fromText.get()}) {
        view->SetTrimLine(true);
        waitForTextJob(*view);
    }
    EXPECT_TRUE(fromHtml->GetText() == fromText->GetText());
    EXPECT_EQ(fromHtml->GetLineCount(), fromText->GetLineCount());

    // A new load reads the page anew, as HTML.
    EXPECT_TRUE(fromHtml->LoadFromFile(TDocAddress::parse(html), ttAuto, -888, -1));
    EXPECT_TRUE(fromHtml->GetViewHtml());
    fromHtml->SetTrimLine(false);
    waitForTextJob(*fromHtml);
    EXPECT_EQ(fromHtml->GetText(), shown);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReflowedHtmlPage, ::testing::Range(size_t(0), htmlReflowRows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(htmlReflowRows()[info.param].name);
                         });

// Settings changed while the job reads stop it and start it again from them once the
// changes pause (one more job, the view busy throughout): the document ends as the same
// changes made at once give, and a change undone before the end leaves the document as
// it was, with nothing read again.
TEST(TextJobRestart, ChangesMeanwhileFoldIntoOneReading)
{
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += cp949(QStringLiteral("  %1번째 “줄”입니다  \r\n").arg(i));
    const QString path = TestEnv::freshDir() + QStringLiteral("/doc.txt");
    TestEnv::writeBytes(path, bytes);
    const auto open = [&](bool jobs) {
        auto view = ViewTest::bitmapView(400, 300);
        view->show();
        EXPECT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
        view->SetTextJobUnits(jobs ? 0 : -1);
        return view;
    };
    const auto simple = open(false);
    simple->SetTrimLine(true);
    simple->SetReplaceQuot(true);

    // A job is held at its first block until every change is in; a worker let go may
    // still wait there after the view has gone.
    auto gate = std::make_shared<TestGate>();
    const auto job = open(true);
    job->model().SetDecodeBlock(4096);
    job->model().SetBlockHook([gate](int64_t) { gate->pass(std::chrono::minutes(1)); });
    job->ResetCounts();
    const QString before = job->GetText();
    job->SetTrimLine(true);
    ASSERT_TRUE(job->TextJobRunning());
    job->SetReplaceQuot(true);
    job->SetWordWrap(!job->GetWordWrap());
    job->SetWordWrap(!job->GetWordWrap());
    EXPECT_TRUE(job->TextJobRunning());
    EXPECT_EQ(job->GetText(), before);
    EXPECT_EQ(job->Counts().textJobs, 1) << "a change launched a job before the changes paused";
    gate->open();
    QDeadlineTimer deadline(60000);
    while (job->TextJobRunning() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(job->TextJobRunning());
    EXPECT_EQ(job->GetText(), simple->GetText());
    EXPECT_EQ(job->Counts().decodes, 1);
    EXPECT_EQ(job->Counts().textJobs, 2);

    // A run of changes that passes the text shown (a held F2 round the encodings) is
    // still one run: the change after it waits for the pause too.
    gate->close();
    job->ResetCounts();
    const TMuEncodeType shown = job->GetEncodeType();
    for (const TMuEncodeType type : {ttUtf8, shown, ttUtf8})
        job->SetEncodeType(type);
    EXPECT_TRUE(job->TextJobRunning());
    EXPECT_EQ(job->Counts().textJobs, 1);
    gate->open();
    deadline = QDeadlineTimer(60000);
    while (job->TextJobRunning() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(job->GetEncodeType(), ttUtf8);
    EXPECT_EQ(job->Counts().textJobs, 2);
    EXPECT_EQ(job->Counts().decodes, 1);
    job->SetEncodeType(shown);
    deadline = QDeadlineTimer(60000);
    while (job->TextJobRunning() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(job->GetText(), simple->GetText());

    // Undone before the end: nothing is read again.
    gate->close();
    job->ResetCounts();
    const QString now = job->GetText();
    job->SetTrimLine(false);
    ASSERT_TRUE(job->TextJobRunning());
    job->SetTrimLine(true);
    EXPECT_FALSE(job->TextJobRunning());
    gate->open();
    EXPECT_EQ(job->GetText(), now);
    EXPECT_EQ(job->Counts().decodes, 0);

    // Stopped: the text and the settings it was read with stay.
    gate->close();
    job->SetEncodeType(ttUtf8);
    ASSERT_TRUE(job->TextJobRunning());
    EXPECT_EQ(job->GetEncodeType(), ttUtf8);
    job->CancelTextJob();
    gate->open();
    EXPECT_FALSE(job->TextJobRunning());
    EXPECT_EQ(job->GetText(), now);
    EXPECT_EQ(job->GetEncodeType(), simple->GetEncodeType());
    EXPECT_FALSE(job->GetModified());
}

// A job that cannot have the memory for its result stops, says so, and leaves the document
// as it was: the text, its encoding, its rows and the modified mark.
struct ShortCase {
    const char *name;
    // Blocks the job's copy may have (0: any).
    size_t allocLimit;
    std::function<void(TMuViewText &)> start;
};

TEST(TextJobMemory, AJobShortOfMemoryKeepsTheDocument)
{
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += cp949(QStringLiteral("%1번째 줄입니다.\r\n\r\n").arg(i));
    const QString path = TestEnv::freshDir() + QStringLiteral("/doc.txt");
    TestEnv::writeBytes(path, bytes);
    const auto reflow = [](TMuViewText &v) { arrangeIn(v, TTextArrangeMode::Paragraph); };
    const std::vector<ShortCase> cases = {
        // The bytes are read back, but their decoded text does not fit.
        {"ReadingAgain", size_t(bytes.size()) + 8192, [](TMuViewText &v) { v.SetEncodeType(ttUtf8); }},
        {"RewrapAndTrim", size_t(bytes.size()) + 8192, [](TMuViewText &v) { v.SetTrimLine(true); }},
        // The re-flowed text is made, but the document cannot take it.
        {"ReflowTaken", 1024, reflow},
        // Making the re-flowed text itself runs out.
        {"ReflowMade", 0,
         [](TMuViewText &v) {
             v.ArrangeText([](QStringView, const std::atomic_bool *,
                              std::atomic_int *) -> std::optional<QString> { throw std::bad_alloc(); },
                           0x3FF00000);
         }},
    };
    for (const ShortCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto view = ViewTest::bitmapView(400, 300);
        view->show();
        ASSERT_TRUE(view->LoadFromFile(TDocAddress::parse(path), ttAuto, -888, -1));
        view->SetTextJobUnits(0);
        const Seen before = seen(*view);
        if (c.allocLimit)
            view->model().SetAllocLimit(c.allocLimit);
        std::optional<TMuTextJobEnd> ended;
        QObject::connect(view.get(), &TMuViewText::TextJobFinished,
                         [&ended](TMuViewText *, TMuTextJobEnd end) { ended = end; });
        c.start(*view);
        QDeadlineTimer deadline(60000);
        while (!ended && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, TMuTextJobEnd::NoMemory);
        const Seen after = seen(*view);
        EXPECT_EQ(after.text, before.text);
        EXPECT_EQ(after.encode, before.encode);
        EXPECT_EQ(after.lines, before.lines);
        EXPECT_FALSE(after.modified);
    }
}

} // namespace

// The Save As chooser writes sizes and dates as the program's language does, not as the
// system's locale would: English under a Korean system, Korean under an English one.
// The system's locale is read once in a process, so each system runs as a child.

#include "services/MuDialogs.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/services/AppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QProcess>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The system's locale the child runs under.
const char *const kSystemVariable = "MARLUNE_TEST_CHOOSER_SYSTEM";

// An empty fixture under its own name, so the parent's filter picks out only this test.
class ChooserLocaleChild : public AppTest::MainWindowTest {};

// Run as a child of the test below: the chooser of each language, a file of 700 bytes
// from a known time in its folder.
TEST_F(ChooserLocaleChild, WritesSizesAndDatesInTheProgramsLanguage)
{
    const QString system = qEnvironmentVariable(kSystemVariable);
    // Run directly, the test is skipped; the parent counts a skip as a failure.
    if (system.isEmpty())
        GTEST_SKIP() << "runs only as the child of ChooserLocale";
    const QDateTime time(QDate(2026, 12, 28), QTime(20, 48));
    // Formatting through the system locale and through the named one must agree, or the child's
    // LANG did not take effect.
    ASSERT_EQ(QLocale::system().toString(time, QLocale::ShortFormat),
              QLocale(system).toString(time, QLocale::ShortFormat))
        << "the system's locale did not take";
    const QString folder = TestEnv::freshDir(QStringLiteral("chooser"));
    const QString sized = folder + QStringLiteral("/sized.txt");
    TestEnv::writeBytes(sized, QByteArray(700, 'x'));
    QFile file(sized);
    // The file is reopened after writing to set its modification time, so the chooser shows a date
    // known in advance.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    TestEnv::writeBytes(folder + QStringLiteral("/story.txt"), AppTest::numberedLines(10));

    const struct {
        const char *language;
        QLocale::Language locale;
    } cases[] = {{"English", QLocale::English}, {"Korean", QLocale::Korean}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        window.reset();
        // The window is dropped, the language is written, and then the program is made again, in
        // that order, so the new start reads the chosen language.
        writeSettings({{QStringLiteral("App"), QStringLiteral("App.Lang"), QLatin1String(c.language)}});
        program.emplace();
        TMarlune &w = make();
        w.show();
        ASSERT_TRUE(AppTest::openAndWait(w, folder + QStringLiteral("/story.txt")));
        const QLocale expected(c.locale);
        const QStringList wanted{expected.formattedDataSize(700),
                                 expected.toString(time, QLocale::ShortFormat)};
        QStringList shown;
        // While this object lives the dialogs are the real ones, so Save As shows an actual
        // QFileDialog whose details can be read.
        const MuDialogs::ScopedHooks real{MuDialogs::RealDialogs()};
        // Registered before the command runs, since Save As is modal and Run returns only after
        // the dialog closes.
        AppTest::whenModal<QFileDialog>([&](QFileDialog *dialog) {
            auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            ASSERT_NE(details, nullptr);
            const auto cells = [&] {
                const QAbstractItemModel *model = details->model();
                const QModelIndex root = details->rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row) {
                    // In the details view, column 1 is the size and column 3 the modification
                    // date.
                    if (model->index(row, 0, root).data().toString() == QLatin1String("sized.txt"))
                        return QStringList{model->index(row, 1, root).data().toString(),
                                           model->index(row, 3, root).data().toString()};
                }
                return QStringList();
            };
            // The folder and each file's details come in at their own pace.
            AppTest::waitFor([&] { return cells() == wanted; }, 30000);
            shown = cells();
        });
        w.Commands().Run("actFileSaveAs");
        // Joined into single strings, so a failure prints both rows side by side.
        EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(),
                  wanted.join(QStringLiteral(" | ")).toStdString());
    }
}

TEST(ChooserLocale, SizesAndDatesFollowTheProgramsLanguageNotTheSystems)
{
    for (const QString &system : {QStringLiteral("ko_KR"), QStringLiteral("en_US")}) {
        SCOPED_TRACE(system.toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and the LC_ categories would override LANG, so they are removed and LANG alone
        // sets the locale.
        for (const char *name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MEASUREMENT", "LC_MONETARY"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("LANG"), system + QStringLiteral(".UTF-8"));
        environment.insert(QLatin1String(kSystemVariable), system);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The same test binary runs again with a filter that selects only the child test.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=ChooserLocaleChild.WritesSizesAndDatesInTheProgramsLanguage")});
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A passing exit code alone is not enough; the output must show one passed test and no
        // skip.
        EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test")) &&
                    !out.contains(QLatin1String("SKIPPED")))
            << out.toStdString();
    }
}

} // namespace

/*
 * Checks the text helpers that build a desktop entry's Exec value, normalise a typed extension and
 * edit mimeapps.list, then drives TXdgFileAssoc against a fresh data folder and config folder
 * under one test root. The fixture replaces MimeOf with a two-extension table and RunTool with a
 * recorder. Register and Unregister therefore touch only files under root, and their tool calls
 * can be compared as plain strings. The tests read back the desktop entries, the mimeapps.list
 * sections and the MIME package, and check that failed or refused registrations leave
 * mimeapps.list unwritten. The last test asks a real xdg-mime, where one is installed, which entry
 * it now picks.
 */
#include "forms/FileAssoc.h"

#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The path is wrapped in double quotes and followed by %F. A space needs nothing more, a backslash
// ends up as four characters and % is doubled. A relative name or a path holding a line break
// yields an empty string.
TEST(FileAssocText, ExecLineQuotesThePathForDesktopEntries)
{
    struct Case {
        QString program;
        QString exec;
    };
    const Case cases[] = {
        {"/usr/bin/marlune", R"("/usr/bin/marlune" %F)"},
        {"/opt/my apps/marlune", R"("/opt/my apps/marlune" %F)"},
        // " ` $ take a quoting backslash, itself doubled as a string escape.
        {"/opt/a\"b`c$d/marlune", R"("/opt/a\\"b\\`c\\$d/marlune" %F)"},
        {"/opt/back\\slash/marlune", R"("/opt/back\\\\slash/marlune" %F)"},
        {"/opt/100%/marlune", R"("/opt/100%%/marlune" %F)"},
        {"marlune", ""},
        {"/opt/line\nbreak/marlune", ""},
    };
    // The failing program path is printed with the mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(FileAssoc_ExecLine(c.program), c.exec) << c.program.toStdString();
}

// The worked cases show how typed text is treated. " .LOG " is trimmed, loses its dot and is
// lower-cased to "log". The comma in "m,d" is dropped, while + - _ are kept. A doubled dot, a
// slash, empty input and Hangul are refused with an empty result. The length limit sits between 16
// characters, which is kept, and 17, which is refused.
TEST(FileAssocText, UserExtensionsAreNormalisedOrRefused)
{
    const std::pair<QString, QString> cases[] = {
        {" .LOG ", "log"},
        {"m,d", "md"},
        {"c++", "c++"},
        {"tar-gz_1", "tar-gz_1"},
        {"..txt", ""},
        {"a/b", ""},
        {"", ""},
        {"한글", ""},
        {"abcdefghijklmnopq", ""},
        {"abcdefghijklmnop", "abcdefghijklmnop"},
    };
    for (const auto &[typed, ext] : cases)
        EXPECT_EQ(FileAssoc_NormalizeExt(typed), ext) << typed.toStdString();
}

// Prepend puts the entry in front of the key's existing list, or adds a new key at the end of its
// section before the blank line. On empty text it creates the section header. Comments and other
// sections stay as they were.
TEST(FileAssocText, MimeAppsListEditsKeepOtherLines)
{
    const QString text = "# mine\n[Default Applications]\ntext/plain=gedit.desktop;\n\n[Other]\nx=1\n";
    const QString added = MimeApps_Prepend(text, "Default Applications", "text/plain", "marlune.desktop");
    EXPECT_EQ(added,
              "# mine\n[Default Applications]\ntext/plain=marlune.desktop;gedit.desktop;\n\n[Other]\nx=1\n");
    const QString second = MimeApps_Prepend(added, "Default Applications", "text/html", "marlune.desktop");
    EXPECT_EQ(second, "# mine\n[Default Applications]\ntext/plain=marlune.desktop;gedit.desktop;\n"
                      "text/html=marlune.desktop;\n\n[Other]\nx=1\n");
    // Removing both entries restores the original text exactly. The text/html line disappears once
    // it is empty, and text/plain falls back to gedit.desktop alone.
    EXPECT_EQ(MimeApps_Remove(MimeApps_Remove(second, "Default Applications", "text/html", "marlune.desktop"),
                              "Default Applications", "text/plain", "marlune.desktop"),
              text);
    EXPECT_EQ(MimeApps_Prepend("", "Added Associations", "a/b", "m.desktop"),
              "[Added Associations]\na/b=m.desktop;\n");
    // A key whose list lacks the entry leaves the text unchanged.
    EXPECT_EQ(MimeApps_Remove(text, "Other", "x", "marlune.desktop"), text);
}

class XdgFileAssocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TestEnv::freshDir("xdg");
        // The program path holds a space, so the expected Exec line shows the quoting.
        assoc = std::make_unique<TXdgFileAssoc>("/opt/mar lune/marlune", root + "/data", root + "/config");
        // Only txt and html have known types. Any other extension gets an empty answer, and
        // Register then makes up its own application/x-marlune-<ext> type, as the foo case shows.
        assoc->MimeOf = [](const QString &ext) {
            if (ext == "txt")
                return QStringLiteral("text/plain");
            if (ext == "html")
                return QStringLiteral("text/html");
            return QString();
        };
        // Tools are recorded as "tool args" and never run.
        assoc->RunTool = [this](const QString &tool, const QStringList &args) {
            tools << tool + " " + args.join(' ');
        };
    }

    QString read(const QString &path) { return QString::fromUtf8(TestEnv::readBytes(path)); }

    QString root;
    std::unique_ptr<TXdgFileAssoc> assoc;
    QStringList tools;
    QString error;
};

// txt maps to the known text/plain, while foo gets a made-up type. Both go into MimeType and into
// both mimeapps.list sections, Default Applications first. Only the made-up type is written to the
// MIME package, with a *.foo glob. The mime database is refreshed before the desktop database.
TEST_F(XdgFileAssocTest, RegisterWritesTheEntryTheDefaultsAndOurOwnTypes)
{
    ASSERT_TRUE(assoc->Register({"txt", "foo"}, error)) << error.toStdString();
    EXPECT_EQ(read(root + "/data/applications/marlune.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.0\n"
              "Name=Marlune\n"
              "GenericName=Text Reader\n"
              "Comment=Read Korean and Japanese text documents and e-books\n"
              "Exec=\"/opt/mar lune/marlune\" %F\n"
              "Terminal=false\n"
              "Categories=Utility;Viewer;\n"
              "MimeType=text/plain;application/x-marlune-foo;\n");
    EXPECT_EQ(read(root + "/config/mimeapps.list"), "[Default Applications]\n"
                                                    "text/plain=marlune.desktop;\n"
                                                    "application/x-marlune-foo=marlune.desktop;\n"
                                                    "\n"
                                                    "[Added Associations]\n"
                                                    "text/plain=marlune.desktop;\n"
                                                    "application/x-marlune-foo=marlune.desktop;\n");
    const QString package = read(root + "/data/mime/packages/marlune.xml");
    EXPECT_TRUE(package.contains("<mime-type type=\"application/x-marlune-foo\">")) << package.toStdString();
    EXPECT_TRUE(package.contains("<glob pattern=\"*.foo\"/>"));
    EXPECT_FALSE(package.contains("text/plain\">"));
    EXPECT_EQ(tools, QStringList({"update-mime-database " + root + "/data/mime",
                                  "update-desktop-database " + root + "/data/applications"}));
    EXPECT_TRUE(assoc->IsFileExtReg("txt"));
    EXPECT_TRUE(assoc->IsFileExtReg("foo"));
    EXPECT_FALSE(assoc->IsFileExtReg("html"));
}

// With no extensions, neither folder is created and no tool is called.
TEST_F(XdgFileAssocTest, AnEmptySelectionWritesNothing)
{
    EXPECT_TRUE(assoc->Register({}, error));
    EXPECT_TRUE(assoc->Unregister({}, error));
    EXPECT_FALSE(QFileInfo::exists(root + "/data"));
    EXPECT_FALSE(QFileInfo::exists(root + "/config"));
    EXPECT_TRUE(tools.isEmpty());
}

// Foreign defaults already present must survive both a Register and an Unregister.
TEST_F(XdgFileAssocTest, ReleaseTakesOutOnlyWhatMarluneWrote)
{
    const QString foreign = "[Default Applications]\n"
                            "text/plain=gedit.desktop;\n"
                            "text/html=firefox.desktop;\n";
    TestEnv::writeBytes(root + "/config/mimeapps.list", foreign.toUtf8());
    ASSERT_TRUE(assoc->Register({"txt", "foo"}, error));
    EXPECT_TRUE(read(root + "/config/mimeapps.list").contains("text/plain=marlune.desktop;gedit.desktop;\n"));
    EXPECT_FALSE(assoc->IsFileExtReg("html"));

    // html's default is another program's: releasing it changes nothing.
    ASSERT_TRUE(assoc->Unregister({"txt", "foo", "html"}, error));
    // The Added Associations section created by Register stays behind as a bare header. The
    // foreign lines come back byte for byte, including the html line that Unregister was asked to
    // release.
    EXPECT_EQ(read(root + "/config/mimeapps.list"), foreign + "\n[Added Associations]\n");
    EXPECT_FALSE(assoc->IsFileExtReg("txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/data/mime/packages/marlune.xml"));
    // The desktop entry itself stays, but without any MimeType line.
    EXPECT_FALSE(read(root + "/data/applications/marlune.desktop").contains("MimeType="));
}

// The open-with entry is a separate marlune-view.desktop file with NoDisplay set. It covers
// text/plain and application/octet-stream.
TEST_F(XdgFileAssocTest, OpenWithEntryIsWrittenAndRemoved)
{
    ASSERT_TRUE(assoc->ShellMenuReg(error));
    EXPECT_EQ(read(root + "/data/applications/marlune-view.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.0\n"
              "Name=Marlune로 보기\n"
              "Exec=\"/opt/mar lune/marlune\" %F\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "MimeType=text/plain;application/octet-stream;\n");
    ASSERT_TRUE(assoc->ShellMenuDel(error));
    EXPECT_FALSE(QFileInfo::exists(root + "/data/applications/marlune-view.desktop"));
    // Removing what is not there is no failure.
    EXPECT_TRUE(assoc->ShellMenuDel(error));
}

// Writing a file where a folder is expected makes the desktop entry write fail. Register then
// reports the failure and never creates mimeapps.list.
TEST_F(XdgFileAssocTest, AWriteThatFailsIsReported)
{
    // A file where the applications folder should be.
    TestEnv::writeBytes(root + "/data/applications", "x");
    EXPECT_FALSE(assoc->Register({"txt"}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root + "/config/mimeapps.list"));
}

TEST_F(XdgFileAssocTest, RelativeProgramIsRefused)
{
    // A program given without a path is refused before mimeapps.list is written.
    TXdgFileAssoc relative("marlune", root + "/data", root + "/config");
    relative.RunTool = nullptr;
    EXPECT_FALSE(relative.Register({"txt"}, error));
    EXPECT_FALSE(QFileInfo::exists(root + "/config/mimeapps.list"));
}

// The desktop's own query answers with our entry (only where xdg-utils is installed).
TEST_F(XdgFileAssocTest, XdgMimeQueryAnswersMarlune)
{
    // The test is skipped rather than failed where xdg-utils is absent.
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    TXdgFileAssoc real("/opt/marlune/marlune", root + "/data", root + "/config");
    real.RunTool = nullptr;
    ASSERT_TRUE(real.Register({"txt"}, error));
    QProcess query;
    // The query's XDG homes point at the test folders. XDG_CURRENT_DESKTOP is removed so the
    // answer does not depend on the desktop the tests run under.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.remove("XDG_CURRENT_DESKTOP");
    query.setProcessEnvironment(env);
    query.start(xdgMime, {"query", "default", "text/plain"});
    // The query gets up to 20 seconds to finish.
    ASSERT_TRUE(query.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), "marlune.desktop");
}

} // namespace

// A NUL byte in one of the program's stores costs nothing that follows it: each store
// is read, then written once more the way the program writes it, and read again.
#include "controls/MuCaption.h"
#include "controls/MuListView.h"
#include "core/MuConfig.h"
#include "core/Mufileinfo.h"
#include "platform/RegistryStore.h"
#include "services/BookMark.h"
#include "services/TitleListRules.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The bytes with a NUL put after the line end that follows the marker text (a NUL
// unit when the bytes are UTF-16LE).
QByteArray withNulAfter(QByteArray bytes, const QString &marker)
{
    // The bytes count as UTF-16LE only when they start with the FF FE mark; otherwise they are
    // searched as UTF-8.
    const bool utf16 = bytes.startsWith("\xFF\xFE");
    // In UTF-16 mode the marker's own 16-bit units are used as bytes, two per unit, so "e3"
    // becomes a 4-byte needle.
    const QByteArray needle =
        utf16 ? QByteArray(reinterpret_cast<const char *>(marker.utf16()), marker.size() * 2)
              : marker.toUtf8();
    const qsizetype at = bytes.indexOf(needle);
    // EXPECT, not ASSERT, because the helper returns a value: a missing marker is reported by name
    // and the helper goes on.
    EXPECT_GE(at, 0) << marker.toStdString();
    // The search starts at the marker, so the NUL follows the line that holds it and not an
    // earlier line; in UTF-16 the line end is the two bytes "\n\0".
    const qsizetype end = bytes.indexOf(utf16 ? QByteArray("\n\0", 2) : QByteArray("\n"), at);
    EXPECT_GE(end, 0);
    // Inserting past the whole line end (1 byte, or 2 in UTF-16) keeps the line end intact and
    // starts the next line with the NUL, for example "e3\ne4" becomes "e3\n\0e4". Two zero bytes
    // keep UTF-16 units aligned.
    bytes.insert(end + (utf16 ? 2 : 1), utf16 ? QByteArray("\0\0", 2) : QByteArray("\0", 1));
    return bytes;
}

// The test calls each store's callbacks in the order make, read, inject a NUL, read, write, read.
struct Store {
    const char *name;
    // Writes the store with the entries "e1" .. "e6" through the program's own writer.
    std::function<void(const QString &path)> make;
    // The entries as read.
    std::function<QStringList(const QString &path)> read;
    // The program's next write of the store (one entry "e7" more).
    std::function<void(const QString &path)> write;
};

// Every store's read must return exactly these, in this order; the NUL goes after "e3", so e4 to
// e6 are what a lost tail would show as missing.
const QStringList kEntries{"e1", "e2", "e3", "e4", "e5", "e6"};

// The read callback collects getMemo() of each parsed line and compares the result with kEntries,
// so the entry text must come back as the memo.
QString bookmarkLine(const QString &entry)
{
    return BookMark_MakeLine({"/books/" + entry + ".txt", entry, "20240102030405", 100, 10});
}

// The rules store's read collects the first-condition text of every kind-1 rule, so each entry
// becomes an in-use kind-1 rule.
TListType rule(const QString &text)
{
    TListType r;
    r.type = 1;
    r.use = 1;
    r.cond[0].setText(text);
    return r;
}

// A fresh set of callbacks for six stores; each lambda opens its own reader or writer on the path,
// so nothing carries over between steps.
std::vector<Store> stores()
{
    return {
        {"bookmarks",
         [](const QString &path) {
             QStringList lines;
             for (const QString &e : kEntries)
                 lines << bookmarkLine(e);
             // A failed ASSERT inside a void lambda only returns from the lambda; the failure is
             // still recorded and the loop over stores goes on.
             ASSERT_TRUE(BookMark_Save(TBookMarkStore::File(path), lines));
         },
         [](const QString &path) {
             QStringList memos;
             for (const QString &line : BookMark_Load(TBookMarkStore::File(path))) {
                 TMuFileInfo info;
                 // A line that getSplit cannot parse is dropped, so a damaged line shows up as a
                 // missing entry.
                 if (getSplit(&info, line))
                     memos << info.getMemo();
             }
             return memos;
         },
         [](const QString &path) {
             ASSERT_TRUE(
                 AddBookMark(TBookMarkStore::File(path), {"/books/e7.txt", "e7", "20240102030405", 100, 10}));
         }},
        {"list-view headers",
         [](const QString &path) {
             QStringList lines;
             for (const QString &e : kEntries)
                 lines << e + ",100";
             ASSERT_TRUE(MuListView_WriteHeaderFile(path, lines));
         },
         [](const QString &path) {
             QStringList names;
             for (const QString &line : MuListView_ReadHeaderFile(path))
                 names << line.section(u',', 0, 0);
             return names;
         },
         [](const QString &path) {
             // The next write reads the current header lines and appends "e7,50", so only what the
             // reader kept after the NUL is written back.
             ASSERT_TRUE(MuListView_WriteHeaderFile(path, MuListView_ReadHeaderFile(path) << "e7,50"));
         }},
        {"captions",
         [](const QString &path) {
             TMuCaption doc;
             // Captions are keyed by time 1000·(k+1), e1 at 1000 to e6 at 6000; read probes 1000
             // to 7000 so that e7 at 7000 counts too.
             for (int k = 0; k < kEntries.size(); ++k)
                 ASSERT_TRUE(doc.Add(1000 * (k + 1), kEntries[k]));
             ASSERT_TRUE(doc.Save(path));
         },
         [](const QString &path) {
             TMuCaption doc;
             QStringList captions;
             if (doc.Open(path))
                 for (int k = 1; k <= 7; ++k)
                     if (!doc.Get(1000 * k).isEmpty()) // the line end after a caption reads as a break
                         captions << doc.Get(1000 * k).remove(QStringLiteral("<BR>"));
             return captions;
         },
         [](const QString &path) {
             TMuCaption doc;
             ASSERT_TRUE(doc.Open(path));
             ASSERT_TRUE(doc.Add(7000, "e7"));
             ASSERT_TRUE(doc.Save(path));
         }},
        {"registry store",
         [](const QString &path) {
             RegistryStore reg(path);
             ASSERT_TRUE(reg.openKey("/SoftWare/marlune/App", true));
             for (const QString &e : kEntries)
                 ASSERT_TRUE(reg.writeString(e, "value of " + e));
         },
         [](const QString &path) {
             RegistryStore reg(path);
             QStringList names;
             if (reg.openKey("/SoftWare/marlune/App", false))
                 for (const QString &name : reg.valueNames())
                     if (reg.readString(name) == "value of " + name)
                         names << name;
             return names;
         },
         [](const QString &path) {
             RegistryStore reg(path);
             ASSERT_TRUE(reg.openKey("/SoftWare/marlune/App", false));
             ASSERT_TRUE(reg.writeString("e7", "value of e7"));
         }},
        {"recent and favourite lists (settings)",
         [](const QString &path) {
             TMuConfig config;
             // e1 to e3 go in @FileList and e4 to e6 in @FolderList, joined by newlines;
             // SaveToFile must return 1.
             config.setMemo("@FileList", kEntries.mid(0, 3).join(u'\n'));
             config.setMemo("@FolderList", kEntries.mid(3).join(u'\n'));
             ASSERT_EQ(config.SaveToFile(path), 1);
         },
         [](const QString &path) {
             TMuConfig config;
             config.LoadFromFile(path);
             // Joining the two lists with a newline and splitting without empty parts gives the
             // six entries in order; an empty list adds nothing.
             return (config.getMemo("@FileList") + u'\n' + config.getMemo("@FolderList"))
                 .split(u'\n', Qt::SkipEmptyParts);
         },
         [](const QString &path) {
             TMuConfig config;
             config.LoadFromFile(path);
             // e7 goes to the end of the folder list, then the whole settings file is saved again.
             config.setMemo("@FolderList", config.getMemo("@FolderList") + "\ne7");
             ASSERT_EQ(config.SaveToFile(path), 1);
         }},
        {"title-list rules",
         [](const QString &path) {
             TMuConfig config;
             TListOption option;
             TListTypes types;
             for (const QString &e : kEntries)
                 types.add(rule(e));
             ListType_WriteStore(config, option, types);
             ASSERT_EQ(config.SaveToFile(path), 1);
         },
         [](const QString &path) {
             TListOption option;
             TListTypes types;
             // No defaults file and no registry, so only the file at path is read.
             ListType_ReadStore(*ListType_OpenStore({path, QString(), false}), option, types);
             QStringList texts;
             for (const TListType &r : types.kind(1))
                 texts << r.cond[0].getText();
             return texts;
         },
         [](const QString &path) {
             // The next write opens the store, reads every rule, adds e7 and writes the whole set
             // back, so rules dropped on reading would be dropped from the file too.
             std::unique_ptr<TMuConfig> config = ListType_OpenStore({path, QString(), false});
             TListOption option;
             TListTypes types;
             ListType_ReadStore(*config, option, types);
             types.add(rule("e7"));
             ListType_WriteStore(*config, option, types);
             ASSERT_EQ(config->SaveToFile(path), 1);
         }},
    };
}

TEST(StoreNul, ANulCostsNothingAfterItAlsoAfterTheNextWrite)
{
    for (const Store &store : stores()) {
        SCOPED_TRACE(store.name);
        // A fresh directory for each store, so no earlier store's file is read.
        const QString path = TestEnv::freshDir("nul") + "/store";
        store.make(path);
        // A store that already fails the plain round trip is reported and skipped, because the NUL
        // check would prove nothing for it.
        if (store.read(path) != kEntries) {
            ADD_FAILURE() << "not read back as written";
            continue;
        }
        TestEnv::writeBytes(path, withNulAfter(TestEnv::readBytes(path), "e3"));
        // Reading the damaged file must still return all six entries, including those after the
        // NUL.
        EXPECT_EQ(store.read(path), kEntries);
        store.write(path);
        const QStringList after = store.read(path);
        // Only presence is checked, not order, so a store may place e7 or re-sort its entries.
        for (const QString &e : kEntries + QStringList{"e7"})
            EXPECT_TRUE(after.contains(e)) << e.toStdString();
    }
}

} // namespace

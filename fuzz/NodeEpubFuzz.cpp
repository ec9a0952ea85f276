// The EPUB reader: the input describes the book's members (see FuzzEnv::writeZip),
// which are written as a real .epub so that the container file, the package, the
// contents and the chapters' markup are what the mutations reach. The book is listed
// through the container tree as the view opens it, then every chapter (up to a
// bound) is converted to text, and the lists and titles are asked for.
#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/MuHash.h"
#include "core/Mubufuni.h"
#include "core/MuutilHtml.h"
#include "fuzz/support/FuzzEnv.h"

#include <QByteArray>

namespace {

constexpr int kMaxChapters = 24;

void readBook(TNodeMan &tree)
{
    TNode *book = tree.getRoot();
    const int chapters = book && book->hasChild() ? book->getChild()->count() : 0;
    for (int i = 0; i < chapters && i < kMaxChapters; ++i) {
        tree.goPage(nullptr, i);
        tree.getEpubTitle(nullptr);
    }
    tree.getTocList(nullptr);
    tree.getFileList(nullptr);
    tree.getFileData(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray description(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = FuzzEnv::root() + QStringLiteral("/input/book.epub");
    if (!FuzzEnv::writeZip(path, description))
        return 0;
    {
        TNodeMan tree;
        if (tree.set(nullptr, path, -1))
            readBook(tree);
        tree.clearTempFiles();
    }
    // The attribute and title parsers over the same bytes as markup.
    TMuBufUni markup(QString::fromUtf8(description));
    TMuHash attributes(16);
    TNode::parseItem(&markup, &attributes);
    getTocTitle(&markup);
    MuUtils::MuLib_clearRubyData();
    MuUtils::MuLib_clearImgData();
    return 0;
}

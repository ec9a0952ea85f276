// The container tree: the input's first line is an address below the disk file
// (levels separated by TAB), the rest describes a zip (nested zips and books
// included, see FuzzEnv::writeZip). The address is resolved, then the tree is walked
// to the neighbouring documents both ways (up to a bound) and asked for its lists,
// addresses and file-info lines.
#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/Mufileinfo.h"
#include "core/MuutilHtml.h"
#include "fuzz/support/FuzzEnv.h"

#include <QByteArray>

namespace {

constexpr int kMaxSteps = 24;

void walk(TNodeMan &tree)
{
    TMuFileInfo info;
    tree.getFileInfo(nullptr, &info);
    tree.getFolderListAll(nullptr);
    tree.getFileList(nullptr);
    tree.count();
    tree.getPos();
    for (int i = 0; i < kMaxSteps; ++i) {
        TNode *next = tree.getNextNode();
        if (!next || !tree.goPage(nullptr, next))
            break;
    }
    for (int i = 0; i < kMaxSteps; ++i) {
        TNode *prev = tree.getPrevNode();
        if (!prev || !tree.goPage(nullptr, prev))
            break;
    }
    tree.goLast(nullptr);
    tree.getFileData(nullptr);
    tree.getTempFile(nullptr);
    tree.set(nullptr, -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray address = lineEnd < 0 ? QByteArray() : input.left(lineEnd);
    const QString path = FuzzEnv::root() + QStringLiteral("/input/archive.zip");
    if (!FuzzEnv::writeZip(path, lineEnd < 0 ? input : input.mid(lineEnd + 1)))
        return 0;
    {
        TNodeMan tree;
        QString line = path;
        if (!address.isEmpty())
            line += QLatin1Char('\t') + QString::fromUtf8(address);
        if (tree.set(nullptr, line, -1))
            walk(tree);
        tree.clearTempFiles();
    }
    MuUtils::MuLib_clearRubyData();
    MuUtils::MuLib_clearImgData();
    return 0;
}

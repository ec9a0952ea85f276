// The container tree: the input's first line is an address below the disk file
// (levels separated by TAB), the rest describes a zip (nested zips and books
// included, see FuzzEnv::writeZip). The address is resolved, then the tree is walked
// to the neighbouring documents both ways (up to a bound) and asked for its lists,
// addresses and file-info lines. The indexed search for a child by name is checked
// against a plain walk through the children.
#include "containers/Node.h"
#include "containers/Nodeman.h"
#include "core/Mufileinfo.h"
#include "core/MuutilHtml.h"
#include "fuzz/support/FuzzEnv.h"

#include <QByteArray>

namespace {

constexpr int kMaxSteps = 24;
constexpr int kMaxNamesChecked = 64;

// The child search as a walk from the front: the first with that very name, else the
// first whose name matches lower-cased.
int walkedIndexOf(const TNodeList &list, const QString &name)
{
    int loose = -1;
    for (int i = 0; i < list.count(); ++i) {
        const QString own = list.at(i)->getName();
        if (own.isEmpty())
            continue;
        if (own == name)
            return i;
        if (loose < 0 && own.toLower() == name.toLower())
            loose = i;
    }
    return loose;
}

// The tree's indexed child search answers as the walk does, for every child's name
// and the same name in other cases.
void compareChildSearch(TNodeMan &tree)
{
    TNode *container = tree.getNode_FileList(nullptr);
    const TNodeList *children = container ? container->m_arrChild.get() : nullptr;
    if (!children)
        return;
    for (int i = 0; i < children->count() && i < kMaxNamesChecked; ++i) {
        const QString name = children->at(i)->getName();
        if (name.isEmpty() || name == u"0")
            continue;
        for (const QString &asked : {name, name.toLower(), name.toUpper()}) {
            if (TNode::indexOf(children, asked) != walkedIndexOf(*children, asked))
                __builtin_trap();
        }
    }
}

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
        if (tree.set(nullptr, line, -1)) {
            compareChildSearch(tree);
            walk(tree);
        }
        tree.clearTempFiles();
    }
    MuUtils::MuLib_clearRubyData();
    MuUtils::MuLib_clearImgData();
    return 0;
}

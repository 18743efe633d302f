// A server tree text from the central server renamed into the e-map tree: the bounds check on the
// raw text, the rename walk and every lookup over whatever tree comes out.
#include "emaps/qemaptree.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QEmapTree tree;
    // A tree that is there before: text beyond the bounds must leave it as it was.
    if (tree.load(QStringLiteral("<item object='group.root'><item object='group.1' group='1'/></item>"))
        != QEmapTree::Loaded)
        abort();
    const QStringList before = tree.ids();
    const QEmapTree::LoadResult result = tree.load(text);
    if (result == QEmapTree::OutOfBounds && tree.ids() != before)
        abort();
    if (result == QEmapTree::NotXml && !tree.isNull())
        abort();
    if (result != QEmapTree::Loaded)
        return 0;
    const QStringList ids = tree.ids();
    if (ids.isEmpty() || ids.first() != QEmapTree::rootId())
        abort();
    for (const QString& id : ids) {
        if (!id.startsWith(QLatin1String("emap.")) || tree.find(id).isNull())
            abort();
        const QString parent = tree.parentId(id);
        if (!parent.isEmpty() && tree.find(parent).isNull())
            abort();
        if (QEmapTree::groupName(id).contains(QLatin1Char('.')))
            abort();
        tree.text(id);
        tree.icon(id);
    }
    if (tree.elements().size() < ids.size())
        abort();
    return 0;
}

// The server tree document from stored or peer text: load, then the filter for a user and moves
// between the items it holds. Whatever loads must survive every operation and stay loadable.

#include "qdvrtree.h"

#include "qassert.h"
#include "auth/qnorightsuser.h"

#include <QtXml/QDomDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }

// Reaches the servers whose id has an even length.
class EvenUser : public QNoRightsUser
{
public:
    EvenUser()
        : QNoRightsUser(QStringLiteral("fuzz"))
    {
    }
    bool hasAccess(const QString& device) const override { return device.size() % 2 == 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QDvrTree tree;
    if (!tree.load(text))
        return 0;
    EvenUser user;
    user.addRef();
    (void)tree.toString(&user);
    QDomDocument document;
    document.setContent(tree.toString());
    QStringList ids;
    QList<QDomElement> pending { document.documentElement() };
    while (!pending.isEmpty() && ids.size() < 64) {
        const QDomElement e = pending.takeFirst();
        ids << e.attribute(QStringLiteral("object"));
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            pending << c;
    }
    for (int i = 0; i + 1 < ids.size(); i += 2)
        tree.moveItem(ids[i + 1], ids[i]);
    if (!ids.isEmpty())
        tree.moveItem(ids.first(), ids.last());
    QDvrTree again;
    if (!again.load(tree.toString()))
        std::abort();
    (void)again.toString(&user);
    return 0;
}

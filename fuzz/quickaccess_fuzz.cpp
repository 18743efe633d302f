// Quick access over stored text: the item id of a stored action name, and a layout tree as the
// layouts list reads it for a device (the first line of the input names the device).
#include "layouts/quickaccess/qquickaccessitems.h"
#include "layouts/quickaccess/qquickaccessmanager.h"

#include <QtXml/QDomDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QString id = QQuickAccessAction::itemIdOf(text);
    if (id.contains(QLatin1Char('.')))
        __builtin_trap();

    const int newline = text.indexOf(QLatin1Char('\n'));
    QDomDocument tree;
    if (newline < 0 || !tree.setContent(text.mid(newline + 1)))
        return 0;
    QDomDocument out;
    QDomElement parent = out.createElement(QStringLiteral("item"));
    const QStringList ids = QQuickAccessItemLayouts::writeGroup(tree.documentElement(), text.left(newline), parent);
    // One entry per listed id, none carrying children.
    if (parent.childNodes().count() != ids.size())
        __builtin_trap();
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.hasChildNodes())
            __builtin_trap();
    }
    return 0;
}

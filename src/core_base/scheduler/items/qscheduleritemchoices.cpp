#include "scheduler/items/qscheduleritemchoices.h"

#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"

#include <QtCore/QTextStream>
#include <QtXml/QDomDocument>

namespace {
// Every device, and the access value that lists live and archive channels alike.
constexpr int AllChannelKinds = 3;
}

QString schedulerXmlText(const QDomNode& node)
{
    QString text;
    QTextStream stream(&text);
    node.save(stream, 0);
    stream.flush();
    return text;
}

QString schedulerItemChoices(IfApp* app, const QString& itemType)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("item"));
    if (app && app->devices())
        app->devices()->objectTree(QString(), itemType, element, AllChannelKinds);
    return schedulerXmlText(element);
}

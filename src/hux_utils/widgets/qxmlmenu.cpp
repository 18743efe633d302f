#include "widgets/qxmlmenu.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QCoreApplication>
#include <QtXml/QDomDocument>

namespace {

QString translated(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    return QCoreApplication::translate(nullptr, utf8.constData());
}

int depthOf(const QDomElement& element, int limit)
{
    if (limit < 0)
        return 1;
    int deepest = 0;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        deepest = qMax(deepest, depthOf(c, limit - 1));
        if (deepest > limit)
            break;
    }
    return deepest + 1;
}

} // namespace

QXmlAction::QXmlAction(const QIcon& icon, const QString& object, const QString& text, QMenu* parent)
    : QAction(icon, text, parent)
    , m_object(object)
{
}

QXmlMenu::QXmlMenu(HuxInterface* app, QWidget* parent, bool managedActions)
    : QMenu(parent)
    , m_app(app)
    , m_managedActions(managedActions)
{
}

QIcon QXmlMenu::icon(const QString& name) const
{
    if (name.isEmpty() || !m_app || !m_app->icons())
        return QIcon();
    return m_app->icons()->icon(name);
}

bool QXmlMenu::setContent(const QDomElement& element)
{
    // Checked before anything is built, so that a refused menu stays empty.
    if (depthOf(element, MaxDepth) > MaxDepth)
        return false;
    return fill(element, 0);
}

bool QXmlMenu::setContent(const QString& xml)
{
    QDomDocument document;
    qParseItemXml(xml, &document);
    return setContent(document.documentElement());
}

bool QXmlMenu::fill(const QDomElement& element, int depth)
{
    setTitle(translated(element.attribute(QStringLiteral("text"))));
    setIcon(icon(element.attribute(QStringLiteral("icon"))));
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.firstChildElement().isNull()) {
            const QString object = child.attribute(QStringLiteral("object"));
            QAction* action = nullptr;
            if (m_managedActions) {
                if (m_app && m_app->actions())
                    action = m_app->actions()->createAction(this, object, QContextData());
            } else {
                action = new QXmlAction(icon(child.attribute(QStringLiteral("icon"))), object,
                                        translated(child.attribute(QStringLiteral("text"))), this);
            }
            if (action)
                addAction(action);
        } else {
            auto* sub = new QXmlMenu(m_app, this, m_managedActions);
            addMenu(sub);
            sub->fill(child, depth + 1);
        }
    }
    return true;
}

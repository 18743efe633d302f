#include "windows/qwindowcontexts.h"

#include "interfaces/huxinterface.h"
#include "interfaces/windowmanagerinterface.h"

QWindowContexts::QWindowContexts(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("windowContexts"));
}

QItemContext* QWindowContexts::context(const QString& windowName)
{
    // Each context has a place of its own, so the pointers handed out stay valid.
    std::shared_ptr<QItemContext>& context = m_contexts[windowName];
    if (!context)
        context = std::make_shared<QItemContext>();
    return context.get();
}

QWindowContexts* QWindowContexts::of(WindowManagerInterface* windows)
{
    auto* object = dynamic_cast<QObject*>(windows);
    if (!object)
        return nullptr;
    auto* contexts = object->findChild<QWindowContexts*>(QString(), Qt::FindDirectChildrenOnly);
    return contexts ? contexts : new QWindowContexts(object);
}

QWindowContexts* QWindowContexts::of(HuxInterface* app) { return app ? of(app->windows()) : nullptr; }

#pragma once

#include "interfaces/actionfactoryinterface.h"
#include "qassert.h"

#include <QtXml/QDomElement>

class HuxInterface;

// The factory of an action class T built from (app, name, context, parent). It stands for no
// shortcut group.
template <class T>
class QGenericActionFactory : public ActionFactoryInterface
{
public:
    QGenericActionFactory(HuxInterface* app, int flags = 0)
        : m_app(app)
        , m_flags(flags)
    {
        Q_ASSERTL(app);
    }
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QAction* create(QObject* parent, const QString& name, const QContextData& context) override
    {
        return new T(m_app, name, context, parent);
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}

private:
    HuxInterface* m_app = nullptr;
    int m_flags = 0;
};

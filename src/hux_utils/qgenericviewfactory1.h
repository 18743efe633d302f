#pragma once

#include "qassert.h"
#include "interfaces/viewmanagerinterface.h"

class HuxInterface;

// The factory of a view class T that takes one more argument first: a text (a message family's
// name) or a plugin-owned object the views share, which the factory never owns.
template <class T, class A>
class QGenericViewFactory1 : public ViewFactoryInterface
{
public:
    QGenericViewFactory1(HuxInterface* app, int flags, A arg)
        : m_app(app)
        , m_arg(arg)
        , m_flags(flags)
    {
        Q_ASSERTL(app);
    }
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context) override
    {
        return new T(m_arg, m_app, name, localSettings, globalSettings, context, parent);
    }

private:
    HuxInterface* m_app = nullptr;
    A m_arg;
    int m_flags = 0;
};

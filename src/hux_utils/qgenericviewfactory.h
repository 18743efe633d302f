#pragma once

#include "qassert.h"
#include "interfaces/viewmanagerinterface.h"

class HuxInterface;

// The factory of a view class T built from the six view arguments.
template <class T>
class QGenericViewFactory : public ViewFactoryInterface
{
public:
    QGenericViewFactory(HuxInterface* app, int flags)
        : m_app(app)
        , m_flags(flags)
    {
        Q_ASSERTL(app);
    }
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context) override
    {
        return new T(m_app, name, localSettings, globalSettings, context, parent);
    }

private:
    HuxInterface* m_app = nullptr;
    int m_flags = 0;
};

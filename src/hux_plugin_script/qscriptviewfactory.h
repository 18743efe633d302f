#pragma once

#include "interfaces/viewmanagerinterface.h"

class HuxInterface;

// hux_utils' generic view factory, without its assertion that goes through Hux's own code: the
// library links no Hux library.
template <class T> class QScriptViewFactory : public ViewFactoryInterface
{
public:
    QScriptViewFactory(HuxInterface* app, int flags)
        : m_app(app)
        , m_flags(flags)
    {
        if (!app)
            qWarning("Q_ASSERTL(app)");
    }
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context) override
    {
        return new T(m_app, name, localSettings, globalSettings, context, parent);
    }

private:
    HuxInterface* m_app;
    int m_flags;
};

#pragma once

#include "ifunknown.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QString>

class IfApp;

// What a plugin's scheduler event or action (Interface: IfSchedulerEvent or IfSchedulerAction) holds
// of itself: the engine, its id and its settings, of which it keeps one reference while it lives
// (released after the item's own members are gone). It answers its interface and IfUnknownDeleteable.
template <class Interface> class QSchedulerPluginItem : public Interface
{
public:
    ~QSchedulerPluginItem() override
    {
        if (m_settings)
            m_settings->release();
    }
    QSchedulerPluginItem(const QSchedulerPluginItem&) = delete;
    QSchedulerPluginItem& operator=(const QSchedulerPluginItem&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<Interface, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString id() const override { return m_id; }

protected:
    QSchedulerPluginItem(IfApp* app, IfSettings* settings, const QString& itemId)
        : m_app(app)
        , m_settings(settings)
        , m_id(itemId)
    {
        if (m_settings)
            m_settings->addRef();
    }

    IfApp* const m_app;
    IfSettings* const m_settings;
    const QString m_id;
};

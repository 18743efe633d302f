#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class QRecentDvrEventsList;

// The built-in GUI plugin of the server events ("DvrEvents"): the events family, the program's one
// recent-events list of the device's events object, and six views: the live view, the browser under
// two names, the event receiver settings, the server status and the server-event scheduler item.
class QHuxPluginDvrEvents : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginDvrEvents(const QString& deviceId, QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QRecentDvrEventsList* recentEvents() const { return m_list; }

private:
    QString m_deviceId;
    HuxInterface* m_app = nullptr;
    QRecentDvrEventsList* m_list = nullptr;
};

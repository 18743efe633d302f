#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>

class QDvrAlarmManager;
class ActionFactoryInterface;
class ViewFactoryInterface;

// The alarms GUI plugin: registers the alarm family, makes the one alarm manager on the device's
// alarm engine ("object.alarms" of "centralServer" in the program) and offers the alarm views.
class QHuxPluginDvrAlarms : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginDvrAlarms(const QString& deviceId, QObject* parent = nullptr);
    ~QHuxPluginDvrAlarms() override;

    bool initialize(const QString& pluginFolder, HuxInterface* hux) override;
    void exit() override;

    QDvrAlarmManager* manager() const { return m_manager; }
    // The view names this plugin registered, in registration order.
    static QStringList viewNames();

private:
    HuxInterface* m_app = nullptr;
    QDvrAlarmManager* m_manager = nullptr;
    QString m_deviceId;
    // The factories the view manager took; it hands them back on removal.
    QList<QPair<QString, ViewFactoryInterface*>> m_factories;
    ActionFactoryInterface* m_actionFactory = nullptr;
};

#pragma once

#include "dvralarms/qdvralarmrecords.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

// The alarm configurations of the central server's alarm engine as the alarms plugin mirrors them.
// Other plugins find the alarms plugin's manager and cast to this interface.
class AlarmsConfigurationManager
{
public:
    virtual ~AlarmsConfigurationManager() = default;
    // 0 while the configurations are loaded; else the status of the last failed load, 9 while the
    // alarm object is not connected.
    virtual int state() const = 0;
    // Configurations, status names and unhandled alarms, in this order.
    virtual void reload() = 0;
    virtual QList<QDvrAlarmConfiguration> configurations() const = 0;
    // A cleared configuration for an unknown id.
    virtual QDvrAlarmConfiguration configuration(const QString& id) const = 0;
    // Behind the wait dialog; the local copy changes only after the server confirmed.
    virtual void setConfiguration(const QDvrAlarmConfiguration& configuration, QWidget* parent) = 0;
    virtual void removeConfiguration(const QString& id, QWidget* parent) = 0;
};

#define AlarmsConfigurationManager_iid "AlarmsConfigurationManager"
Q_DECLARE_INTERFACE(AlarmsConfigurationManager, AlarmsConfigurationManager_iid)

#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// The item the operator selected last: its device, video channel, audio back channel and alarm
// channel, as object names (empty for none).
class CurrentItemInterface
{
public:
    virtual ~CurrentItemInterface() = default;
    virtual void setDevice(const QString& name) = 0;
    virtual QString device() const = 0;
    virtual void setVideoChannel(const QString& name) = 0;
    virtual QString videoChannel() const = 0;
    virtual void setBackChannel(const QString& name) = 0;
    virtual QString backChannel() const = 0;
    virtual void setAlarmChannel(const QString& name) = 0;
    virtual QString alarmChannel() const = 0;
};

#define CurrentItemInterface_iid "com.vesko.Hux.CurrentItemInterface/1.0"
Q_DECLARE_INTERFACE(CurrentItemInterface, CurrentItemInterface_iid)

#include "services/qcurrentitem.h"

#include "channels/qchannelinfo.h"

QCurrentItem::QCurrentItem(HuxInterface* app, QObject* connectionManager, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    if (connectionManager)
        connect(connectionManager, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
}

QString QCurrentItem::deviceOfChannel(const QString& name)
{
    QChannelInfo info;
    if (name.isEmpty() || !info.parse(name))
        return QString();
    QString device = info.device;
    while (isSubdevice(device))
        device = subdeviceParent(device);
    return device;
}

void QCurrentItem::setDevice(const QString& name)
{
    if (name == m_device)
        return;
    m_device = name;
    emit deviceChanged();
}

void QCurrentItem::setVideoChannel(const QString& name)
{
    if (name == m_videoChannel)
        return;
    m_videoChannel = name;
    emit videoChannelChanged();
    const QString device = deviceOfChannel(name);
    if (!device.isEmpty())
        setDevice(device);
}

void QCurrentItem::setBackChannel(const QString& name)
{
    if (name == m_backChannel)
        return;
    m_backChannel = name;
    emit backChannelChanged();
}

void QCurrentItem::setAlarmChannel(const QString& name)
{
    if (name == m_alarmChannel)
        return;
    m_alarmChannel = name;
    emit alarmChannelChanged();
}

void QCurrentItem::onConnectionStateChanged(bool)
{
    setVideoChannel(QString());
    setDevice(QString());
}

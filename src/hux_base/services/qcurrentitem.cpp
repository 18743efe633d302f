#include "services/qcurrentitem.h"

QCurrentItem::QCurrentItem(HuxInterface* app, QObject* connectionManager, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    if (connectionManager)
        connect(connectionManager, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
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

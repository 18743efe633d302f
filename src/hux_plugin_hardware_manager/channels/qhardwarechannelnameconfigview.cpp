#include "channels/qhardwarechannelnameconfigview.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

QHardwareChannelNameConfigView::QHardwareChannelNameConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QHardwareChannelPage(app, name, localSettings, globalSettings, parent, 3)
{
    auto* form = new QFormLayout;
    m_name = addNameRow(form, tr("Name:"));
    m_layout->addLayout(form);
    m_layout->addStretch();
    lookUpProxy();
    const QString caption = defaultCaption(m_channelInfo.type, m_channelInfo.number);
    m_banner->setText(caption + deviceSuffix());
    loadName(m_name);
}

QString QHardwareChannelNameConfigView::defaultCaption(const QString& type, int number)
{
    const int n = number + 1;
    if (type == QLatin1String("input"))
        return tr("Input %1").arg(n);
    if (type == QLatin1String("output"))
        return tr("Output %1").arg(n);
    if (type == QLatin1String("audio"))
        return tr("Audio Channel %1").arg(n);
    if (type == QLatin1String("video"))
        return tr("Camera %1").arg(n);
    if (type == QLatin1String("sensor"))
        return tr("Sensor %1").arg(n);
    return tr("Channel %1").arg(n);
}

void QHardwareChannelNameConfigView::applyChanges() { applyName(m_name); }

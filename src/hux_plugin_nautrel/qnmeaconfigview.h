#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QToolButton;
class QXmlComboBox;

// The page on which an administrator picks the serial port that a device reads navigation data
// from. Opened as "NmeaConfigView.object.nautrel.nmea..<device>"; loads the port list once, sends
// the chosen port on every apply of its host.
class QNmeaConfigView : public QWidget
{
    Q_OBJECT

public:
    QNmeaConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QNmeaConfigView() override;

    QString deviceId() const { return m_deviceId; }
    QXmlComboBox* portBox() const { return m_ports; }

public slots:
    void setConfiguration();
    void serialPortsConfiguration();

private:
    void loadConfiguration();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_deviceId;
    QXmlComboBox* m_ports = nullptr;
    QToolButton* m_configButton = nullptr;
};

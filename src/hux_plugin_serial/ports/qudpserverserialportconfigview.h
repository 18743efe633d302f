#pragma once

#include "qserialportpage.h"

class QLabel;
class QLineEdit;
class QSpinBox;

// A UDP server port: "UdpServerSerialPortConfigView.<object>"; the creation parameter "add" adds a
// new port.
class QUdpServerSerialPortConfigView : public QSerialPortPage
{
    Q_OBJECT

public:
    QUdpServerSerialPortConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* addressEdit() const { return m_address; }
    QLabel* portLabel() const { return m_portLabel; }
    QLabel* addressLabel() const { return m_addressLabel; }

public slots:
    void applyChanges() override;

protected:
    void loadConfig() override;

private:
    QSpinBox* m_port = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_addressLabel = nullptr;
};

#pragma once

#include "qserialportpage.h"

class QLabel;
class QLineEdit;
class QSpinBox;

// A TCP server or client port: "TcpServerSerialPortConfigView.<object>" or
// "TcpClientSerialPortConfigView.<object>"; the creation parameter "add" adds a new port.
class QTcpSerialPortConfigDialog : public QSerialPortPage
{
    Q_OBJECT

public:
    QTcpSerialPortConfigDialog(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    bool isServer() const { return m_server; }
    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* addressEdit() const { return m_address; }
    QLabel* portLabel() const { return m_portLabel; }
    QLabel* addressLabel() const { return m_addressLabel; }

public slots:
    void applyChanges() override;

protected:
    void loadConfig() override;

private:
    bool m_server = true;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_addressLabel = nullptr;
};

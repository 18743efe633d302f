#pragma once

#include "modbus/qmodbusmessages.h"
#include "qmodbusforms.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// One Modbus device's connection settings and address table: "ModbusDeviceConfigView.<engine
// object>" with the parameter "hardwareId". The connection type is the device's and stays.
class QModbusDeviceConfigView : public QWidget
{
    Q_OBJECT

public:
    QModbusDeviceConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QModbusDeviceConfigView() override;

    bool isTcp() const { return m_tcp; }
    QModbusAddressTable addressTable() const { return m_addressTable; }
    QLineEdit* modelEdit() const { return m_model; }
    QLineEdit* ipAddressEdit() const { return m_ip; }
    QSpinBox* tcpPortSpinBox() const { return m_tcpPort; }
    QComboBox* serialPortCombo() const { return m_line.port; }
    QComboBox* baudRateCombo() const { return m_line.baud; }
    QComboBox* dataBitsCombo() const { return m_line.dataBits; }
    QComboBox* parityCombo() const { return m_line.parity; }
    QComboBox* stopBitsCombo() const { return m_line.stopBits; }
    QSpinBox* serverAddressSpinBox() const { return m_serverAddress; }
    QLabel* descLabel() const { return m_desc; }
    // The labels of the form, in row order.
    QList<QLabel*> rowLabels() const { return m_labels; }

    // The hint for a Barix device, its links to the device's pages at address.
    static QString barixHint(const QString& address);

public slots:
    void setConfig();
    void editAddressTable();

private:
    void loadConfig();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_hardwareId;
    bool m_tcp = true;
    QModbusAddressTable m_addressTable;
    QLineEdit* m_model = nullptr;
    QLineEdit* m_ip = nullptr;
    QSpinBox* m_tcpPort = nullptr;
    QModbusForms::SerialLine m_line;
    QSpinBox* m_serverAddress = nullptr;
    QPushButton* m_tableButton = nullptr;
    QLabel* m_desc = nullptr;
    QList<QLabel*> m_labels;
};

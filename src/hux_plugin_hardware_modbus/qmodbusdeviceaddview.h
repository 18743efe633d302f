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
class QDialog;
class QLineEdit;
class QModbusDiscoveryWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

// Adds Modbus devices: one typed in (TCP or serial line) with its model and address table, or the
// devices ticked in the discovery: "ModbusDeviceAddView.<engine object>".
class QModbusDeviceAddView : public QWidget
{
    Q_OBJECT

public:
    QModbusDeviceAddView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QModbusDeviceAddView() override;

    QTabWidget* tabWidget() const { return m_tabs; }
    QComboBox* connectionTypeCombo() const { return m_connectionType; }
    QComboBox* modelCombo() const { return m_model; }
    QSpinBox* serverAddressSpinBox() const { return m_serverAddress; }
    QPushButton* addressTableButton() const { return m_tableButton; }
    QWidget* tcpGroup() const { return m_tcpGroup; }
    QWidget* serialGroup() const { return m_serialGroup; }
    QLineEdit* ipAddressEdit() const { return m_ip; }
    QSpinBox* tcpPortSpinBox() const { return m_tcpPort; }
    QComboBox* serialPortCombo() const { return m_line.port; }
    QComboBox* baudRateCombo() const { return m_line.baud; }
    QComboBox* dataBitsCombo() const { return m_line.dataBits; }
    QComboBox* parityCombo() const { return m_line.parity; }
    QComboBox* stopBitsCombo() const { return m_line.stopBits; }
    QModbusDiscoveryWidget* discoveryWidget() const { return m_discovery; }
    QModbusAddressTable addressTable() const { return m_addressTable; }

    // How the address table dialog is run; tests act in it without a modal loop.
    using DialogRunner = int (*)(QDialog* dialog);
    static void setDialogRunner(DialogRunner runner);
    static int runDialog(QDialog* dialog);

public slots:
    void connectionTypeChanged();
    void applyChanges();
    void changeAddressTable();
    void editAddressTable();

private:
    void loadHwModels();
    const QModbusHwModel* selectedModel() const;

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QList<QModbusHwModel> m_tcpModels;
    QList<QModbusHwModel> m_rtuModels;
    QModbusAddressTable m_addressTable;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_connectionType = nullptr;
    QComboBox* m_model = nullptr;
    QSpinBox* m_serverAddress = nullptr;
    QPushButton* m_tableButton = nullptr;
    QWidget* m_tcpGroup = nullptr;
    QWidget* m_serialGroup = nullptr;
    QLineEdit* m_ip = nullptr;
    QSpinBox* m_tcpPort = nullptr;
    QModbusForms::SerialLine m_line;
    QModbusDiscoveryWidget* m_discovery = nullptr;
};

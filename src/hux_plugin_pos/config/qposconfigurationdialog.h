#pragma once

#include "pos/qposmessages.h"

#include <QtWidgets/QDialog>

class HuxInterface;
class IfDeviceInfo;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPosManagerView;
class QPushButton;
class QXmlComboBox;

// "POS Configuration": one terminal's number, protocol, register or pump number, serial port,
// description and licence-plate camera. It sends nothing: the lists come from the manager view,
// and the accepted record goes back to it.
class QPosConfigurationDialog : public QDialog
{
    Q_OBJECT

public:
    QPosConfigurationDialog(HuxInterface* app, const QString& hardwareView, IfDeviceInfo* device, QPosManagerView* parent);
    ~QPosConfigurationDialog() override;

    void setConfig(const QPosTerminalInfo& config);
    QPosTerminalInfo terminalConfig() const { return m_config; }

public slots:
    void accept() override;
    void editSerialPorts();
    void setAdditionalInfo();
    void currentProtocolChanged(const QString& protocol);

private:
    void buildForm();
    void loadSerialPorts();
    // Runs the named view in a view host dialog; a warning when the view is not available.
    bool hostView(const QString& viewName, const QString& title);

    QPosManagerView* m_view = nullptr;
    QString m_hardwareView;
    HuxInterface* m_app = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QPosTerminalInfo m_config;
    QList<QPosProtocolInfo> m_protocols;

    QLineEdit* m_number = nullptr;
    QComboBox* m_protocol = nullptr;
    QLabel* m_protocolInfo = nullptr;
    QLabel* m_additionalLabel = nullptr;
    QLineEdit* m_additional = nullptr;
    QLabel* m_serialLabel = nullptr;
    QXmlComboBox* m_serial = nullptr;
    QPushButton* m_serialEdit = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_additionalSettings = nullptr;
    QLabel* m_explanation = nullptr;
    QComboBox* m_lpr = nullptr;
};

#pragma once

#include "qserialportpage.h"

class QLineEdit;
class QSpinBox;

// A fuel-station point-of-sale TCP client: "SerialFuelPosTcpClientConfigView.<object>"; "add" adds
// a new client.
class QSerialFuelPosTcpClientConfigView : public QSerialPortPage
{
    Q_OBJECT

public:
    QSerialFuelPosTcpClientConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    QLineEdit* addressEdit() const { return m_address; }
    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }

public slots:
    void applyChanges() override;

protected:
    void loadConfig() override;

private:
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

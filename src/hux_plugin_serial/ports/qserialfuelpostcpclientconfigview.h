#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A fuel-station point-of-sale TCP client: "SerialFuelPosTcpClientConfigView.<object>"; "add" adds
// a new client.
class QSerialFuelPosTcpClientConfigView : public QWidget
{
    Q_OBJECT

public:
    QSerialFuelPosTcpClientConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QSerialFuelPosTcpClientConfigView() override;

    QLineEdit* addressEdit() const { return m_address; }
    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* terminalButton() const { return m_terminal; }

public slots:
    virtual void applyChanges();

private slots:
    void showTerminal();

private:
    void loadConfig();

    HuxInterface* m_app = nullptr;
    QString m_proxyObject;
    IfObjectProxy* m_proxy = nullptr;
    bool m_add = false;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_terminal = nullptr;
};

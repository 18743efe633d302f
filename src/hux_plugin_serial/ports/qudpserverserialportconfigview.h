#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A UDP server port: "UdpServerSerialPortConfigView.<object>"; the creation parameter "add" adds a
// new port.
class QUdpServerSerialPortConfigView : public QWidget
{
    Q_OBJECT

public:
    QUdpServerSerialPortConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    ~QUdpServerSerialPortConfigView() override;

    bool isAdd() const { return m_add; }
    QSpinBox* portSpinBox() const { return m_port; }
    QLineEdit* addressEdit() const { return m_address; }
    QLabel* portLabel() const { return m_portLabel; }
    QLabel* addressLabel() const { return m_addressLabel; }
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
    QSpinBox* m_port = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_addressLabel = nullptr;
    QPushButton* m_terminal = nullptr;
};

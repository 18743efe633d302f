#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QPushButton;

// The line settings of a COM port of the PC: "PCSerialPortConfigView.<port object>". No add mode.
class QPCSerialPortConfigView : public QWidget
{
    Q_OBJECT

public:
    QPCSerialPortConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QPCSerialPortConfigView() override;

    QString objectName() const { return m_object; }
    QComboBox* baudRateCombo() const { return m_baudRate; }
    QComboBox* dataBitsCombo() const { return m_dataBits; }
    QComboBox* parityCombo() const { return m_parity; }
    QComboBox* stopBitsCombo() const { return m_stopBits; }
    QPushButton* terminalButton() const { return m_terminal; }

public slots:
    virtual void applyChanges();

private slots:
    void showTerminal();

private:
    void loadConfig();

    HuxInterface* m_app = nullptr;
    QString m_object;
    IfObjectProxy* m_proxy = nullptr;
    QComboBox* m_baudRate = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_stopBits = nullptr;
    QPushButton* m_terminal = nullptr;
};

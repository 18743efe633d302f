#pragma once

#include "qserialportpage.h"

class QComboBox;

// The line settings of a COM port of the PC: "PCSerialPortConfigView.<port object>". No add mode.
class QPCSerialPortConfigView : public QSerialPortPage
{
    Q_OBJECT

public:
    QPCSerialPortConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QString objectName() const { return m_proxyObject; }
    QComboBox* baudRateCombo() const { return m_baudRate; }
    QComboBox* dataBitsCombo() const { return m_dataBits; }
    QComboBox* parityCombo() const { return m_parity; }
    QComboBox* stopBitsCombo() const { return m_stopBits; }

public slots:
    void applyChanges() override;

protected:
    void loadConfig() override;

private:
    QComboBox* m_baudRate = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_stopBits = nullptr;
};

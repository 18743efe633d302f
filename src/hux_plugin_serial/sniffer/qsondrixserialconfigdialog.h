#pragma once

#include "qcontextdata.h"
#include "serial/qserialmessages.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A network serial sniffer: "VeskoSnifferSerialPortConfigView.<object>". Add mode ("add") picks one
// of the sniffers the engine lists and adds it as a port; otherwise the sniffer of the port is
// shown, changed and can be restarted. The gateway address always follows the server address.
class QSondrixSerialConfigDialog : public QWidget
{
    Q_OBJECT

public:
    QSondrixSerialConfigDialog(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QSondrixSerialConfigDialog() override;

    QComboBox* snifferCombo() const { return m_sniffer; }
    QLineEdit* deviceIpEdit() const { return m_deviceIp; }
    QLineEdit* serverIpEdit() const { return m_serverIp; }
    QLineEdit* gatewayIpEdit() const { return m_gatewayIp; }
    QComboBox* baudRateCombo() const { return m_baudRate; }
    QComboBox* parityCombo() const { return m_parity; }
    QPushButton* terminalButton() const { return m_terminal; }
    QPushButton* restartButton() const { return m_restart; }
    QLabel* infoLabel() const { return m_info; }

public slots:
    void applyChanges();

private slots:
    void snifferChanged(const QString& id);
    void serverIpChanged(const QString& text);
    void showTerminal();
    void restartSniffer();

private:
    void refresh();
    void loadSnifferList();
    void loadSnifferConfig();
    QTeleSnifferConfig shownConfig() const;

    HuxInterface* m_app = nullptr;
    QString m_proxyObject;
    IfObjectProxy* m_proxy = nullptr;
    bool m_add = false;
    QHash<QString, QTeleSnifferConfig> m_sniffers;
    QComboBox* m_sniffer = nullptr;
    QLineEdit* m_deviceIp = nullptr;
    QLineEdit* m_serverIp = nullptr;
    QLineEdit* m_gatewayIp = nullptr;
    QComboBox* m_baudRate = nullptr;
    QComboBox* m_parity = nullptr;
    QPushButton* m_terminal = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_restart = nullptr;
    bool m_following = false;
};

#pragma once

#include "hardware/qhardwaremessages.h"
#include "modbus/qmodbusmessages.h"

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

class HuxInterface;
class IfObjectProxy;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// The I/O boards the engine's discovery found, of the known TCP models only, to tick. Polls once a
// second while the discovery runs.
class QModbusDiscoveryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QModbusDiscoveryWidget(QWidget* parent = nullptr);
    ~QModbusDiscoveryWidget() override;

    void init(HuxInterface* app, IfObjectProxy* proxy, const QList<QModbusHwModel>& tcpModels);
    QList<QHardwareDeviceData> selectedHardware() const;

    QTreeWidget* devicesWidget() const { return m_devices; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The delay between two polls; tests shorten it.
    static void setPollInterval(int ms);

public slots:
    void startDiscovery();
    void cancelDiscovery();
    void getDiscoveryData();

private:
    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QList<QHardwareDeviceData> m_discoveredHardware;
    QSet<QString> m_knownModels;
    QTreeWidget* m_devices = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
};

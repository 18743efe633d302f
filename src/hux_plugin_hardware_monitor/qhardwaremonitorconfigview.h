#pragma once

#include "qcontextdata.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfHardwareMonitorGetSensorValues;
class IfIoManager;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QCoreCallback;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
struct QHardwareMonitorLimits;
struct QHardwareMonitorSensorValue;

// "PC health" of a computer of the installation ("HardwareMonitorConfigView.<object>"): the sensor
// readings of its hardware-monitor object in a tree, polled twice per monitoring interval (at most
// once a second, never while a poll is pending), and a form with the interval and the alarm limits.
// Nothing is measured here; without a connected object the form keeps its start values.
class QHardwareMonitorConfigView : public QWidget
{
    Q_OBJECT

public:
    QHardwareMonitorConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QHardwareMonitorConfigView() override;

    // The text of a reading of that sensor type, numbers in the locale's form.
    static QString sensorValueText(int sensorType, qint64 value);

    // Replaces the readings in the tree by these, in list order under their groups.
    void showSensorValues(const QList<QHardwareMonitorSensorValue>& values);

    QTreeWidget* tree() const { return m_tree; }
    QTreeWidgetItem* group(int sensorType) const;
    QTimer* pollTimer() const { return m_timer; }
    QCheckBox* monitorBox() const { return m_monitor; }
    QSpinBox* intervalBox() const { return m_interval; }
    QSpinBox* cpuBox() const { return m_cpu; }
    QSpinBox* gpuBox() const { return m_gpu; }
    QSpinBox* hddTempBox() const { return m_hddTemp; }
    QDoubleSpinBox* diskSizeBox() const { return m_diskSize; }
    QSpinBox* freeSpaceBox() const { return m_freeSpace; }
    QPushButton* applyButton() const { return m_apply; }
    QTabWidget* tabWidget() const { return m_tabs; }
    bool pollPending() const { return m_sensorsCmd != nullptr; }

public slots:
    void enableMonitor(bool on);
    void setMonitorLimits();
    void getSensorValues();

private:
    void buildForm();
    bool connected() const;
    void loadLimits();
    void limitsToForm(const QHardwareMonitorLimits& limits);
    QHardwareMonitorLimits limitsFromForm() const;
    void onSensorValues();
    void scheduleNextPoll();
    void dropSensorsCmd();

    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfHardwareMonitorGetSensorValues* m_sensorsCmd = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QTimer* m_timer = nullptr;
    QTreeWidgetItem* m_groups[4] = {};
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_monitor = nullptr;
    QSpinBox* m_interval = nullptr;
    QSpinBox* m_cpu = nullptr;
    QSpinBox* m_gpu = nullptr;
    QSpinBox* m_hddTemp = nullptr;
    QDoubleSpinBox* m_diskSize = nullptr;
    QSpinBox* m_freeSpace = nullptr;
    QPushButton* m_apply = nullptr;
};

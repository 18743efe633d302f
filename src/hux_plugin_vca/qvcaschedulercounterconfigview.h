#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "vca/qvcamessages.h"

class QComboBox;
class QSpinBox;
class QToolButton;

// The two counter items of the scheduler, built alike: a device and one of its counters, read with
// the item's Get command (a later read lists the counters of the chosen device) and written on OK
// with its Set command; both close as accepted whether or not the write succeeded.
class QVcaSchedulerCounterViewBase : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QComboBox* deviceBox() const { return m_device; }
    QComboBox* counterBox() const { return m_counter; }
    QToolButton* remoteElementButton() const { return m_remoteButton; }

    void load() override;

public slots:
    void loadCounters();

protected:
    // What a read gives, whatever command it came from; empty after a failure.
    struct Read
    {
        QString counterName;
        QString deviceId;
        QList<QVcaIdName> devices;
        QStringList counters;
        qint32 value = 0; // triggerValue or action
        qint32 op = 0; // triggerOp
    };

    QVcaSchedulerCounterViewBase(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    // Builds the device row of the form.
    QLayout* makeDeviceRow();
    QComboBox* makeCounterBox();
    void logAssert(const QString& text) const;
    QString currentDevice() const;
    void fillCounters(const QStringList& names, const QString& wanted);
    static void selectData(QComboBox* box, int value);

    virtual Read read(const QString& deviceToDescribe) = 0;
    virtual void showValues(const Read& read) = 0;

    QComboBox* m_device = nullptr;
    QComboBox* m_counter = nullptr;
    QToolButton* m_remoteButton = nullptr;
    bool m_deviceConnected = false;
};

// "VcaSchedulerCounterConfig": the "Counter alarm" event: fires when the counter compares with the
// threshold at the end of its counting period.
class QVcaSchedulerCounterConfigView : public QVcaSchedulerCounterViewBase
{
    Q_OBJECT

public:
    QVcaSchedulerCounterConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);

    QComboBox* operationBox() const { return m_operation; }
    QSpinBox* valueBox() const { return m_value; }

public slots:
    void accept() override;

protected:
    Read read(const QString& deviceToDescribe) override;
    void showValues(const Read& read) override;

private:
    QComboBox* m_operation = nullptr;
    QSpinBox* m_value = nullptr;
};

// "VcaSchedulerCounterActionConfig": the "Change counter value" action: reset, increment or
// decrement a counter.
class QVcaSchedulerCounterActionConfigView : public QVcaSchedulerCounterViewBase
{
    Q_OBJECT

public:
    QVcaSchedulerCounterActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
        QWidget* parent = nullptr);

    QComboBox* actionBox() const { return m_action; }

public slots:
    void accept() override;

protected:
    Read read(const QString& deviceToDescribe) override;
    void showValues(const Read& read) override;

private:
    QComboBox* m_action = nullptr;
};

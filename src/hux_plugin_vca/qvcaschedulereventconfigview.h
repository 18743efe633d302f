#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "vca/qvcamessages.h"

class QComboBox;
class QSpinBox;
class QToolButton;

// "VcaSchedulerEventConfig": the scheduler's "VCA event" item: device, camera, event type, rule,
// zone, class and the longest time a rule stays active. Read with VcaGetSchedulerEvent (a second
// read describes the chosen device) and written on OK with VcaSetSchedulerEvent; the dialog closes
// as accepted whether or not the write succeeded.
class QVcaSchedulerEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QVcaSchedulerEventConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QVcaSchedulerEventConfigView() override;

    void load() override;

    QComboBox* deviceBox() const { return m_device; }
    QSpinBox* sourceBox() const { return m_source; }
    QComboBox* typeBox() const { return m_type; }
    QComboBox* ruleBox() const { return m_rule; }
    QComboBox* zoneBox() const { return m_zone; }
    QComboBox* classBox() const { return m_class; }
    QSpinBox* maxDurationBox() const { return m_maxDuration; }
    QToolButton* remoteElementButton() const { return m_remoteButton; }

public slots:
    void accept() override;
    void loadRules();
    void sourceChanged(int value);

private:
    void logAssert(const QString& text) const;
    IfVcaGetSchedulerEvent* read(const QString& deviceToDescribe);
    void fillTypes(const QString& wanted);
    void fillFiltered(QComboBox* box, const QList<QVcaElementInfo>& items, const QString& wanted);
    static QString chosenData(const QComboBox* box);

    QComboBox* m_device = nullptr;
    QSpinBox* m_source = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_rule = nullptr;
    QComboBox* m_zone = nullptr;
    QComboBox* m_class = nullptr;
    QSpinBox* m_maxDuration = nullptr;
    QToolButton* m_remoteButton = nullptr;
    bool m_deviceConnected = false;

    // The last successful description of a device, kept for a change of camera.
    QList<QVcaIdName> m_types;
    QList<QVcaElementInfo> m_rules;
    QList<QVcaElementInfo> m_zones;
    QList<QVcaElementInfo> m_classes;
    // The stored choice, re-selected whenever a device is described.
    QString m_storedType;
    QString m_storedRule;
    QString m_storedZone;
    QString m_storedClass;
};

#pragma once

#include "dialogs/qscheduleritemconfigview.h"

#include <QtCore/QList>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QXmlComboBox;

// "SchedulerDoorActionConfig": which door a task sets to which mode, whether for good or, after a
// delay, back to another mode; read from and stored in the scheduler object that runs the task.
class QSchedulerDoorActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerDoorActionConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QSchedulerDoorActionConfigView() override;

    void load() override { loadItem(); }
    void loadItem();

    QXmlComboBox* doorBox() const { return m_door; }
    QComboBox* stateBox() const { return m_state; }
    QCheckBox* persistBox() const { return m_persist; }
    QWidget* delayWidget() const { return m_delayWidget; }
    QSpinBox* delayBox() const { return m_delay; }
    QComboBox* afterBox() const { return m_after; }

public slots:
    void accept() override;
    void refreshStateAfterBox(int index);

private:
    QList<int> m_modes;
    QXmlComboBox* m_door = nullptr;
    QComboBox* m_state = nullptr;
    QCheckBox* m_persist = nullptr;
    QWidget* m_delayWidget = nullptr;
    QSpinBox* m_delay = nullptr;
    QComboBox* m_after = nullptr;
};

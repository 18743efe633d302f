#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QDvrAlarmComboBox;
class QDvrAlarmManager;
class QPlainTextEdit;
class QToolButton;

// The scheduler editor's dialog of the action that raises a central-server alarm: the alarm and an
// optional message with the task's event parameters as %Name% placeholders. Both live in the
// scheduler object that runs the task; load() reads them and OK writes them back.
class QDvrAlarmSchedulerActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QDvrAlarmSchedulerActionConfigView(QDvrAlarmManager* manager, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QDvrAlarmSchedulerActionConfigView() override;

    void load() override;

    QDvrAlarmComboBox* alarmComboBox() const { return m_alarm; }
    QPlainTextEdit* messageTextEdit() const { return m_message; }
    QToolButton* messageParamButton() const { return m_paramButton; }

public slots:
    void accept() override;
    void insertMessageParam();

private:
    QDvrAlarmComboBox* m_alarm = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QToolButton* m_paramButton = nullptr;
};

#pragma once

#include "channels/qhardwarechannelpage.h"

class QComboBox;
class QDvrAlarmComboBox;

// Name, normal state and system alarm of an alarm input.
class QHardwareInputConfigView : public QHardwareChannelPage
{
    Q_OBJECT

public:
    QHardwareInputConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* normalStateComboBox() const { return m_normalState; }
    QLabel* normalStateLabel() const { return m_normalStateLabel; }
    QDvrAlarmComboBox* alarmComboBox() const { return m_alarm; }
    QToolButton* actionButton() const { return m_action; }

public slots:
    void applyChanges() override;

private:
    QLineEdit* m_name = nullptr;
    QComboBox* m_normalState = nullptr;
    QLabel* m_normalStateLabel = nullptr;
    QDvrAlarmComboBox* m_alarm = nullptr;
    QToolButton* m_action = nullptr;
};

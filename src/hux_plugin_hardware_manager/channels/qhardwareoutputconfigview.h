#pragma once

#include "channels/qhardwarechannelpage.h"

class QComboBox;
class QSpinBox;

// Name, normal state and automatic switch-off of an output switch.
class QHardwareOutputConfigView : public QHardwareChannelPage
{
    Q_OBJECT

public:
    static constexpr int MaxSwitchOff = 999999;

    QHardwareOutputConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QLineEdit* nameEdit() const { return m_name; }
    QSpinBox* switchOffSpinBox() const { return m_switchOff; }
    QComboBox* normalStateComboBox() const { return m_normalState; }
    QLabel* normalStateLabel() const { return m_normalStateLabel; }
    QToolButton* actionButton() const { return m_action; }

public slots:
    void applyChanges() override;

private:
    QLineEdit* m_name = nullptr;
    QSpinBox* m_switchOff = nullptr;
    QComboBox* m_normalState = nullptr;
    QLabel* m_normalStateLabel = nullptr;
    QToolButton* m_action = nullptr;
};

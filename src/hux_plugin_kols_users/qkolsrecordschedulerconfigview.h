#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QCheckBox;
class QDialogButtonBox;
class QSpinBox;
class QToolButton;
class QXmlComboBox;

// "KolsRecordSchedulerConfig": the camera of a recording server that the scheduler's "DVR
// recording" action switches on, the recording time after the event ends and the flag that ignores
// the recording limits.
class QKolsRecordSchedulerConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QKolsRecordSchedulerConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);

    void load() override;

    QXmlComboBox* cameraBox() const { return m_camera; }
    QSpinBox* timeSpinBox() const { return m_time; }
    QCheckBox* ignoreCheckBox() const { return m_ignore; }
    QToolButton* remoteElementButton() const { return m_remote; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void configureEvent();

private:
    QXmlComboBox* m_camera = nullptr;
    QToolButton* m_remote = nullptr;
    QSpinBox* m_time = nullptr;
    QCheckBox* m_ignore = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

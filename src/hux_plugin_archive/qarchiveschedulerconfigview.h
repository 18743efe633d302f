#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class IfObjectProxy;
class QDialogButtonBox;
class QLineEdit;
class QXmlComboBox;

// "ArchiveSchedulerConfig": one "Local recording" action of a scheduler task: the locally recorded
// camera and the seconds recorded after the event ends. The task editor makes it by name, loads it
// and runs it modally.
class QArchiveSchedulerConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QArchiveSchedulerConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QArchiveSchedulerConfigView() override;

    void load() override;
    // The camera list from a channel-list text: the recorded cameras, grouped by device.
    void fillChannels(const QString& channels);

    QXmlComboBox* comboBox() const { return m_camera; }
    QLineEdit* timeLineEdit() const { return m_time; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void configureEvent();

private:
    void loadChannels();

    IfObjectProxy* m_proxy2 = nullptr;
    QXmlComboBox* m_camera = nullptr;
    QLineEdit* m_time = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

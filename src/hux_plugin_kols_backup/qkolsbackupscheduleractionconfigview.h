#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "kolsbackup/qkolsbackuprecords.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QToolButton;
class QXmlComboBox;

// "KolsBackupSchedulerActionConfigView": the scheduler's backup action: the last hours, a time range
// relative to the day it runs, or old recordings to back up and remove, of chosen channels of one
// recording server, to a destination that may hold event parameters.
class QKolsBackupSchedulerActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QKolsBackupSchedulerActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);

    void load() override;
    // The task the form describes now.
    QKolsBackupTaskData task() const;
    // The form from a Get answer (the configuration and the server list), and the channel list from
    // a server's schema text, as load and a server change fill them.
    void showConfig(const QKolsBackupGetSchedulerActionRes& res);
    void showSchema(const QString& schema);
    // The check of the type's time fields: true when they pass.
    static bool timesValid(const QKolsBackupTaskData& task);

    QComboBox* backupTypeBox() const { return m_type; }
    QSpinBox* hourSpinBox() const { return m_hours; }
    QDateTimeEdit* time1Edit() const { return m_time1; }
    QSpinBox* time1DaySpinBox() const { return m_day1; }
    QDateTimeEdit* time2Edit() const { return m_time2; }
    QSpinBox* time2DaySpinBox() const { return m_day2; }
    QSpinBox* daysSpinBox() const { return m_days; }
    QXmlComboBox* serverBox() const { return m_server; }
    QListWidget* channelsWidget() const { return m_channels; }
    QCheckBox* audioCheckBox() const { return m_audio; }
    QLineEdit* destinationEdit() const { return m_destination; }
    QToolButton* destinationButton() const { return m_destinationButton; }
    QToolButton* pathParamButton() const { return m_pathParam; }
    QLineEdit* nameEdit() const { return m_name; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void serverChanged(const QString& deviceId);
    void checkAllChannels();
    void uncheckAllChannels();
    void chooseDirectory();
    void insertNameParam();
    void insertPathParam();
    void selectBackupType();
    void accept() override;

private:
    void insertParam(QLineEdit* edit);
    void error(const QString& text);

    QString m_backupTaskId;
    QComboBox* m_type = nullptr;
    QSpinBox* m_hours = nullptr;
    QLabel* m_hourLabel = nullptr;
    QLabel* m_startLabel = nullptr;
    QWidget* m_startWidget = nullptr;
    QDateTimeEdit* m_time1 = nullptr;
    QSpinBox* m_day1 = nullptr;
    QLabel* m_endLabel = nullptr;
    QWidget* m_endWidget = nullptr;
    QDateTimeEdit* m_time2 = nullptr;
    QSpinBox* m_day2 = nullptr;
    QSpinBox* m_days = nullptr;
    QXmlComboBox* m_server = nullptr;
    QListWidget* m_channels = nullptr;
    QCheckBox* m_audio = nullptr;
    QLineEdit* m_destination = nullptr;
    QToolButton* m_destinationButton = nullptr;
    QToolButton* m_pathParam = nullptr;
    QLineEdit* m_name = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

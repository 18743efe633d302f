#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "dvrevents/qdvreventsmessages.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

// "DvrSchedulerEventConfig": the filter of the scheduler event "DVR event" (type, severity, source
// number, user, message text and server), read with DvrGetSchedulerEvent and written on OK with
// DvrSetSchedulerEvent to the scheduler that owns the task.
class QDvrSchedulerEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QDvrSchedulerEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);

    void load() override;
    QDvrSetSchedulerEventReq fillRequest() const;

    QComboBox* eventTypeBox() const { return m_type; }
    QComboBox* severityBox() const { return m_severity; }
    QSpinBox* sourceBox() const { return m_source; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* messageEdit() const { return m_message; }
    QComboBox* dvrBox() const { return m_dvr; }
    QToolButton* remoteElementButton() const { return m_remoteButton; }

public slots:
    void accept() override;
    void currentDvrChanged();

private:
    void refreshEventTypes();
    QString selectedDvrId() const;
    void fillDvrList(const QList<QDvrListItem>& list);
    void showConfig(const QDvrGetSchedulerEventRes& res);
    void logAssert(const QString& text) const;

    bool m_remote = false;
    bool m_receiveAllEvents = false;
    // The stored server, kept when the list does not offer it and the user picks none.
    QString m_storedDvrId;
    bool m_showing = false;
    bool m_dvrPicked = false;
    QComboBox* m_type = nullptr;
    QComboBox* m_severity = nullptr;
    QSpinBox* m_source = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_message = nullptr;
    QComboBox* m_dvr = nullptr;
    QToolButton* m_remoteButton = nullptr;
};

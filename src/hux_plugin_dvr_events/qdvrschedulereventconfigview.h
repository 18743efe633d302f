#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "dialogs/qschedulerservereventrows.h"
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

    QComboBox* eventTypeBox() const { return m_rows.type; }
    QComboBox* severityBox() const { return m_rows.severity; }
    QSpinBox* sourceBox() const { return m_rows.source; }
    QLineEdit* userEdit() const { return m_rows.user; }
    QLineEdit* messageEdit() const { return m_message; }
    QComboBox* dvrBox() const { return m_rows.server; }
    QToolButton* remoteElementButton() const { return m_rows.remoteButton; }

public slots:
    void accept() override;
    void currentDvrChanged();

private:
    void refreshEventTypes();
    void fillDvrList(const QList<QDvrListItem>& list);
    void showConfig(const QDvrGetSchedulerEventRes& res);

    bool m_remote = false;
    bool m_receiveAllEvents = false;
    // The stored server, kept when the list does not offer it and the user picks none.
    QString m_storedDvrId;
    bool m_showing = false;
    bool m_dvrPicked = false;
    QSchedulerServerEventRows m_rows;
    QLineEdit* m_message = nullptr;
};

#pragma once

#include "bolid/qbolidmessages.h"
#include "dialogs/qscheduleritemconfigview.h"
#include "dialogs/qschedulerservereventrows.h"

class IfObjectProxy;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

// "BolidSchedulerEventConfig": what a task's Bolid event item matches (event type, severity, source
// number, user, recorder, panel message and Orion address), read with BolidGetSchedulerEvent and
// written on OK with BolidSetSchedulerEvent to the scheduler owning the task. The panel messages
// come from "object.network.bolid..centralServer".
class QBolidSchedulerEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QBolidSchedulerEventConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QBolidSchedulerEventConfigView() override;

    void load() override;
    QBolidSetSchedulerEventReq fillRequest() const;

    QComboBox* eventTypeBox() const { return m_rows.type; }
    QComboBox* severityBox() const { return m_rows.severity; }
    QSpinBox* sourceBox() const { return m_rows.source; }
    QLineEdit* userEdit() const { return m_rows.user; }
    QComboBox* dvrBox() const { return m_rows.server; }
    QComboBox* messageBox() const { return m_messageBox; }
    QLineEdit* addressEdit(int part) const; // 0 device, 1 element, 2 pult, 3 port
    QToolButton* remoteElementButton() const { return m_rows.remoteButton; }

public slots:
    void accept() override;

private:
    void loadMessages();
    void showSettings(const QBolidGetSchedulerEventRes& res);

    IfObjectProxy* m_bolid = nullptr;
    QList<QBolidMessageItem> m_messages;
    QSchedulerServerEventRows m_rows;
    QComboBox* m_messageBox = nullptr;
    QLineEdit* m_device = nullptr;
    QLineEdit* m_element = nullptr;
    QLineEdit* m_pult = nullptr;
    QLineEdit* m_port = nullptr;
};

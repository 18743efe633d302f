#pragma once

#include "bolid/qbolidmessages.h"
#include "dialogs/qscheduleritemconfigview.h"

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

    QComboBox* eventTypeBox() const { return m_type; }
    QComboBox* severityBox() const { return m_severity; }
    QSpinBox* sourceBox() const { return m_source; }
    QLineEdit* userEdit() const { return m_user; }
    QComboBox* dvrBox() const { return m_dvr; }
    QComboBox* messageBox() const { return m_messageBox; }
    QLineEdit* addressEdit(int part) const; // 0 device, 1 element, 2 pult, 3 port
    QToolButton* remoteElementButton() const { return m_remoteButton; }

public slots:
    void accept() override;

private:
    void logAssert(const QString& text) const;
    void loadMessages();
    void showSettings(const QBolidGetSchedulerEventRes& res);

    IfObjectProxy* m_bolid = nullptr;
    QList<QBolidMessageItem> m_messages;
    QComboBox* m_type = nullptr;
    QComboBox* m_severity = nullptr;
    QSpinBox* m_source = nullptr;
    QLineEdit* m_user = nullptr;
    QComboBox* m_dvr = nullptr;
    QToolButton* m_remoteButton = nullptr;
    QComboBox* m_messageBox = nullptr;
    QLineEdit* m_device = nullptr;
    QLineEdit* m_element = nullptr;
    QLineEdit* m_pult = nullptr;
    QLineEdit* m_port = nullptr;
};

#pragma once

#include "dialogs/qcmddialog.h"
#include "dialogs/qscheduleritemconfigview.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "scheduler/qalarmsystemschedulerforms.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QSpinBox;
class QToolButton;
class QXmlComboBox;

// What the five alarm-system item dialogs share: the zone or sensor list with "Add remote
// element...", the OK and Cancel buttons, and the Get and Set round trips to the scheduler object.
// Without a scheduler proxy or a command the registry can make, nothing is sent.
class QAlarmSystemSchedulerItemView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QAlarmSystemSchedulerItemView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QXmlComboBox* objectBox() const { return m_objects; }
    QToolButton* remoteButton() const { return m_remote; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    QFormLayout* formLayout() const { return m_form; }

    // A value list in display order, the value kept as the entry's data.
    static void fillValues(QComboBox* box, const QList<AlarmSystemSchedulerForms::Entry>& entries);
    // The object list from the answer's XML text (refused trees leave it empty), the stored object
    // selected.
    void showObjects(const QString& xml, const QString& selected);

protected:
    // The object row (form row 0); the form in grid row formRow, the buttons in grid row 2.
    void buildForm(const char* labelName, const QString& labelText, const char* boxName, int formRow = 0);
    QLabel* label(const char* name, const QString& text);
    QComboBox* valueBox(const char* name);
    QSpinBox* secondsBox(const char* name);

    // Creates the command, fills its request, sends it to the scheduler and waits (the failure box
    // shown); on success the answer is handed to done. False when nothing was sent or it failed.
    template <class If, class Fill, class Done> bool execute(Fill fill, Done done)
    {
        IfApp* core = m_app ? m_app->core() : nullptr;
        IfIoManager* io = core ? core->ioManager() : nullptr;
        if (!Q_ASSERTL(m_proxy) || !io)
            return false;
        If* cmd = nullptr;
        if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
            return false;
        fill(cmd->req());
        m_proxy->send(cmd);
        const bool ok = executeCmd(cmd, this, m_app->log());
        if (ok)
            done(cmd->res());
        cmd->release();
        return ok;
    }

    QGridLayout* m_grid = nullptr;
    QFormLayout* m_form = nullptr;
    QXmlComboBox* m_objects = nullptr;
    QToolButton* m_remote = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

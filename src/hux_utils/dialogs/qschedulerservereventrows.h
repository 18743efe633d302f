#pragma once

#include "dialogs/qcmddialog.h"
#include "dialogs/qscheduleritemconfigview.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QString>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;

// What the dialogs of the scheduler events on a server's events share (the server event's and the
// Bolid event's): the filter's boxes under the object names their tests know, the event types they
// offer, the log line of a broken assumption and the making of their commands. Texts are translated
// in the dialog's own context.
class QSchedulerServerEventRows
{
public:
    // Makes the event type, severity, source number and user boxes, in that order (the tab chain's).
    void makeFilter(QWidget* dialog, const char* context);
    // Makes the server box and, beside it, the button that adds remote elements to the dialog.
    QHBoxLayout* makeServerRow(QSchedulerItemConfigView* dialog, const char* context);
    // "All", then every event type but the alarm's that offered passes (each one without offered).
    void fillTypes(const char* context, const std::function<bool(int type)>& offered = nullptr);
    // The server chosen in the box; empty without a choice.
    QString chosenServer() const;

    QComboBox* type = nullptr;
    QComboBox* severity = nullptr;
    QSpinBox* source = nullptr;
    QLineEdit* user = nullptr;
    QComboBox* server = nullptr;
    QToolButton* remoteButton = nullptr;
};

// A broken assumption's text to the program's log, or to qWarning without one.
void schedulerViewAssert(HuxInterface* app, const QString& text);

// A new command of the engine's message set with one reference; null, with the failure logged,
// without an engine or a type of that name.
template <class C> C* schedulerViewCommand(HuxInterface* app)
{
    C* cmd = nullptr;
    if (!app || !app->core() || !app->core()->ioManager() || !app->core()->ioManager()->create(&cmd)
        || !cmd) {
        schedulerViewAssert(app, QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return nullptr;
    }
    return cmd;
}

// Reads the dialog's item with the Get command C (the task and item ids filled in) and hands the
// answer to shown; a failure shows failure in a box. Nothing without the scheduler or a command.
template <class C, class Shown>
void schedulerViewGet(
    HuxInterface* app, QSchedulerItemConfigView* dialog, const QString& failure, Shown shown)
{
    IfObjectProxy* proxy = dialog->proxy();
    C* cmd = proxy ? schedulerViewCommand<C>(app) : nullptr;
    if (!cmd)
        return;
    cmd->req().taskId = dialog->taskId();
    cmd->req().eventId = dialog->itemId();
    proxy->send(cmd);
    if (executeCmd(cmd, dialog, app->log(), failure))
        shown(cmd->res());
    cmd->release();
}

// Writes req with the Set command C to the dialog's scheduler; a failure shows failure in a box. The
// command is made first (a failure to make it is logged); without the scheduler nothing is sent.
template <class C, class Req>
void schedulerViewSet(
    HuxInterface* app, QSchedulerItemConfigView* dialog, const Req& req, const QString& failure)
{
    C* cmd = schedulerViewCommand<C>(app);
    if (!cmd)
        return;
    cmd->req() = req;
    if (IfObjectProxy* proxy = dialog->proxy()) {
        proxy->send(cmd);
        executeCmd(cmd, dialog, app->log(), failure);
    }
    cmd->release();
}

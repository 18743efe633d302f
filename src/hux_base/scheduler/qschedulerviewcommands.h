#pragma once

// What the scheduler's item dialogs share: making a command of the engine's message set, sending it
// through the dialog's scheduler proxy and waiting for it, an action's and an event's Get and Set, the Ok/Cancel row
// and the pieces of their forms.

#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qscheduleritemconfigview.h"

#include "widgets/qxmlcombobox.h"

#include <QtCore/QObject>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace QSchedulerViewCommands {

// Sends through the view's scheduler proxy and waits; false without a proxy or on failure.
template <class If>
bool run(QSchedulerItemConfigView* view, HuxInterface* app, IfObjectProxy* proxy, If* command)
{
    if (!proxy || !command)
        return false;
    proxy->send(command);
    executeCmd(command, view, app ? app->log() : nullptr);
    return command->state() == IfCmdBase::Success;
}

// A new command of the engine's message set; null without an engine or when it has no such type
// (warned about when asked to).
template <class If> QIfPtr<If> make(HuxInterface* app, bool warn = false)
{
    If* raw = nullptr;
    IfIoManager* io = app && app->core() ? app->core()->ioManager() : nullptr;
    if (!io || !io->create(&raw)) {
        if (warn)
            qWarning("ASSERT failure: m_app->core()->ioManager()->create(&cmd)");
        return QIfPtr<If>();
    }
    return QIfPtr<If>::adopt(raw);
}

// The action's command with its task and action named; null as make() says.
template <class If> QIfPtr<If> actionCommand(QSchedulerItemConfigView* view, HuxInterface* app, bool warn)
{
    QIfPtr<If> command = make<If>(app, warn);
    if (command) {
        command->req().taskId = view->taskId();
        command->req().actionId = view->itemId();
    }
    return command;
}

// Reads the action by its Get and hands the answer to show; nothing when there is no answer. A dialog
// that warns warns too when it has no scheduler.
template <class If, class Show>
void getAction(QSchedulerItemConfigView* view, HuxInterface* app, bool warn, Show show)
{
    if (warn && !view->proxy()) {
        qWarning("ASSERT failure: m_proxy");
        return;
    }
    const QIfPtr<If> get = actionCommand<If>(view, app, warn);
    if (get && run(view, app, view->proxy(), get.get()))
        show(get->res());
}

// Writes the action by its Set, its request filled from the form by fill; true when the engine took
// it (the dialog then closes, and a refused Set keeps what the operator typed).
template <class If, class Fill>
bool setAction(QSchedulerItemConfigView* view, HuxInterface* app, bool warn, Fill fill)
{
    const QIfPtr<If> set = actionCommand<If>(view, app, warn);
    if (!set)
        return false;
    fill(set->req());
    return run(view, app, view->proxy(), set.get());
}

// The event's command with its task and event named; null as make() says.
template <class If> QIfPtr<If> eventCommand(QSchedulerItemConfigView* view, HuxInterface* app, bool warn)
{
    QIfPtr<If> command = make<If>(app, warn);
    if (command) {
        command->req().taskId = view->taskId();
        command->req().eventId = view->itemId();
    }
    return command;
}

// Runs the event's Get; null when there is no answer to show. A dialog that warns warns too when it
// has no scheduler.
template <class If> QIfPtr<If> getEvent(QSchedulerItemConfigView* view, HuxInterface* app, bool warn)
{
    if (warn && !view->proxy()) {
        qWarning("ASSERT failure: m_proxy");
        return QIfPtr<If>();
    }
    QIfPtr<If> get = eventCommand<If>(view, app, warn);
    if (!get || !run(view, app, view->proxy(), get.get()))
        return QIfPtr<If>();
    return get;
}

// The dialog's right-aligned "Ok" and "Cancel" (Cancel rejects on press); *ok is left to the caller.
inline QHBoxLayout* okCancel(QDialog* dialog, QPushButton** ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    *ok = new QPushButton(QObject::tr("Ok"), dialog);
    (*ok)->setObjectName(QStringLiteral("okButton"));
    auto* cancel = new QPushButton(QObject::tr("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(*ok);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::pressed, dialog, &QDialog::reject);
    return row;
}

// A form's label under the object name the dialog's tests and style sheets know it by.
inline QLabel* namedLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The object chooser with the device's icons, named.
inline void setUpChooser(QXmlComboBox* chooser, const char* name, HuxInterface* app)
{
    chooser->setObjectName(QLatin1String(name));
    if (app)
        chooser->setIconManager(app->icons());
}

// The button that adds other devices' objects to the chooser.
inline QToolButton* remoteButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("remoteElementButton"));
    button->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    button->setText(QObject::tr("Add remote element..."));
    button->setToolTip(QObject::tr("Add remote element..."));
    return button;
}

// The chooser and, beside it, the button that adds other devices' objects.
inline QHBoxLayout* chooserRow(QWidget* chooser, QWidget* remoteButton)
{
    auto* row = new QHBoxLayout;
    row->addWidget(chooser, 1);
    row->addWidget(remoteButton);
    return row;
}

// A delay in whole seconds, 0 to 9999.
inline void setUpSecondsBox(QSpinBox* box)
{
    box->setObjectName(QStringLiteral("spinBox"));
    box->setRange(0, 9999);
    box->setSuffix(QStringLiteral(" s"));
}

} // namespace QSchedulerViewCommands

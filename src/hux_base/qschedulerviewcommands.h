#pragma once

// What the scheduler's item dialogs share: making a command of the engine's message set, sending it
// through the dialog's scheduler proxy and waiting for it, and the Ok/Cancel row.

#include "huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "ifobjectproxy.h"
#include "qcmddialog.h"
#include "qscheduleritemconfigview.h"

#include <QtCore/QObject>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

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

} // namespace QSchedulerViewCommands

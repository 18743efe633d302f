#pragma once

// One BACnet command as the views run it: created through the engine's message registry, handed to
// the object's proxy and awaited under the modal command wait. The response is used only after
// success.

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QString>

class QWidget;

namespace QBacnetCommand {

// A text the remote device gives (a device's name or address, a type's maker) as the views take it:
// one line of the list or of a field, and a name is written back to the device. 256 characters is
// far past any; a text of megabytes would reach the tree, the fields and the device whole.
constexpr int MaxTextChars = 256;
inline QString deviceText(const QString& text) { return QStringHelpers::boundedText(text, MaxTextChars); }

// "DEFAULT_MESSAGE": a failure box shows the status text alone; an empty message shows no box.
inline QString defaultMessage() { return QStringLiteral("DEFAULT_MESSAGE"); }

// fill(request) before sending, use(response) after success. False when nothing was sent or the
// command failed.
template <class If, class Fill, class Use>
bool run(HuxInterface* app, IfObjectProxy* proxy, QWidget* parent, const QString& message, Fill fill, Use use)
{
    IfApp* core = app ? app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    If* cmd = nullptr;
    // Without the object nothing would answer; the failed lookup is logged already.
    if (!proxy || !io || !io->create(&cmd) || !cmd)
        return false;
    fill(cmd->req());
    proxy->send(cmd);
    const bool ok = executeCmd(cmd, parent, app->log(), message);
    if (ok)
        use(cmd->res());
    cmd->release();
    return ok;
}

} // namespace QBacnetCommand

#pragma once

// What the serial port views share beside the object views' own helpers (qobjectviewpoll.h): the
// object's look-up, the terminal button and running one command on the view's object.

#include "ifapp.h"
#include "ifiomanager.h"
#include "ifunknown.h"
#include "interfaces/huxinterface.h"

#include <QtCore/QString>

class HuxInterface;
class IfCmd;
class IfObjectProxy;
class QPushButton;
class QWidget;

namespace SerialViewSupport {

// The proxy of the object, or null after logging assertText.
IfObjectProxy* lookUp(HuxInterface* app, const QString& object, const char* assertText);
QPushButton* terminalButton(QWidget* parent);
void showTerminal(HuxInterface* app, const QString& object, QWidget* parent);
// Hands the command to the proxy and waits for it; false without a proxy (nothing is sent).
bool run(IfCmd* cmd, IfObjectProxy* proxy, QWidget* view, HuxInterface* app, const QString& failureText);
// A new command of the view's family; null when the registry cannot make it.
template <class I> QIfPtr<I> create(HuxInterface* app)
{
    return qCreateMessage<I>(app);
}
// The add flag of the creation parameters.
template <class Context> bool addFlag(const Context& context)
{
    return context.value(QStringLiteral("add")).toBool();
}

} // namespace SerialViewSupport

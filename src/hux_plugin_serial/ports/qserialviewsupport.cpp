#include "qserialviewsupport.h"
#include "dialogs/qmodalloops.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qcmdbase.h"
#include "widgets/qserialportterminal.h"

#include <QtGui/QIcon>
#include <QtWidgets/QPushButton>

namespace SerialViewSupport {

IfObjectProxy* lookUp(HuxInterface* app, const QString& object, const char* assertText)
{
    IfObjectProxy* proxy = nullptr;
    IfApp* core = app ? app->core() : nullptr;
    const bool found = core && core->objects() && core->objects()->object(object, &proxy) && proxy;
    const QByteArray text
        = QByteArray(assertText) + " failed at " __FILE__ ":" + QByteArray::number(__LINE__);
    qAssertL(found, text.constData(), __FILE__, __LINE__);
    return found ? proxy : nullptr;
}

QPushButton* terminalButton(QWidget* parent)
{
    auto* button = new QPushButton(
        QIcon(QStringLiteral(":/icons/monitor.png")), QPushButton::tr("Show terminal"), parent);
    button->setObjectName(QStringLiteral("terminalButton"));
    return button;
}

void showTerminal(HuxInterface* app, const QString& object, QWidget* parent)
{
    QSerialPortTerminal terminal(app, object, parent);
    QModalLoops::execDialog(&terminal);
}

bool run(IfCmd* cmd, IfObjectProxy* proxy, QWidget* view, HuxInterface* app, const QString& failureText)
{
    if (!cmd || !proxy || !app)
        return false;
    proxy->send(cmd);
    return executeCmd(cmd, view, app->log(), failureText);
}

} // namespace SerialViewSupport

#include "qhuxpluginserial.h"

#include "ports/qpcserialportconfigview.h"
#include "ports/qserialfuelpostcpclientconfigview.h"
#include "ports/qtcpserialportconfigdialog.h"
#include "ports/qudpserverserialportconfigview.h"
#include "ports/qvirtualdirserialportconfigview.h"
#include "ports/qvirtualfileserialportconfigview.h"
#include "scheduler/qserialportreadeventconfigview.h"
#include "scheduler/qserialportwriteactionconfigview.h"
#include "sniffer/qsondrixserialconfigdialog.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "serial/qserialmessages.h"

#include <QtCore/QStringList>

namespace {

template <class View> void addView(HuxInterface* app, const char* name)
{
    auto* factory = new QGenericViewFactory<View>(app, 0);
    if (!app->views()->addFactory(QString::fromLatin1(name), QStringLiteral(""), QStringLiteral(""),
            QStringLiteral(""), factory, QString()))
        delete factory;
}

} // namespace

QHuxPluginSerial::QHuxPluginSerial(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Serial"));
}

QStringList QHuxPluginSerial::viewNames()
{
    return { QStringLiteral("VeskoSnifferSerialPortConfigView"), QStringLiteral("PCSerialPortConfigView"),
        QStringLiteral("TcpServerSerialPortConfigView"), QStringLiteral("TcpClientSerialPortConfigView"),
        QStringLiteral("VirtualFileSerialPortConfigView"), QStringLiteral("VirtualDirSerialPortConfigView"),
        QStringLiteral("SerialPortWriteSchedulerConfig"), QStringLiteral("SerialPortReadSchedulerConfig"),
        QStringLiteral("SerialFuelPosTcpClientConfigView"), QStringLiteral("UdpServerSerialPortConfigView") };
}

bool QHuxPluginSerial::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core())
        registerSerialMessages(app->core()->ioManager());
    if (!app->views())
        return true;
    addView<QSondrixSerialConfigDialog>(app, "VeskoSnifferSerialPortConfigView");
    addView<QPCSerialPortConfigView>(app, "PCSerialPortConfigView");
    // Two factories of one class: the view tells server from client by its name.
    addView<QTcpSerialPortConfigDialog>(app, "TcpServerSerialPortConfigView");
    addView<QTcpSerialPortConfigDialog>(app, "TcpClientSerialPortConfigView");
    addView<QVirtualFileSerialPortConfigView>(app, "VirtualFileSerialPortConfigView");
    addView<QVirtualDirSerialPortConfigView>(app, "VirtualDirSerialPortConfigView");
    addView<QSerialPortWriteActionConfigView>(app, "SerialPortWriteSchedulerConfig");
    addView<QSerialPortReadEventConfigView>(app, "SerialPortReadSchedulerConfig");
    addView<QSerialFuelPosTcpClientConfigView>(app, "SerialFuelPosTcpClientConfigView");
    addView<QUdpServerSerialPortConfigView>(app, "UdpServerSerialPortConfigView");
    return true;
}

void QHuxPluginSerial::exit() { }

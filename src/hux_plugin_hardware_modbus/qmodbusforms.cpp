#include "qmodbusforms.h"
#include "qobjectviewpoll.h"

#include "qmodbusaddresstabledialog.h"
#include "qmodbusdeviceaddview.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"

namespace QModbusForms {

void SerialLine::make(QWidget* parent)
{
    const auto combo = [parent](const char* name) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    port = combo("serialPortComboBox");
    baud = combo("baudRateComboBox");
    dataBits = combo("dataBitsComboBox");
    parity = combo("parityComboBox");
    stopBits = combo("stopBitsComboBox");
}

QModbusRtuConfig SerialLine::config(int serverAddress) const
{
    QModbusRtuConfig c;
    c.portName = port->currentText();
    c.parity = parity->currentData().toInt();
    c.baudRate = baud->currentText().toInt();
    c.dataBits = dataBits->currentText().toInt();
    c.stopBits = stopBits->currentData().toInt();
    c.serverAddress = serverAddress;
    return c;
}

void SerialLine::select(const QModbusRtuConfig& c) const
{
    const Qt::MatchFlags exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    port->setCurrentIndex(port->findText(c.portName, exact));
    baud->setCurrentIndex(baud->findText(QString::number(c.baudRate), exact));
    dataBits->setCurrentIndex(dataBits->findText(QString::number(c.dataBits), exact));
    parity->setCurrentIndex(parity->findData(c.parity));
    stopBits->setCurrentIndex(stopBits->findData(c.stopBits));
}

IfObjectProxy* bindObject(HuxInterface* app, const QString& viewName, QWidget* view, QWidget* parent,
    const char* applySlot)
{
    IfObjectProxy* proxy = nullptr;
    const QString proxyObject = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(core->objects()->object(proxyObject, &proxy));
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            QObject::connect(parent, SIGNAL(apply()), view, applySlot);
    }
    return proxy;
}

bool run(IfCmd* cmd, IfObjectProxy* proxy, QWidget* view, HuxInterface* app)
{
    if (!cmd || !proxy || !app)
        return false;
    proxy->send(cmd);
    return executeCmd(cmd, view, app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

bool editAddressTable(QModbusAddressTable& table, QWidget* parent)
{
    QModbusAddressTableDialog dialog(table, parent);
    if (QModbusDeviceAddView::runDialog(&dialog) != QDialog::Accepted)
        return false;
    table = dialog.addressTable();
    return true;
}

} // namespace QModbusForms

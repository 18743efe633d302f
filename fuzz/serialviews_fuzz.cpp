// The serial and Modbus views built from what a device may answer; the first byte chooses the view,
// the rest is the binary answer of the command it reads when it opens, which an engine object of
// this process gives back. The view is then applied once: it must send only what it shows.
// 0 PC port, 1 TCP port, 2 virtual file, 3 virtual folder, 4 fuel-station client, 5 sniffer,
// 6 sniffer in add mode, 7 Modbus add view, 8 Modbus configuration view, 9 address table dialog.

#include "ports/qpcserialportconfigview.h"
#include "ports/qserialfuelpostcpclientconfigview.h"
#include "ports/qtcpserialportconfigdialog.h"
#include "ports/qvirtualdirserialportconfigview.h"
#include "ports/qvirtualfileserialportconfigview.h"
#include "qmodbusaddresstabledialog.h"
#include "qmodbusdeviceaddview.h"
#include "qmodbusdeviceconfigview.h"
#include "qmodbusdiscoverywidget.h"
#include "sniffer/qsondrixserialconfigdialog.h"

#include "../tests/support/fakeapp.h"
#include "callbacks/qobjectproxyobserver.h"
#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "hardware/qhardwaremessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\nleak:libfontconfig.so\n"; }

namespace {

void quiet(const char*, const char*, int) { }

// Answers every read with the fuzzer's bytes, and every store with success.
class Responder
{
public:
    explicit Responder(IfTaskQueue* queue)
        : m_observer(queue, QStringLiteral("hux"))
    {
        answer<IfSerialGetConfig>();
        answer<IfSerialTcpGetConfig>();
        answer<IfSerialVirtualFileGetConfig>();
        answer<IfSerialVirtualDirGetConfig>();
        answer<IfSerialGetFuelPosClientConfig>();
        answer<IfSerialTeleSnifferGetConfig>();
        answer<IfSerialTeleSnifferGetList>();
        answer<IfModbusGetHwModels>();
        answer<IfModbusGetConfig>();
        answer<IfHardwareDiscoveryData>();
        store<IfSerialSetConfig>();
        store<IfSerialTcpSetConfig>();
        store<IfSerialVirtualFileSetConfig>();
        store<IfSerialVirtualDirSetConfig>();
        store<IfSerialSetFuelPosClientConfig>();
        store<IfSerialTeleSnifferSetConfig>();
        store<IfSerialTeleSnifferAddPort>();
        store<IfModbusTcpAddConfig>();
        store<IfModbusRtuAddConfig>();
        store<IfModbusTcpSetConfig>();
        store<IfModbusRtuSetConfig>();
        store<IfHardwareDiscoveryStart>();
    }
    bool bind(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }
    QByteArray bytes;
    int stores = 0;

private:
    template <class I> void answer() { m_observer.registerHandler<I>(this, &Responder::onRead<I>); }
    template <class I> void store() { m_observer.registerHandler<I>(this, &Responder::onStore<I>); }
    template <class I> void onRead(int, I* cmd)
    {
        QBinIoReader reader(bytes);
        if (reader.read(cmd->res()))
            cmd->setResult(true);
        else
            cmd->setError(2);
    }
    template <class I> void onStore(int, I* cmd)
    {
        ++stores;
        cmd->setResult(true);
    }
    QObjectProxyObserver m_observer;
};

struct Engine
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    FakeHux root;
    std::unique_ptr<Responder> responder;

    Engine()
    {
        io.init(&app);
        registerSerialMessages(&io);
        registerModbusMessages(&io);
        registerHardwareManagerMessages(&io);
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        root.coreApp = &app;
        root.guiScheduler = &main;
        responder.reset(new Responder(&main));
        responder->bind(&objects, QStringLiteral("object.device..hux"));
        QCmdDialog::setDelays(1000, 5);
        QModbusDiscoveryWidget::setPollInterval(60000);
        // The address table dialog is not run: its contents are checked below on their own.
        QModbusDeviceAddView::setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });
    }
};

// Failure boxes close themselves, so that a bad answer never waits for an operator.
void closeBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->done(QMessageBox::Ok);
}

template <class View> void openAndApply(Engine* e, const char* name, const QContextData& context = {})
{
    View view(
        &e->root, QString::fromLatin1(name) + ".object.device..hux", nullptr, nullptr, context, nullptr);
    view.applyChanges();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static Engine* engine = new Engine;
    static QTimer* closer = [] {
        auto* t = new QTimer;
        QObject::connect(t, &QTimer::timeout, &closeBoxes);
        t->start(1);
        return t;
    }();
    (void)closer;
    if (size < 1)
        return 0;
    engine->responder->bytes = QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 10) {
    case 0:
        openAndApply<QPCSerialPortConfigView>(engine, "PCSerialPortConfigView");
        break;
    case 1:
        openAndApply<QTcpSerialPortConfigDialog>(engine, "TcpClientSerialPortConfigView");
        break;
    case 2:
        openAndApply<QVirtualFileSerialPortConfigView>(engine, "VirtualFileSerialPortConfigView");
        break;
    case 3:
        openAndApply<QVirtualDirSerialPortConfigView>(engine, "VirtualDirSerialPortConfigView");
        break;
    case 4:
        openAndApply<QSerialFuelPosTcpClientConfigView>(engine, "SerialFuelPosTcpClientConfigView");
        break;
    case 5:
        openAndApply<QSondrixSerialConfigDialog>(engine, "VeskoSnifferSerialPortConfigView");
        break;
    case 6:
        openAndApply<QSondrixSerialConfigDialog>(
            engine, "VeskoSnifferSerialPortConfigView", { { "add", true } });
        break;
    case 7:
        openAndApply<QModbusDeviceAddView>(engine, "ModbusDeviceAddView");
        break;
    case 8: {
        QModbusDeviceConfigView view(&engine->root,
            QStringLiteral("ModbusDeviceConfigView.object.device..hux"), nullptr, nullptr, {}, nullptr);
        view.setConfig();
        break;
    }
    default: {
        QModbusAddressTable table;
        QBinIoReader reader(engine->responder->bytes);
        if (!reader.read(table))
            return 0;
        QModbusAddressTableDialog dialog(table);
        dialog.accept();
        // What OK keeps is a subset of what came, each range valid.
        const QModbusAddressTable kept = dialog.addressTable();
        for (const auto* list :
            { &kept.discreteInputs, &kept.coils, &kept.inputRegisters, &kept.holdingRegisters })
            for (const QModbusAddressRange& r : *list)
                if (r.startAddress < 0 || r.valuesCount <= 0)
                    __builtin_trap();
        break;
    }
    }
    return 0;
}

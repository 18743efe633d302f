// The UDP analytics channel controller over what a server's analytics manager may answer: the
// input is a VcaUdpGetChannelConfig response body (binary form, read as the connection reads it)
// with zones of any coordinates and count, rules naming missing zones and unknown types. It reaches
// the controller's cache through a real read; then zones are added and removed, rules renumbered
// and the channel saved and read back. New zone ids must be unused and >= 0, stored rules numbered
// from 0, and the save must carry the cache as it stands.
// Input: one byte camera number, one byte of operations, then the response body.

#include "qvcaudpchannelcontroller.h"

#include "../tests/support/fakeapp.h"
#include "callbacks/qobjectproxyobserver.h"
#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qassert.h"
#include "qbinio.h"
#include "qjsontextwriter.h"
#include "tasks/qcoretaskscheduler2.h"
#include "vca/qvcamessages.h"

#include <QtCore/QSet>
#include <QtWidgets/QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The manager answers every read with the input's reply and keeps every update.
struct Engine
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    QObjectProxyObserver manager { &main, QStringLiteral("kols") };
    FakeHux root;
    QVcaUdpGetChannelConfigRes reply;
    QList<QVcaUdpUpdateChannelConfigReq> updates;

    Engine()
    {
        registerVcaMessages(&io);
        io.init(&app);
        objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        root.coreApp = &app;
        root.guiScheduler = &main;
        manager.registerHandler<IfVcaUdpGetChannelConfig>(this, &Engine::read);
        manager.registerHandler<IfVcaUdpUpdateChannelConfig>(this, &Engine::update);
        manager.connectEx(&objects, QStringLiteral("object.vca.udpManager..kols"));
        QCmdDialog::setDelays(0, 1);
    }
    void read(int, IfVcaUdpGetChannelConfig* cmd)
    {
        cmd->res() = reply;
        cmd->setResult(true);
    }
    void update(int, IfVcaUdpUpdateChannelConfig* cmd)
    {
        updates << cmd->req();
        cmd->setResult(true);
    }
};

bool unique(const QList<QVcaUdpZone>& zones, int id)
{
    int seen = 0;
    for (const QVcaUdpZone& z : zones)
        seen += z.id == id ? 1 : 0;
    return seen == 1;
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
    if (size < 2)
        return 0;
    const int number = data[0];
    const int operations = data[1];
    const QByteArray body(reinterpret_cast<const char*>(data + 2), int(size - 2));

    // Read as the connection reads a response; what it refuses never reaches the controller.
    IfVcaUdpGetChannelConfig* decoder = nullptr;
    if (!engine->io.create(&decoder) || !decoder)
        return 0;
    const QIfPtr<IfVcaUdpGetChannelConfig> held = QIfPtr<IfVcaUdpGetChannelConfig>::adopt(decoder);
    QBinIoReader reader(body);
    if (!decoder->readResponse(reader))
        return 0;
    engine->reply = decoder->res();
    engine->updates.clear();

    QVcaUdpChannelController controller(&engine->root);
    const QString channel = QStringLiteral("video..live..0..kols..%1").arg(number);
    const QList<QVcaUdpZone> hostile = controller.zones(channel);
    check(controller.isCached(channel));
    check(hostile.size() == engine->reply.zones.size());
    check(toJsonText(controller.calibration(channel)) == toJsonText(engine->reply.channelInfo.calibration));

    int saved = 0;
    QObject::connect(
        &controller, &QVcaUdpChannelController::vcaChannelSaved, [&](const QString&) { ++saved; });
    for (int op = 0; op < (operations & 15); ++op) {
        switch (((operations >> 4) + op) & 3) {
        case 0: {
            QVcaUdpZone zone = newVcaUdpZone();
            const int expected = controller.nextZoneId(channel);
            controller.addZone(channel, zone);
            check(zone.id == expected && zone.id >= 0);
            check(unique(controller.zones(channel), zone.id));
            check(controller.currentZone() == zone.id && controller.currentVertex() == -1);
            break;
        }
        case 1: {
            const QList<QVcaUdpZone> zones = controller.zones(channel);
            if (!zones.isEmpty()) {
                controller.removeZone(channel, zones.at(op % zones.size()).id);
                check(controller.zones(channel).size() == zones.size() - 1);
                check(controller.currentZone() == -1);
            }
            break;
        }
        case 2: {
            controller.setRules(channel, engine->reply.rules + controller.rules(channel));
            const QList<QVcaUdpRule> rules = controller.rules(channel);
            for (int i = 0; i < rules.size(); ++i)
                check(rules.at(i).id == i);
            break;
        }
        default: {
            const QList<QVcaUdpZone> zones = controller.zones(channel);
            const QList<QVcaUdpRule> rules = controller.rules(channel);
            const int before = engine->updates.size();
            controller.saveChannel(channel);
            check(engine->updates.size() == before + 1 && saved == before + 1);
            const QVcaUdpUpdateChannelConfigReq& sent = engine->updates.last();
            check(sent.videoChannel == number && sent.zones.size() == zones.size()
                && sent.rules.size() == rules.size());
            // Read back: the cache holds the manager's answer again.
            check(controller.zones(channel).size() == engine->reply.zones.size());
            break;
        }
        }
    }
    return 0;
}

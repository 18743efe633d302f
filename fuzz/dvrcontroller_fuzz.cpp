// The server controller over what a central server may send: an arbitrary tree text and an arbitrary
// DvrGetList answer (its entries' schemas included) go through a list refresh, then the tree with
// every flag, the schemas and the connection parameters of every server are asked for.
// Input: two bytes of tree-text length (little-endian), the tree text (UTF-8), then the binary
// DvrGetList response.

#include "qdvrcontroller.h"

#include "../tests/support/fakeapp.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"
#include "qassert.h"
#include "qbinio.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "callbacks/qobjectproxyobserver.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include <QtCore/QCoreApplication>

#include <cstdint>

namespace {

void quiet(const char*, const char*, int) { }

struct Engine
{
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = { name, nullptr };
    QCoreApplication application { argc, argv };
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    QDeviceManager devices { &main, &objects, nullptr };
    QObjectProxyObserver list { &main, QStringLiteral("hux") };
    QIfPtr<IfObjectProxyService> service;
    QDvrController controller { QStringLiteral("hux") };
    QString tree;
    QByteArray answer;

    Engine()
    {
        registerDvrManagerMessages(&io);
        registerServerManagerClientMessages(&io);
        io.init(&app);
        objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        app.setDevices(&devices);
        list.registerHandler(this, &Engine::getTree);
        list.registerHandler(this, &Engine::getList);
        list.connectEx(&objects, QStringLiteral("object.dvrs..centralServer"));
        IfObjectProxyService* found = nullptr;
        if (objects.object(QStringLiteral("object.dvrs..centralServer"), &found) && found)
            service = QIfPtr<IfObjectProxyService>::adopt(found);
        controller.init(&app, QString());
        controller.start();
        controller.connectToSource(QStringLiteral("centralServer"), QStringLiteral("op"), QStringLiteral("pw"),
            QStringLiteral("relay"), 4322);
        drain();
    }
    void getTree(int, IfDvrGetTree* cmd)
    {
        cmd->res().dvrTree = tree;
        cmd->setResult(true);
    }
    void getList(int, IfDvrGetList* cmd)
    {
        QBinIoReader reader(answer);
        cmd->setResult(cmd->readResponse(reader));
    }
    void drain()
    {
        for (int k = 0; k < 8; ++k)
            QCoreApplication::processEvents();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static Engine* engine = new Engine;
    if (size < 2)
        return 0;
    const size_t treeSize = qMin<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    engine->tree = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), int(treeSize));
    engine->answer = QByteArray(reinterpret_cast<const char*>(data + 2 + treeSize), int(size - 2 - treeSize));
    IfDvrListChanged* changed = nullptr;
    if (engine->io.create(&changed) && changed) {
        const QIfPtr<IfDvrListChanged> held = QIfPtr<IfDvrListChanged>::adopt(changed);
        if (engine->service)
            engine->service->post(held.get());
    }
    engine->drain();
    for (int flags : { 1, 2, 4, 8, 15 })
        (void)engine->controller.tree(flags);
    for (const QString& id : engine->controller.serverIds()) {
        (void)engine->controller.schema(id);
        (void)engine->controller.schema(QStringLiteral("subdevice.a.") + id);
        for (int kind = 0; kind <= 4; ++kind)
            (void)engine->controller.connectionInfo(id, kind);
    }
    return 0;
}

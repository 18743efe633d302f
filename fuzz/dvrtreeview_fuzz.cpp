// The server tree view over what a server list may send: an arbitrary tree text and an arbitrary
// DvrGetList answer reach the view through its real controller (a list refresh), then every row is
// filled, the group is changed to each group the tree names and the state poll is applied with the
// list's own ids.
// Input: two bytes of tree-text length (little-endian), the tree text (UTF-8), then the binary
// DvrGetList response.

#include "qdvrtreecontroller.h"
#include "qdvrtreeview.h"
#include "dialogs/qviewhooks.h"

#include "../tests/support/fakeapp.h"
#include "fakehux.h"
#include "callbacks/qobjectproxyobserver.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "interfaces/ifobjectproxyservice.h"
#include "kols/qkolsmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qassert.h"
#include "qbinio.h"
#include "tasks/qcoretaskscheduler2.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QApplication>

#include <cstdint>

namespace {

void quiet(const char*, const char*, int) { }

// The poll's timer never runs by itself: the input's states are applied by hand.
class NoTimer : public QViewHooks::Timer
{
};

struct Engine
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    QObjectProxyObserver list { &main, QStringLiteral("hux") };
    QObjectProxyObserver kols { &main, QStringLiteral("hux") };
    QIfPtr<IfObjectProxyService> service;
    FakeHux root;
    std::unique_ptr<QDvrTreeView> view;
    QString tree;
    QByteArray answer;
    QStringList ids;

    Engine()
    {
        registerDvrManagerMessages(&io);
        registerKolsMessages(&io);
        io.init(&app);
        objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        root.coreApp = &app;
        root.guiScheduler = &main;
        list.registerHandler(this, &Engine::getTree);
        list.registerHandler(this, &Engine::getList);
        list.registerHandler(this, &Engine::getServersToConnect);
        list.connectEx(&objects, QStringLiteral("object.dvrController..hux"));
        kols.registerHandler(this, &Engine::getStates);
        kols.connectEx(&objects, QStringLiteral("object.KolsConnectionManager..hux"));
        IfObjectProxyService* found = nullptr;
        if (objects.object(QStringLiteral("object.dvrController..hux"), &found) && found)
            service = QIfPtr<IfObjectProxyService>::adopt(found);
        QViewHooks::setTimerStarter([](QObject*, int, bool, std::function<void()>) {
            return std::unique_ptr<QViewHooks::Timer>(new NoTimer);
        });
        view.reset(new QDvrTreeView(&root, QStringLiteral("DvrTreeView"), nullptr, nullptr, {}, nullptr));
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
    void getServersToConnect(int, IfDvrGetServersToConnect* cmd) { cmd->setResult(true); }
    void getStates(int, IfKolsGetServerStates2* cmd)
    {
        // More ids than texts, each id twice: the view pairs up to the shorter list.
        cmd->res().ids = ids + ids;
        for (int i = 0; i + 1 < cmd->res().ids.size(); ++i)
            cmd->res().serverStates << (i % 3 == 0 ? QStringLiteral("Connected / Closed")
                                                   : cmd->res().ids.at(i));
        cmd->setResult(true);
    }
    void drain()
    {
        for (int k = 0; k < 8; ++k)
            QCoreApplication::processEvents();
    }
};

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
    QDvrTreeView* view = engine->view.get();
    engine->ids = view->controller()->dvrIds();
    for (int i = 0; i < 4; ++i) {
        const QString group = view->treeWidget()->objectAt(i);
        if (!group.isEmpty())
            view->setCurrentGroup(group);
    }
    for (const QString& id : engine->ids)
        view->onDvrChanged(id);
    // Two polls: the first sends, the second applies the answer and sends again.
    view->show();
    engine->drain();
    view->pollStates();
    engine->drain();
    view->pollStates();
    view->hide();
    return 0;
}

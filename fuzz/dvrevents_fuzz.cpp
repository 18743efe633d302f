// The server-event views over what may reach them from outside: the first byte chooses
// 0: the bytes of a stored search ("requests" of "dvrEventSearches"), decoded and applied to a browser
//    of one device's events;
// 1: a binary DvrEventGetStatus answer, each state value formatted by its key and each error described;
// 2: an event whose server id is the rest (UTF-8), through the name and sub-device split into a row.

#include "qdvreventitem.h"
#include "qdvreventsbrowser.h"
#include "qdvreventsstatusview.h"

#include "../tests/support/fakeapp.h"
#include "fakehux.h"
#include "dvrevents/qdvreventsmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qassert.h"
#include "qbinio.h"
#include "tasks/qcoretaskscheduler2.h"
#include "texts/qeventtexts.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidgetItem>

#include <cstdint>

namespace {

void quiet(const char*, const char*, int) { }

struct Engine
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    FakeHux root;
    std::unique_ptr<QDvrEventsBrowser> browser;

    Engine()
    {
        registerDvrEventsMessages(&io);
        io.init(&app);
        objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        root.coreApp = &app;
        root.guiScheduler = &main;
        browser.reset(new QDvrEventsBrowser(QString(), &root,
            QStringLiteral("DvrEventsBrowserConfig.object.events..kols.1"), nullptr, nullptr, {}, nullptr));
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
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0: {
        const QDvrEventBrowseReq request = QDvrEventsBrowser::decodeRequest(rest);
        engine->browser->applyRequest(request);
        // What was read is written back whole.
        const QByteArray again = QDvrEventsBrowser::encodeRequest(request);
        if (QDvrEventsBrowser::decodeRequest(again).objectIds != request.objectIds)
            __builtin_trap();
        break;
    }
    case 1: {
        QDvrEventGetStatusRes res;
        QBinIoReader reader(rest);
        if (!reader.read(res))
            break;
        for (auto it = res.status.state.cbegin(); it != res.status.state.cend(); ++it)
            (void)QDvrEventsStatusView::stateValueText(it.key(), it.value());
        for (const QDvrEvent& e : res.status.errors)
            (void)dvrEventDescription(e);
        break;
    }
    default: {
        QDvrEvent e;
        e.dvrId = QString::fromUtf8(rest);
        e.time1 = e.dvrId.size();
        QTreeWidgetItem item;
        QDvrEventItem::fill(&item, e, &engine->root, nullptr);
        break;
    }
    }
    return 0;
}

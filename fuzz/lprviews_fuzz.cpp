// The plate views over what may reach them from outside; the first byte chooses
// 0: the bytes of a saved search ("requestsEx" of "lprSearches"), decoded and applied to a plate search;
// 1: a binary LprEventNotify body, its event put into the plate list and the details pane and read back;
// 2: a binary LprGetDetails answer for one event, drawn into a row and written to the picture cache.

#include "qlprbrowserview.h"
#include "qlprdetailswidget.h"
#include "qlprimagecache.h"
#include "qlprpictures.h"
#include "qlprtreewidget.h"

#include "../tests/support/fakeapp.h"
#include "interfaces/ifcmdline.h"
#include "fakehux.h"
#include "lpr/qlprmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qassert.h"
#include "qbinio.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdint>

namespace {

void quiet(const char*, const char*, int) { }

// The engine's options: only the cache's folder.
class Options : public IfCmdLine
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfCmdLine, IfUnknownInterface>(this, iid, out);
    }
    QVariant value(const QString& key, const QVariant& defaultValue) const override
    {
        return key == QLatin1String("lpr.cache_path") ? QVariant(folder) : defaultValue;
    }
    QString folder;
};

struct Engine
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    FakeHux root;
    QTemporaryDir folder;
    Options cmdLine;
    std::unique_ptr<QLprImageCache> cache;
    std::unique_ptr<QLprBrowserView> browser;
    std::unique_ptr<QLprTreeWidget> tree;
    std::unique_ptr<QLprDetailsWidget> details;

    Engine()
    {
        registerLprMessages(&io);
        io.init(&app);
        objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        cmdLine.folder = folder.path();
        app.setCmdLine(&cmdLine);
        root.coreApp = &app;
        root.guiScheduler = &main;
        cache = std::make_unique<QLprImageCache>(&app);
        // Nothing is ever deleted for want of space here.
        cache->setFreeSpaceSource([](const QString&) { return qint64(1) << 50; });
        browser = std::make_unique<QLprBrowserView>(
            cache.get(), &root, QStringLiteral("LprBrowserView"), nullptr, nullptr, QContextData());
        tree = std::make_unique<QLprTreeWidget>();
        tree->init(&root, nullptr);
        details = std::make_unique<QLprDetailsWidget>();
        details->init(&root, cache.get());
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
        QLprQueryExReq request;
        QBinIoReader reader(rest);
        if (!reader.read(request))
            request = QLprQueryExReq();
        engine->browser->applySearch(request);
        (void)engine->browser->requestFromControls();
        break;
    }
    case 1: {
        QLprEventNotifyData notify;
        QBinIoReader reader(rest);
        if (!reader.read(notify))
            break;
        QLprTreeWidget* tree = engine->tree.get();
        if (tree->topLevelItemCount() > 30)
            tree->clear();
        tree->addEvent(notify.event, true);
        tree->resizeColumns();
        const QLprEvent back = tree->eventFromItem(tree->currentItem());
        engine->details->setEvent(back);
        break;
    }
    case 2: {
        QLprGetDetailsRes res;
        QBinIoReader reader(rest);
        if (!reader.read(res))
            break;
        IfLprGetDetails* cmd = nullptr;
        if (!engine->io.create(&cmd) || !cmd)
            break;
        cmd->req().time = 1798000000000;
        cmd->req().licenceNo = QStringLiteral("FZ 1");
        cmd->req().source = 0;
        cmd->res() = res;
        cmd->setResult(true);
        engine->cache->storeDetails(QStringLiteral("srv.1"), cmd);
        cmd->release();
        QLprTreeWidget* tree = engine->tree.get();
        tree->clear();
        QLprEvent e;
        e.time = 1798000000000;
        e.licenceNo = QStringLiteral("FZ 1");
        tree->addEvent(e, true);
        tree->setItemImages(tree->currentItem(), res.plateImg, res.screenshots);
        engine->cache->loadImages(QStringLiteral("srv.1"), e);
        (void)QLprPictures::pixmap(e.plateImg);
        break;
    }
    }
    return 0;
}

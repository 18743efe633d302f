// The packages plugin over what the servers may answer; the first byte chooses
// 0: a binary PosGetCamOverlay response into the POS camera map of a server;
// 1: a binary DvrEventBrowse response into the package browser's rows and marks, with the camera map
//    of the POS answers seen so far.

#include "qpackagesbrowser.h"
#include "qposcammap.h"

#include "../tests/support/fakeapp.h"
#include "fakehux.h"
#include "interfaces/archiveinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "dialogs/qviewhooks.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\nleak:libfontconfig.so\n"; }

namespace {

void quiet(const char*, const char*, int) { }

class Player : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks += events.size(); }
    void removeEvents(const void*) override { marks = 0; }
    int marks = 0;
};

class Archive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &one : nullptr; }
    Player one;
};

struct Engine
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    FakeHux root;
    Archive archive;
    QPosCamMap map { &app, &main };
    std::unique_ptr<QPackagesBrowser> browser;

    Engine()
    {
        io.init(&app);
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        root.coreApp = &app;
        root.guiScheduler = &main;
        root.archiveService = &archive;
        browser.reset(new QPackagesBrowser(QString(), &root, QStringLiteral("PackagesBrowser"), nullptr, nullptr, {}));
        browser->setPosCamMap(&map);
        QViewHooks::setMessageBox([](QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                         QMessageBox::StandardButtons) { return QMessageBox::Ok; });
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
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), int(size - 2));
    QBinIoReader reader(rest);
    // The answers land on one of four servers.
    const QString server = QStringLiteral("kols.%1").arg(data[1] % 4);
    if (data[0] % 2 == 0) {
        QPosGetCamOverlayResponse res;
        if (!reader.read(res))
            return 0;
        const QPosCamMap::Entry entry = QPosCamMap::build(res);
        if (entry.size() > QPosCamMap::MaxPosEntries)
            __builtin_trap();
        for (const QList<int>& cameras : entry)
            for (int c : cameras)
                if (c < 0 || c > QPosCamMap::MaxCamera)
                    __builtin_trap();
        engine->map.setEntry(server, entry);
    } else {
        QDvrEventBrowseRes res;
        if (!reader.read(res))
            return 0;
        engine->browser->showResults(res);
        if (engine->browser->results()->topLevelItemCount() > QPackagesBrowser::Limit)
            __builtin_trap();
        if (engine->archive.one.marks > QPackagesBrowser::Limit * 4 * 1024)
            __builtin_trap();
    }
    return 0;
}

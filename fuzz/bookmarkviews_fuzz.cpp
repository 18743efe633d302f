// The bookmark views over what a recording server may answer; the first byte chooses
// 0: a binary BookmarkGetSchedulerActionRes (its cameras text an item list from outside) into the
//    scheduler action dialog's camera box and text;
// 1: a binary BookmarkQueryRes into the browser's rows and its marks on an archive player.

#include "qbookmarkbrowser.h"
#include "qbookmarkscheduleractionconfigview.h"

#include "../tests/support/fakeapp.h"
#include "fakehux.h"
#include "interfaces/archiveinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qassert.h"
#include "qbinio.h"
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
    std::unique_ptr<QBookmarkSchedulerActionConfigView> action;
    std::unique_ptr<QBookmarkBrowser> browser;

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
        action.reset(new QBookmarkSchedulerActionConfigView(&root, QString(), nullptr, nullptr, {}));
        browser.reset(new QBookmarkBrowser(&root, QStringLiteral("BookmarkBrowser"), nullptr, nullptr, {}));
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
    QBinIoReader reader(rest);
    if (data[0] % 2 == 0) {
        QBookmarkGetSchedulerActionRes res;
        if (!reader.read(res))
            return 0;
        engine->action->showAction(res);
        (void)engine->action->cameraBox();
    } else {
        QBookmarkQueryRes res;
        if (!reader.read(res))
            return 0;
        engine->browser->showBookmarks(res.bookmarks);
        const int rows = engine->browser->results()->topLevelItemCount();
        if (rows > QBookmarkBrowser::MaxCount || engine->archive.one.marks != rows)
            __builtin_trap();
    }
    return 0;
}

// The POS views over what may reach them from outside. The first byte chooses the input:
//   0: the bytes of a saved search ("requests" of "posSearches"), read and written back, then
//      restored into a browser's form;
//   1: a PosEventQuery response body (binary form): a page of the browser, and the transaction of
//      its first row; the page arithmetic must hold whatever the count;
//   2: a PosGetNextEvents response body (binary form) as the archive view's answer: at most a
//      hundred rows.

#include "../tests/hux_plugin_pos/posviewskit.h"
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "objects/qiomanager.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "qbinio.h"
#include "qposarchiveview.h"
#include "qposbrowserview.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <cstdint>

namespace {

void quiet(const char*, const char*, int) { }

class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        IfUnknownObject* found = entries.value(name);
        return found && found->queryInterface(iid, out);
    }
    QHash<QString, IfUnknownObject*> entries;
};

class Player : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("p"); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    qint64 currentTime() const override { return 1000; }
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
    FakeApp app;
    QIoManager io;
    Objects objects;
    FakeDeviceManager devices;
    PosViewsKit::SettingsManager settings;
    Archive archive;
    FakeHux root;
    QIfPtr<PosViewsKit::ScriptedProxy> pos;
    QIfPtr<PosViewsKit::ScriptedProxy> manager;
    QByteArray answer;
    std::unique_ptr<QPosBrowserView> browser;
    std::unique_ptr<QPosArchiveView> archiveView;

    Engine()
    {
        io.init(&app);
        registerPosMessages(&io);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        IfDeviceInfo* device = nullptr;
        devices.device(QStringLiteral("kols.a"), &device);
        if (device)
            device->release();
        pos = QIfPtr<PosViewsKit::ScriptedProxy>(new PosViewsKit::ScriptedProxy([this](IfMsgBase* m) {
            if (auto* q = PosViewsKit::as<IfPosEventQuery>(m)) {
                // Whatever was read whole is the answer: a failed command would open the modal box.
                QBinIoReader reader(answer);
                reader.read(q->res());
                return 1;
            }
            if (auto* n = PosViewsKit::as<IfPosGetNextEvents>(m)) {
                QBinIoReader reader(answer);
                reader.read(n->res());
                return 1;
            }
            return 1;
        }));
        manager = QIfPtr<PosViewsKit::ScriptedProxy>(new PosViewsKit::ScriptedProxy([](IfMsgBase* m) {
            if (auto* get = PosViewsKit::as<IfPosGetConfig>(m)) {
                get->res().eventNames = QStringList { QStringLiteral("Open"), QStringLiteral("Item") };
                QPosEventTypeInfo all;
                all.supported = all.isName = all.isUnitPrice = all.isCashier = true;
                all.isValue[0] = all.isValue[1] = true;
                get->res().events.eventTypes = { all, all };
            }
            return 1;
        }));
        objects.entries.insert(QStringLiteral("object.pos..kols.a"), pos.get());
        objects.entries.insert(QStringLiteral("object.pos.manager..kols.a"), manager.get());
        root.coreApp = &app;
        root.settingsManager = &settings;
        root.archiveService = &archive;
        QPosBrowserView::Hooks hooks;
        hooks.message = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        QPosBrowserView::setHooks(hooks);
        QContextData context;
        context.insert(QStringLiteral("archnum"), 0);
        browser.reset(new QPosBrowserView(QStringLiteral("centralServer"), &root,
            QStringLiteral("PosBrowserView..kols.a"), nullptr, nullptr, context, nullptr));
        browser->show();
        archiveView.reset(new QPosArchiveView(QStringLiteral("centralServer"), &root,
            QStringLiteral("PosArchiveView"), nullptr, nullptr, context, nullptr));
        archiveView->show();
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
        const QPosEventQueryRequest request = QPosBrowserView::decodeRequest(rest);
        const QByteArray again = QPosBrowserView::encodeRequest(request);
        const QPosEventQueryRequest back = QPosBrowserView::decodeRequest(again);
        if (back.posId != request.posId || back.name != request.name
            || back.column1.value != request.column1.value)
            __builtin_trap();
        engine->settings.global[QStringLiteral("posSearches")].values.insert(
            QStringLiteral("requestNames"), QStringList { QStringLiteral("fuzz") });
        engine->settings.global[QStringLiteral("posSearches")].values.insert(
            QStringLiteral("requests"), QVariantList { rest });
        engine->browser->loadRequestsSettings();
        break;
    }
    case 1: {
        engine->answer = rest;
        engine->browser->searchEvents();
        if (engine->browser->lastPage() < 0 || engine->browser->page() > engine->browser->lastPage())
            __builtin_trap();
        if (QTreeWidgetItem* first = engine->browser->treeWidget()->topLevelItem(0))
            engine->browser->showTransaction(first);
        break;
    }
    default: {
        engine->answer = rest;
        engine->archiveView->playerSeeking(5000);
        if (engine->archiveView->table()->rowCount() > 100)
            __builtin_trap();
        break;
    }
    }
    return 0;
}

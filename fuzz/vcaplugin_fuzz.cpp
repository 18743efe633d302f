// The analytics overlay over what a recorder may send behind its pictures. The first byte chooses
// the input:
//   0: a frame's extended-data block (as the Kols connection reads it): decoded through the
//      metadata allocators the plugin registers for the VCA and OBJECTS slots;
//   1: the binary form of one VcaMetaMsg, put into both slots.
//   Either way the overlay layer builds its labels, boxes and trails on a 640 x 480 tile (a second,
//   10-pixel tile gets none): never more labels, boxes or trail points than its caps, every box
//   inside its tile, every label texture of the capped size;
//   2: the stored searches of "vcaSearches" (up to four names, the rest cut into up to three byte
//   arrays) loaded by the event search view, each applied and the last one deleted: every loaded
//   search is one of the stored names, and the store is written back consistent;
//   3: a VcaGetInfo answer (binary form) from a recorder of three cameras, into the event search
//   view (every type listed; the rules, zones and classes of the checked cameras only, again when a
//   camera is unchecked; a search of everything checked names only what the answer offered) and
//   into the counters page (each counter's rule lists hold only rules of its camera);
//   4: a VcaGetCounterConfig answer (binary form) into the counters page over a fixed catalogue:
//   one entry a name, each counter shown in turn (the OSD only for a rectangle with x2 > x1 and
//   y2 > y1, shown as answered), then Apply: the stored list holds the same names, rectangles
//   either off or the right way round, rules only of the counter's own camera.
//   The recorder's objects answer inside send, as a connection would after its round trip.

#include "channels/qframemetadatablock.h"
#include "devices/qdevicemanager.h"
#include "fakeclockscheduler.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/viewmanagerinterface.h"
#include "qnotify.h"
#include "qvcacountersview.h"
#include "services/qviewmanager.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "interfaces/ifframe.h"
#include "objects/qiomanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "qhuxpluginvca.h"
#include "qmediaframeallocator.h"
#include "qvideolayervca.h"
#include "qvcadataview.h"
#include "qvideolayervcasettings.h"
#include "interfaces/settingsinterface.h"
#include "vca/qvcamessages.h"
#include "videotestdisplay.h"
#include "videotestrenderer.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QSet>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

void quiet(const char*, const char*, int) { }
void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Checks every outline and trail against the tile it is drawn on.
class Renderer : public RecordingRenderer
{
public:
    void drawRect(const QRectF& rect, const QColor&) override
    {
        ++outlines;
        const QRectF inside = QRectF(tile).adjusted(-1, -1, 1, 1);
        check(rect.width() <= 0 || rect.height() <= 0 || inside.contains(rect));
    }
    void drawPolylineScaled(const qint16*, int count, const QColor&, const QRect& rect) override
    {
        check(count > 0 && count <= QVideoLayerVca::MaxTrailPoints);
        check(rect == tile);
    }
    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override
    {
        check(cx > 0 && cx <= 360 && cy > 0 && cy <= 20);
        return RecordingRenderer::createTextureRGB(cx, cy);
    }
    QRect tile;
    int outlines = 0;
};

// A global group over the fuzzer's values; it grants its write lock once read.
class Group : public QObject, public GlobalSettingsInterface
{
public:
    explicit Group(QHash<QString, QVariant>* values)
        : m_values(values)
    {
    }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override { m_values->clear(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (m_locked)
            m_values->insert(key, value);
    }
    QVariant value(const QString& key, const QVariant& d) override { return m_values->value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { *m_values = values; }
    QHash<QString, QVariant> values() override { return *m_values; }
    void setObject(PersistentObjectInterface*) override { }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return true; }
    void load() override { }
    bool setModified() override { return lockForWrite(); }
    void setValid() override { m_valid = true; }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return m_locked = m_valid; }
    bool commit() override
    {
        m_locked = false;
        return true;
    }
    bool canLockForWrite() override { return m_valid; }
    bool isLockedForWrite() override { return m_locked; }
    QStringList allKeys() override { return m_values->keys(); }

private:
    QHash<QString, QVariant>* m_values;
    bool m_locked = false;
    bool m_valid = false;
};

class Settings : public SettingsManagerInterface
{
public:
    GlobalSettingsInterface* globalSettings(const QString&) override { return new Group(&values); }
    LocalSettingsInterface* localSettings(const QString&) override { return nullptr; }
    QHash<QString, QVariant> values;
};

void searches(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    Settings settings;
    FakeApp app;
    FakeHux hux;
    hux.coreApp = &app;
    hux.settingsManager = &settings;
    const QStringList all { "a", "b", "c", "d" };
    const QStringList names = all.mid(0, uchar(bytes[0]) % 5);
    QVariantList requests;
    QByteArray rest = bytes.mid(1);
    for (int i = 0; i < 3 && !rest.isEmpty(); ++i) {
        const int n = qMin(rest.size(), int(uchar(rest[0])) * 4 + 1);
        requests << rest.mid(1, n - 1);
        rest = rest.mid(n);
    }
    settings.values.insert(QStringLiteral("requestNames"), names);
    settings.values.insert(QStringLiteral("requests"), requests);
    QVcaDataView view(&hux, QStringLiteral("VcaDataView"), nullptr, nullptr, QContextData());
    view.loadSettings();
    const int loaded = view.requestBox()->count();
    check(loaded == qMin(names.size(), requests.size()) && view.requests().size() == loaded);
    for (int i = 0; i < loaded; ++i) {
        check(view.requestBox()->itemText(i) == names[i]);
        view.requestActivated(i);
    }
    if (loaded > 0) {
        QVcaDataView::setPrompts({ {}, [](QWidget*, const QString&, const QString&) { return true; }, {}, {} });
        view.requestBox()->setCurrentIndex(loaded - 1);
        view.delRequest();
        QVcaDataView::setPrompts({});
        check(settings.values.value(QStringLiteral("requestNames")).toStringList().size()
            == settings.values.value(QStringLiteral("requests")).toList().size());
    }
}

struct Engine
{
    FakeApp app;
    QIoManager io;
    QMediaFrameAllocator frames;
    FakeHux hux;
    QVideoLayerVcaSettings settings { &hux };
    Engine()
    {
        io.init(&app);
        registerVcaMessages(&io);
        app.setIoManager(&io);
        app.setFrameAllocator(&frames);
        hux.coreApp = &app;
        registerVcaMetaAllocator(&frames, IfFrameMeta::VCA);
        registerVcaMetaAllocator(&frames, IfFrameMeta::OBJECTS);
    }
};

// A recorder's object that completes each command inside send with what the handler filled.
class Proxy : public QRefCounted<IfObjectProxy>
{
public:
    explicit Proxy(std::function<void(IfMsgBase*)> handler)
        : m_handler(std::move(handler))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return &m_notify; }
    void send(IfMsgBase* message) override
    {
        m_handler(message);
        message->setResult(true);
    }
    IfNotify* messageNotify() override { return &m_notify; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }

private:
    std::function<void(IfMsgBase*)> m_handler;
    QNotify m_notify;
};

template <class If> If* as(IfMsgBase* message)
{
    If* typed = nullptr;
    if (!message->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return nullptr;
    typed->release();
    return typed;
}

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

// The counters page's camera picture: a widget that keeps the properties it is given.
class CameraViews : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* l, GlobalSettingsInterface* g,
        const QContextData&) override
    {
        delete l;
        delete g;
        return new QWidget(parent);
    }
};

constexpr int Cameras = 3;
const QString kRecorder = QStringLiteral("kols.1");

// A recorder of three cameras with its analytics objects, whose answers the input gives.
struct Recorder
{
    FakeApp app;
    QIoManager io;
    Objects objects;
    QFakeClockScheduler main;
    std::unique_ptr<QDeviceManager> devices;
    QViewManager views;
    FakeHux hux;
    QVcaGetInfoRes info;
    QVcaGetCounterConfigRes counters;
    QList<QVcaSetCounterConfigReq> stored;
    QIfPtr<Proxy> vca;
    QIfPtr<Proxy> counterObject;

    Recorder()
    {
        io.init(&app);
        registerVcaMessages(&io);
        app.setName(QStringLiteral("hux"));
        app.setIoManager(&io);
        app.setObjects(&objects);
        devices.reset(new QDeviceManager(&main, &objects, nullptr));
        app.setDevices(devices.get());
        views.init();
        views.addFactory(QStringLiteral("video"), QString(), QString(), QString(), new CameraViews);
        hux.coreApp = &app;
        hux.viewManager = &views;
        IfDeviceInfo* raw = nullptr;
        check(devices->device(kRecorder, &raw) && raw);
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        check(device->loadSchema(QStringLiteral(
            "<device><types><type id=\"video\" name=\"Cameras\" liveMask=\"111\"><item number=\"0\" name=\"Gate\"/>"
            "<item number=\"1\" name=\"Hall\"/><item number=\"2\" name=\"Yard\"/></type></types></device>")));
        for (int n = 0; n < 3; ++n) {
            main.runPending();
            main.advance(1000);
        }
        vca = QIfPtr<Proxy>(new Proxy([this](IfMsgBase* m) {
            if (auto* get = as<IfVcaGetInfo>(m))
                get->res() = info;
        }));
        counterObject = QIfPtr<Proxy>(new Proxy([this](IfMsgBase* m) {
            if (auto* get = as<IfVcaGetCounterConfig>(m))
                get->res() = counters;
            else if (auto* set = as<IfVcaSetCounterConfig>(m))
                stored << set->req();
        }));
        objects.entries.insert(QStringLiteral("object.vca..") + kRecorder, vca.get());
        objects.entries.insert(QStringLiteral("object.vca.counters..") + kRecorder, counterObject.get());
        QVcaDataView::setPrompts({ {}, {}, [](QWidget*, int, const QString&, const QString&) { }, {} });
        QVcaCountersView::setPrompts({ {}, [](QWidget*, const QString&, const QString&) { return false; },
            [](QWidget*, const QString&, const QString&) { }, [](QWidget*, const QString&, const QString&) { } });
    }
};

// The names of the elements that exist on one of the cameras.
QSet<QString> namesOn(const QList<QVcaElementInfo>& elements, const QList<int>& cameras)
{
    QSet<QString> names;
    for (const QVcaElementInfo& e : elements)
        for (int c : cameras)
            if (c >= 0 && c < e.sources.size() && e.sources.at(c) != 0)
                names.insert(e.name);
    return names;
}

int countOn(const QList<QVcaElementInfo>& elements, const QList<int>& cameras)
{
    int n = 0;
    for (const QVcaElementInfo& e : elements)
        n += namesOn({ e }, cameras).isEmpty() ? 0 : 1;
    return n;
}

QList<int> checkedCameras(const QListWidget* sources)
{
    QList<int> out;
    for (int i = 0; i < sources->count(); ++i)
        if (sources->item(i)->checkState() == Qt::Checked)
            out << sources->item(i)->data(Qt::UserRole).toInt();
    return out;
}

void checkAll(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Checked);
}

// Every list of the search view against the answer, for the checked cameras.
void checkSearchLists(const QVcaDataView& view, const QVcaGetInfoRes& info)
{
    const QList<int> cameras = checkedCameras(view.sourcesList());
    check(view.rulesList()->count() == countOn(info.rules, cameras));
    check(view.zonesList()->count() == countOn(info.zones, cameras));
    check(view.classesList()->count() == countOn(info.classes, cameras));
    const QSet<QString> rules = namesOn(info.rules, cameras);
    for (int i = 0; i < view.rulesList()->count(); ++i)
        check(rules.contains(view.rulesList()->item(i)->data(Qt::UserRole).toString()));
}

// Rule trees of a counter page: only rules of the camera shown, checked ones enabled.
void checkRuleTrees(const QVcaCountersView& page, const QVcaGetInfoRes& info, int camera)
{
    const QSet<QString> rules = camera < 0 ? QSet<QString>() : namesOn(info.rules, { camera });
    for (QTreeWidget* tree : { page.incRules(), page.decRules() }) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            check(rules.contains(item->text(0)));
            check(item->checkState(0) != Qt::Checked || !item->isDisabled());
        }
    }
}

int shownCamera(const QVcaCountersView& page, Recorder& r)
{
    const QString object = page.cameraBox()->selectedObject();
    return object.isEmpty() ? -1 : r.devices->channelInfo(object).number;
}

void catalogue(Recorder& r, const QByteArray& bytes)
{
    QBinIoReader reader(bytes);
    r.info = QVcaGetInfoRes();
    reader.read(r.info);
    // Ten thousand entries show any fault of the lists; more only slow the run.
    if (r.info.types.size() + r.info.rules.size() + r.info.zones.size() + r.info.classes.size() > 10000)
        return;
    {
        QVcaDataView view(&r.hux, QStringLiteral("VcaDataView.object.vca..") + kRecorder, nullptr, nullptr, QContextData());
        view.show();
        check(view.sourcesList()->count() == Cameras);
        check(view.typesList()->count() == r.info.types.size());
        checkSearchLists(view, r.info);
        view.sourcesList()->item(0)->setCheckState(Qt::Unchecked);
        checkSearchLists(view, r.info);
        for (QListWidget* list : { view.rulesList(), view.zonesList(), view.classesList(), view.typesList() })
            checkAll(list);
        const QVcaQueryReq req = view.requestFromControls();
        const QList<int> cameras = checkedCameras(view.sourcesList());
        const QSet<QString> rules = namesOn(r.info.rules, cameras);
        for (const QString& rule : req.rules)
            check(rules.contains(rule));
        QSet<QString> types;
        for (const QVcaIdName& t : r.info.types)
            types.insert(t.id);
        for (const QString& type : req.types)
            check(types.contains(type));
    }
    QVcaCounterConfig counter;
    counter.name = QStringLiteral("In");
    for (const QVcaElementInfo& rule : r.info.rules.mid(0, 4))
        counter.incRules << QVcaCounterRule { 1, rule.name };
    counter.camera.number = 1;
    r.counters.config = { counter };
    QWidget host;
    QVcaCountersView page(&r.hux, QStringLiteral("VcaCountersView.object.vca.counters..") + kRecorder, nullptr,
        nullptr, QContextData(), &host);
    page.countersList()->setCurrentRow(0);
    checkRuleTrees(page, r.info, shownCamera(page, r));
}

void counterList(Recorder& r, const QByteArray& bytes)
{
    QBinIoReader reader(bytes);
    r.counters = QVcaGetCounterConfigRes();
    reader.read(r.counters);
    if (r.counters.config.size() > 2000)
        return;
    QVcaElementInfo door { 1, QStringLiteral("Door"), QByteArray("\1\1", 2) };
    QVcaElementInfo fence { 2, QStringLiteral("Fence"), QByteArray("\0\1\1", 3) };
    QVcaElementInfo in { 3, QStringLiteral("In"), QByteArray("\1", 1) };
    r.info = QVcaGetInfoRes();
    r.info.rules = { door, fence, in };
    r.stored.clear();
    QMap<QString, QVcaCounterConfig> answered;
    for (const QVcaCounterConfig& c : r.counters.config)
        answered.insert(c.name, c);
    QWidget host;
    QVcaCountersView page(&r.hux, QStringLiteral("VcaCountersView.object.vca.counters..") + kRecorder, nullptr,
        nullptr, QContextData(), &host);
    QListWidget* list = page.countersList();
    check(list->count() == answered.size());
    QWidget* video = page.videoView();
    check(video);
    // Only the first hundred are shown one by one: each showing rebuilds the page.
    QSet<QString> shown;
    for (int i = 0; i < qMin(list->count(), 100); ++i) {
        const QString name = list->item(i)->text();
        check(answered.contains(name));
        list->setCurrentRow(i);
        if (name.isEmpty())
            continue;
        shown.insert(name);
        const QVcaRect rect = answered.value(name).camera.rect;
        const bool osd = rect.x2 > rect.x1 && rect.y2 > rect.y1;
        check(page.osdBox()->isChecked() == osd);
        if (osd)
            check(video->property("overlayRect").toRect() == QRect(QPoint(rect.x1, rect.y1), QPoint(rect.x2, rect.y2)));
        checkRuleTrees(page, r.info, shownCamera(page, r));
    }
    page.applyChanges();
    check(r.stored.size() == 1);
    QSet<QString> names;
    for (const QVcaCounterConfig& c : r.stored.first().config) {
        check(answered.contains(c.name) && !names.contains(c.name));
        names.insert(c.name);
        if (!shown.contains(c.name))
            continue;
        const QVcaRect& rect = c.camera.rect;
        const QVcaRect& before = answered[c.name].camera.rect;
        const bool off = rect.x1 == 0 && rect.y1 == 0 && rect.x2 == 0 && rect.y2 == 0;
        const bool asAnswered = rect.x1 == before.x1 && rect.y1 == before.y1 && rect.x2 == before.x2 && rect.y2 == before.y2;
        check(off || (asAnswered && rect.x2 > rect.x1 && rect.y2 > rect.y1));
        for (const QList<QVcaCounterRule>* rules : { &c.incRules, &c.decRules })
            for (const QVcaCounterRule& rule : *rules)
                check(rule.camera == c.camera.number && namesOn(r.info.rules, { rule.camera }).contains(rule.rule));
    }
    check(names.size() == answered.size());
}

Recorder& recorder()
{
    static Recorder* r = new Recorder;
    return *r;
}

void draw(Engine& e, IfFrame* frame)
{
    for (const QRect& rect : { QRect(0, 0, 640, 480), QRect(5, 5, 10, 10) }) {
        TestDisplay display;
        Renderer renderer;
        renderer.tile = rect;
        TestDisplay::Area area;
        area.rect = rect;
        area.video = true;
        display.areas << area;
        display.renderer = &renderer;
        QWidget widget;
        QVideoLayerVca layer(&e.hux, &widget, &display, &e.settings);
        layer.start(nullptr);
        layer.areasChanged();
        layer.resized();
        layer.frame(0, frame);
        layer.render();
        layer.frame(0, frame);
        layer.render();
        check(layer.labelCount(0) <= QVideoLayerVca::MaxLabels);
        check(rect.height() >= 25 || layer.labelCount(0) == 0);
        check(renderer.outlines <= 2 * 2 * 2 * QVideoLayerVca::MaxBoxes);
        layer.stop();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    qSetAssertSink(&quiet);
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Engine* engine = new Engine;
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    switch (data[0] % 5) {
    case 2:
        searches(bytes);
        return 0;
    case 3:
        catalogue(recorder(), bytes);
        return 0;
    case 4:
        counterList(recorder(), bytes);
        return 0;
    default:
        break;
    }
    IfFrame* made = nullptr;
    if (!engine->frames.allocate(16, &made) || !made)
        return 0;
    const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(made);
    if (data[0] % 5 == 0) {
        metaFromBytes(&engine->frames, frame->meta(), bytes);
    } else {
        IfVcaMetaMsg* m = nullptr;
        if (!engine->io.create(&m) || !m)
            return 0;
        const QIfPtr<IfVcaMetaMsg> meta = QIfPtr<IfVcaMetaMsg>::adopt(m);
        QBinIoReader reader(bytes);
        meta->readData(reader);
        frame->meta()->setExData(IfFrameMeta::VCA, meta.get());
        frame->meta()->setExData(IfFrameMeta::OBJECTS, meta.get());
    }
    draw(*engine, frame.get());
    return 0;
}

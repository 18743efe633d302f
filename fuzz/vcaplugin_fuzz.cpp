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
//   search is one of the stored names, and the store is written back consistent.

#include "channels/qframemetadatablock.h"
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

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <cstdlib>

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
    if (data[0] % 3 == 2) {
        searches(bytes);
        return 0;
    }
    IfFrame* made = nullptr;
    if (!engine->frames.allocate(16, &made) || !made)
        return 0;
    const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(made);
    if (data[0] % 3 == 0) {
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

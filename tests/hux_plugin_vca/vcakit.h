#pragma once

// The analytics GUI tests' bench: an engine root with a real message registry (the vca family),
// the engine's object registry with a scheduler object served by a fake provider on a queue of its
// own, a real media frame allocator whose metadata slots the tests fill, a display factory with its
// overlay switch, test displays with a renderer that records outlines and trails, and global
// settings groups kept in memory.

#include "../hux_base/videotestdisplay.h"
#include "../hux_base/videotestrenderer.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "interfaces/ifframe.h"
#include "interfaces/settingsinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "devices/qconfigiteminfo.h"
#include "qmediaframeallocator.h"
#include "vca/qvcamessages.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace VcaKit {

// A global group over a store the test keeps; writes only under the write lock, which it refuses
// until the group was made valid or while the store says so.
class MemoryGroup : public QObject, public GlobalSettingsInterface
{
public:
    struct Store
    {
        QHash<QString, QVariant> values;
        bool refuseLock = false;
        int commits = 0;
    };
    explicit MemoryGroup(Store* store)
        : m_store(store)
    {
    }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override { m_store->values.clear(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (m_locked)
            m_store->values.insert(key, value);
    }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->values.value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { m_store->values = values; }
    QHash<QString, QVariant> values() override { return m_store->values; }
    void setObject(PersistentObjectInterface*) override { }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return true; }
    void load() override { }
    bool setModified() override { return lockForWrite(); }
    void setValid() override { m_valid = true; }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return m_locked = m_valid && !m_store->refuseLock; }
    bool commit() override
    {
        ++m_store->commits;
        m_locked = false;
        return true;
    }
    bool canLockForWrite() override { return m_valid && !m_store->refuseLock; }
    bool isLockedForWrite() override { return m_locked; }
    QStringList allKeys() override { return m_store->values.keys(); }

private:
    Store* m_store;
    bool m_locked = false;
    bool m_valid = false;
};

class Settings : public SettingsManagerInterface
{
public:
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        asked << group;
        return new MemoryGroup(&stores[group]);
    }
    LocalSettingsInterface* localSettings(const QString&) override { return nullptr; }
    std::map<QString, MemoryGroup::Store> stores;
    QStringList asked;
};

class DisplayFactory : public VideoDisplayFactoryInterface
{
public:
    ~DisplayFactory() override
    {
        for (auto& f : factories)
            delete f.second;
    }
    void setKeepAspectRatio(bool) override { }
    bool keepAspectRatio() const override { return false; }
    void setDisableOverlays(bool disable) override { disabled = disable; }
    bool disableOverlays() const override { return disabled; }
    void setRendererFactory(VideoRendererFactoryInterface* factory) override { delete factory; }
    void registerLayerFactory(int priority, VideoLayerFactoryInterface* factory) override
    {
        if (factory)
            factories.push_back({ priority, factory });
    }
    VideoDisplayInterfaceEx* createDisplay(HuxInterface*, GridLayoutSettingsInterfaceEx*, QWidget*, const QContextData&) override
    {
        return nullptr;
    }
    bool disabled = false;
    std::vector<std::pair<int, VideoLayerFactoryInterface*>> factories;
};

// The recording renderer that also keeps every outline and trail, and where each RGB texture was
// last drawn.
class Renderer : public RecordingRenderer
{
public:
    class Placed : public TextureRGB
    {
    public:
        using TextureRGB::TextureRGB;
        bool draw(const QPoint& topLeft, double opacity) override
        {
            at = topLeft;
            ++draws;
            return TextureRGB::draw(topLeft, opacity);
        }
        QPoint at { -1, -1 };
        int draws = 0;
    };
    struct Outline
    {
        QRectF rect;
        QColor colour;
    };
    struct Trail
    {
        QVector<QPoint> points;
        QColor colour;
        QRect rect;
    };
    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override
    {
        auto* texture = new Placed(this, rgbTextures++, QSize(cx, cy));
        rgbMade.push_back(texture);
        return texture;
    }
    void drawRect(const QRectF& rect, const QColor& colour) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        outlines.push_back({ rect, colour });
    }
    void drawPolylineScaled(const qint16* points, int count, const QColor& colour, const QRect& rect) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        Trail t { {}, colour, rect };
        for (int i = 0; i < count; ++i)
            t.points << QPoint(points[2 * i], points[2 * i + 1]);
        trails.push_back(t);
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        outlines.clear();
        trails.clear();
    }
    std::mutex mutex;
    std::vector<Outline> outlines;
    std::vector<Trail> trails;
};

// A layout whose source areas the test sets (the whole picture unless set).
class Layout : public QObject, public VideoDisplayLayoutInterface
{
public:
    void gridData(QSize&, QList<QRect>&) const override { }
    QString view(int) const override { return {}; }
    int stream(int) const override { return 0; }
    QHash<QString, QVariant> context(int) const override { return {}; }
    QRect zoom(int area) const override { return zooms.value(area, QRect(0, 0, 10000, 10000)); }
    QObject* signalSource() override { return this; }
    QHash<int, QRect> zooms;
};

class Display : public TestDisplay
{
public:
    QHash<QString, QVariant> params() const override { return properties; }
    QHash<QString, QVariant> properties;
};

// One display of areas of the given rectangles, with its renderer, layout and widget.
struct Tiles
{
    explicit Tiles(const QList<QRect>& rects)
    {
        for (const QRect& r : rects) {
            TestDisplay::Area a;
            a.rect = r;
            a.video = true;
            display.areas << a;
        }
        display.renderer = &renderer;
        display.layout = &layout;
    }
    Display display;
    Renderer renderer;
    Layout layout;
    QWidget widget;
};

inline QVcaObjectItem object(QVcaRect rect, const QString& rule = QString(), int metaType = 0)
{
    QVcaObjectItem item;
    item.rect = rect;
    item.ruleName = rule;
    item.metaType = metaType;
    return item;
}

inline QByteArray trail(const QVector<QPoint>& points)
{
    QByteArray bytes;
    for (const QPoint& p : points) {
        const qint16 xy[2] = { qint16(p.x()), qint16(p.y()) };
        bytes.append(reinterpret_cast<const char*>(xy), sizeof xy);
    }
    return bytes;
}

class Fixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        io.init(&app);
        registerVcaMessages(&io);
        app.setName(QStringLiteral("hux"));
        app.setIoManager(&io);
        app.setObjects(&registry);
        app.setFrameAllocator(&frames);
        for (const char* prefix : { "object", "scheduler" })
            registry.registerObject(QLatin1String(prefix),
                QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.settingsManager = &settings;
        hux.videoFactory = &factory;
    }
    void TearDown() override
    {
        provider.reset();
        io.exit();
    }

    QIfPtr<IfVcaMetaMsg> meta(const QList<QVcaObjectItem>& items)
    {
        IfVcaMetaMsg* m = nullptr;
        EXPECT_TRUE(io.create(&m));
        m->data().data.items = items;
        return QIfPtr<IfVcaMetaMsg>::adopt(m);
    }
    // A real frame whose VCA and OBJECTS slots hold the messages (none: the slot stays empty).
    QIfPtr<IfFrame> frame(IfVcaMetaMsg* vca, IfVcaMetaMsg* objects = nullptr)
    {
        IfFrame* f = nullptr;
        EXPECT_TRUE(frames.allocate(16, &f));
        if (vca)
            f->meta()->setExData(IfFrameMeta::VCA, vca);
        if (objects)
            f->meta()->setExData(IfFrameMeta::OBJECTS, objects);
        return QIfPtr<IfFrame>::adopt(f);
    }
    // Serves the named object with the reply (run on the provider's queue for every message).
    void serve(const QString& name, std::function<void(IfMsgBase*)> reply)
    {
        provider = std::make_unique<FakeIoProvider>(&providerQueue, QConfigItemInfo(name).device);
        ASSERT_TRUE(provider->bind(&registry, name));
        provider->setReply(std::move(reply));
        providerQueue.waitIdle();
    }

    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    QMediaFrameAllocator frames;
    QFakeThreadQueue providerQueue;
    std::unique_ptr<FakeIoProvider> provider;
    Settings settings;
    DisplayFactory factory;
    FakeHux hux;
};

} // namespace VcaKit

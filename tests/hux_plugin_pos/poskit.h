#pragma once

// The POS tests' fixture: an engine root with a real message registry (the pos family registered)
// and a registry of named test objects, an administrator that logs in and out, a display factory
// with its overlay switch, displays of hux_base's test display with a recording renderer, camera
// channels that keep their overlay settings, and real media frames whose receipt slots the test
// fills.

#include "../hux_base/videotestdisplay.h"
#include "../hux_base/videotestrenderer.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "interfaces/admininterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "objects/qiomanager.h"
#include "pos/qposmessages.h"
#include "qmediaframeallocator.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <mutex>

namespace PosKit {

class Admin : public AdminManagerInterface
{
public:
    void setLoginAllowed(bool) override { }
    bool isLoginAllowed() const override { return true; }
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    void setPassword(const QString&) override { }
    bool logIn(const QString&) override { return loggedIn = true; }
    void logOut() override { loggedIn = false; }
    bool isLoggedIn() const override { return loggedIn; }
    bool checkAccess(QWidget*) override { return loggedIn; }
    bool loggedIn = false;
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

// A camera channel that keeps its overlay settings as a device settings object does: data hands
// out the kept message (one reference), setData keeps the message it is given.
class Channel : public QRefCounted<IfVideoChannel>
{
public:
    explicit Channel(const QString& name)
        : m_name(name)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfVideoChannel, IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    int streamCount() const override { return 1; }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return &m_notify; }
    void send(IfMsgBase*) override { }
    IfNotify* messageNotify() override { return &m_notify; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }
    QString name() const override { return m_name; }

    void setData(IfMsg* message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++setDataCalls;
        IfPosOverlaySettings* settings = nullptr;
        if (message && message->queryInterface(IfPosOverlaySettings::IID, reinterpret_cast<void**>(&settings)))
            kept = QIfPtr<IfPosOverlaySettings>::adopt(settings);
    }
    bool data(const QGuid& iid, void** out) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!kept || iid != IfPosOverlaySettings::IID || !out)
            return false;
        kept->addRef();
        *out = kept.get();
        return true;
    }

    QIfPtr<IfPosOverlaySettings> kept;
    int setDataCalls = 0;

private:
    QString m_name;
    std::mutex m_mutex;
    QNotify m_notify;
};

// Named objects for object(): the channels of the test.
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

class PosHux : public FakeHux
{
public:
    PosHux()
    {
        adminManager = &adminImpl;
        videoFactory = &factoryImpl;
    }
    Admin adminImpl;
    DisplayFactory factoryImpl;
};

// The recording renderer whose RGB textures also keep where they were last drawn.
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
            return TextureRGB::draw(topLeft, opacity);
        }
        QPoint at { -1, -1 };
    };
    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override
    {
        auto* texture = new Placed(this, rgbTextures++, QSize(cx, cy));
        rgbMade.push_back(texture);
        return texture;
    }
    Placed* last() const { return rgbMade.empty() ? nullptr : static_cast<Placed*>(rgbMade.back()); }
};

// One display: areas of the given rectangles; a non-empty name gives the area that channel.
struct Display
{
    Display(const QList<QRect>& rects, const QList<Channel*>& channels)
    {
        for (int i = 0; i < rects.size(); ++i) {
            TestDisplay::Area a;
            a.rect = rects[i];
            Channel* c = channels.value(i);
            a.channel = c;
            a.name = c ? c->name() : QString();
            display.areas << a;
        }
        display.renderer = &renderer;
    }
    TestDisplay display;
    Renderer renderer;
    QWidget widget;
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        io.init(&app);
        registerPosMessages(&io);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setFrameAllocator(&frames);
        hux.coreApp = &app;
    }
    void TearDown() override { io.exit(); }

    // A camera channel registered under its name, keeping settings unless without.
    QIfPtr<Channel> channel(const QString& name, bool withSettings = true)
    {
        QIfPtr<Channel> c(new Channel(name));
        if (withSettings)
            c->kept = settings(QPosOverlayData());
        objects.entries.insert(name, c.get());
        held << c;
        return c;
    }
    QIfPtr<IfPosOverlaySettings> settings(const QPosOverlayData& data)
    {
        IfPosOverlaySettings* s = nullptr;
        EXPECT_TRUE(io.create(&s));
        s->data() = data;
        return QIfPtr<IfPosOverlaySettings>::adopt(s);
    }
    QIfPtr<IfPosMetaMsg> receipt(int terminal, const QStringList& lines)
    {
        IfPosMetaMsg* m = nullptr;
        EXPECT_TRUE(io.create(&m));
        m->data().posId = terminal;
        m->data().lines = lines;
        return QIfPtr<IfPosMetaMsg>::adopt(m);
    }
    // A real frame whose receipt slot holds the message (none: the slot stays empty).
    QIfPtr<IfFrame> frame(int slot, IfPosMetaMsg* message)
    {
        IfFrame* f = nullptr;
        EXPECT_TRUE(frames.allocate(16, &f));
        if (message)
            f->meta()->setExData(slot, message);
        return QIfPtr<IfFrame>::adopt(f);
    }

    FakeApp app;
    QIoManager io;
    Objects objects;
    QMediaFrameAllocator frames;
    PosHux hux;
    QList<QIfPtr<Channel>> held;
};

} // namespace PosKit

#pragma once

// The overlay tests' fixture: a running engine whose settings folder is a temporary one (so the
// group "overlayImage" is the file <settings>/core/overlayImage.ini), an administrator that logs in
// and out, a display factory with its overlay switch, and displays of hux_base's test display with
// a recording renderer whose textures can be refused.

#include "../hux_base/videotestdisplay.h"
#include "../hux_base/videotestrenderer.h"
#include "app/qapp.h"
#include "fakehux.h"
#include "interfaces/admininterface.h"
#include "qoverlayimagestore.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace OverlayKit {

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

// A renderer that refuses new textures while `refuse` is set.
class Renderer : public RecordingRenderer
{
public:
    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override
    {
        asked.push_back(QSize(cx, cy));
        return refuse ? nullptr : RecordingRenderer::createTextureRGB(cx, cy);
    }
    bool refuse = false;
    std::vector<QSize> asked;
};

// The cells' object names, as a layout gives them.
class Layout : public VideoDisplayLayoutInterface
{
public:
    void gridData(QSize&, QList<QRect>&) const override { }
    QString view(int area) const override { return views.value(area); }
    int stream(int) const override { return 0; }
    QHash<QString, QVariant> context(int) const override { return {}; }
    QObject* signalSource() override { return &source; }
    QStringList views;
    QObject source;
};

// One display: areas of the given rectangles showing the given object names (empty: no video).
struct Display
{
    Display(const QList<QRect>& rects, const QStringList& names)
    {
        layout.views = names;
        for (int i = 0; i < rects.size(); ++i) {
            TestDisplay::Area a;
            a.rect = rects[i];
            a.name = names.value(i);
            a.video = !names.value(i).isEmpty();
            display.areas << a;
        }
        display.renderer = &renderer;
        display.layout = &layout;
    }
    TestDisplay display;
    Renderer renderer;
    Layout layout;
    QWidget widget;
};

class OverlayHux : public FakeHux
{
public:
    OverlayHux()
    {
        adminManager = &adminImpl;
        videoFactory = &factoryImpl;
    }
    Admin adminImpl;
    DisplayFactory factoryImpl;
};

// Decodes in the caller, at once: the tests that are not about the store's own thread read as if
// every picture were ready when first asked.
inline void decodeInline(QOverlayImageStore& store)
{
    store.setRunner([](std::function<void()> job) { job(); });
}

inline QString writePicture(const QString& path, const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    return path;
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app.reset(new QApp(dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
                QStringLiteral("-log_path"), dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        app->init();
        hux.coreApp = app.get();
    }
    void TearDown() override
    {
        if (app)
            app->exit();
        app.reset();
    }
    QString iniPath() const { return dir.path() + "/settings/core/overlayImage.ini"; }
    QString picture(const QString& name, const QSize& size, const QColor& colour = Qt::red) const
    {
        return writePicture(dir.path() + "/" + name, size, colour);
    }

    QTemporaryDir dir;
    std::unique_ptr<QApp> app;
    OverlayHux hux;
};

} // namespace OverlayKit

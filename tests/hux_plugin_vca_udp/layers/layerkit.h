#pragma once

// The UDP analytics layers' tests: the plugin's test engine with fake analytics managers, a display
// from a table (one area or several, a layout that may zoom an area), a renderer that paints into a
// picture and records the calibration it is asked to draw, the administrator and the input context.

#include "../drawing/imagerenderer.h"
#include "../vcaudpkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "videotestdisplay.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

#include <set>

class TestInputContext : public InputDeviceContextInterface
{
public:
    InputContext context() const override { return current; }
    QString contextTitle(InputContext) const override { return QString(); }
    QString contextName(InputContext) const override { return QString(); }
    InputContext contextFromName(const QString&) const override { return InputContextDefault; }
    void setContext(const QString&) override { }
    void setContext(InputContext c) override { current = c; }
    void setTemporaryTextContext() override { }
    void restoreContext() override { }
    InputContext current = InputContextDefault;
};

// A layout whose listed areas are digitally zoomed.
class ZoomLayout : public VideoDisplayLayoutInterface
{
public:
    void gridData(QSize&, QList<QRect>&) const override { }
    QString view(int) const override { return QString(); }
    int stream(int) const override { return 0; }
    QHash<QString, QVariant> context(int) const override { return {}; }
    bool isZoom(int area) const override { return zoomed.count(area) > 0; }
    QObject* signalSource() override { return &source; }
    std::set<int> zoomed;
    QObject source;
};

// The display's copies of the login and the input context, which the drawing reads.
class LayerDisplay : public TestDisplay
{
public:
    int inputContext() const override { return context; }
    int context = 0;
};

// Draws into a picture; remembers each calibration drawn.
class CalibrationRenderer : public ImageRenderer
{
public:
    using ImageRenderer::ImageRenderer;
    void drawCalibration(const QMatrix4x4& m, const QPointF& ground) override
    {
        matrices.push_back(m);
        grounds.push_back(ground);
    }
    std::vector<QMatrix4x4> matrices;
    std::vector<QPointF> grounds;
};

class LayerTest : public VcaUdpTest
{
public:
    void SetUp() override
    {
        VcaUdpTest::SetUp();
        hux.inputContext = &input;
        hux.adminManager.logInWithoutPassword();
        display.admin = true;
        display.renderer = &renderer;
        display.layout = &layout;
        // Cameras 0..3 of server 1 can be configured, camera 5 cannot.
        IfDeviceInfo* device = nullptr;
        ASSERT_TRUE(client.devices->device(vcaDevice(1), &device));
        for (int n : { 0, 1, 2, 3, 5 }) {
            device->setMaskBit(QStringLiteral("video"), n, true, 1, -1);
            if (n != 5)
                device->addItemProperty(QStringLiteral("video"), n, QStringLiteral("vcaConfig"));
        }
        device->release();
    }

    // One area per channel, side by side, each w x h.
    void showChannels(const QList<int>& cameras, int w = 640, int h = 480)
    {
        display.areas.clear();
        int x = 0;
        for (int camera : cameras) {
            TestDisplay::Area area;
            area.rect = QRect(x, 0, w, h);
            area.name = vcaChannel(camera);
            area.video = true;
            display.areas << area;
            x += w;
        }
    }

    // The channel as the manager holds it.
    void serve(int camera, const QList<QVcaUdpZone>& zones, const QList<QVcaUdpRule>& rules = {},
        const QVcaUdpChannelInfo& info = QVcaUdpChannelInfo())
    {
        QVcaUdpGetChannelConfigRes config;
        config.channelInfo = info;
        config.channelInfo.videoChannel = camera;
        config.zones = zones;
        config.rules = rules;
        manager().setChannelConfig(camera, config);
    }

    static void runQueued() { QCoreApplication::processEvents(); }

    static QMouseEvent mouse(QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton
            : buttons & Qt::RightButton                          ? Qt::RightButton
                                                                 : Qt::LeftButton;
        return QMouseEvent(type, at, at, at, button, buttons, Qt::NoModifier);
    }
    template <class Layer>
    static bool press(Layer& layer, const QPointF& at, Qt::MouseButtons b = Qt::LeftButton)
    {
        QMouseEvent e = mouse(QEvent::MouseButtonPress, at, b);
        return layer.handleEvent(&e);
    }
    template <class Layer> static bool move(Layer& layer, const QPointF& at)
    {
        QMouseEvent e = mouse(QEvent::MouseMove, at, Qt::LeftButton);
        return layer.handleEvent(&e);
    }
    template <class Layer> static bool release(Layer& layer, const QPointF& at)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return layer.handleEvent(&e);
    }
    template <class Layer> static bool doubleClick(Layer& layer, const QPointF& at)
    {
        QMouseEvent e = mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        return layer.handleEvent(&e);
    }
    template <class Layer> static bool wheel(Layer& layer, const QPoint& at, const QPoint& delta)
    {
        QWheelEvent e { QPointF(at), QPointF(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false };
        return layer.handleEvent(&e);
    }

    TestInputContext input;
    ZoomLayout layout;
    LayerDisplay display;
    CalibrationRenderer renderer { QSize(1280, 480) };
};

inline QList<QPair<int, int>> pointsOf(const QVcaUdpZone& zone)
{
    QList<QPair<int, int>> out;
    for (const QVcaUdpPoint& p : zone.points)
        out << qMakePair(p.x, p.y);
    return out;
}

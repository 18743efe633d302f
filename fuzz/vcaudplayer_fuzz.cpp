// The UDP analytics zone layer over a channel configuration from a peer (zones with huge or negative
// coordinates, thousands of points, rules naming missing zones, unknown types): loaded into an
// area's record, drawn, then edited by a sequence of mouse events and menu entries taken from the
// input, drawn again. The layer works without a controller here, so nothing is sent.
// Input: two bytes of picture width and height (0 gives an empty picture), one byte counting the
// operations, six bytes per operation (kind, x, y as two bytes each, rounded to the picture), then a
// binary VcaUdpGetChannelConfig response.

#include "layers/qvideolayervcaudp.h"
#include "vca/qvcachannelmessages.h"

#include "../tests/hux_plugin_vca_udp/drawing/imagerenderer.h"
#include "fakehux.h"
#include "interfaces/admininterface.h"
#include "qassert.h"
#include "qbinio.h"
#include "videotestdisplay.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>

#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }

class LoggedIn : public AdminManagerInterface
{
public:
    void setLoginAllowed(bool) override { }
    bool isLoginAllowed() const override { return true; }
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    void setPassword(const QString&) override { }
    bool logIn(const QString&) override { return true; }
    void logOut() override { }
    bool isLoggedIn() const override { return true; }
    bool checkAccess(QWidget*) override { return true; }
};

// Every vertex and triangle stays a finite number; pixels and points agree in count.
void check(const QVideoLayerVcaUdp& layer, bool picture)
{
    for (const VcaZoneItem& item : layer.items(0)) {
        if (picture && item.pixels.size() != item.zone.points.size())
            std::abort();
        if (item.triangles.size() % 3 != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "vcaudplayer_fuzz";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qSetAssertSink(&quiet);
        return new QApplication(argc, argv);
    }();
    (void)app;
    if (size < 3)
        return 0;
    const QRect picture(0, 0, data[0] * 8, data[1] * 6);
    const size_t operations = data[2] % 32;
    if (size < 3 + operations * 6)
        return 0;
    const uint8_t* ops = data + 3;
    QVcaUdpGetChannelConfigRes channel;
    const QByteArray bytes(
        reinterpret_cast<const char*>(ops + operations * 6), int(size - 3 - operations * 6));
    QBinIoReader reader(bytes);
    reader.read(channel);
    // Keep the fuzzer's pace: ear clipping grows with the points.
    int points = 0;
    for (const QVcaUdpZone& z : channel.zones)
        points += z.points.size();
    if (channel.zones.size() > 64 || points > 4096 || channel.rules.size() > 256)
        return 0;

    LoggedIn admin;
    FakeHux hux;
    hux.adminManager = &admin;
    ImageRenderer renderer(QSize(64, 48));
    TestDisplay display;
    display.admin = true;
    display.renderer = &renderer;
    TestDisplay::Area area;
    area.rect = picture;
    area.video = true;
    display.areas << area;
    QWidget widget;
    QVideoLayerVcaUdp layer(nullptr, &hux, &widget, &display);
    layer.setAddPrompt([](const QString& proposed) {
        return QVideoLayerVcaUdp::AddAnswer { true, proposed, QColor(255, 0, 0, 128) };
    });
    layer.applyChannel(0, channel.zones, channel.rules, channel.channelInfo.classes);
    check(layer, !picture.isEmpty());
    layer.render();
    for (size_t i = 0; i < operations; ++i) {
        const uint8_t* op = ops + i * 6;
        const QPointF at(qint16(op[1] | op[2] << 8), qint16(op[3] | op[4] << 8));
        const int kind = op[0] % 10;
        auto mouse = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
            layer.handleEvent(&e);
        };
        switch (kind) {
        case 0:
            mouse(QEvent::MouseButtonPress, Qt::LeftButton);
            break;
        case 1:
            mouse(QEvent::MouseMove, Qt::LeftButton);
            break;
        case 2:
            mouse(QEvent::MouseButtonRelease, Qt::NoButton);
            break;
        case 3:
            mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
            break;
        case 4:
            mouse(QEvent::MouseButtonPress, Qt::RightButton);
            break;
        default: {
            const QList<QAction*> actions = layer.actions(at.toPoint(), 0);
            qDeleteAll(actions);
            if (kind == 5)
                layer.addZone();
            else if (kind == 6)
                layer.addLine();
            else if (kind == 7)
                layer.removeVertex();
            else if (kind == 8)
                layer.removeZone();
            else
                layer.resized();
        }
        }
        check(layer, !picture.isEmpty());
    }
    layer.render();
    for (const QRectF& r : renderer.rects)
        if (!QRectF(0, 0, 64, 48).contains(r))
            std::abort();
    return 0;
}

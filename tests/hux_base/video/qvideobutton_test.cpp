// Video buttons: state, events and the observer as tables, the fade and growth on the display's
// ticks, and a button's face drawn through the real renderer under Xvfb.
#include "video/qvideobutton.h"

#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "glchildprocess.h"
#include "services/qactionmanager.h"
#include "actions/qactionvideobutton.h"
#include "qcontextdata.h"
#include "qgenericactionfactory.h"
#include "video/renderer/qvideorenderergl.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QAction>
#include <QtWidgets/QWidget>

#include <memory>

namespace {

class Recorder : public QVideoButtonObserver
{
public:
    void buttonPressed(QVideoButton* button) override { log += button == expected ? "P" : "p?"; }
    void buttonReleased(QVideoButton* button) override { log += button == expected ? "R" : "r?"; }
    QString log;
    QVideoButton* expected = nullptr;
};

bool send(QVideoButton& button, QEvent::Type type, const QPoint& pos, Qt::MouseButton which = Qt::LeftButton)
{
    QMouseEvent e(type, pos, type == QEvent::MouseMove ? Qt::NoButton : which,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(which), Qt::NoModifier);
    return button.event(&e);
}

} // namespace

TEST(QVideoButtonTest, EventsStatesAndTheObserver)
{
    enum Kind { Press, RightPress, Release, Double, Move, Show, Hide, Key };
    struct Step
    {
        Kind kind;
        QPoint pos;
        bool consumed;
    };
    struct Case
    {
        const char* name;
        QList<Step> steps;
        QString observed;
        bool pressed, hovered;
    };
    // The button covers (10, 10)..(41, 33).
    const QPoint in(20, 20), out(60, 20);
    const QList<Case> cases = {
        { "a hidden button takes nothing",
          { { Press, in, false }, { Release, in, false }, { Double, in, false }, { Move, in, false } }, "", false,
          false },
        { "press and release inside", { { Show, in, false }, { Press, in, true }, { Release, in, true } }, "PR",
          false, false },
        { "a release outside ends the press but is not taken",
          { { Show, in, false }, { Press, in, true }, { Release, out, false } }, "PR", false, false },
        { "a press outside or with another button is not taken",
          { { Show, in, false }, { Press, out, false }, { RightPress, in, false }, { Release, in, false } }, "",
          false, false },
        { "the edges count", { { Show, in, false }, { Press, { 41, 33 }, true }, { Release, { 10, 10 }, true } },
          "PR", false, false },
        { "a double click inside is taken", { { Show, in, false }, { Double, in, true }, { Double, out, false } }, "",
          false, false },
        { "moving in and out hovers", { { Show, in, false }, { Move, in, true }, { Move, out, false } }, "", false,
          false },
        { "hovering stays while inside", { { Show, in, false }, { Move, out, false }, { Move, in, true } }, "", false,
          true },
        { "hiding a pressed button releases it",
          { { Show, in, false }, { Move, in, true }, { Press, in, true }, { Hide, in, false }, { Release, in, false } },
          "PR", false, false },
        { "other events pass", { { Show, in, false }, { Key, in, false } }, "", false, false },
        { "held down", { { Show, in, false }, { Press, in, true } }, "P", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder observer;
        QVideoButton button;
        qint64 ticks = 0;
        observer.expected = &button;
        button.init(&observer, 7, QSize(32, 24), &ticks, nullptr);
        button.setPosition(QPoint(10, 10));
        for (const Step& s : c.steps) {
            bool consumed = false;
            switch (s.kind) {
            case Press:
                consumed = send(button, QEvent::MouseButtonPress, s.pos);
                break;
            case RightPress:
                consumed = send(button, QEvent::MouseButtonPress, s.pos, Qt::RightButton);
                break;
            case Release:
                consumed = send(button, QEvent::MouseButtonRelease, s.pos);
                break;
            case Double:
                consumed = send(button, QEvent::MouseButtonDblClick, s.pos);
                break;
            case Move:
                consumed = send(button, QEvent::MouseMove, s.pos);
                break;
            case Show:
                button.setVisible(true);
                break;
            case Hide:
                button.setVisible(false);
                break;
            case Key: {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
                consumed = button.event(&key);
                break;
            }
            }
            EXPECT_EQ(consumed, s.consumed) << "step " << int(s.kind);
        }
        EXPECT_EQ(observer.log, c.observed);
        EXPECT_EQ(button.isPressed(), c.pressed);
        EXPECT_EQ(button.isHovered(), c.hovered);
        EXPECT_EQ(button.type(), 7);
    }
}

TEST(QVideoButtonTest, FadesAndGrowsWithItsState)
{
    qint64 ticks = 0;
    QVideoButton button(nullptr, 0, QSize(32, 24), &ticks, nullptr);
    button.setPosition(QPoint(100, 50));
    const QRectF nominal(100, 50, 32, 24);
    EXPECT_EQ(button.opacity(), 0.0);
    EXPECT_EQ(button.drawnRect(), nominal);
    // Hovered and pressed stay false while hidden.
    button.setHovered(true);
    button.setPressed(true);
    EXPECT_FALSE(button.isHovered());
    EXPECT_FALSE(button.isPressed());

    struct Step
    {
        const char* name;
        void (*change)(QVideoButton&);
        qint64 ticks;
        double opacity;
        QRectF rect;
    };
    const QRectF grown(98, 48, 36, 28);
    const Step steps[] = {
        { "shown: fades to 0.4 at 0.02 a tick", [](QVideoButton& b) { b.setVisible(true); }, 10, 0.2, nominal },
        { "normal", nullptr, 10, 0.4, nominal },
        { "hovered: 0.8, no growth", [](QVideoButton& b) { b.setHovered(true); }, 20, 0.8, nominal },
        { "pressed: 1.0 and 2 px a side in 5 ticks", [](QVideoButton& b) { b.setPressed(true); }, 5, 0.9, grown },
        { "still pressed", nullptr, 5, 1.0, grown },
        { "hidden: fades out at the nominal size", [](QVideoButton& b) { b.setVisible(false); }, 5, 0.9, nominal },
        { "gone", nullptr, 45, 0.0, nominal },
        { "shown again with other opacities",
          [](QVideoButton& b) {
              b.setOpacities(1.0, 1.0, 0.9);
              b.setVisible(true);
          },
          45, 0.9, nominal },
    };
    for (const Step& s : steps) {
        if (s.change)
            s.change(button);
        ticks += s.ticks;
        EXPECT_NEAR(button.opacity(), s.opacity, 1e-9) << s.name;
        EXPECT_EQ(button.drawnRect(), s.rect) << s.name;
    }
    // Moving or resizing jumps, without animation.
    button.setGeometry(QPoint(0, 0), QSize(64, 64));
    EXPECT_EQ(button.drawnRect(), QRectF(0, 0, 64, 64));
    EXPECT_EQ(button.rect(), QRect(0, 0, 64, 64));
    // Without a texture nothing is drawn (and the missing texture is logged).
    button.render();
}

namespace {

class VideoButtonChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoButtonGl.OnDesktopAndEsUnderXvfb";
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(200, 100), 1);
        renderer->initialize();
    }
    void TearDown() override
    {
        button.releaseTexture();
        if (renderer)
            renderer->release();
    }
    QImage draw()
    {
        renderer->clear(QColor(0, 0, 0));
        button.render();
        return renderer->readBack();
    }

    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    qint64 ticks = 0;
    QVideoButton button;
};

} // namespace

TEST_F(VideoButtonChild, DISABLED_FaceFadesAndGrows)
{
    button.init(nullptr, 0, QSize(20, 20), &ticks, renderer.get());
    ASSERT_NE(button.texture(), nullptr);
    QImage face(20, 20, QImage::Format_RGBA8888);
    face.fill(QColor(250, 0, 0));
    ASSERT_TRUE(button.texture()->update(face));
    button.setPosition(QPoint(50, 40));
    // Hidden: nothing drawn.
    EXPECT_EQ(draw().pixelColor(60, 50).red(), 0);
    button.setVisible(true);
    ticks += 50;
    // Normal: 0.4 of the face over black, nothing outside.
    QImage image = draw();
    EXPECT_NEAR(image.pixelColor(60, 50).red(), 100, 3);
    EXPECT_EQ(image.pixelColor(49, 50).red(), 0);
    EXPECT_EQ(image.pixelColor(70, 50).red(), 0);
    // Pressed: fully opaque and 2 px larger on each side.
    button.setPressed(true);
    ticks += 50;
    image = draw();
    EXPECT_NEAR(image.pixelColor(60, 50).red(), 250, 3);
    EXPECT_NEAR(image.pixelColor(48, 50).red(), 250, 3);
    EXPECT_NEAR(image.pixelColor(71, 50).red(), 250, 3);
    EXPECT_EQ(image.pixelColor(46, 50).red(), 0);
}

TEST(VideoButtonGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoButtonChild.*"), 2, 180000);
}

namespace {

// An action as a plugin's factory makes it: its text is its name.
class NamedAction : public QAction
{
public:
    NamedAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
        setCheckable(name.startsWith(QLatin1String("Hold")));
        setToolTip(QStringLiteral("tip of ") + name);
    }
};

struct ActionRig
{
    ActionRig()
    {
        actions.addFactory(QStringLiteral("Plain"), QString(), QStringLiteral("Plain"), QString(),
                           new QGenericActionFactory<NamedAction>(&hux));
        actions.addFactory(QStringLiteral("Hold"), QString(), QStringLiteral("Hold"), QString(),
                           new QGenericActionFactory<NamedAction>(&hux));
        hux.actionManager = &actions;
    }
    FakeHux hux;
    QActionManager actions;
};

} // namespace

TEST(QActionVideoButtonTest, PressTriggersOrHoldsTheAction)
{
    struct Case
    {
        const char* name;
        bool made;
        const char* afterPress;   // triggers and toggles seen after the press
        const char* afterRelease; // and after the release
    };
    const Case cases[] = {
        { "Plain.snapshot", true, "T", "T" },
        { "Hold.talk", true, "1", "10" },
        { "Missing.thing", false, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionRig rig;
        QActionVideoButton button(&rig.hux, QString::fromLatin1(c.name));
        button.setTriggerDelay(0);
        ASSERT_EQ(button.action() != nullptr, c.made);
        EXPECT_EQ(button.actionName(), QString::fromLatin1(c.name));
        EXPECT_EQ(button.button()->toolTip, c.made ? QStringLiteral("tip of ") + c.name : QString());
        QString seen;
        if (button.action()) {
            // A toggle shows as its new state, a trigger as itself.
            QObject::connect(button.action(), &QAction::triggered, [&] { seen += QStringLiteral("T"); });
            QObject::connect(button.action(), &QAction::toggled,
                             [&](bool on) { seen += on ? QStringLiteral("1") : QStringLiteral("0"); });
        }
        qint64 ticks = 0;
        button.init(nullptr, &ticks, nullptr);
        button.setGeometry(QPoint(0, 0), QSize(32, 32));
        button.button()->setVisible(true);
        EXPECT_TRUE(send(*button.button(), QEvent::MouseButtonPress, { 10, 10 }));
        // The action runs later, from the event loop, never inside the event.
        EXPECT_EQ(seen, QString());
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, QString::fromLatin1(c.afterPress));
        EXPECT_TRUE(send(*button.button(), QEvent::MouseButtonRelease, { 10, 10 }));
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, QString::fromLatin1(c.afterRelease));
        button.release();
    }
}

TEST(QActionVideoButtonTest, StyleWidensTheButton)
{
    ActionRig rig;
    QActionVideoButton button(&rig.hux, QStringLiteral("Plain.snapshot"));
    qint64 ticks = 0;
    button.init(nullptr, &ticks, nullptr);
    button.setGeometry(QPoint(5, 6), QSize(40, 30));
    EXPECT_EQ(button.button()->rect(), QRect(5, 6, 40, 30));
    struct Case
    {
        int style;
        int width;
    };
    for (const Case& c : { Case { 2, 120 }, Case { 1, 80 }, Case { 0, 40 } }) {
        button.setStyle(c.style);
        EXPECT_EQ(button.style(), c.style);
        button.setGeometry(QPoint(5, 6), QSize(40, 30));
        EXPECT_EQ(button.button()->rect(), QRect(5, 6, c.width, 30)) << c.style;
    }
    button.release();
}

TEST_F(VideoButtonChild, DISABLED_ActionButtonFaceAndStyle)
{
    ActionRig rig;
    QActionVideoButton action(&rig.hux, QStringLiteral("Plain.snapshot"));
    QFakeClockScheduler video;
    action.init(&video, &ticks, renderer.get());
    action.setGeometry(QPoint(10, 10), QSize(64, 64));
    EXPECT_EQ(action.textureSize(), QSize(64, 64));
    action.button()->setVisible(true);
    ticks += 100;
    auto drawAction = [&] {
        renderer->clear(QColor(0, 0, 0));
        action.button()->render();
        return renderer->readBack();
    };
    // The white face inset by 4 at 0.9 opacity, transparent at the very edge.
    QImage image = drawAction();
    EXPECT_NEAR(image.pixelColor(42, 42).red(), 229, 4);
    EXPECT_LT(image.pixelColor(10, 10).red(), 20);
    // Icon and text: the texture is remade three cells wide on the video thread.
    action.setStyle(2);
    video.runPending();
    EXPECT_EQ(action.textureSize(), QSize(192, 64));
    EXPECT_EQ(action.button()->rect(), QRect(10, 10, 192, 64));
    ticks += 100;
    image = drawAction();
    EXPECT_NEAR(image.pixelColor(180, 20).red(), 229, 4);
    // The text is drawn in black on the white face.
    int dark = 0;
    for (int x = 80; x < 190; ++x)
        for (int y = 30; y < 55; ++y)
            dark += image.pixelColor(x, y).red() < 120;
    EXPECT_GT(dark, 20);
    action.release();
}

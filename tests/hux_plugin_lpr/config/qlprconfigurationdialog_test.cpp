// The camera dialog and the countries dialog: what each record field opens as and comes back as,
// the choice lists, the mask painted on the camera view, the test recognition; the countries'
// checks, their order and what closing without OK keeps.

#include "config/qlprconfigurationcountrydialog.h"
#include "config/qlprconfigurationdialog.h"
#include "lprconfigkit.h"
#include "messageboxcloser.h"
#include "video/qvideochannelview.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

using namespace lprconfigkit;
using lprkit::Device;

namespace {

QList<QLprChannelInfo> cameras() { return { named(4, QStringLiteral("Gate")), named(7, QStringLiteral("Yard")) }; }
QList<QLprChannelInfo> gates() { return { named(2, QStringLiteral("Barrier")), named(5, QStringLiteral("Door")) }; }
QList<QLprChannelInfo> inputs() { return { named(0, QStringLiteral("Loop")), named(3, QStringLiteral("Button")) }; }

struct DialogFixture : ::testing::Test
{
    ConfigBench bench;
    IfObjectProxy* proxy = nullptr;

    DialogFixture() { bench.registry.object(ConfigObject, &proxy); }
    ~DialogFixture() override
    {
        if (proxy)
            proxy->release();
    }
    void withCameraView()
    {
        bench.hux.viewManager.addFactory(QStringLiteral("video"), QString(), QString(), QString(),
            QVideoChannelView::factory(&bench.hux, 0), QString());
    }
    std::unique_ptr<QLprConfigurationDialog> open(const QLprChannelConfig& c,
        const QList<QLprChannelInfo>& cams = cameras(), const QList<QLprChannelInfo>& outs = gates(),
        const QList<QLprChannelInfo>& ins = inputs())
    {
        return std::make_unique<QLprConfigurationDialog>(nullptr, &bench.hux, Device, c, cams, outs, ins, proxy);
    }
    template <class T> static T* get(QDialog* d, const char* name)
    {
        T* w = d->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

QLprChannelConfig record(int number = 4)
{
    QLprChannelConfig c;
    c.number = number;
    c.gate = 2; // listed, as the input 0 is
    return c;
}

QStringList texts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

void drag(QWidget* view, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(view, &press);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(view, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(view, &release);
}

} // namespace

TEST_F(DialogFixture, FormTitleTabsAndListPrefixes)
{
    auto d = open(record());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Channel configuration"));
    EXPECT_FALSE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
    ASSERT_EQ(d->tabWidget()->count(), 4);
    EXPECT_EQ(d->tabWidget()->currentIndex(), 0);
    EXPECT_EQ(d->tabWidget()->tabText(2), QStringLiteral("Image configuration"));
    // The prefixes count the list's entries, not the device's numbers.
    EXPECT_EQ(texts(get<QComboBox>(d.get(), "cameraComboBox")), (QStringList { "C1 Gate", "C2 Yard" }));
    EXPECT_EQ(texts(get<QComboBox>(d.get(), "gateComboBox")), (QStringList { "O1 Barrier", "O2 Door" }));
    EXPECT_EQ(texts(get<QComboBox>(d.get(), "inputComboBox")), (QStringList { "IN1 Loop", "IN2 Button" }));
    EXPECT_EQ(texts(get<QComboBox>(d.get(), "directionComboBox")),
        (QStringList { "Not specified", "Entrance", "Exit" }));
    EXPECT_EQ(texts(get<QComboBox>(d.get(), "options")), (QStringList { "Off", "Contrast 1", "Contrast 2" }));
    EXPECT_EQ(get<QSpinBox>(d.get(), "maxDetectTime")->suffix(), QStringLiteral(" sec."));
    EXPECT_EQ(get<QSpinBox>(d.get(), "minRepeatCount")->prefix(), QStringLiteral("x "));
}

TEST_F(DialogFixture, UntouchedDialogReturnsTheRecordWithinItsControls)
{
    struct Case
    {
        const char* what;
        std::function<void(QLprChannelConfig&)> stored;
        std::function<void(QLprChannelConfig&)> back; // from the stored record
    };
    const auto same = [](QLprChannelConfig&) {};
    const Case cases[] = {
        { "every field inside its range",
            [](QLprChannelConfig& c) {
                c.direction = 2, c.trace = true, c.additionalSnapshotChannel = 7, c.additionalSnapshotStream = 2;
                c.openGate = true, c.gate = 5, c.videoResize = true, c.detectMotion = true, c.detectInput = true;
                c.input = 3, c.plateSnapshot = false, c.vehicleSnapshot = false, c.detectEvent = true;
                c.minLetterCount = 7, c.minRepeatCount = 2, c.maxRepeatCount = 0, c.maxDetectTime = 99;
                c.dissapearAfter = 0, c.ignoreWildcards = QStringLiteral("LI*;*UI;"), c.imageContrast = 1;
                c.options = 2;
            },
            same },
        { "no additional snapshot", [](QLprChannelConfig& c) { c.additionalSnapshotChannel = -1; }, same },
        { "additional snapshot on an unlisted camera", [](QLprChannelConfig& c) { c.additionalSnapshotChannel = 9; },
            [](QLprChannelConfig& c) { c.additionalSnapshotChannel = -1; } },
        { "direction outside 0 to 2", [](QLprChannelConfig& c) { c.direction = 3; },
            [](QLprChannelConfig& c) { c.direction = 0; } },
        { "negative direction", [](QLprChannelConfig& c) { c.direction = -4; },
            [](QLprChannelConfig& c) { c.direction = 0; } },
        { "tuning outside the spin boxes",
            [](QLprChannelConfig& c) {
                c.minLetterCount = 0, c.imageContrast = 150, c.maxDetectTime = 120, c.minRepeatCount = -3;
                c.dissapearAfter = 1000000;
            },
            [](QLprChannelConfig& c) {
                c.minLetterCount = 1, c.imageContrast = 100, c.maxDetectTime = 99, c.minRepeatCount = 1;
                c.dissapearAfter = 99;
            } },
        { "a gate no output has", [](QLprChannelConfig& c) { c.gate = 8; }, [](QLprChannelConfig& c) { c.gate = 2; } },
        { "an input no list entry has", [](QLprChannelConfig& c) { c.input = -1; },
            [](QLprChannelConfig& c) { c.input = 0; } },
        { "enhance outside the list", [](QLprChannelConfig& c) { c.options = 7; },
            [](QLprChannelConfig& c) { c.options = -1; } },
    };
    for (const Case& k : cases) {
        QLprChannelConfig stored = record();
        k.stored(stored);
        QLprChannelConfig expected = stored;
        k.back(expected);
        // Without a camera view the stream and the mask come back as they came.
        stored.stream = 1;
        expected.stream = 1;
        auto d = open(stored);
        EXPECT_EQ(json(d->configuration()), json(expected)) << k.what;
    }
}

TEST_F(DialogFixture, ChoicesComeBackAsTheirNumbers)
{
    QLprChannelConfig c = record();
    auto d = open(c);
    auto* additional = get<QCheckBox>(d.get(), "additionalSnapshotCheckBox");
    auto* camera = get<QComboBox>(d.get(), "cameraComboBox");
    EXPECT_FALSE(additional->isChecked());
    EXPECT_FALSE(camera->isEnabled()) << "the camera list follows the box";
    camera->setCurrentIndex(1);
    EXPECT_EQ(d->configuration().additionalSnapshotChannel, -1) << "unchecked: whatever the list shows";
    additional->setChecked(true);
    EXPECT_TRUE(camera->isEnabled());
    EXPECT_EQ(d->configuration().additionalSnapshotChannel, 7);
    get<QComboBox>(d.get(), "gateComboBox")->setCurrentIndex(1);
    get<QComboBox>(d.get(), "inputComboBox")->setCurrentIndex(1);
    get<QComboBox>(d.get(), "directionComboBox")->setCurrentIndex(2);
    const QLprChannelConfig back = d->configuration();
    EXPECT_EQ(back.gate, 5);
    EXPECT_EQ(back.input, 3);
    EXPECT_EQ(back.direction, 2);
    EXPECT_EQ(back.number, 4) << "kept";

    // Unlisted additional camera: checked, nothing current.
    c.additionalSnapshotChannel = 9;
    auto unlisted = open(c);
    EXPECT_TRUE(get<QCheckBox>(unlisted.get(), "additionalSnapshotCheckBox")->isChecked());
    EXPECT_EQ(get<QComboBox>(unlisted.get(), "cameraComboBox")->currentIndex(), -1);
}

TEST_F(DialogFixture, EmptyListsComeBackAsMinusOne)
{
    QLprChannelConfig c = record();
    c.additionalSnapshotChannel = 4;
    c.gate = 2;
    c.input = 0;
    auto d = open(c, {}, {}, {});
    const QLprChannelConfig back = d->configuration();
    EXPECT_EQ(back.additionalSnapshotChannel, -1);
    EXPECT_EQ(back.gate, -1);
    EXPECT_EQ(back.input, -1);
}

TEST_F(DialogFixture, CameraViewCarriesMaskAndStream)
{
    withCameraView();
    QLprChannelConfig c = record();
    c.stream = 0;
    c.mask = QByteArray(256, 0);
    auto d = open(c);
    QWidget* view = d->cameraView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("videoChannel").toString(), QStringLiteral("video..live..0..srv.1..4"));
    EXPECT_TRUE(view->property("maskEnabled").toBool());
    EXPECT_TRUE(view->property("showInfo").toBool());
    EXPECT_FALSE(view->property("showSelected").toBool());
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    // No video channel object: no streams, and the stream comes back as -1.
    EXPECT_EQ(get<QComboBox>(d.get(), "streamComboBox")->count(), 0);
    const QLprChannelConfig untouched = d->configuration();
    EXPECT_EQ(untouched.stream, -1);
    EXPECT_TRUE(untouched.mask.isEmpty()) << "256 zero bytes keep no mask";

    // Painted with the mouse: 10 pixels a cell.
    view->resize(160, 160);
    drag(view, { 5, 5 }, { 35, 25 });
    QByteArray painted = d->configuration().mask;
    ASSERT_EQ(painted.size(), 256);
    EXPECT_EQ(painted.count('\1'), 12);
    EXPECT_EQ(painted.at(0), 1);
    EXPECT_EQ(painted.at(2 * 16 + 3), 1);
    EXPECT_EQ(painted.at(3 * 16 + 3), 0);
    // Wholly erased with Ctrl: the camera view keeps no mask, the record 256 zero bytes.
    drag(view, { 0, 0 }, { 159, 159 }, Qt::ControlModifier);
    EXPECT_TRUE(view->property("mask").toByteArray().isEmpty());
    EXPECT_EQ(d->configuration().mask, QByteArray(256, 0));
}

// What comes back of a mask: the cells left after the user's drags, 256 zero bytes once a mask with
// cells was wholly erased, nothing when it never had a cell.
TEST_F(DialogFixture, MaskComesBackAsTheDragsLeftIt)
{
    withCameraView();
    QByteArray corner(256, 0);
    corner[0] = 1;
    struct Drag
    {
        QPoint from, to;
        bool erase;
    };
    const struct Case
    {
        const char* what;
        QByteArray stored;
        QList<Drag> drags;
        QByteArray expected;
    } cases[] = {
        { "no mask, untouched", QByteArray(), {}, QByteArray() },
        { "256 zeros, untouched", QByteArray(256, 0), {}, QByteArray() },
        { "a stored cell, untouched", corner, {}, corner },
        { "a stored cell erased", corner, { { { 1, 1 }, { 1, 1 }, true } }, QByteArray(256, 0) },
        { "erasing where nothing was", QByteArray(), { { { 1, 1 }, { 80, 80 }, true } }, QByteArray() },
        { "painted then erased", QByteArray(),
            { { { 1, 1 }, { 1, 1 }, false }, { { 0, 0 }, { 159, 159 }, true } }, QByteArray(256, 0) },
        { "erased then painted again", corner, { { { 1, 1 }, { 1, 1 }, true }, { { 1, 1 }, { 1, 1 }, false } },
            corner },
        { "a mask of another size erased", QByteArray(255, 1), { { { 1, 1 }, { 1, 1 }, true } }, QByteArray() },
    };
    for (const Case& k : cases) {
        QLprChannelConfig c = record();
        c.mask = k.stored;
        auto d = open(c);
        QWidget* view = d->cameraView();
        ASSERT_NE(view, nullptr) << k.what;
        view->resize(160, 160);
        for (const Drag& g : k.drags)
            drag(view, g.from, g.to, g.erase ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(d->configuration().mask, k.expected) << k.what;
    }
}

// Shown, the camera view fills its frame and follows the dialog's size, so the cells painted are
// the cells seen.
TEST_F(DialogFixture, CameraViewFillsItsFrame)
{
    withCameraView();
    auto d = open(record());
    d->show();
    d->tabWidget()->setCurrentIndex(2);
    auto* frame = get<QFrame>(d.get(), "videoWidget");
    QCoreApplication::processEvents();
    ASSERT_NE(d->cameraView(), nullptr);
    EXPECT_EQ(d->cameraView()->geometry(), frame->contentsRect());
    EXPECT_GE(frame->width(), 350);
    d->resize(1100, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->cameraView()->geometry(), frame->contentsRect());
    EXPECT_GT(frame->width(), 700);
}

TEST_F(DialogFixture, MasksOfAnotherSizeComeBackUnchanged)
{
    withCameraView();
    for (int size : { 255, 1000000, 257 }) {
        QLprChannelConfig c = record();
        c.mask = QByteArray(size, 1);
        auto d = open(c);
        ASSERT_NE(d->cameraView(), nullptr);
        EXPECT_EQ(d->configuration().mask, c.mask) << size;
        // Painting starts from a fresh grid.
        d->cameraView()->resize(160, 160);
        drag(d->cameraView(), { 5, 5 }, { 5, 5 });
        const QByteArray painted = d->configuration().mask;
        ASSERT_EQ(painted.size(), 256) << size;
        EXPECT_EQ(painted.count('\1'), 1) << size;
    }
}

TEST_F(DialogFixture, TestButtonOnlyForASavedDetectEvent)
{
    QLprChannelConfig c = record();
    auto d = open(c);
    auto* test = get<QPushButton>(d.get(), "testEventPushButton");
    EXPECT_FALSE(test->isEnabled());
    get<QCheckBox>(d.get(), "detectEventCheckBox")->setChecked(true);
    EXPECT_FALSE(test->isEnabled()) << "only a saved record enables it";
    c = d->configuration();
    EXPECT_TRUE(c.detectEvent);
    auto reopened = open(c);
    EXPECT_TRUE(get<QPushButton>(reopened.get(), "testEventPushButton")->isEnabled());
}

TEST_F(DialogFixture, TestAsksTheServerAndShowsThePlate)
{
    QLprChannelConfig c = record(4);
    c.detectEvent = true;
    auto d = open(c);
    for (const QString& plate : { QStringLiteral("LU 12345"), QString() }) {
        bench.testPlate = lprkit::plate(plate, 1);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        get<QPushButton>(d.get(), "testEventPushButton")->click();
        const QList<QLprGetLinkedEventReq> asked = bench.take(bench.linked);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_GE(asked[0].time, before);
        EXPECT_EQ(asked[0].channel, 4);
        EXPECT_EQ(asked[0].requestId, 0);
        EXPECT_EQ(asked[0].requestChannel, 4);
        EXPECT_EQ(asked[0].requestType, QStringLiteral("test"));
        EXPECT_EQ(asked[0].message, QStringLiteral("User test"));
        EXPECT_EQ(bench.boxes, QStringList { "Test: Detected licence number plate: " + plate });
        bench.boxes.clear();
    }
    // A failed test shows the status only, and no plate.
    bench.linkedStatus = IfCmdBase::Failed;
    BoxCloser closer;
    get<QPushButton>(d.get(), "testEventPushButton")->click();
    EXPECT_TRUE(bench.boxes.isEmpty());
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith(QStringLiteral("LprGetLinkedEvent: "))) << closer.boxes[0].toStdString();
    EXPECT_FALSE(closer.boxes[0].contains(QStringLiteral("DEFAULT_MESSAGE")));
    EXPECT_EQ(bench.take(bench.linked).size(), 1);
    // Without a plate object the button does nothing.
    QLprConfigurationDialog alone(nullptr, &bench.hux, Device, c, cameras(), gates(), inputs(), nullptr);
    alone.findChild<QPushButton*>(QStringLiteral("testEventPushButton"))->click();
    EXPECT_TRUE(bench.take(bench.linked).isEmpty());
}

// The countries dialog.

TEST(LprCountryDialog, OffersInOrderAndChecksTheSelection)
{
    QLprConfigurationCountryDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select additional countries *"));
    EXPECT_EQ(d.size(), QSize(372, 300));
    d.setCountries({ "PL", "DE", "LT", "DE" }, { "LT", "XX", "DE", "pl" });
    ASSERT_EQ(d.list()->count(), 4);
    EXPECT_EQ(d.list()->item(0)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // Offered order, exact comparison, the doubled entry twice, the unknown one dropped.
    EXPECT_EQ(d.selectedCountries(), (QStringList { "DE", "LT", "DE" }));
    d.setCountries({}, { "PL" });
    EXPECT_EQ(d.list()->count(), 0);
    EXPECT_TRUE(d.selectedCountries().isEmpty());
}

TEST(LprCountryDialog, OnlyOkKeepsTheChangedChecks)
{
    QLprConfigurationCountryDialog d;
    d.setCountries({ "PL", "DE", "LT" }, { "DE" });
    const auto uncheckDeCheckLt = [&d] {
        d.list()->item(1)->setCheckState(Qt::Unchecked);
        d.list()->item(2)->setCheckState(Qt::Checked);
    };
    // Escape, the window's close button and a rejection all put back the checks it opened with.
    const std::function<void()> closers[] = {
        [&d] { QTest::keyClick(&d, Qt::Key_Escape); },
        [&d] { d.close(); },
        [&d] { d.reject(); },
    };
    for (const auto& close : closers) {
        d.show();
        uncheckDeCheckLt();
        EXPECT_EQ(d.selectedCountries(), QStringList { "LT" });
        close();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.selectedCountries(), QStringList { "DE" });
    }
    d.show();
    uncheckDeCheckLt();
    d.buttonBox()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.selectedCountries(), QStringList { "LT" });
    // Later closings keep what OK confirmed.
    d.show();
    d.list()->item(0)->setCheckState(Qt::Checked);
    d.reject();
    EXPECT_EQ(d.selectedCountries(), QStringList { "LT" });
}

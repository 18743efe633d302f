#include "assertcapture.h"
#include "fakeapp.h"
#include "fakesettings.h"
#include "general/qgeneralmessages.h"
#include "objects/qiomanager.h"
#include "qkolsptzcommands.h"

#include <gtest/gtest.h>

#include <array>

using namespace kols;

namespace {

// PTZ commands made through the registry, as the engine makes them.
struct Registry
{
    FakeApp app;
    QIoManager io;
    Registry()
    {
        io.init(&app);
        registerGeneralMessages(&io);
    }
    ~Registry() { io.exit(); }
    template <class If> QIfPtr<If> make()
    {
        IfMsgBase* base = nullptr;
        if (!io.create(If::IID, &base))
            return {};
        return QIfPtr<IfMsgBase>::adopt(base).template query<If>();
    }
};

struct DomeCase
{
    const char* what;
    QKolsDomeCommand dome;
    quint16 code;
    std::array<double, 6> params;
    const char* warning;
};

} // namespace

// Every PTZ row, as the bytes the server receives.
TEST(KolsPtzCommands, DomeRecordsOfEveryRow)
{
    QKolsCameraInfo info;
    info.panCorrection = 150;
    info.tiltCorrection = 50;
    QAssertCapture asserts;
    Registry r;

    auto ptz = r.make<IfPtzCmd>();
    ptz->req().type = 0x10021;
    ptz->req().param0 = 500;
    ptz->req().param5 = -1000;
    auto move = r.make<IfPtzMoveCmd>();
    move->req().panSpeed = 1000;
    move->req().tiltSpeed = 500;
    auto moveHalf = r.make<IfPtzMoveCmd>();
    moveHalf->req().panSpeed = 500;
    auto moveZoom = r.make<IfPtzMoveZoomCmd>();
    moveZoom->req().zoomSpeed = -2000;
    auto absolute = r.make<IfPtzAbsoluteMoveCmd>();
    absolute->req().panPos = -250;
    absolute->req().tiltPos = 125;
    auto center = r.make<IfPtzCenterOnPosCmd>();
    center->req().panPos = 1000;
    center->req().tiltPos = -1000;
    auto zoom = r.make<IfPtzZoomCmd>();
    zoom->req().zoomSpeed = 300;
    auto absoluteZoom = r.make<IfPtzAbsoluteZoomCmd>();
    absoluteZoom->req().zoomPos = 750;
    auto focus = r.make<IfPtzFocusCmd>();
    focus->req().speed = -100;
    auto iris = r.make<IfPtzIrisCmd>();
    iris->req().speed = 1500;
    auto recall = r.make<IfPtzPresetRecallCmd>();
    recall->req().position = 3;
    auto save = r.make<IfPtzPresetSaveCmd>();
    save->req().position = 9;
    auto autopanOn = r.make<IfPtzAutopanCmd>();
    autopanOn->req().active = true;
    auto autopanOff = r.make<IfPtzAutopanCmd>();

    const DomeCase cases[] = {
        { "any command", domeCommand(2, ptz.get()), 0x21, { 0.5, 0, 0, 0, 0, -1 }, nullptr },
        { "move clamped", domeCommand(2, move.get(), info), 1, { 1.0, 0.25, 0, 0, 0, 0 }, nullptr },
        { "move corrected", domeCommand(2, moveHalf.get(), info), 1, { 0.75, 0, 0, 0, 0, 0 }, nullptr },
        { "move and zoom", domeCommand(2, moveZoom.get(), info), 1, { 0, 0, -1.0, 0, 0, 0 },
            "Q_ASSERTL(cmd->req().zoomSpeed >= -1000 && cmd->req().zoomSpeed <= 1000)" },
        { "absolute move", domeCommand(2, absolute.get()), 24, { -0.25, 0.125, 0, 0, 0, 0 }, nullptr },
        { "centre on a position", domeCommand(2, center.get()), 25, { 1, -1, 0, 0, 0, 0 }, nullptr },
        { "zoom", domeCommand(2, zoom.get()), 6, { 0.3, 0, 0, 0, 0, 0 }, nullptr },
        { "absolute zoom", domeCommand(2, absoluteZoom.get()), 28, { 0.75, 0, 0, 0, 0, 0 }, nullptr },
        { "focus", domeCommand(2, focus.get()), 7, { -0.1, 0, 0, 0, 0, 0 }, nullptr },
        { "iris out of range, sent as it is", domeCommand(2, iris.get()), 8, { 1.5, 0, 0, 0, 0, 0 },
            "Q_ASSERTL(cmd->req().speed >= -1000 && cmd->req().speed <= 1000)" },
        { "recall preset, unscaled", domeCommand(2, recall.get()), 11, { 3, 0, 0, 0, 0, 0 }, nullptr },
        { "save preset", domeCommand(2, save.get()), 12, { 9, 0, 0, 0, 0, 0 }, nullptr },
        { "autopan on", domeCommand(2, autopanOn.get()), 14, { 0, 0, 0, 0, 0, 0 }, nullptr },
        { "autopan off", domeCommand(2, autopanOff.get()), 15, { 0, 0, 0, 0, 0, 0 }, nullptr },
    };
    for (const DomeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = c.dome.toBytes();
        ASSERT_EQ(bytes.size(), 52);
        const QKolsDomeCommand back = QKolsDomeCommand::read(bytes.constData(), bytes.size());
        EXPECT_EQ(back.camera, 2);
        EXPECT_EQ(back.code, c.code);
        for (int k = 0; k < 6; ++k)
            EXPECT_DOUBLE_EQ(back.params[k], c.params[size_t(k)]) << k;
        if (c.warning) {
            EXPECT_TRUE(asserts.contains(QString::fromLatin1(c.warning)));
        }
    }
}

TEST(KolsPtzCommands, CameraSettingsDefaultsRangesAndRoundTrip)
{
    FakeSettings server(QStringLiteral("kols.3"));
    QKolsCameraInfo info;
    info.codec = 77; // overwritten by the defaults of an empty subgroup
    ASSERT_TRUE(loadCameraInfo(&server, 4, info));
    EXPECT_EQ(info.codec, 1);
    EXPECT_EQ(info.keyQuality, 86);
    EXPECT_EQ(info.deltaQuality, 86);
    EXPECT_EQ(info.panCorrection, 100);
    EXPECT_EQ(info.tiltCorrection, 100);
    EXPECT_EQ(info.frameRate1, 0);

    QKolsCameraInfo changed;
    changed.codec = 2;
    changed.frameRate1 = 3;
    changed.frameRate2 = 1;
    changed.frameRate3 = 2;
    changed.keyQuality = 40;
    changed.deltaQuality = 50;
    changed.panCorrection = 150;
    changed.tiltCorrection = 10;
    ASSERT_TRUE(saveCameraInfo(&server, 4, changed));
    QKolsCameraInfo back;
    ASSERT_TRUE(loadCameraInfo(&server, 4, back));
    EXPECT_EQ(back.codec, 2);
    EXPECT_EQ(back.frameRate1, 3);
    EXPECT_EQ(back.frameRate3, 2);
    EXPECT_EQ(back.keyQuality, 40);
    EXPECT_EQ(back.tiltCorrection, 10);
    QKolsCameraInfo other;
    ASSERT_TRUE(loadCameraInfo(&server, 5, other));
    EXPECT_EQ(other.keyQuality, 86) << "each camera has its own subgroup";

    // Out of range: reported, kept.
    changed.keyQuality = 101;
    ASSERT_TRUE(saveCameraInfo(&server, 4, changed));
    QAssertCapture asserts;
    ASSERT_TRUE(loadCameraInfo(&server, 4, back));
    EXPECT_EQ(back.keyQuality, 101);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(c.keyQuality <= 100 && c.keyQuality >= 0)")));

    EXPECT_FALSE(loadCameraInfo(nullptr, 0, back));
    EXPECT_FALSE(saveCameraInfo(nullptr, 0, back));
}

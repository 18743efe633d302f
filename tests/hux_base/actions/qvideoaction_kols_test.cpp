// The camera action's icon through the recording-server plugin: the channel states the fake Kols
// server sends as a recorder does (the signal of each camera it serves, motion where the test asks)
// reach the camera channels over real sockets, and the icon takes their state and overlay.
#include "actions/qdisplayactions.h"

#include "fakehux.h"
#include "interfaces/iconmanagerinterface.h"
#include "kolsenginekit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kols;

namespace {

QString video(int n) { return KolsEngineKit::liveVideo(n); }

// The icon asked for last, by name: its state and overlay as "state/overlay".
class RecordingIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return QString(); }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int overlay) override
    {
        asked[name] = QStringLiteral("%1/%2").arg(state).arg(overlay);
        return QIcon();
    }
    QPixmap pixmap(const QString&, int, int) override { return QPixmap(); }
    QHash<QString, QString> asked;
};

class VideoActionThroughKols : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        // Cameras 0 and 1 are the server's.
        ASSERT_NO_FATAL_FAILURE(startLoggedIn(loginReply(3), WithNoPlugins | WithConnectionManager));
        hux.coreApp = &app;
        hux.iconManager = &icons;
    }
    // The fake's channel states on its event socket, then the icons once both actions show them.
    bool statesShown(const QJsonObject& states, const QString& first, const QString& second)
    {
        QJsonObject cmd = states;
        cmd.insert("cmd", "states");
        cmd.insert("sock", fake.lastSocket(QStringLiteral("event")));
        fake.command(cmd);
        return fake.waitFor([&] { return icons.asked.value(video(0)) == first && icons.asked.value(video(1)) == second; });
    }

    RecordingIcons icons;
    FakeHux hux;
};

} // namespace

// The icon's state and overlay: "2/0" a camera with its signal and no motion, "0/8" motion, "0/3" a
// camera without signal (the warning).
TEST_F(VideoActionThroughKols, TheCameraIconsFollowTheRecordersChannelStates)
{
    QVideoAction gate(&hux, video(0), {}, nullptr);
    QVideoAction yard(&hux, video(1), {}, nullptr);
    ASSERT_TRUE(gate.isEnabled() && yard.isEnabled()) << "the server's cameras are connected";
    // As the recorder tells them: both cameras have their signal.
    EXPECT_TRUE(statesShown({}, "2/0", "2/0")) << icons.asked.value(video(0)).toStdString() << " "
                                               << icons.asked.value(video(1)).toStdString();
    // Motion on the yard camera.
    EXPECT_TRUE(statesShown({ { "motion", 2 } }, "2/0", "0/8")) << icons.asked.value(video(1)).toStdString();
    // The gate camera loses its signal.
    EXPECT_TRUE(statesShown({ { "signal", 2 } }, "0/3", "2/0")) << icons.asked.value(video(0)).toStdString();
}

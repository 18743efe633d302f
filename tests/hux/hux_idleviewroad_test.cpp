// A view with nothing new on the screen costs the real program almost nothing: one RTSP camera whose
// server does not answer fills the main window, its status banner standing. A display that drew a
// scene on every tick (a banner or wait bar stepping, a repeated status drawn again) costs a core and
// more with software OpenGL; the bound is loose enough for a loaded machine and a sanitizer build.

#include "huxdesktop.h"
#include "huxtestkit.h"
#include "threadstacks.h"

TEST(HuxIdleViewRoad, ACameraThatDoesNotAnswerCostsAlmostNoCpu)
{
    HuxRun hux;
    ASSERT_FALSE(hux.display().isEmpty());
    const int nobody = freePort();
    ASSERT_GT(nobody, 0);
    {
        // HuxRun's local profile has the connection id "local"; the camera is device channel 0.
        const QString local = hux.settingsPath() + "/core/local/local/";
        QSettings rtsp(local + "rtspHardwareManager.ini", QSettings::IniFormat);
        const QString s = QStringLiteral("rtspHardwareManager.rtspcamera.1/");
        rtsp.setValue(s + "address", "127.0.0.1");
        rtsp.setValue(s + "enabled", true);
        rtsp.setValue(s + "stream1.uri", "/h264");
        rtsp.setValue(s + "stream1.port", nobody);
        rtsp.setValue(s + "stream1.transport", 1);
        QSettings map(local + "hardwareManager.ini", QSettings::IniFormat);
        map.setValue(QStringLiteral("hardwareManager.HardwareChannelMap/video@rtspcamera.1@0"), 0);
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue(
            QStringLiteral("windowslocal.window.n0/currView"), QStringLiteral("video..live..0..hux..0"));
    }
    withoutAdministratorTip(hux.settingsPath());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    // The session fails and starts again every second, its status reaching the view each time (the
    // log tells a repeated failure once a minute).
    // The session's two-line reason is one entry, its line break escaped.
    ASSERT_TRUE(hux.waitFor(QStringLiteral("Connection refused\\r\\nconnect() failed"), 60000))
        << hux.texts().join("\n").toStdString();
    const qint64 pid = hux.process().processId();
    const qint64 before = cpuTicksOf(pid);
    ASSERT_GE(before, 0);
    // Ten seconds in which the program must keep running.
    EXPECT_FALSE(hux.finish(10000)) << "the program ended";
    const qint64 used = cpuTicksOf(pid) - before;
    const double share = double(used) / double(sysconf(_SC_CLK_TCK)) / 10.0;
    EXPECT_LT(share, 0.5) << "the view used " << share * 100 << " % of a core over 10 s";
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}

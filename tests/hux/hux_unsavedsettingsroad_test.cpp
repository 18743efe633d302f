// Settings the real program cannot save are said on its screen, not only in its log: a read-only
// profile folder at the start, in a box that waits for nobody; on a full profile disk the profile
// editor's Save refuses the new profile with the reason and keeps the form, which saves it once
// there is room, so that the profile is there at the next start; and an RTSP camera added on a full
// profile disk is refused with the reason and the engine's file named on the screen, the camera
// stored before kept, and once there is room the camera added again is there at the next start.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxarchivefiles.h"
#include "huxtestkit.h"
#include "smallvolume.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtCore/QThread>

#include <cstdio>
#include <cstring>

namespace unsavedsettingsroad {

using huxcolourdesk::hand::screenshotOf;
using huxdesktop::xdotool;

// A failed road leaves its folder (settings, log, screenshots) behind and names it.
class KeptOnFailure
{
public:
    explicit KeptOnFailure(QTemporaryDir& folder)
        : m_folder(folder)
    {
    }
    ~KeptOnFailure()
    {
        if (!::testing::Test::HasFailure())
            return;
        m_folder.setAutoRemove(false);
        std::fprintf(stderr, "The road's folder is kept: %s\n", qPrintable(m_folder.path()));
    }

private:
    QTemporaryDir& m_folder;
};

// Whether the text is written in the window of that title on a shot of the screen, in the widgets'
// font; the shot is kept beside the road's files as name.png.
bool windowSays(const QString& display, const huxdesktop::WindowManagerProcess& openbox, const QString& title,
    const QString& text, const QString& keep)
{
    const QImage picture = huxconfigtree::textPicture(display, text, "Sans Serif", 9);
    QDeadlineTimer bound = hux_test::scaledDeadline(15000);
    QImage shot;
    bool found = false;
    while (!found && !bound.hasExpired()) {
        // With a margin: the place xdotool gives a framed window may lie a title bar off.
        const QRect place = huxcolourdesk::hand::windowPlace(display, title).adjusted(-40, -40, 40, 40);
        shot = screenshotOf(openbox);
        found = !picture.isNull() && !place.isEmpty()
            && !huxconfigtree::textPlaces(shot, place, picture, true).isEmpty();
        if (!found)
            QThread::msleep(300);
    }
    shot.save(keep);
    return found;
}

TEST(HuxUnsavedSettingsRoad, AReadOnlyProfileFolderSaysAtTheStartThatItsSettingsCannotBeSaved)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const KeptOnFailure kept(folder);
    SmallVolume volume(folder.path() + "/settings", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the roads run as root";
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(volume.makeReadOnly());
    std::unique_ptr<huxdesktop::WindowManagerProcess> openbox;
    ASSERT_TRUE(huxdesktop::startWithWindowManager(hux, &openbox));
    ASSERT_TRUE(huxdesktop::waitForWindow(hux.display(), "Settings not saved", 30000))
        << hux.runTexts().join('\n').toStdString();
    EXPECT_TRUE(windowSays(hux.display(), *openbox, "Settings not saved", "The settings cannot be saved",
        folder.path() + "/readonly.png"));
    const QString file = hux.settingsPath() + "/hux.ini";
    const QString line = "Settings not written: \"" + file + "\" cannot be saved: it is read-only ("
        + QString::fromLocal8Bit(strerror(EROFS)) + ")";
    EXPECT_TRUE(hux.waitFor(line)) << hux.runTexts().join('\n').toStdString();
    // The box waits for nobody: the program goes on and ends as always.
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    EXPECT_EQ(hux.texts().filter(line).size(), 1) << "said once";
}

TEST(HuxUnsavedSettingsRoad, AFullProfileDiskRefusesTheNewProfileWithItsReasonAndKeepsTheForm)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const KeptOnFailure kept(folder);
    SmallVolume volume(folder.path() + "/settings", "size=2m");
    ASSERT_TRUE(volume.mounted()) << "the roads run as root";
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    const QString file = hux.settingsPath() + "/hux.ini";
    {
        // No profile yet: the start page shows the add tile alone, in its middle.
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("connectionAddressBook/addressList", QVariantList());
    }
    auto openbox = std::make_unique<huxdesktop::WindowManagerProcess>(hux.display());
    ASSERT_TRUE(openbox->waitReady()) << openbox->report();
    ASSERT_TRUE(hux.start({}, huxdesktop::glEnvironment()));
    // The start page: the program's window over the screen's width.
    const auto mainWindowShown = [&hux] {
        for (const QRect& window : huxcolourdesk::hand::programWindows(hux.display()))
            if (window.width() >= 1900)
                return true;
        return false;
    };
    QDeadlineTimer started = hux_test::scaledDeadline(60000);
    while (!mainWindowShown() && !started.hasExpired())
        QThread::msleep(200);
    ASSERT_TRUE(mainWindowShown()) << hux.runTexts().join('\n').toStdString();
    QThread::msleep(2000);
    ASSERT_GT(volume.fill(), 0);
    bool editing = false;
    for (int attempt = 0; attempt < 20 && !editing; ++attempt) {
        ASSERT_TRUE(huxcolourdesk::hand::click(hux.display(), huxcolourdesk::newuser::kAddTile));
        editing = huxdesktop::waitForWindow(hux.display(), "Editing", 2000);
    }
    ASSERT_TRUE(editing) << hux.runTexts().join('\n').toStdString();
    // Forwards from the first field to "Save changes", as the new user's road goes.
    ASSERT_TRUE(huxdesktop::activateWindow(hux.display(), "Editing"));
    ASSERT_TRUE(xdotool(hux.display(), { "key", "--delay", "100", "Tab", "Tab", "Tab", "Tab", "space" }));
    ASSERT_TRUE(huxdesktop::waitForWindow(hux.display(), "Profile not saved", 30000))
        << hux.runTexts().join('\n').toStdString();
    EXPECT_TRUE(windowSays(hux.display(), *openbox, "Profile not saved", "The profile cannot be saved",
        folder.path() + "/fulldisk.png"));
    EXPECT_TRUE(huxdesktop::windowShown(hux.display(), "Settings not saved")) << "the notice shows too";
    EXPECT_TRUE(hux.waitFor("Settings not written: \"" + file + "\" cannot be saved: its disk is full"));
    EXPECT_FALSE(hux.runTexts().join('\n').contains("> load")) << "a refused profile does not connect";

    // Room again: the box answered, the form is still there, and its Save stores the profile.
    ASSERT_TRUE(QFile::remove(volume.filePath(".filler")));
    ASSERT_TRUE(huxdesktop::activateWindow(hux.display(), "Profile not saved"));
    ASSERT_TRUE(xdotool(hux.display(), { "key", "Return" }));
    ASSERT_TRUE(huxdesktop::waitForWindowGone(hux.display(), "Profile not saved"));
    ASSERT_TRUE(huxdesktop::windowShown(hux.display(), "Editing")) << "the form stays open";
    ASSERT_TRUE(huxdesktop::activateWindow(hux.display(), "Editing"));
    ASSERT_TRUE(xdotool(hux.display(), { "key", "space" }));
    EXPECT_TRUE(hux.waitFor("> load", 60000)) << hux.runTexts().join('\n').toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    const QVariantList profiles = QSettings(file, QSettings::IniFormat).value("connectionAddressBook/addressList").toList();
    ASSERT_EQ(profiles.size(), 1) << "the profile is there at the next start";
    EXPECT_EQ(profiles.value(0).toMap().value("description").toString(), "New profile ...");
}

// The body of RtspAddCamera for a camera at port's path /cam, as the device dialog sends it.
QByteArray addCameraBody(int port)
{
    const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
    const QJsonObject config { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
        { "stream1", QJsonObject { { "uri", "/cam" }, { "port", port }, { "transport", 1 } } }, { "stream2", none },
        { "stream3", none }, { "enabled", true }, { "checkVisibility", false }, { "debugTrace", false },
        { "keepAlive", 0 }, { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
    return QJsonDocument(QJsonObject { { "config", config } }).toJson(QJsonDocument::Compact);
}

TEST(HuxUnsavedSettingsRoad, ACameraAddedOnAFullProfileDiskIsRefusedWithItsReasonAndNothingIsLostSilently)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const KeptOnFailure kept(folder);
    SmallVolume volume(folder.path() + "/settings", "size=3m");
    ASSERT_TRUE(volume.mounted()) << "the roads run as root";
    const int port = freePort();
    const int cameraPort = freePort();
    enableHttpApi(folder.path(), port);
    storeRtspCamera(folder.path(), cameraPort, QStringLiteral("/stored"));
    const QString cameras = volume.filePath("core/local/local/rtspHardwareManager.ini");
    QString added;
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        std::unique_ptr<huxdesktop::WindowManagerProcess> openbox;
        ASSERT_TRUE(huxdesktop::startWithWindowManager(hux, &openbox, { "-s", "1", "-debug.Hux.testConfig", "1" }));
        ASSERT_GE(videoChannelOnceListed(port, "rtspcamera.1"), 0) << hux.runTexts().join('\n').toStdString();
        ASSERT_GT(volume.fill(), 0);
        QByteArray answer;
        const int status = apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.hardware"),
            QStringLiteral("RtspAddCamera"), addCameraBody(cameraPort), &answer, 30000);
        EXPECT_NE(status, 200) << answer.constData();
        EXPECT_TRUE(answer.contains(("The camera cannot be saved: \"" + cameras + "\": its disk is full.").toUtf8()))
            << status << " " << answer.constData();
        EXPECT_TRUE(hux.waitFor("Settings not written: \"" + cameras + "\" cannot be saved: its disk is full"))
            << hux.runTexts().join('\n').toStdString();
        ASSERT_TRUE(huxdesktop::waitForWindow(hux.display(), "Settings not saved", 30000))
            << hux.runTexts().join('\n').toStdString();
        // The box names the cameras' file beside the others of its cause (kept as camera.png).
        EXPECT_TRUE(windowSays(hux.display(), *openbox, "Settings not saved", "The settings cannot be saved",
            folder.path() + "/camera.png"));
        QSettings stored(cameras, QSettings::IniFormat);
        EXPECT_EQ(stored.childGroups(), QStringList { "rtspHardwareManager.rtspcamera.1" }) << "the stored camera stays";

        // Room again: the same add is taken and kept.
        ASSERT_TRUE(QFile::remove(volume.filePath(".filler")));
        added = QJsonDocument::fromJson(post(port, "RtspAddCamera", addCameraBody(cameraPort)))
                    .object()
                    .value("hardwareId")
                    .toString();
        ASSERT_FALSE(added.isEmpty()) << hux.runTexts().join('\n').toStdString();
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish(60000));
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    HuxRun again(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(again.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    EXPECT_GE(videoChannelOnceListed(port, "rtspcamera.1"), 0) << "the camera stored first";
    EXPECT_GE(videoChannelOnceListed(port, added), 0) << "the camera added once there was room";
    QSettings stored(cameras, QSettings::IniFormat);
    EXPECT_EQ(stored.childGroups().size(), 2) << stored.childGroups().join(' ').toStdString();
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish(60000));
    EXPECT_EQ(again.process().exitCode(), 0);
}

} // namespace unsavedsettingsroad

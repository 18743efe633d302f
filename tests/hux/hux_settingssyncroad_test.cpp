// The central settings store through a real hux: a central-server profile with settings
// synchronisation connects to the fake central server, whose store holds the engine's and the GUI's
// settings files of the profile and an e-map background picture. After the login the files are in
// the profile's folders (the picture byte-equal by cmp, its size by imagemagick's identify); a
// setting changed meanwhile reaches the store when the profile closes (the disconnect saves it for
// a central-server administrator), readable once uncompressed.

#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakesystemsettingsobject.h"
#include "systemsettings/qsystemsettingsmessages.h"

#include <QtGui/QImage>

using huxdesktop::WindowManagerProcess;

namespace {

const QString Profile = QStringLiteral("srv");

void writeProfile(const QString& settingsPath, const FakeCentralServer& central)
{
    QSettings ini(settingsPath + "/hux.ini", QSettings::IniFormat);
    QVariantMap server;
    server.insert("id", Profile);
    server.insert("description", "Central");
    server.insert("serverManager", true);
    server.insert("syncSettings", true);
    server.insert("address", central.address());
    server.insert("port", int(central.port()));
    server.insert("login", "boss");
    server.insert("password", "boss-pw");
    ini.setValue("connectionAddressBook/addressList", QVariantList { server });
    QSettings core(settingsPath + "/core/core.ini", QSettings::IniFormat);
    core.setValue("core/showAdministratorToolTip", false);
}

bool runs(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000))
        return false;
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool waitForFile(const QString& path, int msec = 30000)
{
    QDeadlineTimer deadline(msec);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(100);
    return QFile::exists(path);
}

} // namespace

TEST(HuxSettingsSyncRoad, TheCentralCopyIsLoadedAtConnectionAndSavedWhenTheProfileCloses)
{
    for (const char* tool : { "openbox", "cmp", "identify" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "openbox, cmp and identify are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);

    // The background as the e-map scene stores it: a PNG under the map's name.
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 60));
    const QString pictureFile = folder.path() + QStringLiteral("/background.png");
    ASSERT_TRUE(picture.save(pictureFile, "PNG"));
    QFile pictureIn(pictureFile);
    ASSERT_TRUE(pictureIn.open(QFile::ReadOnly));
    const QByteArray pictureBytes = pictureIn.readAll();

    FakeCentralServer central;
    registerSystemSettingsMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.systemSettings"));
    FakeSystemSettingsObject store(central.app()->mainThread());
    QSystemSettingsData settings;
    settings.coreSettings = { QSettingsFile { "Grid.ini", qCompress("[Grid]\nroadMark=central\n") } };
    settings.guiSettings = { QSettingsFile { "layouts.ini", qCompress("[layouts]\nroadLayout=from central\n") } };
    store.setSettings(settings);
    store.setDataFile("emap_Site_background.jpg", pictureBytes);
    ASSERT_TRUE(store.bind(central.app()->objects()));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    const QString background = hux.settingsPath() + "/globalData/" + Profile + "/emap_Site_background.jpg";
    ASSERT_TRUE(waitForFile(background)) << hux.texts().join("\n").toStdString();
    EXPECT_TRUE(runs("cmp", { pictureFile, background }));
    QByteArray identified;
    EXPECT_TRUE(runs("identify", { background }, &identified));
    EXPECT_TRUE(identified.contains("PNG 320x200")) << identified.constData();
    QSettings coreFile(hux.settingsPath() + "/core/global/" + Profile + "/Grid.ini", QSettings::IniFormat);
    EXPECT_EQ(coreFile.value("Grid/roadMark").toString(), "central");
    QSettings guiFile(hux.settingsPath() + "/" + Profile + "/layouts.ini", QSettings::IniFormat);
    EXPECT_EQ(guiFile.value("layouts/roadLayout").toString(), "from central");
    EXPECT_TRUE(hux.texts().join("\n").contains("Loading data file emap_Site_background.jpg"));
    EXPECT_EQ(store.received().mid(0, 3),
        (QStringList { "SystemSettingsLoad", "SystemSettingsGetDataFileList",
            "SystemSettingsLoadDataFile emap_Site_background.jpg" }));
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = openbox.screenshot();
    shot.save(keep + "/connected.png");

    // A setting of the engine changed while connected goes back with the close of the profile.
    {
        QSettings changed(hux.settingsPath() + "/core/global/" + Profile + "/Grid.ini", QSettings::IniFormat);
        changed.setValue("Grid/roadMark", "changed at the desk");
    }
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    ASSERT_TRUE(store.received().contains("SystemSettingsSave")) << store.received().join(", ").toStdString();
    QByteArray uploaded;
    for (const QSettingsFile& file : store.settings().coreSettings)
        if (file.name == "Grid.ini")
            uploaded = qUncompress(file.data);
    EXPECT_TRUE(uploaded.contains("roadMark=changed at the desk")) << uploaded.constData();
    EXPECT_EQ(store.dataFiles().value("emap_Site_background.jpg"), pictureBytes) << "unchanged: not sent again";
    EXPECT_FALSE(store.received().contains("SystemSettingsSaveDataFile emap_Site_background.jpg"));
}

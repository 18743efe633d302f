// The central settings store through a real hux: a central-server profile with settings
// synchronisation connects to the fake central server, whose store holds the engine's and the GUI's
// settings files of the profile (a layout's 3x3 grid among them, the window set to show the layout) and an
// e-map background picture. After the login the window shows the layout, the files are in the
// profile's folders (the picture byte-equal by cmp, its size by imagemagick's identify); a
// setting changed meanwhile reaches the store with "Save configuration on the Vantor" of the
// application menu, and another when the profile closes (the disconnect saves it for a
// central-server administrator), each readable once uncompressed.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakesystemsettingsobject.h"
#include "systemsettings/qsystemsettingsmessages.h"

#include <QtGui/QImage>

using huxdesktop::WindowManagerProcess;
namespace hand = huxcolourdesk::hand;
using huxcentraldesk::keepShot;
using huxcentraldesk::kApplicationMenu;
using huxcentraldesk::screen;
using huxcentraldesk::waitFor;

namespace {

const QString Profile = QStringLiteral("srv");
// A layout of the 2x2 type whose stored grid, only in the central copy, is 3x3.
const QString kLayout = QStringLiteral("layout.grid2x2c4.id00000000000000000000000000000003");
// The application menu's "Save configuration on the Vantor" in administrator mode (under the
// header view's entries and "Browse archive from disk...", above "Script editor").
const QPoint kSaveOnTheServer(1735, 315);
// The server tree's root row in the left panel, written once the profile's window is up.
const QRect kTreeRoot(40, 134, 60, 14);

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
    withoutAdministratorTip(settingsPath);
}

// The runs of dark pixels (the grid's dividers) along a line of length pixels from start.
int darkRuns(const QImage& shot, QPoint start, QPoint step, int length)
{
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i < length; ++i) {
        const QPoint at = start + step * i;
        const bool dark = shot.valid(at) && QColor(shot.pixel(at)).value() < 80;
        runs += dark && !inRun ? 1 : 0;
        inRun = dark;
    }
    return runs;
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
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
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
    // The layout's stored grid, only in the central copy; the window is set to show the layout.
    const QString layoutGroup = QString(kLayout).replace('.', '_');
    QByteArray layoutText;
    {
        const QString written = folder.path() + QStringLiteral("/layout.ini");
        {
            QSettings layout(written, QSettings::IniFormat);
            layout.setValue(layoutGroup + "/gridDataSize", QSize(3, 3));
            QVariantList cells;
            for (int i = 0; i < 9; ++i)
                cells.append(QRect(i % 3, i / 3, 1, 1));
            layout.setValue(layoutGroup + "/gridData", cells);
        }
        QFile in(written);
        ASSERT_TRUE(in.open(QFile::ReadOnly));
        layoutText = in.readAll();
    }
    settings.guiSettings = { QSettingsFile { "layouts.ini", qCompress("[layouts]\nroadLayout=from central\n") },
        QSettingsFile { layoutGroup + ".ini", qCompress(layoutText) } };
    store.setSettings(settings);
    store.setDataFile("emap_Site_background.jpg", pictureBytes);
    ASSERT_TRUE(store.bind(central.app()->objects()));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    {
        // The profile's windows keep their views in a group of their own.
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("windows" + Profile + ".window.n0/currView", kLayout);
    }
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
    QImage shot = hand::screenshotOf(openbox);
    shot.save(keep + "/connected.png");

    // A setting of the engine changed while connected goes back with "Save configuration on the
    // Vantor" of the application menu, which is there in administrator mode.
    {
        QSettings changed(hux.settingsPath() + "/core/global/" + Profile + "/Grid.ini", QSettings::IniFormat);
        changed.setValue("Grid/roadMark", "changed at the desk");
    }
    const auto uploadedMark = [&] {
        for (const QSettingsFile& file : store.settings().coreSettings)
            if (file.name == "Grid.ini")
                return qUncompress(file.data);
        return QByteArray();
    };
    // The window is up once the server tree shows its root ("DVRs"); administrator mode is entered
    // from the application menu, whose longer list then holds the entry. An attempt whose menu did
    // not reach that far is taken again.
    const QImage up = huxcentraldesk::waitForShot(
        openbox, [](const QImage& shot) { return huxcentraldesk::hasLightText(shot, kTreeRoot); }, 60000);
    ASSERT_TRUE(huxcentraldesk::hasLightText(up, kTreeRoot)) << (keepShot(up, "settingssync", "up", keep), "");
    // The window shows the layout with the central copy's 3x3 grid: two dark dividers across it
    // each way, in the light margins of its cells (its type's own 2x2 grid has one).
    const auto showsTheLayout = [](const QImage& shot) {
        return darkRuns(shot, QPoint(330, 92), QPoint(1, 0), 1585) == 2
            && darkRuns(shot, QPoint(340, 56), QPoint(0, 1), 1018) == 2;
    };
    const QImage laidOut = huxcentraldesk::waitForShot(openbox, showsTheLayout, 30000);
    keepShot(laidOut, "settingssync", "layout", keep);
    EXPECT_TRUE(showsTheLayout(laidOut)) << darkRuns(laidOut, QPoint(330, 92), QPoint(1, 0), 1585) << " "
                                         << darkRuns(laidOut, QPoint(340, 56), QPoint(0, 1), 1018);
    ASSERT_TRUE(huxcentraldesk::enterAdministrator(display))
        << (keepShot(screen(openbox), "settingssync", "administrator", keep), "no application menu");
    bool saved = false;
    for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
        if (!hand::chooseFromMenu(display, kApplicationMenu, kSaveOnTheServer)) {
            keepShot(screen(openbox), "settingssync", "menu", keep);
            huxdesktop::xdotool(display, { "key", "Escape" });
            continue;
        }
        saved = waitFor([&] { return store.received().contains("SystemSettingsSave"); }, 20000);
    }
    ASSERT_TRUE(saved) << store.received().join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return uploadedMark().contains("roadMark=changed at the desk"); }))
        << uploadedMark().constData();

    // A second change goes back with the close of the profile (the disconnect saves it for a
    // central-server administrator).
    {
        QSettings changed(hux.settingsPath() + "/core/global/" + Profile + "/Grid.ini", QSettings::IniFormat);
        changed.setValue("Grid/roadMark", "changed before the end");
    }
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    EXPECT_TRUE(uploadedMark().contains("roadMark=changed before the end")) << uploadedMark().constData();
    EXPECT_EQ(store.dataFiles().value("emap_Site_background.jpg"), pictureBytes) << "unchanged: not sent again";
    EXPECT_FALSE(store.received().contains("SystemSettingsSaveDataFile emap_Site_background.jpg"));
}

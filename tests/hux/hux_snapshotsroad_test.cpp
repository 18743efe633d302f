// The snapshots road in the real program: "Make snapshot" from the red camera tile's menu opens the
// dialog on the camera's picture; a name typed and "Save" (camera and time ticked) write the JPEG of
// the stream's size with the burnt-in texts and its thumbnail of at most 200 wide (read back by
// identify). After a restart the "SnapshotView" browser lists it with its thumbnail; renamed from
// its menu it keeps its picture, deleted it leaves neither file.

#include "huxcolourdesk.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

const QRgb kRed = qRgb(0xff, 0, 0);
const QPoint kCentre(960, 560);
// The browser in the left panel: its first item's thumbnail and its text below.
const QPoint kThumbnail(125, 200);
const QRect kItemText(30, 278, 190, 70);
// Its menu opened on the thumbnail: "Rename ..." and "Delete".
const QPoint kRenameEntry(190, 289);
const QPoint kDeleteEntry(175, 314);

QString snapshotFolder(const ColourDesk& desk)
{
    // HOME is the desk's folder; the default folder is the user's data location.
    return desk.folder() + "/.local/share/HUXData/Snapshots";
}

// identify's width, height and type of a file; empty when it cannot read it.
QStringList identify(const QString& path)
{
    QProcess p;
    p.start("identify", { "-format", "%w %h %m", path });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(' ');
}

QStringList snapshotFiles(const ColourDesk& desk)
{
    return QDir(snapshotFolder(desk)).entryList({ "*.jpg" }, QDir::Files, QDir::Name);
}

::testing::AssertionResult startAndWait(HuxRun& hux, WindowManagerProcess& openbox, const QVector<QPair<QPoint, QRgb>>& points,
    const QString& shotPath)
{
    if (!hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()))
        return ::testing::AssertionFailure() << "no start";
    if (!hux.waitFor("> load"))
        return ::testing::AssertionFailure() << hux.texts().join("\n").toStdString();
    QImage shot;
    if (!huxcolourdesk::waitForColours(openbox, points, 60000, &shot))
        return ::testing::AssertionFailure() << (shot.save(shotPath), "not shown: ") << huxcolourdesk::newuser::describe(shot);
    return ::testing::AssertionSuccess();
}

bool waitForFiles(const ColourDesk& desk, int count, int msec = 20000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (snapshotFiles(desk).size() != count && !deadline.hasExpired())
        QThread::msleep(100);
    return snapshotFiles(desk).size() == count;
}

// The left panel of window n0's live tab shows the browser: its one tab's view type becomes
// "SnapshotView" (the settings the first run stored).
bool showBrowserInLeftPanel(const ColourDesk& desk)
{
    QSettings ini(desk.settingsPath() + "/local/windown0.ini", QSettings::IniFormat);
    const QString panel = QStringLiteral("windown0.MainView.LiveView.leftPanel");
    const QString item = ini.value(panel + "/viewUuidList").toString();
    if (item.isEmpty())
        return false;
    const QString group = panel + '.' + item + '/';
    ini.setValue(group + "viewTypes", "SnapshotView");
    ini.setValue(group + "viewTitles", "Snapshots");
    ini.setValue(group + "viewUuids", "SnapshotView00000000000000000000000000000001");
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace

TEST(HuxSnapshotsRoad, ASnapshotOfTheTileIsSavedBrowsedRenamedAndDeleted)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("identify").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "imagemagick's identify is needed";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(0));
    QString saved;
    QString renamed;
    {
        HuxRun hux(desk.program(), desk.folder());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(startAndWait(hux, openbox, { { kCentre, kRed } }, desk.folder() + "/tile.png"));
        // The operator's tile menu: "Make snapshot", taken by its text.
        ASSERT_TRUE(huxcolourdesk::hand::chooseMenuEntry(hux.display(), openbox, kCentre,
            huxcolourdesk::cameraTileMenu(false), "Make snapshot", desk.folder() + "/menu.png"));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindow(hux.display(), "Snapshot", 30000))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/nodialog.png"), "");
        const QRect dialog = huxcolourdesk::hand::settledWindowPlace(hux.display(), "Snapshot");
        ASSERT_FALSE(dialog.isEmpty());
        // The camera's picture fills the dialog's picture; its corners carry the camera and the time.
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { dialog.topLeft() + QPoint(dialog.width() / 2, 250), kRed } },
            20000, &shot))
            << (shot.save(desk.folder() + "/dialog.png"), "");
        shot.save(desk.folder() + "/dialog.png");
        // The name field has the focus; Tab past the ticked boxes to "Save snapshot".
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "type", "--delay", "30", "gate check" }));
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "--delay", "150", "Tab", "Tab", "Tab", "Tab", "Tab" }));
        QThread::msleep(500);
        huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/named.png");
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "space" }));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindowGone(hux.display(), "Snapshot"))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/notsaved.png"), "");
        ASSERT_TRUE(waitForFiles(desk, 1)) << QDir(snapshotFolder(desk)).entryList().join(", ").toStdString();
        saved = snapshotFiles(desk).value(0);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    // "T<time> C1 F<0|1> hux gate check.jpg": camera 0 of the local device.
    const QStringList pieces = saved.split(' ');
    ASSERT_EQ(pieces.size(), 6) << saved.toStdString();
    EXPECT_TRUE(pieces[0].startsWith('T'));
    EXPECT_EQ(pieces[1], "C1");
    EXPECT_EQ(pieces[3], "hux");
    EXPECT_EQ(pieces[4] + ' ' + pieces[5], "gate check.jpg");
    const QString picturePath = snapshotFolder(desk) + '/' + saved;
    const QString thumbPath = snapshotFolder(desk) + "/.thumb/" + saved;
    const QStringList picture = identify(picturePath);
    const QStringList thumb = identify(thumbPath);
    ASSERT_EQ(picture.size(), 3);
    ASSERT_EQ(thumb.size(), 3);
    EXPECT_EQ(picture[2], "JPEG");
    EXPECT_EQ(thumb[2], "JPEG");
    const QImage stored(picturePath);
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(QString::number(stored.width()), picture[0]);
    EXPECT_LE(thumb[0].toInt(), 200);
    EXPECT_LE(thumb[1].toInt(), 200);
    // The stream's picture, with the dark bands of the texts burnt in.
    EXPECT_TRUE(huxcolourdesk::nearColour(stored.pixel(stored.width() / 2, stored.height() / 2), kRed, 30));
    const QRgb corner = stored.pixel(6, 6);
    EXPECT_LT(qRed(corner), 140) << huxcolourdesk::colourName(corner);
    const QRgb bottom = stored.pixel(stored.width() / 2, stored.height() - 6);
    EXPECT_LT(qRed(bottom), 140) << huxcolourdesk::colourName(bottom);

    // After a restart the browser, put into the left panel in place of the layout list, lists it
    // with its thumbnail.
    ASSERT_TRUE(showBrowserInLeftPanel(desk));
    {
        HuxRun hux(desk.program(), desk.folder());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load"));
        QImage shot;
        ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, { { kThumbnail, kRed }, { kCentre, kRed } }, 60000, &shot))
            << (shot.save(desk.folder() + "/browser.png"), "the browser: ") << huxcolourdesk::newuser::describe(shot);
        EXPECT_TRUE(huxcolourdesk::hand::hasText(shot, kItemText)) << (shot.save(desk.folder() + "/browser.png"), "");

        // "Rename ..." from the item's menu: both files take the new name, the picture stays.
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kThumbnail, kRenameEntry, 3))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/itemmenu.png"), "");
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindow(hux.display(), "Enter new snapshot name", 20000))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/norename.png"), "");
        QThread::msleep(500);
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "ctrl+a" }));
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "type", "--delay", "30", "yard check" }));
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "Return" }));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindowGone(hux.display(), "Enter new snapshot name"));
        renamed = QString(saved).replace("gate check.jpg", "yard check.jpg");
        QDeadlineTimer moved = hux_test::scaledDeadline(20000);
        while (snapshotFiles(desk) != QStringList { renamed } && !moved.hasExpired())
            QThread::msleep(100);
        ASSERT_EQ(snapshotFiles(desk), QStringList { renamed });
        EXPECT_EQ(identify(snapshotFolder(desk) + '/' + renamed), picture);
        EXPECT_EQ(identify(snapshotFolder(desk) + "/.thumb/" + renamed), thumb);
        EXPECT_FALSE(QFile::exists(thumbPath));
        ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, { { kThumbnail, kRed } }, 30000, &shot))
            << (shot.save(desk.folder() + "/renamed.png"), "");

        // "Delete" and Yes: both files go, the browser shows its empty line.
        // The question may open before the menu's going is seen, so only its opening is waited for.
        const int beneath = huxcolourdesk::hand::windowsOver(hux.display(), kDeleteEntry);
        ASSERT_TRUE(huxcolourdesk::hand::click(hux.display(), kThumbnail, 3));
        ASSERT_TRUE(huxcolourdesk::hand::waitForPopupAt(hux.display(), kDeleteEntry, beneath))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/itemmenu2.png"), "");
        ASSERT_TRUE(huxcolourdesk::hand::click(hux.display(), kDeleteEntry));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindow(hux.display(), "Delete snapshot", 20000))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/nodelete.png"), "");
        QThread::msleep(500);
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "alt+y" }));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindowGone(hux.display(), "Delete snapshot"))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/question.png"), "");
        EXPECT_TRUE(waitForFiles(desk, 0));
        EXPECT_TRUE(QDir(snapshotFolder(desk) + "/.thumb").entryList(QDir::Files).isEmpty());
        QDeadlineTimer emptied = hux_test::scaledDeadline(20000);
        do {
            shot = huxcolourdesk::hand::screenshotOf(openbox);
        } while (huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, kThumbnail), kRed, 60) && !emptied.hasExpired()
            && (QThread::msleep(200), true));
        EXPECT_FALSE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, kThumbnail), kRed, 60))
            << (shot.save(desk.folder() + "/deleted.png"), "");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
}

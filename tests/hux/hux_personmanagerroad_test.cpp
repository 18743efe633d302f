// The person manager in the real program, logged in to the fake central server as its administrator.
// The server announces its persons object with the view "PersonManagerView" ("Person manager"), an
// entry of its configuration tree, and holds three plate reports waiting for a decision, the middle
// one with a 640 x 480 red photo. The operator selects that report (its photo shows red in the
// details), corrects its reason and accepts it: the fake holds decision 1 with the new reason and the
// next report's details show. "Export to PDF" writes a file that poppler reads back with the title,
// the two remaining plates and one photo. In "Synchronization settings" Apply with 7:30 stores the
// hour on the fake, and after a restart the page shows 7:30 again.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "config/qdvrconfigmessages.h"
#include "fakepersonsdvrconfig.h"
#include "fakepersonsobject.h"
#include "persons/qpersonmessages.h"

#include <QtCore/QSet>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

const char* const Road = "personmanager";
const qint64 Monday = 1767600000000; // 2026-01-05 08:00 UTC

// On the person manager page (the configuration's first entry of the central server): its two tabs;
// in "Reports pending approval" the list's first three rows, the details' photo, reason and Accept,
// and "Export to PDF". In "Synchronization settings" the check box, the time edit's hour and Apply.
const QPoint kReportsTab(437, 76);
const QPoint kSyncTab(624, 76);
const QPoint kRow[3] = { QPoint(1154, 195), QPoint(1154, 214), QPoint(1154, 232) };
const QRect kPhoto(431, 200, 200, 150);
const QRect kPlate(380, 105, 300, 35);
const QPoint kReason(531, 446);
const QPoint kAccept(558, 1036);
const QPoint kExport(1809, 125);
const QPoint kSyncCheck(360, 113);
const QPoint kSyncHour(630, 113);
const QPoint kSyncMinute(647, 113);
const QPoint kSyncApply(737, 113);
const QRect kSyncTime(617, 103, 85, 22);

QNotAcceptedPersonItem plateReport(const QString& number, const QString& reason, qint64 time, const QByteArray& photo = {})
{
    QNotAcceptedPersonItem item;
    item.report.number = number;
    item.report.reason = reason;
    item.report.description = QStringLiteral("seen at the gate");
    item.report.dvrId = QStringLiteral("s.1");
    item.report.time = time;
    item.report.photo = photo;
    item.dvrName = QStringLiteral("North");
    return item;
}

QDvrInfo recorder(const QString& id, const QString& name)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = name;
    info.type = 1;
    info.address = QStringLiteral("10.0.0.") + id.right(1);
    info.port = 9000;
    return info;
}

int redPixels(const QImage& shot, const QRect& area)
{
    int n = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            n += c.red() > 200 && c.green() < 70 && c.blue() < 70 ? 1 : 0;
        }
    return n;
}

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Into the administrator mode and the configuration, which opens on the person manager.
::testing::AssertionResult openPersonManager(const QString& display, const WindowManagerProcess& openbox, const QString& shots)
{
    if (!enterAdministrator(display))
        return ::testing::AssertionFailure() << "no administrator mode";
    if (!click(display, kConfiguration))
        return ::testing::AssertionFailure() << "no click";
    QThread::msleep(2500);
    keepShot(screen(openbox), Road, "configuration", shots);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HuxPersonManager, ReportsAreAcceptedAndExportedAndTheSynchronisationHourIsKept)
{
    for (const char* tool : { "xdotool", "openbox", "convert", "pdftotext", "pdfimages", "pdfinfo" })
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool, openbox, imagemagick and poppler-utils are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString shots = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(shots);
    const QString photoFile = folder.path() + QStringLiteral("/photo.jpg");
    ASSERT_EQ(QProcess::execute("convert", { "-size", "640x480", "xc:red", photoFile }), 0);
    QFile photoIn(photoFile);
    ASSERT_TRUE(photoIn.open(QIODevice::ReadOnly));
    const QByteArray photo = photoIn.readAll();

    FakeCentralServer central;
    registerPersonMessages(central.app()->ioManager());
    registerDvrConfigMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.persons"), QStringLiteral("PersonManagerView"),
        QStringLiteral("Person manager"));
    FakePersonsObject persons(central.app(), central.app()->mainThread());
    FakePersonsDvrConfig dvrConfig(persons);
    ASSERT_TRUE(persons.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    ASSERT_EQ(central.addGroup("group.depot", "group.root", "Depot"), IfCmdBase::Success);
    ASSERT_EQ(central.addServer("group.depot", recorder("s.1", "North")), IfCmdBase::Success);
    ASSERT_EQ(central.addServer("group.depot", recorder("s.2", "South")), IfCmdBase::Success);
    persons.setServers({ "s.1", "s.2" });
    dvrConfig.setServerNames({ { "s.1", "North" }, { "s.2", "South" } });
    // Newest first: WX300, then WX200 with the photo, then WX100.
    const qint64 first = persons.addNotAccepted(plateReport("WX100", "speeding", Monday));
    const qint64 photographed = persons.addNotAccepted(plateReport("WX200", "parking", Monday + 60000, photo));
    const qint64 third = persons.addNotAccepted(plateReport("WX300", "tailgating", Monday + 120000));
    const QString pdf = folder.path() + QStringLiteral("/reports.pdf");
    QImage hourShot;
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        std::unique_ptr<WindowManagerProcess> openbox;
        ASSERT_TRUE(startOnDesk(hux, central, &openbox));
        const QString display = hux.display();
        ASSERT_TRUE(openPersonManager(display, *openbox, shots));

        // The report with the photo: red in the details.
        ASSERT_TRUE(click(display, kRow[1]));
        QImage shot = waitForShot(*openbox, [](const QImage& s) { return redPixels(s, kPhoto) > 5000; });
        keepShot(shot, Road, "photo", shots);
        EXPECT_GT(redPixels(shot, kPhoto), 5000);
        ASSERT_EQ(persons.searches().last().dbId, photographed);

        // A corrected reason, then Accept.
        ASSERT_TRUE(click(display, kReason));
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a" }));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "double parking" }));
        keepShot(screen(*openbox), Road, "reason", shots);
        ASSERT_TRUE(click(display, kAccept));
        ASSERT_TRUE(waitFor([&] { return persons.notAccepted(photographed).decision == 1; }))
            << (keepShot(screen(*openbox), Road, "noaccept", shots), "");
        EXPECT_EQ(persons.notAccepted(photographed).report.reason, "double parking");
        EXPECT_EQ(persons.notAccepted(first).decision, 0);
        EXPECT_EQ(persons.notAccepted(third).decision, 0);
        // The row below, WX100, becomes current: its details are fetched and shown, without red.
        ASSERT_TRUE(waitFor([&] { return persons.searches().last().dbId == first; }));
        const QImage photoShot = shot;
        shot = waitForShot(*openbox, [](const QImage& s) { return redPixels(s, kPhoto) == 0; });
        keepShot(shot, Road, "accepted", shots);
        EXPECT_EQ(redPixels(shot, kPhoto), 0);
        EXPECT_NE(shot.copy(kPlate), photoShot.copy(kPlate)) << "another plate in the details";

        // Export to PDF through the save dialog.
        ASSERT_TRUE(click(display, kExport));
        ASSERT_TRUE(hand::waitForWindow(display, "Export PDF", 10000)) << (keepShot(screen(*openbox), Road, "noexport", shots), "");
        QThread::msleep(800);
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "30", pdf }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Export PDF", 10000));
        ASSERT_TRUE(waitFor([&] { return QFileInfo(pdf).size() > 0; }, 20000));
        QThread::msleep(1000);
        const QString text = runTool("pdftotext", { pdf, "-" });
        EXPECT_TRUE(text.contains("Car incidents report")) << text.toStdString();
        EXPECT_TRUE(text.contains("WX100"));
        EXPECT_TRUE(text.contains("WX300"));
        EXPECT_FALSE(text.contains("WX200"));
        EXPECT_TRUE(runTool("pdfinfo", { pdf }).contains("Pages:"));
        const QStringList images = runTool("pdfimages", { "-list", pdf }).split('\n', Qt::SkipEmptyParts);
        int photos = 0;
        for (const QString& line : images)
            photos += line.simplified().split(' ').mid(3, 2) == QStringList { "300", "225" } ? 1 : 0;
        EXPECT_EQ(photos, 0) << "the accepted report's photo left with its row";
        // One image object, the status icon that both rows show.
        QSet<QString> objects;
        for (const QString& line : images.mid(2))
            if (line.simplified().split(' ').value(2) == QLatin1String("image"))
                objects << line.simplified().split(' ').value(10);
        EXPECT_EQ(objects.size(), 1) << images.join("\n").toStdString();

        // The synchronisation tab: the daily hour 7:30.
        ASSERT_TRUE(click(display, kSyncTab));
        QThread::msleep(1500);
        keepShot(screen(*openbox), Road, "sync", shots);
        ASSERT_TRUE(click(display, kSyncCheck));
        // Stepped up from 00:00, hour and minute each in its own section.
        ASSERT_TRUE(click(display, kSyncHour));
        ASSERT_TRUE(xdotool(display, { "key", "--delay", "80", "--repeat", "7", "Up" }));
        ASSERT_TRUE(click(display, kSyncMinute));
        ASSERT_TRUE(xdotool(display, { "key", "--delay", "40", "--repeat", "30", "Up" }));
        keepShot(screen(*openbox), Road, "typed", shots);
        ASSERT_TRUE(click(display, kSyncApply));
        ASSERT_TRUE(waitFor([&] { return persons.syncHour().h == 7 && persons.syncHour().m == 30; }))
            << (keepShot(screen(*openbox), Road, "nohour", shots), "");
        hourShot = screen(*openbox);
        keepShot(hourShot, Road, "hour", shots);

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        std::unique_ptr<WindowManagerProcess> openbox;
        ASSERT_TRUE(startOnDesk(hux, central, &openbox, 2));
        const QString display = hux.display();
        ASSERT_TRUE(openPersonManager(display, *openbox, shots));
        ASSERT_TRUE(click(display, kSyncTab));
        const QImage again = waitForShot(*openbox, [&](const QImage& s) { return s.copy(kSyncTime) == hourShot.copy(kSyncTime); });
        keepShot(again, Road, "again", shots);
        EXPECT_EQ(again.copy(kSyncTime), hourShot.copy(kSyncTime)) << "7:30 as it was set";
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    for (const QString& line : persons.received())
        EXPECT_TRUE(line.endsWith(" boss")) << line.toStdString();
}

// The event database's configuration view through a real hux logged in to the fake central server
// as its administrator. The server announces its database service with the view
// "DatabaseManagerConfigView", so the central server's configuration tree has a "Database" entry;
// the view loads the service's settings, 7 days of automatic cleanup are applied and reach the
// service as {7, 23, 50}, and a cleanup of what is older than 1 day leaves only the younger rows in
// the service's SQLite file, read back with sqlite3.

#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "database/qdatabasemessages.h"
#include "fakedatabaseservice.h"

#include <QtCore/QDateTime>
#include <QtCore/QProcess>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// As on the users and SMTP roads: the application menu with "Enter administrator mode", the
// "Configuration" header tab, and the first row of the central server's configuration tree.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kConfiguration(829, 15);
const QPoint kFirstRow(40, 125);
// In the view: the automatic cleanup's check box and days, Apply, and "Cleanup database now ...".
const QPoint kAutomaticClean(377, 235);
const QPoint kCleanDays(791, 235);
const QPoint kApply(861, 266);
const QPoint kCleanNow(861, 422);

bool click(const QString& display, QPoint at)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1",
            "sleep", "0.5" });
}

void writeProfile(const QString& settingsPath, const FakeCentralServer& central)
{
    QSettings ini(settingsPath + "/hux.ini", QSettings::IniFormat);
    QVariantMap server;
    server.insert("id", "srv");
    server.insert("description", "Central");
    server.insert("serverManager", true);
    server.insert("address", central.address());
    server.insert("port", int(central.port()));
    server.insert("login", "boss");
    server.insert("password", "boss-pw");
    ini.setValue("connectionAddressBook/addressList", QVariantList { server });
    withoutAdministratorTip(settingsPath);
}

// sqlite3 on the file; false when it failed, else its standard output in out.
bool sqlite(const QString& file, const QString& sql, QByteArray* out = nullptr)
{
    QProcess p;
    p.start("sqlite3", { file, sql });
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

bool waitUntil(const std::function<bool()>& condition, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition() && !deadline.hasExpired())
        QThread::msleep(50);
    return condition();
}

} // namespace

TEST(HuxDatabaseRoad, SevenDaysAppliedAndACleanupLeavesTheYoungerRows)
{
    for (const char* tool : { "xdotool", "openbox", "sqlite3" }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is needed";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    const QString events = folder.filePath("events.db");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 hour = 3600000;
    const QList<qint64> ids { now - 72 * hour, now - 30 * hour, now - 12 * hour, now - hour };
    QString insert = "CREATE TABLE dvrEvents (id BIGINT PRIMARY KEY, sourceName TEXT, message TEXT);";
    for (qint64 id : ids)
        insert += QStringLiteral("INSERT INTO dvrEvents VALUES (%1, 'cam', 'motion');").arg(id);
    ASSERT_TRUE(sqlite(events, insert));

    FakeCentralServer central;
    registerDatabaseMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.database"), QStringLiteral("DatabaseManagerConfigView"),
        QStringLiteral("Database"));
    FakeDatabaseService service(central.app()->mainThread(), events);
    service.setDatabase(QDatabaseConfig { folder.path(), "", "", "", 0, "" }, 1);
    service.setSchedule(QScheduleCleanRequest { 0, 0, 0 });
    ASSERT_TRUE(service.bind(central.app()->objects(), QStringLiteral("object.database..centralServer")));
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

    // The view is open once the service was asked for its status.
    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator);
    ASSERT_TRUE(administrator) << "no application menu";
    bool open = false;
    // On a loaded machine the configuration area may take a while to show its tree.
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
        ASSERT_TRUE(click(display, kConfiguration));
        open = waitUntil([&service] { return service.received().contains("DbGetStatus"); }, 5000);
        if (!open) {
            ASSERT_TRUE(click(display, kFirstRow));
            open = waitUntil([&service] { return service.received().contains("DbGetStatus"); }, 5000);
        }
    }
    ASSERT_TRUE(open) << (hand::screenshotOf(openbox).save(keep + "/open.png"), keep.toStdString());
    hand::screenshotOf(openbox).save(keep + "/loaded.png");

    // 7 days, applied: the schedule reaches the service; the unchanged connection is not sent.
    ASSERT_TRUE(click(display, kAutomaticClean));
    ASSERT_TRUE(click(display, kCleanDays));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", "7" }));
    ASSERT_TRUE(click(display, kApply));
    ASSERT_TRUE(waitUntil([&service] { return !service.schedules().isEmpty(); }))
        << (hand::screenshotOf(openbox).save(keep + "/apply.png"), keep.toStdString());
    const QScheduleCleanRequest schedule = service.schedules().last();
    EXPECT_EQ(schedule.days, 7);
    EXPECT_EQ(schedule.hour, 23);
    EXPECT_EQ(schedule.minute, 50);
    EXPECT_TRUE(service.setRequests().isEmpty());
    hand::screenshotOf(openbox).save(keep + "/applied.png");

    // Older than 1 day, confirmed: the service's file keeps the two younger rows.
    ASSERT_TRUE(click(display, kCleanNow));
    ASSERT_TRUE(hand::waitForWindow(display, "Cleanup database"))
        << (hand::screenshotOf(openbox).save(keep + "/days.png"), "");
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", "1" }));
    hand::screenshotOf(openbox).save(keep + "/days.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Cleanup"))
        << (hand::screenshotOf(openbox).save(keep + "/question.png"), "");
    hand::screenshotOf(openbox).save(keep + "/question.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitUntil([&service] { return !service.cleans().isEmpty(); }));
    const qint64 to = service.cleans().first().to;
    EXPECT_GT(to, now - 24 * hour - 600000);
    EXPECT_LE(to, QDateTime::currentMSecsSinceEpoch() - 24 * hour);
    QByteArray left;
    ASSERT_TRUE(sqlite(events, "SELECT id FROM dvrEvents ORDER BY id;", &left));
    EXPECT_EQ(left, QStringLiteral("%1\n%2\n").arg(ids[2]).arg(ids[3]).toLatin1());
    hand::screenshotOf(openbox).save(keep + "/cleaned.png");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

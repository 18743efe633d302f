// A monitoring-log search of 500 rows (a text filter, a decimal filter, two operations) on a
// 200000-row SQLite log indexed on pml_dt, from the command to its completion through the database
// object and its queued task, next to unixODBC's own client (isql -b, same data source) and the
// sqlite3 CLI running the same statement with literals. Both CLIs include their process start.

#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakequeue.h"
#include "odbcsqlite.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qtronveldatabase.h"
#include "qtronvelsqldialect.h"
#include "tronvel/qtronvelmessages.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const char* const kStart = "2024-01-01 00:00:00.000";

QTronvelBrowseDatabaseReq searchRequest()
{
    QTronvelBrowseDatabaseReq r;
    r.time1 = QDateTime::fromString(QLatin1String(kStart), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toMSecsSinceEpoch();
    r.time2 = r.time1 + qint64(200000) * 1000;
    r.values = { { QStringLiteral("pml_P1v"), QStringLiteral("order") } };
    r.decimals = { { QStringLiteral("pml_P11d"), QStringLiteral(">"), 10000 } };
    r.operations = QStringList { QStringLiteral("Pick"), QStringLiteral("Put") };
    return r;
}

// The statement with literals in place of its bound values.
QByteArray literalStatement()
{
    QTronvelSqlDialect::Statement s;
    QTronvelSqlDialect(QTronvelSqlDialect::Sqlite).searchStatement(searchRequest(), &s);
    QString out;
    int next = 0;
    for (QChar c : s.text) {
        if (c != QLatin1Char('?')) {
            out += c;
            continue;
        }
        const QVariant v = s.values.at(next++);
        if (v.type() == QVariant::DateTime)
            out += '\'' + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + '\'';
        else if (v.type() == QVariant::Double)
            out += QString::number(v.toDouble(), 'g', 17);
        else
            out += '\'' + v.toString() + '\'';
    }
    return out.toUtf8();
}

struct Fixture
{
    OdbcSqliteDatabase db;
    QFakeClockScheduler main;
    QFakeManualQueue pool { true };
    FakeApp app;
    FakeLog log;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    QCoreObjectManager objects;
    QIoManager io;
    std::unique_ptr<QDeviceManager> devices;
    std::unique_ptr<QTronvelDatabase> database;
    bool ok = false;

    Fixture()
    {
        if (!OdbcSqliteDatabase::available(nullptr) || !db.create())
            return;
        // Every fourth row is a Pick or a Put with a text and a decimal that match.
        const QByteArray fill = QByteArray("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
                                           "INSERT INTO pelk_monitoring_log SELECT i, strftime('%Y-%m-%d %H:%M:%f', '")
            + kStart
            + "', '+' || i || ' seconds'), 'cam' || (i % 16), CASE i % 4 WHEN 0 THEN 'Pick' WHEN 1 THEN 'Put' "
              "ELSE 'Other' END, 'order ' || i, 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', (i % 7) * 0.75, 1.5, "
              "2.25, NULL, '' FROM n;\nCREATE INDEX pml_dt_index ON pelk_monitoring_log (pml_dt);\n";
        if (!db.sqlite(fill))
            return;
        settings.setRoot(dir.path());
        settings.connect(QStringLiteral("bench"));
        io.init(&app);
        registerTronvelMessages(&io);
        objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        devices = std::make_unique<QDeviceManager>(&main, &objects, nullptr);
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setTaskPool(&pool);
        app.setObjects(&objects);
        app.setSettings(&settings);
        app.setIoManager(&io);
        app.setDevices(devices.get());
        app.setLog(&log);
        IfSettings* group = nullptr;
        if (!settings.globalGroupForConnection(QStringLiteral("Tronvel"), &group))
            return;
        group->setValue(QStringLiteral("databaseName"), db.dsn());
        group->sync();
        group->release();
        database = std::make_unique<QTronvelDatabase>(&app, QStringLiteral("hux"));
        pool.runAll();
        ok = true;
    }
    ~Fixture()
    {
        database.reset();
        pool.runAll();
        main.runPending();
        io.exit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_OurSearch(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no ODBC fixture");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        IfTronvelBrowseDatabase* cmd = nullptr;
        f.io.create(&cmd);
        cmd->req() = searchRequest();
        f.database->browseEvents(0, cmd);
        f.pool.runAll();
        if (!cmd->isSuccess())
            state.SkipWithError("search failed");
        rows = cmd->res().events.size();
        cmd->release();
    }
    state.counters["rows"] = rows;
}

void runTool(benchmark::State& state, const QString& program, const QStringList& args, const QByteArray& input)
{
    if (!fixture().ok) {
        state.SkipWithError("no ODBC fixture");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        QProcess process;
        process.start(program, args);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(60000);
        lines = process.readAllStandardOutput().count('\n');
    }
    state.counters["lines"] = lines;
}

void BM_AnchorIsql(benchmark::State& state)
{
    runTool(state, QStringLiteral("isql"), { QStringLiteral("-b"), QStringLiteral("-d|"), fixture().db.dsn() },
        literalStatement().chopped(1) + "\n");
}

void BM_AnchorSqlite3(benchmark::State& state)
{
    runTool(state, QStringLiteral("sqlite3"), { QStringLiteral("-batch"), fixture().db.file() },
        literalStatement() + "\n");
}

BENCHMARK(BM_OurSearch)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_AnchorIsql)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_AnchorSqlite3)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "odbcsqlite.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <csignal>

namespace {

QStringList logTexts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        texts << line.section(QStringLiteral(" | "), 3);
    return texts;
}

class HuxSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(HuxSignalTest, SignalStopsTheEngineInOrderAndExitsZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logFile = dir.path() + "/logs/log1.txt";
    QProcess hux;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    hux.setProcessEnvironment(env);
    hux.start(QStringLiteral(HUX_BINARY),
        { "-settings_path", dir.path() + "/settings", "-log_path", dir.path() + "/logs" });
    ASSERT_TRUE(hux.waitForStarted(10000));

    // The engine has started once its start line is in the log.
    QDeadlineTimer deadline(10000);
    while (!logTexts(logFile).contains(QStringLiteral("> Core app started.")) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(logTexts(logFile).contains(QStringLiteral("> Core app started.")));

    ::kill(static_cast<pid_t>(hux.processId()), GetParam());
    ASSERT_TRUE(hux.waitForFinished(20000));
    EXPECT_EQ(hux.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hux.exitCode(), 0);

    const QStringList texts = logTexts(logFile);
    const QStringList order { "> Core app started.", "> Exit application", "> Stopping core app ...",
        "> Objects stop", "> Plugins stop", "> Threads stop", "> Network exit", "> Io manager exit",
        "> Plugins exit", "> Objects exit", "> Codecs exit", "> Watchdog stop", "Core app stopped ...",
        " Core app exited" };
    int last = -1;
    for (const QString& line : order) {
        const int at = texts.indexOf(line);
        EXPECT_GT(at, last) << line.toStdString();
        last = at;
    }

    // The codec factory is the real one: at "> Codecs init" it lists the FFmpeg back end first, the
    // second back end after it, and takes FFmpeg as the software back end.
    const int codecsInit = texts.indexOf(QStringLiteral("> Codecs init"));
    ASSERT_GE(codecsInit, 0);
    const QStringList registered { "Available media backends :", " - LibAV (libav)", " - Intel IPP (ipp)",
        "Default media backend sw : (libav)", "> Objects init" };
    ASSERT_GE(texts.size(), codecsInit + 1 + registered.size());
    for (int i = 0; i < registered.size(); ++i)
        EXPECT_EQ(texts[codecsInit + 1 + i].trimmed(), registered[i].trimmed()) << i;
    EXPECT_FALSE(texts.contains(QStringLiteral("No media backends found!")));
}

INSTANTIATE_TEST_SUITE_P(Signals, HuxSignalTest, ::testing::Values(SIGTERM, SIGINT));

} // namespace

// "-connect" opens a connection after start, so the plugins load its settings, and closes it before
// the engine stops.
TEST(HuxConnect, ConnectOptionLoadsAndSavesTheConnection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logFile = dir.path() + "/logs/log1.txt";
    QProcess hux;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    hux.setProcessEnvironment(env);
    hux.start(QStringLiteral(HUX_BINARY),
        { "-settings_path", dir.path() + "/settings", "-log_path", dir.path() + "/logs", "-connect", "local",
            "-debug.Hux.testConfig", "1" });
    ASSERT_TRUE(hux.waitForStarted(10000));
    QDeadlineTimer deadline(20000);
    while (!logTexts(logFile).contains(QStringLiteral("> load")) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(logTexts(logFile).contains(QStringLiteral("> load")));
    ::kill(static_cast<pid_t>(hux.processId()), SIGTERM);
    ASSERT_TRUE(hux.waitForFinished(20000));
    EXPECT_EQ(hux.exitCode(), 0);

    const QStringList texts = logTexts(logFile);
    // The connection closes before the engine begins to exit.
    const QStringList order { "> Core app started.", "> load", "> save", "> Exit application",
        "> Plugins stop" };
    int last = -1;
    for (const QString& line : order) {
        const int at = texts.indexOf(line);
        EXPECT_GT(at, last) << line.toStdString();
        last = at;
    }
}

namespace {
// Qt's own warnings reach hux's log file, not its standard error: the sound client cannot reach a
// sound server that is not there and says so through Qt's warning channel.
TEST(Hux, QtWarningsGoToTheLogFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess hux;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("no-server")));
    hux.setProcessEnvironment(env);
    hux.start(QStringLiteral(HUX_BINARY),
        { "-settings_path", dir.path() + "/settings", "-log_path", dir.path() + "/logs", "-quit", "1" });
    ASSERT_TRUE(hux.waitForFinished(60000));
    EXPECT_EQ(hux.exitCode(), 0);
    const QString warning = QStringLiteral("PulseAudioService: pa_context_connect() failed");
    EXPECT_FALSE(QString::fromLocal8Bit(hux.readAllStandardError()).contains(warning));

    QFile file(dir.path() + "/logs/log1.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bool found = false;
    for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line.section(QStringLiteral(" | "), 3) != warning)
            continue;
        found = true;
        EXPECT_EQ(line.section(QStringLiteral(" | "), 1, 1).trimmed(), QStringLiteral("System"));
        EXPECT_EQ(line.section(QStringLiteral(" | "), 2, 2).trimmed(), QStringLiteral("!!! Warning !!!"));
    }
    EXPECT_TRUE(found);
}
} // namespace

// The monitoring-log plugin is part of hux: with a saved database name its object, made at "> load",
// refreshes the operation names from the database on the task pool and stores them.
TEST(HuxTronvel, LoadMakesTheDatabaseObjectWhichRefreshesTheOperations)
{
    QString why;
    if (!OdbcSqliteDatabase::available(&why))
        GTEST_SKIP() << qPrintable(why);
    OdbcSqliteDatabase database;
    ASSERT_TRUE(database.create()) << qPrintable(database.error());
    ASSERT_TRUE(database.sqlite(OdbcSqliteDatabase::insertRow(1, "2024-03-10 10:00:00.000", "c", "put")
        + OdbcSqliteDatabase::insertRow(2, "2024-03-10 10:00:01.000", "c", "Pick")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iniPath = dir.path() + "/settings/core/global/local/Tronvel.ini";
    {
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Tronvel/databaseName"), database.dsn());
    }
    const QString logFile = dir.path() + "/logs/log1.txt";
    QProcess hux;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // the ODBC folder included
    env.insert(QStringLiteral("HOME"), dir.path());
    hux.setProcessEnvironment(env);
    hux.start(QStringLiteral(HUX_BINARY),
        { "-settings_path", dir.path() + "/settings", "-log_path", dir.path() + "/logs", "-connect", "local" });
    ASSERT_TRUE(hux.waitForStarted(10000));
    const auto stored = [&] {
        return QSettings(iniPath, QSettings::IniFormat).value(QStringLiteral("Tronvel/pml_operations")).toStringList();
    };
    QDeadlineTimer deadline(20000);
    while (stored().isEmpty() && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(stored(), (QStringList { "Pick", "put" }));
    ::kill(static_cast<pid_t>(hux.processId()), SIGTERM);
    ASSERT_TRUE(hux.waitForFinished(20000));
    EXPECT_EQ(hux.exitCode(), 0);
    const QStringList texts = logTexts(logFile);
    EXPECT_TRUE(texts.contains(QStringLiteral("> load")));
    EXPECT_TRUE(texts.contains(QStringLiteral("> save")));
}

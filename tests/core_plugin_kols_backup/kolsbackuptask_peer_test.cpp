// The backup task against the fake recorder's backup service on 127.0.0.1.

#include "fakekolsserver.h"
#include "fakelog.h"
#include "nettesting.h"
#include "qkolsbackupfolder.h"
#include "qkolsbackupprotocol.h"
#include "qkolsbackuptask.h"
#include "qnetworksocketfactory.h"
#include "requiretool.h"
#include "smallvolume.h"
#include "texts/qtimestamp.h"
#include "wholewrites.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class KolsBackupTaskPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.start())
            HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
        server.setSpin([this] {
            loop.io.run_for(std::chrono::milliseconds(2));
            if (deleteWhen && deleteWhen()) {
                deleteWhen = nullptr;
                task.reset();
            }
        });
        ASSERT_TRUE(source.isValid() && dest.isValid());
    }
    void TearDown() override
    {
        task.reset();
        server.stop();
    }

    // Five files of the sizes given, named f0..f4, with bytes that differ from file to file.
    void writeFiles(const QList<int>& sizes)
    {
        for (int i = 0; i < sizes.size(); ++i) {
            QByteArray bytes;
            for (int k = 0; k < sizes[i]; ++k)
                bytes.append(char((k * 7 + i * 31) & 0xff));
            QFile f(source.filePath(QStringLiteral("f%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            expected.insert(QStringLiteral("f%1").arg(i), bytes);
        }
    }

    quint16 serve(QJsonObject cmd)
    {
        cmd.insert(QStringLiteral("cmd"), QStringLiteral("backup"));
        cmd.insert(QStringLiteral("folder"), source.path());
        const int before = server.events(QStringLiteral("backup_port")).size();
        server.command(cmd);
        if (!server.waitFor([&] { return server.events(QStringLiteral("backup_port")).size() > before; }))
            return 0;
        return quint16(server.events(QStringLiteral("backup_port")).last().value(QStringLiteral("port")).toInt());
    }

    void makeTask(quint16 port, const QString& address = QStringLiteral("127.0.0.1"),
        const QString& login = QStringLiteral("operator"), const QString& password = QStringLiteral("secret"),
        QNetTestLoop* on = nullptr, IfNetworkSocketFactory* sockets = nullptr)
    {
        QKolsBackupTaskData data;
        data.taskId = QStringLiteral("t1");
        data.taskName = QStringLiteral("Night");
        data.connection.address = address;
        data.connection.port = port;
        data.connection.login = login;
        data.connection.password = password;
        data.time1 = 1700000000000;
        data.time2 = 1700003600000;
        data.channels = { 3, 0 };
        data.destinationPath = dataDir();
        QKolsBackupTask::Environment env;
        env.nowMs = [] { return qint64(1800000000000); };
        env.minimumDelayMs = 0;
        env.startDelayMin = 0;
        env.notify = [this](const QKolsBackupTaskStateData& s) { states.append(s); };
        env.ended = [this](QKolsBackupTask*) { ++ended; };
        env.locationIni = [](const QKolsBackupTaskData& d) {
            return QKolsBackupFolder::locationIniText(d.channels, [](int i) { return QStringLiteral("Cam%1").arg(i); });
        };
        task = std::make_unique<QKolsBackupTask>(
            on ? &on->scheduler : &loop.scheduler, sockets ? sockets : &factory, 0, data, env);
    }

    bool runUntilEnd(int endings = 1)
    {
        return server.waitFor([&] { return ended >= endings; }, 20000);
    }

    // Inside the temporary folder, so that "../x" would land in it.
    QString dataDir() const { return dest.filePath(QStringLiteral("in")); }

    QByteArray contents(const QString& name) const
    {
        QFile f(QDir(dataDir()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    void put(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(dataDir());
        QFile f(QDir(dataDir()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QStringList written() const
    {
        return QDir(dataDir()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    void expectAllFiles()
    {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QFile f(QDir(dataDir()).filePath(it.key()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
            EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
        }
        EXPECT_TRUE(server.events(QStringLiteral("backup_bad_count")).isEmpty());
    }

    QNetTestLoop loop;
    FakeLog log;
    QNetworkSocketFactory factory { &log, nullptr, &loop.scheduler, loop.io };
    FakeKolsServer server;
    QTemporaryDir source;
    QTemporaryDir dest;
    QMap<QString, QByteArray> expected;
    QVector<QKolsBackupTaskStateData> states;
    int ended = 0;
    std::unique_ptr<QKolsBackupTask> task;
    std::function<bool()> deleteWhen;
};

QStringList messages(const QVector<QKolsBackupTaskStateData>& states)
{
    QStringList out;
    for (const auto& s : states)
        out << s.message;
    return out;
}

TEST_F(KolsBackupTaskPeer, DownloadsEveryFileInMessagesOfTheChosenSize)
{
    writeFiles({ 0, 1, 999, 1000, 3001 });
    makeTask(serve({ { QStringLiteral("chunk"), 1000 } }));
    task->start();
    ASSERT_TRUE(runUntilEnd());
    const QKolsBackupTaskStateData& s = task->stateData();
    EXPECT_EQ(s.state, 2);
    EXPECT_EQ(s.message, QStringLiteral("Backup finished"));
    EXPECT_EQ(s.files, 5);
    EXPECT_EQ(s.size, 0 + 1 + 999 + 1000 + 3001);
    EXPECT_EQ(s.progress, 100);
    expectAllFiles();
    EXPECT_EQ(written(), QStringList({ "f0", "f1", "f2", "f3", "f4", "location.ini" }));
    QFile ini(QDir(dataDir()).filePath(QStringLiteral("location.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("[CHANNEL003]\r\nNAME=Cam3\r\n[CHANNEL000]\r\nNAME=Cam0\r\n"));

    // What the recorder saw: one start, the digest login, the range and the two channel records,
    // a header per file and every data request with the count it had sent.
    ASSERT_TRUE(server.waitFor([&] { return !server.events(QStringLiteral("backup_closed")).isEmpty(); }));
    ASSERT_EQ(server.events(QStringLiteral("backup_start")).size(), 1);
    EXPECT_EQ(server.events(QStringLiteral("backup_start"))[0].value(QStringLiteral("kind")).toInt(), 18);
    const auto login = server.events(QStringLiteral("backup_login"));
    ASSERT_EQ(login.size(), 1);
    EXPECT_TRUE(login[0].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(login[0].value(QStringLiteral("proof")).toString().size(), 32);
    const auto range = server.events(QStringLiteral("backup_range"));
    ASSERT_EQ(range.size(), 1);
    EXPECT_EQ(qint64(range[0].value(QStringLiteral("t1")).toDouble()), QTimestamp::toWindowsTime(1700000000000));
    EXPECT_EQ(qint64(range[0].value(QStringLiteral("t2")).toDouble()), QTimestamp::toWindowsTime(1700003600000));
    const auto channels = server.events(QStringLiteral("backup_channels"));
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0].value(QStringLiteral("channels")).toArray(), QJsonArray({ 3, 0 }));
    // f4 takes requests at 0, 1000, 2000, 3000 and 3001 (the last one answered with its end).
    QList<int> f4;
    for (const auto& e : server.events(QStringLiteral("backup_request")))
        if (e.value(QStringLiteral("file")).toString() == QLatin1String("f4"))
            f4 << e.value(QStringLiteral("received")).toInt();
    EXPECT_EQ(f4, QList<int>({ 0, 1000, 2000, 3000, 3001 }));

    const QStringList seen = messages(states);
    EXPECT_EQ(seen.mid(0, 5),
        QStringList({ QStringLiteral("Waiting till `%1` to start backup").arg(QTimestamp::toString(1800000000000)),
            "Connecting to DVR ...", "Checking login and password...", "Configuring backup",
            "Getting backup file list..." }));
    EXPECT_EQ(seen.count(QStringLiteral("Downloading file: f2...")), 1);
}

TEST_F(KolsBackupTaskPeer, LoginsAndTheirFailures)
{
    struct Case
    {
        const char* what;
        QString login;
        QString password;
        QJsonObject serve;
        int state;
        const char* message;
        const char* proof; // the proof the recorder saw, when it is fixed
    };
    const QString simple = QStringLiteral("@") + QString(28, QLatin1Char('7'));
    const QList<Case> cases = {
        { "simple login sends the password", simple, "secret", { { "user", simple } }, 2, "Backup finished", "secret" },
        { "digest login", "operator", "secret", {}, 2, "Backup finished", nullptr },
        { "wrong password", "operator", "wrong", {}, 3, "Login failed!", nullptr },
        { "refused", "operator", "secret", { { "refuse", true } }, 3, "Login failed!", nullptr },
        { "challenge of 32 bytes", "operator", "secret", { { "challenge_size", 32 } }, 3, "Protocol error!", nullptr },
    };
    writeFiles({ 10 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject cmd = c.serve;
        ended = 0;
        states.clear();
        const int loginsBefore = server.events(QStringLiteral("backup_login")).size();
        const int closedBefore = server.events(QStringLiteral("backup_closed")).size();
        makeTask(serve(cmd), QStringLiteral("127.0.0.1"), c.login, c.password);
        task->start();
        ASSERT_TRUE(runUntilEnd());
        EXPECT_EQ(task->stateData().state, c.state);
        EXPECT_EQ(task->stateData().message, QString::fromLatin1(c.message));
        ASSERT_TRUE(server.waitFor([&] { return server.events(QStringLiteral("backup_closed")).size() > closedBefore; }));
        const auto logins = server.events(QStringLiteral("backup_login"));
        if (c.proof) {
            ASSERT_GT(logins.size(), loginsBefore);
            EXPECT_EQ(logins.last().value(QStringLiteral("proof")).toString(), QString::fromLatin1(c.proof));
        }
        task.reset();
    }
    // Digest proofs change with the challenge.
    QSet<QString> proofs;
    for (const auto& e : server.events(QStringLiteral("backup_login")))
        if (e.value(QStringLiteral("user")).toString() == QLatin1String("operator"))
            proofs.insert(e.value(QStringLiteral("proof")).toString());
    EXPECT_EQ(proofs.size(), 3);
}

TEST_F(KolsBackupTaskPeer, AnEmptyListFinishesAtOnce)
{
    makeTask(serve({ { QStringLiteral("empty"), true } }));
    task->start();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(task->stateData().state, 2);
    EXPECT_EQ(task->stateData().progress, 100);
    EXPECT_EQ(task->stateData().files, 0);
    EXPECT_EQ(written(), QStringList({ "location.ini" }));
    EXPECT_TRUE(server.events(QStringLiteral("backup_request")).isEmpty());
}

TEST_F(KolsBackupTaskPeer, HostileNamesAndSkippedFilesAreNotWrittenNorCounted)
{
    writeFiles({ 5, 6 });
    QDir().mkpath(QDir(dataDir()).filePath(QStringLiteral("a")));
    makeTask(serve({ { "skip", QJsonArray({ "f1" }) },
        { "names", QJsonArray({ "../x", "a/b", "a\\b", "..", ".", QString(QChar(0)) + "x" }) } }));
    task->start();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(task->stateData().state, 2);
    EXPECT_EQ(task->stateData().files, 1);
    EXPECT_EQ(written(), QStringList({ "f0", "location.ini" }));
    EXPECT_TRUE(QDir(QDir(dataDir()).filePath("a")).isEmpty());
    EXPECT_EQ(QDir(dest.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList({ "in" }));
    // Every one of them was asked for, so the list went on past them.
    EXPECT_EQ(server.events(QStringLiteral("backup_request")).size(), 1 + 1 + 1 + 6 * 2);
}

TEST_F(KolsBackupTaskPeer, ARelayAddressSendsTheRelayRequest)
{
    writeFiles({ 3 });
    const quint16 port = serve({});
    makeTask(port, QStringLiteral("@127.0.0.1@rec7@7"));
    task->start();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(task->stateData().state, 2);
    const auto start = server.events(QStringLiteral("backup_start"));
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0].value(QStringLiteral("kind")).toInt(), 0);
    EXPECT_EQ(start[0].value(QStringLiteral("size")).toInt(), 792);
    EXPECT_EQ(start[0].value(QStringLiteral("target")).toString(), QStringLiteral("rec7"));
    EXPECT_EQ(start[0].value(QStringLiteral("number")).toInt(), 7);
    expectAllFiles();
}

// A drop in the third of five files: state 4, and started again the task logs in and asks for the
// third file from byte 0 without the range; a drop during the list starts over with the range.
TEST_F(KolsBackupTaskPeer, ResumesAfterADrop)
{
    struct Case
    {
        const char* what;
        QJsonObject fault;
        int ranges;
        QString firstResumed;
    };
    const QList<Case> cases = {
        { "in file 3 of 5", { { "drop_file", 2 }, { "drop_bytes", 1500 } }, 1, "f2" },
        { "during the list", { { "drop_entries", 2 } }, 2, "f0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expected.clear();
        writeFiles({ 100, 200, 4000, 300, 400 });
        QJsonObject cmd = c.fault;
        cmd.insert(QStringLiteral("chunk"), 1000);
        const int eventsBefore = server.events().size();
        ended = 0;
        makeTask(serve(cmd));
        task->start();
        ASSERT_TRUE(runUntilEnd());
        EXPECT_EQ(task->stateData().state, 4);
        EXPECT_EQ(task->stateData().message, QStringLiteral("Connection error!"));
        for (const QString& name : written())
            EXPECT_FALSE(name.endsWith(QLatin1String(".partial"))) << name.toStdString();
        const int secondBefore = server.events(QStringLiteral("backup_connected")).size();

        task->setStartDelay(1);
        task->start();
        ASSERT_TRUE(runUntilEnd(2));
        EXPECT_EQ(task->stateData().state, 2);
        EXPECT_EQ(task->stateData().files, 5);
        EXPECT_EQ(task->stateData().size, 5000);
        expectAllFiles();
        EXPECT_FALSE(written().join(',').contains(QLatin1String(".partial")));

        int ranges = 0;
        QString firstResumed;
        const int second = server.events(QStringLiteral("backup_connected")).at(secondBefore).value("sock").toInt();
        const auto all = server.events();
        for (int i = eventsBefore; i < all.size(); ++i) {
            const QString ev = all[i].value(QStringLiteral("ev")).toString();
            ranges += ev == QLatin1String("backup_range");
            if (ev == QLatin1String("backup_request") && all[i].value("sock").toInt() == second && firstResumed.isEmpty()) {
                firstResumed = all[i].value("file").toString();
                EXPECT_EQ(all[i].value("received").toInt(), 0);
            }
        }
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_EQ(firstResumed, c.firstResumed);
        task.reset();
        for (const QString& name : written())
            QFile::remove(QDir(dataDir()).filePath(name));
    }
}

TEST_F(KolsBackupTaskPeer, DeletionClosesTheSocketAndRemovesThePartialFile)
{
    writeFiles({ 200000 });
    makeTask(serve({ { QStringLiteral("chunk"), 10 } }));
    task->start();
    deleteWhen = [this] {
        return task && task->stateData().message == QLatin1String("Downloading file: f0...");
    };
    ASSERT_TRUE(server.waitFor([&] { return !task; }));
    ASSERT_TRUE(server.waitFor([&] { return !server.events(QStringLiteral("backup_closed")).isEmpty(); }));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(written().isEmpty()) << written().join(',').toStdString();
}

// Every download streams into a temporary of its own: a listed "x.partial", a "y.partial" already
// in the folder and a name listed twice all come out whole, and each name counts once.
TEST_F(KolsBackupTaskPeer, EveryFileGoesThroughATemporaryOfItsOwn)
{
    put(QStringLiteral("y.partial"), "mine");
    put(QStringLiteral("d"), "from an earlier run");
    const auto pair = [](const char* name, const char* text) { return QJsonArray({ name, text }); };
    makeTask(serve({ { "names",
        QJsonArray({ pair("x.partial", "first"), pair("x", "second"), pair("y", "third"), pair("d", "one"),
            pair("d", "two") }) } }));
    task->start();
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(task->stateData().state, 2);
    EXPECT_EQ(task->stateData().files, 4);
    EXPECT_EQ(written(), QStringList({ "d", "location.ini", "x", "x.partial", "y", "y.partial" }));
    EXPECT_EQ(contents("x.partial"), QByteArray("first"));
    EXPECT_EQ(contents("x"), QByteArray("second"));
    EXPECT_EQ(contents("y"), QByteArray("third"));
    EXPECT_EQ(contents("y.partial"), QByteArray("mine"));
    EXPECT_EQ(contents("d"), QByteArray("two"));
}

// A write the disk refuses (the file size limit of the process, as a full disk would) or a file that
// cannot be put in place ends the task in 3 with its own text; what was written before stays, the
// temporary goes. The limit is set in a child process of its own, so that nothing else meets it.
TEST_F(KolsBackupTaskPeer, AFailedWriteOrRenameEndsTheTaskWithItsOwnError)
{
    struct Case
    {
        const char* what;
        QList<int> sizes;
        rlim_t limit; // 0: none
        const char* folderInTheWay;
        const char* message;
    };
    const QList<Case> cases = {
        { "file size limit of 4096 bytes", { 1000, 100000 }, 4096, nullptr, "Error writing file f1!: File too large" },
        { "a folder of the file's name", { 1000, 10 }, 0, "f1", "Error writing file f1!: Is a directory" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expected.clear();
        for (const QString& name : QDir(source.path()).entryList(QDir::Files))
            QFile::remove(source.filePath(name));
        QDir(dataDir()).removeRecursively();
        writeFiles(c.sizes);
        if (c.folderInTheWay) {
            ASSERT_TRUE(QDir().mkpath(QDir(dataDir()).filePath(QLatin1String(c.folderInTheWay))));
        }
        const quint16 port = serve({});
        ASSERT_NE(port, 0);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only this thread lives on here: a loop and sockets of its own, the answer down the pipe.
            close(pipeFds[0]);
            if (c.limit) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit { c.limit, c.limit };
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(2);
            }
            QNetTestLoop own;
            FakeLog ownLog;
            QNetworkSocketFactory ownSockets { &ownLog, nullptr, &own.scheduler, own.io };
            makeTask(port, QStringLiteral("127.0.0.1"), QStringLiteral("operator"), QStringLiteral("secret"), &own,
                &ownSockets);
            task->start();
            QElapsedTimer timer;
            timer.start();
            while (ended == 0 && timer.elapsed() < 20000)
                own.io.run_for(std::chrono::milliseconds(2));
            const QKolsBackupTaskStateData& s = task->stateData();
            const QByteArray out = QByteArray::number(s.state) + '\n' + s.message.toUtf8() + '\n'
                + QByteArray::number(s.files) + '\n';
            const bool sent = write(pipeFds[1], out.constData(), size_t(out.size())) == out.size();
            _exit(sent ? 0 : 3);
        }
        close(pipeFds[1]);
        QByteArray answer;
        char buffer[256];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            answer.append(buffer, int(n));
        close(pipeFds[0]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QList<QByteArray> lines = answer.split('\n');
        ASSERT_GE(lines.size(), 3) << answer.toStdString();
        EXPECT_EQ(lines[0].toInt(), 3);
        EXPECT_EQ(QString::fromUtf8(lines[1]), QString::fromLatin1(c.message));
        EXPECT_EQ(lines[2].toInt(), 1);
        EXPECT_EQ(written(), QStringList({ "f0" })) << "no location.ini, no temporary";
        EXPECT_EQ(contents(QStringLiteral("f0")), expected.value(QStringLiteral("f0")));
    }
}

// A downloaded file is whole or not there: on a full disk, in a read-only folder and when the process
// is killed in the middle of its write (the child's file size limit), the folder holds the old file
// of that name and nothing else, and the task says the system's reason. Each write runs on a loop
// and sockets of its own, so that it runs alike in the killed child.
TEST_F(KolsBackupTaskPeer, BackupWritesAreWholeOrNotThere)
{
    writeFiles({ 200000 });
    const quint16 port = serve({ { QStringLiteral("chunk"), 4096 } });
    ASSERT_NE(port, 0);
    WholeWriteCheck check;
    check.root = dest.filePath(QStringLiteral("volumes"));
    check.name = QStringLiteral("f0");
    check.write = [port](const QString& path) {
        QNetTestLoop own;
        FakeLog ownLog;
        QNetworkSocketFactory ownSockets { &ownLog, nullptr, &own.scheduler, own.io };
        QKolsBackupTaskData data;
        data.taskName = QStringLiteral("Night");
        data.connection.address = QStringLiteral("127.0.0.1");
        data.connection.port = port;
        data.connection.login = QStringLiteral("operator");
        data.connection.password = QStringLiteral("secret");
        data.time1 = 1700000000000;
        data.time2 = 1700003600000;
        data.destinationPath = QFileInfo(path).path();
        bool done = false;
        QKolsBackupTask::Environment env;
        env.nowMs = [] { return qint64(1800000000000); };
        env.minimumDelayMs = 0;
        env.startDelayMin = 0;
        env.ended = [&done](QKolsBackupTask*) { done = true; };
        QKolsBackupTask backup(&own.scheduler, &ownSockets, 0, data, env);
        backup.start();
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < hux_test::scaledMsec(20000))
            own.io.run_for(std::chrono::milliseconds(2));
        return backup.stateData().message;
    };
    check.check = [this](const QString& written) {
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), expected.value(QStringLiteral("f0")));
    };
    expectWrittenWholeOrNotAtAll(check);
}

// A destination without a free inode: the temporary of a file, or location.ini, cannot be made.
// The task ends in 3 with that file's name, as for a failed write, never in "Backup finished" with
// a file left out. A tmpfs counts its root folder among its inodes.
TEST_F(KolsBackupTaskPeer, NoInodeForATemporaryEndsTheTaskWithItsOwnError)
{
    struct Case
    {
        const char* inodes;
        int state;
        const char* message;
        int files;
        QStringList written;
    };
    const QList<Case> cases = {
        { "nr_inodes=2", 3, "Error writing file f1!: No space left on device", 1, { "f0" } },
        { "nr_inodes=4", 3, "Error writing file location.ini!: No space left on device", 3, { "f0", "f1", "f2" } },
        { "nr_inodes=5", 2, "Backup finished", 3, { "f0", "f1", "f2", "location.ini" } },
    };
    writeFiles({ 1000, 2000, 3000 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inodes);
        SmallVolume volume(dataDir(), c.inodes);
        if (!volume.mounted())
            FAIL() << "no small volume could be mounted (the tests run as root)";
        states.clear();
        ended = 0;
        makeTask(serve({}));
        task->start();
        ASSERT_TRUE(runUntilEnd());
        EXPECT_EQ(task->stateData().state, c.state);
        EXPECT_EQ(task->stateData().message, QString::fromLatin1(c.message));
        EXPECT_EQ(task->stateData().files, c.files);
        EXPECT_EQ(written(), c.written) << "no temporary left";
        task.reset();
    }
}

} // namespace

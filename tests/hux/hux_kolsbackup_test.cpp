// A backup through the real hux: a command posted to its HTTP API queues a backup at the backup
// manager, which downloads from the fake recorder's backup service on 127.0.0.1 into a folder with
// the player bundle that lies beside the program.

#include "huxtestkit.h"
#include "kolsbackup/qkolsbackuprecords.h"

namespace {

// The API names "object.KolsBackupManager..hux", an object of the local device, without the device.
QJsonObject backupCall(int port, const QString& command, const QJsonObject& body, int* http)
{
    QByteArray answer;
    *http = apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.KolsBackupManager"), command,
        QJsonDocument(body).toJson(QJsonDocument::Compact), &answer);
    return QJsonDocument::fromJson(answer).object();
}

} // namespace

TEST(HuxKolsBackup, APostedTaskWithThePlayerDownloadsTheRecorderFilesIntoAPlayableFolder)
{
    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0, QJsonObject());
    QTemporaryDir source;
    QTemporaryDir dir;
    ASSERT_TRUE(source.isValid() && dir.isValid());
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < 3; ++i) {
        QByteArray bytes;
        for (int k = 0; k < 50000 + i * 777; ++k)
            bytes.append(char((k * 11 + i) & 0xff));
        const QString name = QStringLiteral("rec%1.vsd").arg(i);
        QFile f(source.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        expected.insert(name, bytes);
    }
    fake.command({ { "cmd", "backup" }, { "folder", source.path() }, { "chunk", 8192 } });
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("backup_port").isEmpty(); }));
    const int backupPort = fake.events("backup_port").last().value("port").toInt();

    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));

    const QString destination = dir.path() + "/backup1";
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Every field present: the API's reader takes whole records only.
    QKolsBackupTaskData data;
    data.taskId = "b1";
    data.taskName = "Depot";
    data.serverId = "kols.001";
    data.connection.address = "127.0.0.1";
    data.connection.port = backupPort;
    data.connection.login = "operator";
    data.connection.password = "secret";
    data.time1 = now - 7200000;
    data.time2 = now - 3600000;
    data.channels = { 0, 5000 };
    data.destinationPath = destination;
    data.player = true;
    const QJsonObject task = toJson(data);
    int http = 0;
    QJsonObject added;
    QDeadlineTimer up(60000);
    while (!up.hasExpired()) {
        added = backupCall(port, "KolsBackupTaskAdd", { { "queue", 0 }, { "data", task } }, &http);
        if (http == 200)
            break;
        QThread::msleep(100);
    }
    ASSERT_EQ(http, 200) << hux.texts().filter("Backup").join('\n').toStdString();
    EXPECT_TRUE(added.value("state").toObject().value("data").toObject().value("connection").toObject()
                    .value("password").toString().isEmpty())
        << QJsonDocument(added).toJson().toStdString();

    QJsonObject state;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const QJsonArray list = backupCall(port, "KolsBackupTaskState", { { "queue", 0 } }, &http).value("status").toArray();
        state = list.isEmpty() ? QJsonObject() : list.first().toObject();
        if (state.value("state").toInt() >= 2)
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(state.value("state").toInt(), 2) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(state.value("message").toString(), "Backup finished");
    EXPECT_EQ(state.value("progress").toInt(), 100);
    EXPECT_EQ(state.value("files").toInt(), 3);
    EXPECT_TRUE(state.value("data").toObject().value("connection").toObject().value("password").toString().isEmpty());

    // The folder: the start script at the top, the bundle in player/, the recordings in data/.
    EXPECT_TRUE(QFileInfo(destination + "/START.sh").isExecutable());
    EXPECT_TRUE(QFileInfo::exists(destination + "/player/START.sh"));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QFile f(destination + "/data/" + it.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
    }
    QFile ini(destination + "/data/location.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().isEmpty()) << "the server is not in hux's device model";
    EXPECT_TRUE(fake.events("backup_bad_count").isEmpty());
    const QStringList texts = hux.texts();
    expectInOrder(texts, { "Connecting to DVR ...", "Checking login and password...", "Backup finished" });
    for (const QString& line : texts)
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();

    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}

// The real program's refusals through its HTTP API, each with its reason: the local archive's path
// commands (a size over the disk of a small tmpfs refused with the room the disk has, the archive left
// open as it was and not rebuilt at the next start), the server list's and the hardware manager's.

#include "huxtestkit.h"

#include "archive/qarchivemessages.h"
#include "dvrmanager/qdvrmanagermessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QStorageInfo>

#include <sys/mount.h>

namespace {

// A tmpfs of a set size on folder, unmounted at the end; mounted() false where mounting is not allowed.
class SmallDisk
{
public:
    SmallDisk(const QString& folder, int sizeMb)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(sizeMb) + "m";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Status and body of a command, the body as curl got it.
std::pair<int, QByteArray> refusal(int port, const QString& object, const QString& command, const QByteArray& body)
{
    QByteArray answer;
    const int status = apiStatus(QStringLiteral("127.0.0.1"), port, object, command, body, &answer);
    return { status, answer };
}

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

TEST(HuxArchiveTruthRoad, EveryRefusalOfTheApiSaysWhyAndAPathSizeOverTheDiskChangesNothing)
{
    if (QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SmallDisk disk(dir.path() + "/disk", 64);
    if (!disk.mounted())
        HUX_SKIP_WITHOUT_TOOL() << "no tmpfs can be mounted here";
    const QString data = dir.path() + "/disk/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    const QString storage = "object.archive.local.storage";
    const QString status = "object.archive.local.status";
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        QByteArray answer;
        ASSERT_EQ(apiStatusOnceUp(QStringLiteral("127.0.0.1"), port, status, "ArchiveGetStatus", "{}", &answer,
                      hux_test::scaledDeadline(60000)),
            200);
        int http = 0;
        archiveCall(port, storage, "ArchiveAddPath", { { "path", data } }, &http);
        ASSERT_EQ(http, 200);
        archiveCall(port, storage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 32 } }, &http);
        ASSERT_EQ(http, 200);
        const QStorageInfo room(data);
        const qint64 roomMb = room.bytesAvailable() / 1048576 + 32;

        QArchiveAddChannelReq notAChannel;
        notAChannel.info.id = QStringLiteral("nothing");
        QDvrAddReq longName;
        longName.groupId = QStringLiteral("group.root");
        longName.dvr.dvrId = QStringLiteral("s1");
        longName.dvr.name = QString(257, 'n');
        longName.dvr.type = 1;
        longName.dvr.address = QStringLiteral("10.0.0.1");
        const struct
        {
            QString object;
            QString command;
            QByteArray body;
            int status;
            QByteArray reason; // a pattern
        } cases[] = {
            { storage, "ArchiveAddPath", compact({ { "path", QString(15000, 'p') } }), 400,
                "The path is longer than 4095 bytes\\." },
            { storage, "ArchiveSetPathSize", compact({ { "path", data }, { "sizeMb", 300 } }), 400,
                QRegularExpression::escape(QStringLiteral("The disk of %1 has room for %2 MB, not 300 MB.")
                                               .arg(data)
                                               .arg(roomMb))
                    .toUtf8() },
            { storage, "ArchiveAddChannel", compact(toJson(notAChannel)), 400,
                "Not a channel: nothing" },
            { "object.dvrs", "DvrAdd", compact(toJson(longName)), 400, "The name is longer than 256 characters\\." },
            { "object.hardware", "HardwareRemove", compact({ { "hardwareId", "nothing.7" } }), 400,
                "No device nothing\\.7 of a known type\\." },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command.toStdString());
            const auto [code, body] = refusal(port, c.object, c.command, c.body);
            EXPECT_EQ(code, c.status) << body.constData();
            EXPECT_TRUE(QRegularExpression("^" + QString::fromUtf8(c.reason) + "\r?$")
                            .match(QString::fromUtf8(body))
                            .hasMatch())
                << body.constData();
        }
        // The refused size left the archive open with its path as it was.
        const QJsonObject state = archiveCall(port, status, "ArchiveGetStatus", {}, &http);
        EXPECT_TRUE(state.value("isOpen").toBool()) << compact(state).constData();
        const QJsonObject config = archiveCall(port, storage, "ArchiveGetConfig", {}, &http);
        EXPECT_EQ(config.value("pathSizesMb").toArray(), QJsonArray { 32 }) << compact(config).constData();
        for (const char* line : { "Archive was not closed properly", "Rebuilding" })
            EXPECT_TRUE(hux.texts().filter(QLatin1String(line)).isEmpty()) << line;
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    // The next start finds the archive closed properly: no rebuild is owed.
    HuxRun again(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(again.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    ASSERT_TRUE(again.waitFor("Archive open")) << again.texts().join('\n').toStdString();
    for (const char* line : { "Archive was not closed properly", "Rebuilding" })
        EXPECT_TRUE(again.texts().filter(QLatin1String(line)).isEmpty()) << line;
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
}

// Passwords of the recording-server records travel as received and reach neither the engine log
// nor its audit events when the commands that carry them complete.

#include "fakeapp.h"

#include "dvrevents/qdvreventsmessages.h"
#include "ifapplog.h"
#include "kols/qkolsmessages.h"
#include "qbinio.h"
#include "app/qcorelog.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Events : public IfAppLogEventObserver
{
public:
    void receiveEvent(const QDvrEvent& event) override { events.append(event); }
    QList<QDvrEvent> events;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(KolsPasswords, TravelAsReceivedAndReachNoLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QCoreLog log;
    log.setFolder(dir.path());
    Events events;
    log.setEventObserver(&events);
    FakeApp app;
    app.setLog(&log);
    QIoManager io;
    io.init(&app);
    registerKolsMessages(&io);
    const QString secret = QStringLiteral("S3cr\u00e9t <&> pw ");

    IfKolsSetServer* server = nullptr;
    ASSERT_TRUE(io.create(&server));
    server->req().server.password = secret;
    IfKolsSetServerManager* manager = nullptr;
    ASSERT_TRUE(io.create(&manager));
    manager->req().settings.password = secret;
    IfKolsGetServerManagerSystem* system = nullptr;
    ASSERT_TRUE(io.create(&system));
    system->res().settings.password = secret;
    system->res().info.password_admin = secret;
    system->res().info.password_guest = secret;

    // Exactly as given, in every form.
    QKolsSetServerRequest back;
    const QByteArray body = QBinIoWriter::toBytes(server->req());
    QBinIoReader reader(body);
    ASSERT_TRUE(reader.read(back));
    EXPECT_EQ(back.server.password, secret);
    EXPECT_EQ(toJson(system->res()).value("info").toObject().value("password_admin").toString(), secret);

    server->setResult(true);
    manager->setResult(true);
    system->setResult(true);
    QStringList lines;
    log.lastEntries(&lines, 0);
    EXPECT_GE(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("S3cr"))) << qPrintable(line);
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        const QByteArray text = readAll(dir.filePath(name));
        EXPECT_FALSE(text.contains("S3cr")) << qPrintable(name);
    }
    EXPECT_FALSE(events.events.isEmpty()) << "SetServer and SetServerManager change the configuration";
    for (const QDvrEvent& e : events.events) {
        EXPECT_EQ(e.value, 0);
        EXPECT_FALSE(e.data.contains(QStringLiteral("S3cr")));
        EXPECT_FALSE(e.message.contains(QStringLiteral("S3cr")));
    }
    server->release();
    manager->release();
    system->release();
    log.setEventObserver(nullptr);
    io.exit();
}

// The recording map's bookmarks through the server connection against the fake Kols server: the
// server's schema names its bookmarks object, the device client mirrors it, the map's query crosses
// the event socket as a request the fake answers, each bookmark reaches the map of its camera only,
// and the list change the server's object posts brings a new query and the new list.

#include "bookmark/qbookmarkmessages.h"
#include "fakeapp.h"
#include "fakearchivewindow.h"
#include "fakecmdline.h"
#include "fakekolsrequests.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "fakevideochannel.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "nettesting.h"
#include "qcmdserializer.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnectionmap.h"
#include "qkolsconnection.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"
#include "qnotify.h"

#include <QtCore/QJsonArray>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 windowBegin = 1600000000000;
constexpr qint64 windowEnd = 1600000600000;

// The map object of one channel: the records it was handed last, and how often.
class RecordsMap : public QRefCounted<IfArchiveMapEx>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfArchiveMapEx, IfArchiveMap, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void getData(quint32*, int) override { }
    QList<QArchiveMapRecord> records() const override { return recorded; }
    bool containsRange(qint64, qint64) const override { return false; }
    qint64 begin() const override { return 0; }
    qint64 end() const override { return 0; }
    qint64 recordedBegin() const override { return 0; }
    qint64 recordedEnd() const override { return 0; }
    IfNotify* dataNotifier() override { return nullptr; }
    void activate() override { }
    void deactivate() override { }
    IfNotify* recordsNotifier() override { return nullptr; }
    void setFlags(qint64, qint64, qint64, qint64, const quint8*, int) override { }
    void setData(qint64, qint64, qint64, qint64, const quint32*, int) override { }
    void setRecordedInfo(qint64, qint64, const QList<QArchiveMapRecord>& r) override
    {
        recorded = r;
        ++calls;
    }
    bool isComplete(qint64, qint64) const override { return false; }
    bool isComplete() const override { return false; }
    bool isActive() const override { return true; }
    IfNotify* activationNotifier() override { return nullptr; }
    QList<QArchiveMapRecord> recorded;
    int calls = 0;
};

class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (const QIfPtr<FakeVideoChannel> channel = video.value(name))
            return channel->queryInterface(iid, out);
        if (const QIfPtr<RecordsMap> map = maps.value(name))
            return map->queryInterface(iid, out);
        return fallback.object(name, iid, out);
    }
    using IfObjectManager::object;
    QHash<QString, QIfPtr<FakeVideoChannel>> video;
    QHash<QString, QIfPtr<RecordsMap>> maps;
    FakeObjectManager fallback;
};

QBookmark bookmark(qint64 time, int camera, const QString& text)
{
    QBookmark b;
    b.time = time;
    b.camera = camera;
    b.description = text;
    return b;
}

class BookmarksPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        registerBookmarkMessages(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setArchive(&archive);
        io.init(&app);
        objects.fallback.setCreateOnLookup(true);
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(QStringLiteral("kols.1"), &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        for (int n = 0; n < 4; ++n) {
            objects.video.insert(device->channelObject(QStringLiteral("video"), n, 0), FakeVideoChannel::create());
            maps[n] = QIfPtr<RecordsMap>(new RecordsMap);
            objects.maps.insert(device->channelObject(QStringLiteral("map"), n, 0), maps[n]);
        }
        server = fake.address();
    }
    void TearDown() override
    {
        connection.reset();
        loop.spin(20);
        io.exit();
        app.setArchive(nullptr);
    }
    int eventSocket() const { return fake.lastSocket(QStringLiteral("event")); }
    // The fake's answer to every bookmark query from now on: the list as the server's object sends it.
    void serve(const QList<QBookmark>& list)
    {
        IfBookmarkQuery* created = nullptr;
        ASSERT_TRUE(io.create(&created));
        QIfPtr<IfBookmarkQuery> answer = QIfPtr<IfBookmarkQuery>::adopt(created);
        answer->res().bookmarks = list;
        answer->setResult(true);
        fake.reply(IfBookmarkQuery::IID, 1, kolsResponseBody(&io, answer.get()));
    }
    // The bookmark queries the fake received, decoded.
    QList<QIfPtr<IfBookmarkQuery>> queries()
    {
        QList<QIfPtr<IfBookmarkQuery>> out;
        for (const KolsRequest<IfBookmarkQuery>& request : kolsRequests<IfBookmarkQuery>(fake, &io, eventSocket())) {
            EXPECT_EQ(request.object, QStringLiteral("object.bookmarks..kols")) << "the server's own name of its object";
            out << request.cmd;
        }
        return out;
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    Objects objects;
    FakeArchiveWindow archive;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<RecordsMap> maps[4];
    QIfPtr<FakeSettings> settings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsServerAddress server;
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
};

} // namespace

TEST_F(BookmarksPeer, TheMapsBookmarksComeFromTheServersBookmarksObjectOverTheEventSocket)
{
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 0xf }, { "archiveMask", 0x1 },
            { "serverName", "North DVR" } });
    serve({ bookmark(windowBegin + 100000, 3, QStringLiteral("gate")) });
    connection = std::make_unique<QKolsConnection>(
        device.get(), &app, server, &loop.scheduler, &factory, settings.get(), timing);
    ASSERT_TRUE(fake.waitFor([&] { return connection->statusText() == QLatin1String("Connected"); }));
    ASSERT_NE(connection->archive(), nullptr);
    ASSERT_NE(connection->archive()->mapConnection(), nullptr);

    // The server's schema names its bookmarks object; the device client mirrors it.
    IfNetSchemaMsg* created = nullptr;
    ASSERT_TRUE(io.create(&created));
    QIfPtr<IfNetSchemaMsg> schema = QIfPtr<IfNetSchemaMsg>::adopt(created);
    schema->data().schema = QStringLiteral("<device><config><item object=\"object.bookmarks\"/></config></device>");
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket(), 1501, payload);
    const QString mirrorName = device->configItemObject(QStringLiteral("object.bookmarks"));
    ASSERT_TRUE(fake.waitFor([&] {
        const QIfPtr<FakeObjectProxy> mirror = objects.fallback.proxy(mirrorName);
        return mirror && mirror->observer();
    }));

    // The player's window opens the map session, which asks for the window's bookmarks at once.
    archive.setRange(windowBegin, windowEnd);
    ASSERT_TRUE(fake.waitFor([&] { return maps[3]->calls > 0; })) << connection->archive()->mapConnection()->statusText().toStdString();
    QList<QIfPtr<IfBookmarkQuery>> asked = queries();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0]->req().from, windowBegin);
    EXPECT_EQ(asked[0]->req().to, windowEnd);
    ASSERT_EQ(maps[3]->recorded.size(), 1);
    EXPECT_EQ(maps[3]->recorded[0].time, windowBegin + 100000);
    EXPECT_EQ(maps[3]->recorded[0].value, 3);
    EXPECT_EQ(maps[3]->recorded[0].text1, QStringLiteral("gate"));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(maps[n]->calls, 1) << n;
        EXPECT_TRUE(maps[n]->recorded.isEmpty()) << "camera 3's bookmark only on map 3, not on " << n;
    }

    // The server's list changes twice: one new query, and the new list on the maps.
    serve({ bookmark(windowBegin + 100000, 3, QStringLiteral("gate")), bookmark(windowBegin + 200000, 1, QStringLiteral("door")),
        bookmark(windowBegin + 300000, 3, QStringLiteral("yard")) });
    IfBookmarkListChangedMsg* changed = nullptr;
    ASSERT_TRUE(io.create(&changed));
    QIfPtr<IfBookmarkListChangedMsg> change = QIfPtr<IfBookmarkListChangedMsg>::adopt(changed);
    change->data().time = windowBegin + 300000;
    change->data().camera = 3;
    QByteArray note;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), change.get(), &note));
    for (int k = 0; k < 2; ++k)
        fake.command({ { "cmd", "post" }, { "sock", eventSocket() }, { "object", "object.bookmarks..kols" },
            { "iid", QString::fromLatin1(IfBookmarkListChangedMsg::IID.toBytes().toHex()) },
            { "hex", QString::fromLatin1(note.mid(20).toHex()) } });
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("posted")).size() == 2; }));
    ASSERT_TRUE(fake.waitFor([&] { return maps[3]->recorded.size() == 2; }, 5000));
    EXPECT_EQ(queries().size(), 2);
    EXPECT_EQ(maps[3]->recorded[1].text1, QStringLiteral("yard"));
    ASSERT_EQ(maps[1]->recorded.size(), 1);
    EXPECT_EQ(maps[1]->recorded[0].text1, QStringLiteral("door"));
    EXPECT_TRUE(maps[0]->recorded.isEmpty());
    EXPECT_TRUE(maps[2]->recorded.isEmpty());
}

namespace {

QString iidHex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

} // namespace

// The bookmark family's commands as the bookmark views send them, through the server connection's
// mirror of the server's bookmark object, against the fake's own object (fakekols/families/
// kolsbookmarks.py): add (private to the login), query with its filters, update, remove, the status
// of a removed one, and a list-change notification for every change.
TEST_F(BookmarksPeer, TheViewsCommandsReachTheServersBookmarkObject)
{
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 0xf }, { "archiveMask", 0x1 },
            { "serverName", "North DVR" } });
    fake.command({ { "cmd", "bookmarks" },
        { "iids",
            QJsonObject { { "add", iidHex(IfBookmarkAdd::IID) }, { "update", iidHex(IfBookmarkUpdate::IID) },
                { "del", iidHex(IfBookmarkDel::IID) }, { "query", iidHex(IfBookmarkQuery::IID) },
                { "changed", iidHex(IfBookmarkListChangedMsg::IID) } } },
        { "bookmarks",
            QJsonArray { QJsonObject { { "time", double(windowBegin + 5000) }, { "camera", 1 },
                { "description", "Truck at the gate" }, { "user", "" } } } } });
    connection = std::make_unique<QKolsConnection>(
        device.get(), &app, server, &loop.scheduler, &factory, settings.get(), timing);
    ASSERT_TRUE(fake.waitFor([&] { return connection->statusText() == QLatin1String("Connected"); }));
    IfNetSchemaMsg* created = nullptr;
    ASSERT_TRUE(io.create(&created));
    QIfPtr<IfNetSchemaMsg> schema = QIfPtr<IfNetSchemaMsg>::adopt(created);
    schema->data().schema = QStringLiteral("<device><config><item object=\"object.bookmarks\"/></config></device>");
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket(), 1501, payload);
    const QString mirrorName = device->configItemObject(QStringLiteral("object.bookmarks"));
    ASSERT_TRUE(fake.waitFor([&] {
        const QIfPtr<FakeObjectProxy> mirror = objects.fallback.proxy(mirrorName);
        return mirror && mirror->observer();
    }));
    IfObjectProxy* proxy = nullptr;
    ASSERT_TRUE(objects.object(mirrorName, &proxy));
    const QIfPtr<IfObjectProxy> bookmarks = QIfPtr<IfObjectProxy>::adopt(proxy);
    const auto run = [&](IfCmd* cmd) {
        bookmarks->send(cmd);
        EXPECT_TRUE(fake.waitFor([&] { return cmd->isFinished(); }));
        return cmd->state();
    };
    const auto changes = [&] {
        fake.command({ { "cmd", "bookmarks_list" } });
        EXPECT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("bookmarks")).isEmpty(); }));
        const QJsonObject last = fake.events(QStringLiteral("bookmarks")).last();
        return last;
    };

    IfBookmarkAdd* add = nullptr;
    ASSERT_TRUE(io.create(&add));
    const QIfPtr<IfBookmarkAdd> adding = QIfPtr<IfBookmarkAdd>::adopt(add);
    add->req().bookmark = bookmark(windowBegin + 1000, 0, QStringLiteral("door open"));
    add->req().privateAccess = true;
    EXPECT_EQ(run(add), IfCmdBase::Success);

    IfBookmarkQuery* query = nullptr;
    ASSERT_TRUE(io.create(&query));
    const QIfPtr<IfBookmarkQuery> asking = QIfPtr<IfBookmarkQuery>::adopt(query);
    query->req().from = windowBegin + 1000;
    query->req().to = windowBegin + 5000;
    EXPECT_EQ(run(query), IfCmdBase::Success);
    ASSERT_EQ(query->res().bookmarks.size(), 2) << "both ends of the range count";
    EXPECT_EQ(query->res().bookmarks[0].description, QStringLiteral("door open"));
    EXPECT_EQ(query->res().bookmarks[0].user, QStringLiteral("operator")) << "private to the login";
    EXPECT_EQ(query->res().bookmarks[1].user, QString());

    IfBookmarkQuery* filtered = nullptr;
    ASSERT_TRUE(io.create(&filtered));
    const QIfPtr<IfBookmarkQuery> filtering = QIfPtr<IfBookmarkQuery>::adopt(filtered);
    filtered->req().from = windowBegin;
    filtered->req().to = windowEnd;
    filtered->req().cameras = { 1 };
    filtered->req().description = QStringLiteral("GATE");
    EXPECT_EQ(run(filtered), IfCmdBase::Success);
    ASSERT_EQ(filtered->res().bookmarks.size(), 1);
    EXPECT_EQ(filtered->res().bookmarks[0].camera, 1);

    IfBookmarkUpdate* update = nullptr;
    ASSERT_TRUE(io.create(&update));
    const QIfPtr<IfBookmarkUpdate> updating = QIfPtr<IfBookmarkUpdate>::adopt(update);
    update->req().camera = 0;
    update->req().time = windowBegin + 1000;
    update->req().description = QStringLiteral("door closed");
    EXPECT_EQ(run(update), IfCmdBase::Success);

    for (int k = 0; k < 2; ++k) {
        IfBookmarkDel* del = nullptr;
        ASSERT_TRUE(io.create(&del));
        const QIfPtr<IfBookmarkDel> removing = QIfPtr<IfBookmarkDel>::adopt(del);
        del->req().camera = 0;
        del->req().time = windowBegin + 1000;
        EXPECT_EQ(run(del), k == 0 ? IfCmdBase::Success : IfCmdBase::InvalidArgument) << k;
    }
    const QJsonObject state = changes();
    EXPECT_EQ(state.value("changes").toInt(), 3) << "add, update and the one removal";
    ASSERT_EQ(state.value("bookmarks").toArray().size(), 1);
    // Each change reached the mirror as the object's list-change notification.
    const QIfPtr<FakeObjectProxy> mirror = objects.fallback.proxy(mirrorName);
    EXPECT_TRUE(fake.waitFor([&] { return mirror->postCount() >= 3; })) << mirror->postCount();
}

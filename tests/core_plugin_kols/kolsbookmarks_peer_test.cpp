// The recording map's bookmarks through the server connection against the fake Kols server: the
// server's schema names its bookmarks object, the device client mirrors it, the map's query crosses
// the event socket as a request the fake answers, each bookmark reaches the map of its camera only,
// and the list change the server's object posts brings a new query and the new list.

#include "fakekolsbookmarks.h"
#include "interfaces/ifarchivemap.h"
#include "kolsenginekit.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnectionmap.h"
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

using FakeKolsBookmarks::bookmark;

class BookmarksPeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine(registerBookmarkMessages, WithArchive));
        for (int n = 0; n < 4; ++n) {
            objects.channels.insert(device->channelObject(QStringLiteral("video"), n, 0), FakeVideoChannel::create());
            maps[n] = QIfPtr<RecordsMap>(new RecordsMap);
            ASSERT_TRUE(objects.core.registerObject(device->channelObject(QStringLiteral("map"), n, 0), maps[n].get()));
        }
    }
    void serve(const QList<QBookmark>& list) { FakeKolsBookmarks::answerQueries(fake, &io, list); }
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

    QIfPtr<RecordsMap> maps[4];
};

} // namespace

TEST_F(BookmarksPeer, TheMapsBookmarksComeFromTheServersBookmarksObjectOverTheEventSocket)
{
    configure(0, loginReply(0xf, 0x1));
    serve({ bookmark(windowBegin + 100000, 3, QStringLiteral("gate")) });
    ASSERT_NO_FATAL_FAILURE(openLoggedIn());
    ASSERT_NE(connection->archive(), nullptr);
    ASSERT_NE(connection->archive()->mapConnection(), nullptr);

    // The server's schema names its bookmarks object; the device client mirrors it.
    ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsBookmarks::schema()));
    const QString mirrorName = device->configItemObject(FakeKolsBookmarks::objectName());
    ASSERT_TRUE(waitForMirror(FakeKolsBookmarks::objectName()));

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
    configure(0, loginReply(0xf, 0x1));
    fake.command({ { "cmd", "bookmarks" },
        { "iids",
            QJsonObject { { "add", iidHex(IfBookmarkAdd::IID) }, { "update", iidHex(IfBookmarkUpdate::IID) },
                { "del", iidHex(IfBookmarkDel::IID) }, { "query", iidHex(IfBookmarkQuery::IID) },
                { "changed", iidHex(IfBookmarkListChangedMsg::IID) } } },
        { "bookmarks",
            QJsonArray { QJsonObject { { "time", double(windowBegin + 5000) }, { "camera", 1 },
                { "description", "Truck at the gate" }, { "user", "" } } } } });
    ASSERT_NO_FATAL_FAILURE(openLoggedIn());
    ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsBookmarks::schema()));
    const QString mirrorName = device->configItemObject(FakeKolsBookmarks::objectName());
    ASSERT_TRUE(waitForMirror(FakeKolsBookmarks::objectName()));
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

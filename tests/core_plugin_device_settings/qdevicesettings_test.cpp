// The device-settings proxy against a provider the test plays: one Get per bind, the cache and its
// fall-back to the channel type's entry, change notifications applied before subscribers hear them.

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "general/qchannelstatemessages.h"
#include "interfaces/ifobjectproxyobserver.h"
#include "callbacks/qcorecallback.h"
#include "qbinio.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qdevicesettings.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A provider that keeps what is delivered and answers nothing by itself.
class RecordingObserver : public IfObjectProxyObserver
{
public:
    void deliver(IfMsgBase* message) override { delivered.emplace_back(message); }
    bool connectEx(IfObjectManager*, const QString&) override { return false; }
    bool disconnect() override
    {
        if (!service)
            return false;
        service->disconnect();
        service = nullptr;
        return true;
    }
    bool connect(IfObjectProxyService* s) override
    {
        if (!s->connect(this))
            return false;
        service = s;
        return true;
    }
    template <class I> std::vector<QIfPtr<I>> sent() const
    {
        std::vector<QIfPtr<I>> out;
        for (const QIfPtr<IfMsgBase>& m : delivered)
            if (const QIfPtr<I> typed = m.query<I>())
                out.push_back(typed);
        return out;
    }

    std::vector<QIfPtr<IfMsgBase>> delivered;
    IfObjectProxyService* service = nullptr;
};

class DeviceSettingsProxyTest : public ::testing::Test
{
public:
    DeviceSettingsProxyTest()
    {
        m_registry.init(&m_app);
        registerDeviceSettingsMessages(&m_registry);
        registerChannelStateMessages(&m_registry);
        m_app.setIoManager(&m_registry);
        m_app.setMainThread(&m_main);
        m_proxy = QIfPtr<QDeviceSettings>(new QDeviceSettings(&m_app, QStringLiteral("settings..srv")));
    }
    ~DeviceSettingsProxyTest() override
    {
        m_observer.disconnect();
        m_main.runPending();
        m_proxy.reset();
        m_main.clear();
        m_registry.exit();
    }

    static QDeviceSettingsItem item(const QGuid& type, const QByteArray& data)
    {
        return { qGuidToRfc4122(type), data };
    }
    static QByteArray channelBytes(const QString& description)
    {
        QDeviceSettingsChannelData d;
        d.description = description;
        return QBinIoWriter::toBytes(d);
    }
    static QByteArray generalBytes(const QString& description)
    {
        QDeviceSettingsGeneralData d;
        d.description = description;
        return QBinIoWriter::toBytes(d);
    }
    // Binds the provider and answers its Get with entries.
    void bindAndAnswer(const QList<QDeviceSettingsTypeData>& entries)
    {
        ASSERT_TRUE(m_observer.connect(m_proxy.get()));
        m_main.runPending();
        const auto gets = m_observer.sent<IfDeviceSettingsGet>();
        ASSERT_FALSE(gets.empty());
        gets.back()->res().data = entries;
        gets.back()->setResult(true);
        m_main.runPending();
    }
    QString channelDescription(const QString& type, int number)
    {
        IfDeviceSettingsForChannel* out = nullptr;
        EXPECT_TRUE(m_proxy->channelData(type, number, &out));
        const QIfPtr<IfDeviceSettingsForChannel> held = QIfPtr<IfDeviceSettingsForChannel>::adopt(out);
        return held ? held->data().description : QStringLiteral("<none>");
    }
    void postChange(const QString& id, const QDeviceSettingsItem& value)
    {
        IfDeviceSettingsChangedMsg* changed = nullptr;
        ASSERT_TRUE(m_registry.create(&changed));
        const QIfPtr<IfDeviceSettingsChangedMsg> held = QIfPtr<IfDeviceSettingsChangedMsg>::adopt(changed);
        changed->data().id = id;
        changed->data().msg = value;
        m_proxy->post(changed);
    }

    FakeApp m_app;
    QIoManager m_registry;
    QFakeClockScheduler m_main;
    RecordingObserver m_observer;
    QIfPtr<QDeviceSettings> m_proxy;
};

} // namespace

TEST_F(DeviceSettingsProxyTest, InterfacesAndDefaultsBeforeAnyAnswer)
{
    for (const QGuid& iid : { IfDeviceSettings::IID, IfObjectProxy::IID, IfObjectProxyService::IID, IfUnknownObject::IID }) {
        void* out = nullptr;
        ASSERT_TRUE(m_proxy->queryInterface(iid, &out));
        m_proxy->release();
    }
    EXPECT_EQ(channelDescription("video", 1), QString());
    IfDeviceSettingsGeneral* general = nullptr;
    ASSERT_TRUE(m_proxy->data("settings", &general));
    general->release();
    // A type the registry cannot make.
    void* out = nullptr;
    EXPECT_FALSE(m_proxy->data(QStringLiteral("settings"), QGuid("{00000000-0000-0000-0000-000000000001}"), &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(DeviceSettingsProxyTest, OneGetPerBindAndNoSecondWhileInFlight)
{
    ASSERT_TRUE(m_observer.connect(m_proxy.get()));
    EXPECT_TRUE(m_observer.delivered.empty()); // deferred to "mainThread"
    m_main.runPending();
    ASSERT_EQ(m_observer.sent<IfDeviceSettingsGet>().size(), 1u);
    // Asking for the state while the Get is in flight sends nothing more.
    m_proxy->initState();
    m_main.runPending();
    EXPECT_EQ(m_observer.sent<IfDeviceSettingsGet>().size(), 1u);
    // So does a provider that binds again before the Get is answered.
    m_observer.disconnect();
    ASSERT_TRUE(m_observer.connect(m_proxy.get()));
    m_main.runPending();
    EXPECT_EQ(m_observer.sent<IfDeviceSettingsGet>().size(), 1u);
    m_observer.sent<IfDeviceSettingsGet>().back()->setResult(true);
    m_main.runPending();
    // A new bind asks again.
    m_observer.disconnect();
    ASSERT_TRUE(m_observer.connect(m_proxy.get()));
    m_main.runPending();
    EXPECT_EQ(m_observer.sent<IfDeviceSettingsGet>().size(), 2u);
}

TEST_F(DeviceSettingsProxyTest, AnswerFillsTheCacheAndTypeEntryAnswersMissingChannels)
{
    const QGuid channelType = IfDeviceSettingsForChannel::IID;
    bindAndAnswer({
        { "video", { item(channelType, channelBytes("all cameras")) } },
        { "video.2", { item(IfDeviceSettingsGeneral::IID, generalBytes("other type")) } },
        { "video.4",
            { item(channelType, channelBytes("four")), item(QGuid("{00000000-0000-0000-0000-0000000000AA}"), "x"),
                item(IfDeviceSettingsGet::IID, QByteArray()) } },
        { "input.1", { item(channelType, QByteArray("\x05\x00\x00\x00", 4)) } },
    });
    EXPECT_EQ(channelDescription("video", 3), QStringLiteral("all cameras"));
    // The channel has an entry, just not of this type: a default value, not the type's.
    EXPECT_EQ(channelDescription("video", 2), QString());
    // Unknown types and command types of the same answer are skipped; the known one is stored.
    EXPECT_EQ(channelDescription("video", 4), QStringLiteral("four"));
    // Undecodable data leaves defaults.
    EXPECT_EQ(channelDescription("input", 1), QString());

    // Every caller gets the same object until a change replaces it.
    IfDeviceSettingsForChannel* first = nullptr;
    IfDeviceSettingsForChannel* second = nullptr;
    ASSERT_TRUE(m_proxy->channelData("video", 4, &first));
    ASSERT_TRUE(m_proxy->channelData("video", 4, &second));
    EXPECT_EQ(first, second);
    postChange(QStringLiteral("video.4"), item(channelType, channelBytes("four again")));
    IfDeviceSettingsForChannel* third = nullptr;
    ASSERT_TRUE(m_proxy->channelData("video", 4, &third));
    EXPECT_NE(third, first);
    EXPECT_EQ(first->data().description, QStringLiteral("four"));
    EXPECT_EQ(third->data().description, QStringLiteral("four again"));
    first->release();
    second->release();
    third->release();
}

TEST_F(DeviceSettingsProxyTest, ChangeIsAppliedBeforeSubscribersHearAndClearsChannelsBelow)
{
    const QGuid channelType = IfDeviceSettingsForChannel::IID;
    bindAndAnswer({
        { "video.1", { item(channelType, channelBytes("one")) } },
        { "video.2", { item(channelType, channelBytes("two")), item(IfDeviceSettingsGeneral::IID, generalBytes("g")) } },
        { "videoPlayback.1", { item(channelType, channelBytes("playback")) } },
    });

    struct Listener
    {
        DeviceSettingsProxyTest* test;
        QStringList seen;
        void onMessage(IfUnknownObject*) { seen << test->channelDescription("video", 1) << test->channelDescription("video", 2); }
    } listener { this, {} };
    QCoreCallback callback;
    ASSERT_TRUE(callback.connect(m_proxy->messageNotify(), &listener, &Listener::onMessage));
    postChange(QStringLiteral("video"), item(channelType, channelBytes("every camera")));
    callback.disconnectAll();
    // Inside the notifier the change is already there: video.1 is gone and reads the type's value;
    // video.2 still has an entry (of another type), so it reads a default value.
    EXPECT_EQ(listener.seen, (QStringList { "every camera", "" }));
    // video.1 held only that type and is gone; video.2 keeps its other value; the prefix is "video.".
    IfDeviceSettingsGeneral* general = nullptr;
    ASSERT_TRUE(m_proxy->channelData("video", 2, &general));
    EXPECT_EQ(general->data().description, QStringLiteral("g"));
    general->release();
    EXPECT_EQ(channelDescription("videoPlayback", 1), QStringLiteral("playback"));

    // A change without id or uuid changes nothing, and still reaches the subscribers.
    QAssertCapture capture;
    postChange(QString(), item(channelType, channelBytes("x")));
    postChange(QStringLiteral("video.1"), { QByteArray(), channelBytes("x") });
    EXPECT_EQ(channelDescription("video", 1), QStringLiteral("every camera"));
}

TEST_F(DeviceSettingsProxyTest, SetDataSendsTheTypedValueOrCompletesWithTenUnbound)
{
    IfDeviceSettingsForChannel* value = nullptr;
    ASSERT_TRUE(m_registry.create(&value));
    const QIfPtr<IfDeviceSettingsForChannel> held = QIfPtr<IfDeviceSettingsForChannel>::adopt(value);
    value->data().description = QStringLiteral("Door");

    // Unbound: the cache stays as it was.
    m_proxy->setChannelData(QStringLiteral("video"), 5, value);
    EXPECT_EQ(channelDescription("video", 5), QString());

    ASSERT_TRUE(m_observer.connect(m_proxy.get()));
    m_proxy->setChannelData(QStringLiteral("video"), 5, value);
    const auto sets = m_observer.sent<IfDeviceSettingsSetData>();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->req().id, QStringLiteral("video.5"));
    EXPECT_EQ(sets[0]->req().msg.uuid.toHex(), QByteArray("7ad5929c247442f7bbf298b664058657"));
    EXPECT_EQ(sets[0]->req().msg.data, QBinIoWriter::toBytes(value->data()));
    EXPECT_EQ(channelDescription("video", 5), QString());
}

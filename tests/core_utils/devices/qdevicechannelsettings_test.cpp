#include "assertcapture.h"
#include "fakeapp.h"
#include "fakechannelregistry.h"
#include "fakedevicesettings.h"
#include "devices/qdevicechannelsettings.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

namespace {
class QDeviceChannelSettingsTest : public testing::Test
{
protected:
    QDeviceChannelSettingsTest()
        : m_settings(FakeDeviceSettings::create())
    {
        registerDeviceSettingsMessages(&m_registry);
        m_app.setIoManager(&m_registry);
        m_app.setObjects(&m_objects);
        m_objects.add(QStringLiteral("settings..srv7"), m_settings->proxy());
    }
    ~QDeviceChannelSettingsTest() override { m_objects.clear(); }

    // Stores an entry as the settings object would hold it.
    void store(const QString& type, int number, const QString& camera)
    {
        IfDeviceSettingsForChannel* message = nullptr;
        ASSERT_TRUE(m_registry.create(&message));
        message->data().camera = camera;
        message->data().description = QStringLiteral("Gate");
        m_settings->setChannelData(type, number, message);
        message->release();
    }
    QString storedCamera(const QString& type, int number)
    {
        const QIfPtr<IfMsg> entry = m_settings->entry(type, number);
        const QIfPtr<IfDeviceSettingsForChannel> typed = entry.query<IfDeviceSettingsForChannel>();
        return typed ? typed->data().camera : QStringLiteral("<none>");
    }

    FakeApp m_app;
    QIoManager m_registry;
    FakeChannelRegistry m_objects;
    QIfPtr<FakeDeviceSettings> m_settings;
};

TEST_F(QDeviceChannelSettingsTest, CameraLinksOfTheOwnDeviceUseThePlaceholder)
{
    struct Case
    {
        const char* stored;
        const char* read;
    };
    const Case cases[] = {
        { "video..live..0..kols..2", "video..live..0..srv7..2" },
        { "video..live..0..other..2", "video..live..0..other..2" },
        { "", "" },
        { "not a channel", "not a channel" },
    };
    for (const Case& c : cases) {
        store(QStringLiteral("video"), 1, QString::fromLatin1(c.stored));
        QDeviceChannelSettings settings(&m_app, QStringLiteral("video..live..0..srv7..1"));
        ASSERT_TRUE(settings.hasSettings());
        QDeviceSettingsChannelData data = settings.channelData();
        EXPECT_EQ(data.camera, QString::fromLatin1(c.read)) << c.stored;
        EXPECT_EQ(data.description, QStringLiteral("Gate"));

        // Writing it back stores the placeholder again (and other devices unchanged).
        data.description = QStringLiteral("Gate 2");
        ASSERT_TRUE(settings.setChannelData(data));
        EXPECT_EQ(storedCamera(QStringLiteral("video"), 1), QString::fromLatin1(c.stored));
        EXPECT_EQ(settings.channelData().description, QStringLiteral("Gate 2"));
    }
}

TEST_F(QDeviceChannelSettingsTest, WritingAnOwnCameraStoresThePlaceholder)
{
    QDeviceChannelSettings settings(&m_app, QStringLiteral("video..live..0..srv7..3"));
    QDeviceSettingsChannelData data;
    data.camera = QStringLiteral("video..live..0..srv7..5");
    data.layoutsForMontior = QStringList { QStringLiteral("a"), QStringLiteral("b") };
    data.persons = { 11, 12 };
    ASSERT_TRUE(settings.setChannelData(data));
    EXPECT_EQ(storedCamera(QStringLiteral("video"), 3), QStringLiteral("video..live..0..kols..5"));
    const QDeviceSettingsChannelData read = settings.channelData();
    EXPECT_EQ(read.camera, data.camera);
    EXPECT_EQ(read.layoutsForMontior, data.layoutsForMontior);
    EXPECT_EQ(read.persons, data.persons);
}

TEST_F(QDeviceChannelSettingsTest, ArchiveNameMeansTheLiveChannel)
{
    store(QStringLiteral("video"), 4, QStringLiteral("video..live..0..kols..1"));
    QDeviceChannelSettings settings(&m_app, QStringLiteral("video..arch..2..srv7..4"));
    EXPECT_FALSE(settings.channel().archive);
    EXPECT_EQ(settings.channel().archiveIndex, 0);
    EXPECT_EQ(settings.channel().name(), QStringLiteral("video..live..0..srv7..4"));
    EXPECT_EQ(settings.channelData().camera, QStringLiteral("video..live..0..srv7..1"));
}

TEST_F(QDeviceChannelSettingsTest, MissingEntryGivesAnEmptyRecord)
{
    QDeviceChannelSettings settings(&m_app, QStringLiteral("video..live..0..srv7..9"));
    QAssertCapture capture;
    const QDeviceSettingsChannelData data = settings.channelData();
    EXPECT_TRUE(data.camera.isEmpty());
    EXPECT_TRUE(data.description.isEmpty());
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_deviceSettings->channelData(m_channelInfo.type, "
                                 "m_channelInfo.number, &channelSettings))"));
}

TEST_F(QDeviceChannelSettingsTest, DeviceWithoutSettingsObject)
{
    QAssertCapture capture;
    QDeviceChannelSettings settings(&m_app, QStringLiteral("video..live..0..nowhere..1"));
    EXPECT_TRUE(
        capture.contains("Q_VERIFY(m_app->objects()->object(settingsInfo.name(), &m_deviceSettings))"));
    EXPECT_FALSE(settings.hasSettings());
    EXPECT_TRUE(settings.channelData().camera.isEmpty());
    EXPECT_FALSE(settings.setChannelData(QDeviceSettingsChannelData()));
    EXPECT_EQ(m_settings->setCount(), 0);

    QDeviceChannelSettings noApp(nullptr, QStringLiteral("video..live..0..srv7..1"));
    EXPECT_FALSE(noApp.hasSettings());
}

TEST_F(QDeviceChannelSettingsTest, WithoutTheMessageTypeNothingIsStored)
{
    FakeApp app;
    QIoManager empty;
    app.setIoManager(&empty);
    app.setObjects(&m_objects);
    QDeviceChannelSettings settings(&app, QStringLiteral("video..live..0..srv7..1"));
    ASSERT_TRUE(settings.hasSettings());
    QAssertCapture capture;
    EXPECT_FALSE(settings.setChannelData(QDeviceSettingsChannelData()));
    EXPECT_EQ(m_settings->setCount(), 0);
}
} // namespace

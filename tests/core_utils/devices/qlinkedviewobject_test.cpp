#include "assertcapture.h"
#include "fakeapp.h"
#include "fakechannelregistry.h"
#include "fakedevicesettings.h"
#include "objects/qiomanager.h"
#include "devices/qlinkedviewobject.h"

#include <gtest/gtest.h>

namespace {
class LinkedViewObjectTest : public testing::Test
{
protected:
    LinkedViewObjectTest()
        : m_settings(FakeDeviceSettings::create())
    {
        registerDeviceSettingsMessages(&m_registry);
        m_app.setIoManager(&m_registry);
        m_app.setObjects(&m_objects);
        m_objects.add(QStringLiteral("settings..srv7"), m_settings->proxy());
    }
    ~LinkedViewObjectTest() override { m_objects.clear(); }

    void link(const QString& type, int number, const QString& layout, const QString& camera)
    {
        IfDeviceSettingsForChannel* message = nullptr;
        ASSERT_TRUE(m_registry.create(&message));
        message->data().layout = layout;
        message->data().camera = camera;
        m_settings->setChannelData(type, number, message);
        message->release();
    }

    FakeApp m_app;
    QIoManager m_registry;
    FakeChannelRegistry m_objects;
    QIfPtr<FakeDeviceSettings> m_settings;
};

TEST_F(LinkedViewObjectTest, LayoutWinsOverCameraAndViewsPassThrough)
{
    link(QStringLiteral("input"), 1, QStringLiteral("layout.gate"), QStringLiteral("video..live..0..srv7..3"));
    link(QStringLiteral("input"), 2, QString(), QStringLiteral("video..live..0..srv7..4"));
    link(QStringLiteral("input"), 3, QString(), QString());

    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "video..live..0..hux..1", "video..live..0..hux..1" },
        { "layout.main", "layout.main" },
        { "input..live..0..srv7..1", "layout.gate" },
        { "input..live..0..srv7..2", "video..live..0..srv7..4" },
        { "input..live..0..srv7..3", "" },
        { "not a channel", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoreUtils::linkedViewObject(&m_app, QString::fromLatin1(c.name)), QString::fromLatin1(c.expected))
            << c.name;
}

TEST_F(LinkedViewObjectTest, MissingSettingsOrEntryIsLoggedAndEmpty)
{
    QAssertCapture capture;
    EXPECT_EQ(QCoreUtils::linkedViewObject(&m_app, QStringLiteral("input..live..0..other..1")), QString());
    EXPECT_TRUE(capture.contains(
        QStringLiteral("Q_VERIFY(app->objects()->object(settingsInfo.name(), &deviceSettings))")));
    EXPECT_EQ(QCoreUtils::linkedViewObject(&m_app, QStringLiteral("input..live..0..srv7..9")), QString());
    EXPECT_TRUE(capture.contains(QStringLiteral(
        "Q_VERIFY(deviceSettings->channelData(channelInfo.type, channelInfo.number, &channelSettings))")));
    EXPECT_EQ(QCoreUtils::linkedViewObject(nullptr, QStringLiteral("input..live..0..srv7..1")), QString());
}
} // namespace

#include "texts/qeventtexts.h"

#include "dvrevents/qdvreventsmessages.h"
#include "fakeeventinfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QDvrEvent event(qint32 type, qint64 flags = 0, const QString& data = QString(), qint64 value = 0)
{
    QDvrEvent e;
    e.type = type;
    e.flags = flags;
    e.data = data;
    e.value = value;
    return e;
}

QDvrEvent channelEvent(qint32 type, const QString& sourceType, qint32 source, qint64 value = 0)
{
    QDvrEvent e = event(type, 0, QString(), value);
    e.dvrId = QStringLiteral("hux");
    e.sourceType = sourceType;
    e.source = source;
    return e;
}

TEST(DvrEventTexts, NamesTheBuiltInTypesAndSeverities)
{
    EXPECT_EQ(dvrEventTypeName(1), QStringLiteral("Configuration modified"));
    EXPECT_EQ(dvrEventTypeName(16), QStringLiteral("DVR offline"));
    EXPECT_EQ(dvrEventTypeName(72), QStringLiteral("User logged on by the network"));
    EXPECT_EQ(dvrEventTypeName(101), QStringLiteral("Alarm modified"));
    for (int unknown : { 0, 5, 17, 31, 102, 203, -1 })
        EXPECT_TRUE(dvrEventTypeName(unknown).isEmpty()) << unknown;

    EXPECT_EQ(dvrEventSeverityName(0), QStringLiteral("Report"));
    EXPECT_EQ(dvrEventSeverityName(3), QStringLiteral("Critical"));
    EXPECT_TRUE(dvrEventSeverityName(4).isEmpty());
    EXPECT_TRUE(dvrEventSeverityName(-1).isEmpty());

    EXPECT_EQ(serverTypeName(0), QStringLiteral("Active"));
    EXPECT_EQ(serverTypeName(1), QStringLiteral("Passive"));
    EXPECT_EQ(serverTypeName(2), QStringLiteral("Vantor"));
    EXPECT_TRUE(serverTypeName(3).isEmpty());
}

TEST(DvrEventTexts, DescribesAnEvent)
{
    QDvrEvent withMessage = event(1, 1, QStringLiteral("DvrSetConfig"));
    withMessage.message = QStringLiteral("Disk D: full");
    const struct
    {
        const char* name;
        QDvrEvent event;
        QString text;
    } cases[] = {
        { "OwnMessage", withMessage, QStringLiteral("Disk D: full") },
        { "ConfigurationWithoutFlags", event(1), QStringLiteral("Configuration modified") },
        { "ConfigurationChanged", event(1, 1, QStringLiteral("DvrSetConfig")),
            QStringLiteral("Configuration changed: DvrSetConfig") },
        { "ConfigurationFailed", event(1, 4, QStringLiteral("DvrSetConfig")),
            QStringLiteral("Configuration change failed! (DvrSetConfig) - Permission denied!") },
        { "OperationFailed", event(3, 6, QStringLiteral("Reboot")),
            QStringLiteral("Operation failed! (Reboot) - Command execution timeout!") },
        { "OutputOff", event(3, 1, QStringLiteral("SetOutput"), 0), QStringLiteral("Output switched off") },
        { "OutputOn", event(3, 1, QStringLiteral("SetOutput"), 1), QStringLiteral("Output switched on") },
        { "OtherOperation", event(3, 1, QStringLiteral("Reboot"), 5), QStringLiteral("Reboot: 5)") },
        { "PlaceholdersInDataStay", event(3, 2, QStringLiteral("%2")),
            QStringLiteral("Operation failed! (%2) - Unknown error!") },
        { "SystemEventWithoutFlags", event(3, 0, QStringLiteral("Reboot")), QStringLiteral("System event") },
        { "RecordingOn", event(15, 0, QString(), 1), QStringLiteral("Recording enabled") },
        { "RecordingOff", event(15), QStringLiteral("Recording disabled") },
        { "ByType", event(40), QStringLiteral("Input alarm") },
        { "UnknownType", event(17), QString() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dvrEventDescription(c.event), c.text) << c.name;
}

TEST(DvrEventTexts, ChoosesAnIcon)
{
    QDvrEvent critical = event(100);
    critical.severity = 3;
    QDvrEvent warning = event(100);
    warning.severity = 2;
    QDvrEvent normal = event(100);
    normal.severity = 1;
    QDvrEvent offline = event(16);
    offline.dvrId = QStringLiteral("dvr7");
    QDvrEvent request = channelEvent(3, QString(), -1);
    request.flags = 1;
    QDvrEvent failedRequest = request;
    failedRequest.flags = 3;
    QDvrEvent outputRequest = channelEvent(3, QStringLiteral("output"), 1, 1);
    outputRequest.flags = 1;
    QDvrEvent criticalUnknown = event(17);
    criticalUnknown.severity = 3;
    const struct
    {
        const char* name;
        QDvrEvent event;
        QString icon;
    } cases[] = {
        { "Config", event(1), QStringLiteral("config") },
        { "ConfigFailed", event(1, 2), QStringLiteral("_error_config") },
        { "Error", event(2), QStringLiteral("error") },
        { "ServerEvent", channelEvent(3, QString(), -1), QStringLiteral("hux") },
        { "Request", request, QStringLiteral("request") },
        { "FailedRequest", failedRequest, QStringLiteral("_error_request") },
        { "ChannelRequestOn", outputRequest, QStringLiteral("on_output..live..0..hux..1") },
        { "Lpr", event(4), QStringLiteral("_warning_lpr") },
        { "Recording", event(15, 0, QString(), 1), QStringLiteral("circle_red") },
        { "NotRecording", event(15), QStringLiteral("circle_gray") },
        { "Offline", offline, QStringLiteral("_unc_dvr7") },
        { "VideoLost", channelEvent(30, QStringLiteral("video"), 2),
            QStringLiteral("_warning_video..live..0..hux..2") },
        { "Input", channelEvent(40, QStringLiteral("input"), 0),
            QStringLiteral("on_input..live..0..hux..0") },
        { "Output", channelEvent(50, QStringLiteral("output"), 3),
            QStringLiteral("output..live..0..hux..3") },
        { "LoginFailure", event(73), QStringLiteral("_warning_user") },
        { "Administrator", event(74), QStringLiteral("administrator") },
        { "AccessControl", event(90), QStringLiteral("access_control") },
        { "CriticalAlarm", critical, QStringLiteral("error") },
        { "WarningAlarm", warning, QStringLiteral("warning") },
        { "NormalAlarm", normal, QStringLiteral("message") },
        { "AlarmOnChannel", channelEvent(100, QStringLiteral("video"), 1),
            QStringLiteral("video..live..0..hux..1") },
        { "CriticalUnknown", criticalUnknown, QStringLiteral("error") },
        { "Unknown", event(17), QStringLiteral("message") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dvrEventIconName(c.event), c.icon) << c.name;
}

TEST(DvrEventTexts, ClassifiesGeneralTypes)
{
    for (int type : { 30, 32, 40, 50, 70, 71, 72, 73, 74, 75, 76 })
        EXPECT_FALSE(isGeneralEventType(type)) << type;
    for (int type : { 1, 2, 3, 4, 16, 69, 77, 90, 100, 203, 0 })
        EXPECT_TRUE(isGeneralEventType(type)) << type;
}

const QList<int> builtInTypes { 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 30, 32, 50, 40, 70, 71, 72, 73, 74,
    75, 76, 90, 91, 100 };

// Two providers registered for the test and taken out again afterwards.
class DvrEventProviders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_zones.add(203, QStringLiteral("Zone alarm"), QStringLiteral("zone"));
        m_zones.add(200, QStringLiteral("Armed zone"), QStringLiteral("zone"));
        m_zones.add(230, QStringLiteral("Sensor violation"), QStringLiteral("sensor"));
        m_second.add(203, QStringLiteral("Second name"), QStringLiteral("zone"));
        m_second.add(500, QStringLiteral("Door event"), QStringLiteral("door"));
        registerDvrEventInfo(&m_zones);
        registerDvrEventInfo(&m_second);
    }
    void TearDown() override
    {
        unregisterDvrEventInfo(&m_zones);
        unregisterDvrEventInfo(&m_second);
    }

    FakeEventInfo m_zones;
    FakeEventInfo m_second;
};

TEST_F(DvrEventProviders, NameUnknownCodesInRegistrationOrder)
{
    EXPECT_EQ(dvrEventTypeName(203), QStringLiteral("Zone alarm"));
    EXPECT_EQ(dvrEventTypeName(500), QStringLiteral("Door event"));
    EXPECT_TRUE(dvrEventTypeName(17).isEmpty());
    // Built-in names come first.
    m_zones.add(40, QStringLiteral("Not this"), QStringLiteral("zone"));
    EXPECT_EQ(dvrEventTypeName(40), QStringLiteral("Input alarm"));
    QDvrEvent zone;
    zone.type = 203;
    EXPECT_EQ(dvrEventDescription(zone), QStringLiteral("Zone alarm"));
}

TEST_F(DvrEventProviders, AddTheirTypesToTheLists)
{
    EXPECT_EQ(dvrEventTypes(), builtInTypes + QList<int>({ 203, 200, 230, 203, 500 }));
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("zone")), (QList<int> { 1, 2, 3, 203, 200, 203 }));
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("video")), (QList<int> { 1, 2, 3, 4, 30, 32 }));
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("output")), (QList<int> { 1, 2, 3, 50 }));
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("input")), (QList<int> { 1, 2, 3, 40 }));
    EXPECT_EQ(dvrEventTypesForSource(QStringLiteral("audio")), (QList<int> { 1, 2, 3 }));
    EXPECT_EQ(dvrEventTypesForSource(QString()),
        (QList<int> { 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 70, 71, 72, 73, 74, 75, 76, 90, 91, 100 }));
}

TEST_F(DvrEventProviders, NullAndRepeatedRegistrationsAreIgnored)
{
    registerDvrEventInfo(nullptr);
    registerDvrEventInfo(&m_zones);
    EXPECT_EQ(dvrEventTypes(), builtInTypes + QList<int>({ 203, 200, 230, 203, 500 }));
}

TEST_F(DvrEventProviders, AnUnregisteredProviderIsNotAskedAnyMore)
{
    unregisterDvrEventInfo(&m_zones);
    EXPECT_EQ(dvrEventTypeName(203), QStringLiteral("Second name"));
    unregisterDvrEventInfo(&m_second);
    EXPECT_TRUE(dvrEventTypeName(203).isEmpty());
    EXPECT_EQ(dvrEventTypes(), builtInTypes);
    unregisterDvrEventInfo(nullptr);
}

TEST(DvrEventTexts, ProvidersComeAndGoWhileOtherThreadsAsk)
{
    std::atomic<bool> stop { false };
    std::thread reader([&stop] {
        while (!stop.load()) {
            dvrEventTypeName(600);
            dvrEventTypes();
            dvrEventTypesForSource(QStringLiteral("zone"));
        }
    });
    for (int i = 0; i < 200; ++i) {
        auto* provider = new FakeEventInfo;
        provider->add(600, QStringLiteral("Transient"), QStringLiteral("zone"));
        registerDvrEventInfo(provider);
        EXPECT_EQ(dvrEventTypeName(600), QStringLiteral("Transient"));
        unregisterDvrEventInfo(provider);
        delete provider;
    }
    stop = true;
    reader.join();
    EXPECT_TRUE(dvrEventTypeName(600).isEmpty());
}

} // namespace

#include "texts/qeventparams.h"

#include "fakeapp.h"
#include "fakeschedulerevent.h"
#include "interfaces/ifdevicemanager.h"

#include <gtest/gtest.h>

namespace {

const QDateTime fixedNow(QDate(2024, 3, 5), QTime(14, 7, 9));

TEST(EventParameterDescriptions, DeviceOnlyHasTwoEntries)
{
    const QEventParameterTexts device = eventParameterDescriptions(true);
    EXPECT_EQ(device.size(), 2);
    EXPECT_EQ(device.value(QStringLiteral("DeviceName")), QStringLiteral("Server name"));
    EXPECT_EQ(device.value(QStringLiteral("DeviceId")), QStringLiteral("Server ID"));

    const QEventParameterTexts all = eventParameterDescriptions(false);
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(all.value(QStringLiteral("SourceType")), QStringLiteral("Source type ( video, audio etc )"));
    EXPECT_EQ(
        all.value(QStringLiteral("SourceNumber")), QStringLiteral("Source number ( camera number etc )"));
    EXPECT_EQ(all.value(QStringLiteral("SourceName")),
        QStringLiteral("Source name ( camera name, alarm input name etc. ) "));
}

// Knows the device "hux" named "Main server" with camera 2 named "Gate".
class NamingDevices : public IfDeviceManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfDeviceManager, IfUnknownInterface>(this, iid, out);
    }
    bool createDetachedDevice(const QString&, IfDeviceInfo**) override { return false; }
    bool device(const QString&, IfDeviceInfo**) override { return false; }
    void removeDevice(const QString&) override { }
    QString deviceText(const QString& deviceId) const override
    {
        return deviceId == QLatin1String("hux") ? QStringLiteral("Main server") : QString();
    }
    QString channelName(const QString& deviceId, const QString& type, int number) const override
    {
        const bool gate = deviceId == QLatin1String("hux") && type == QLatin1String("video") && number == 2;
        return gate ? QStringLiteral("Gate") : QString();
    }
    QChannelInfo channelInfo(const QString& name) const override
    {
        ++parsed;
        return QChannelInfo(name);
    }
    QString objectForDevice(const QString&, const QString&) const override { return QString(); }
    QString schemaForUser(const QString&, const QString&, IfUnknownObject*) override { return QString(); }
    bool objectTree(const QString&, const QString&, QDomElement&, int) override { return false; }

    mutable int parsed = 0;
};

QVariantHash sourceValues(
    const char* deviceName, const char* deviceId, const char* type, int number, const char* sourceName)
{
    return QVariantHash { { QStringLiteral("DeviceName"), QString::fromUtf8(deviceName) },
        { QStringLiteral("DeviceId"), QString::fromUtf8(deviceId) },
        { QStringLiteral("SourceType"), QString::fromUtf8(type) }, { QStringLiteral("SourceNumber"), number },
        { QStringLiteral("SourceName"), QString::fromUtf8(sourceName) } };
}

TEST(EventParameters, NamesComeFromTheDeviceManager)
{
    NamingDevices devices;
    FakeApp app;
    app.setDevices(&devices);
    EXPECT_EQ(eventParameters(&app, QStringLiteral("hux"), QStringLiteral("video"), 2),
        sourceValues("Main server", "hux", "video", 2, "Gate"));
    EXPECT_EQ(eventParameters(&app, QStringLiteral("hux"), QStringLiteral("video"), 3),
        sourceValues("Main server", "hux", "video", 3, ""));
    EXPECT_EQ(eventParameters(&app, QStringLiteral("dvr9"), QStringLiteral("input"), 0),
        sourceValues("", "dvr9", "input", 0, ""));
    EXPECT_EQ(eventParameters(&app, QStringLiteral("hux"), QStringLiteral("video"), 2)
                  .value(QStringLiteral("SourceNumber"))
                  .userType(),
        QMetaType::Int);

    // Without an engine or a device manager the names are empty; the rest is as given.
    FakeApp bare;
    EXPECT_EQ(eventParameters(&bare, QStringLiteral("hux"), QStringLiteral("video"), 2),
        sourceValues("", "hux", "video", 2, ""));
    EXPECT_EQ(eventParameters(nullptr, QStringLiteral("hux"), QStringLiteral("video"), 2),
        sourceValues("", "hux", "video", 2, ""));
}

TEST(EventParameters, ObjectParametersOfADeviceOrAChannel)
{
    NamingDevices devices;
    FakeApp app;
    app.setDevices(&devices);

    const QEventParameters device = objectEventParameters(&app, QStringLiteral("hux"), true);
    EXPECT_EQ(device,
        (QVariantHash { { QStringLiteral("DeviceName"), QStringLiteral("Main server") },
            { QStringLiteral("DeviceId"), QStringLiteral("hux") } }));
    EXPECT_EQ(devices.parsed, 0);

    EXPECT_EQ(objectEventParameters(&app, QStringLiteral("video..live..0..hux..2"), false),
        sourceValues("Main server", "hux", "video", 2, "Gate"));
    EXPECT_EQ(devices.parsed, 1);

    FakeApp bare;
    EXPECT_EQ(objectEventParameters(&bare, QStringLiteral("video..live..0..hux..2"), false),
        sourceValues("", "hux", "video", 2, ""));
    const QEventParameters invalid = objectEventParameters(&app, QStringLiteral("not a channel"), false);
    EXPECT_EQ(invalid.size(), 5);
    EXPECT_TRUE(invalid.value(QStringLiteral("DeviceId")).toString().isEmpty());
}

TEST(ActionParameters, DescriptionsNameAllSix)
{
    const QEventParameterTexts texts = actionParameterDescriptions();
    EXPECT_EQ(texts.size(), 6);
    EXPECT_EQ(texts.value(QStringLiteral("EventName")),
        QStringLiteral("Name of event which triggered this action."));
    EXPECT_EQ(texts.value(QStringLiteral("Percent")), QStringLiteral("Percent % character."));
    for (const char* name : { "Date", "Time", "DateNumeric", "TimeNumeric" })
        EXPECT_FALSE(texts.value(QLatin1String(name)).isEmpty()) << name;
}

TEST(ActionParameters, WithoutEventHasNoEventName)
{
    const QEventParameters values = actionParameters(nullptr, fixedNow);
    EXPECT_EQ(values.size(), 5);
    EXPECT_FALSE(values.contains(QStringLiteral("EventName")));
    EXPECT_EQ(values.value(QStringLiteral("Date")).toString(), QDate(2024, 3, 5).toString());
    EXPECT_EQ(values.value(QStringLiteral("Time")).toString(), QStringLiteral("14:07:09"));
    EXPECT_EQ(values.value(QStringLiteral("DateNumeric")).toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(values.value(QStringLiteral("TimeNumeric")).toString(), QStringLiteral("14-07-09"));
    EXPECT_EQ(values.value(QStringLiteral("Percent")).toString(), QStringLiteral("%"));
}

TEST(ActionParameters, EventGivesItsDescription)
{
    FakeSchedulerEvent event(QStringLiteral("Motion at gate"));
    const QEventParameters values = actionParameters(&event, fixedNow);
    EXPECT_EQ(values.size(), 6);
    EXPECT_EQ(values.value(QStringLiteral("EventName")).toString(), QStringLiteral("Motion at gate"));
}

TEST(ActionParameters, NowIsTheCurrentMoment)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QEventParameters values = actionParameters(nullptr);
    const QDateTime after = QDateTime::currentDateTime();
    const QString date = values.value(QStringLiteral("DateNumeric")).toString();
    EXPECT_TRUE(date == before.date().toString(QStringLiteral("yyyy-MM-dd"))
        || date == after.date().toString(QStringLiteral("yyyy-MM-dd")));
}

struct SubstitutionCase
{
    const char* text;
    const char* expected;
};

void PrintTo(const SubstitutionCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class SubstituteTest : public ::testing::TestWithParam<SubstitutionCase>
{
protected:
    static QEventParameters parameters()
    {
        QEventParameters values = actionParameters(nullptr, fixedNow);
        values.insert(QStringLiteral("DeviceName"), QStringLiteral("Server 1"));
        values.insert(QStringLiteral("SourceNumber"), 3);
        values.insert(QStringLiteral("Chain"), QStringLiteral("%DeviceName%"));
        values.insert(QStringLiteral("Self"), QStringLiteral("<%Self%>"));
        values.insert(QStringLiteral("Ping"), QStringLiteral("%Pong%"));
        values.insert(QStringLiteral("Pong"), QStringLiteral("%Ping%"));
        values.insert(QStringLiteral("Invalid"), QVariant());
        values.insert(QString::fromUtf8("Kamera\xC5\x81"), QStringLiteral("cam"));
        return values;
    }
};

TEST_P(SubstituteTest, Substitutes)
{
    const SubstitutionCase& c = GetParam();
    EXPECT_EQ(
        substituteEventParameters(QString::fromUtf8(c.text), parameters()), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, SubstituteTest,
    ::testing::Values(SubstitutionCase { "no placeholder", "no placeholder" },
        SubstitutionCase { "100%", "100%" }, SubstitutionCase { "", "" },
        SubstitutionCase { "%Unknown%", "" }, SubstitutionCase { "a%Unknown%b", "ab" },
        SubstitutionCase { "%DeviceName% / %DeviceName%", "Server 1 / Server 1" },
        SubstitutionCase { "%devicename%", "" }, SubstitutionCase { "%Source Name%", "%Source Name%" },
        SubstitutionCase { "camera %SourceNumber%", "camera 3" },
        // Inserted values are never searched again: "%Percent%" writes a "%" that stays one.
        SubstitutionCase { "50%Percent% off", "50% off" }, SubstitutionCase { "%Percent%Time%", "%Time%" },
        SubstitutionCase { "on %Chain%", "on %DeviceName%" }, SubstitutionCase { "%Self%", "<%Self%>" },
        SubstitutionCase { "%Self% at %Time%", "<%Self%> at 14:07:09" },
        SubstitutionCase { "%Ping%", "%Pong%" },
        SubstitutionCase { "%Percent%Unknown%Percent%", "%Unknown%" },
        SubstitutionCase { "%Percent%%Time%", "%14:07:09" },
        // A name without a valid value is removed like an unknown one.
        SubstitutionCase { "x%Invalid%y", "xy" }, SubstitutionCase { "%Kamera\xC5\x81%", "cam" }));

TEST(Substitute, EventNamedAfterItsOwnPlaceholderEnds)
{
    FakeSchedulerEvent event(QStringLiteral("%EventName%"));
    const QEventParameters values = actionParameters(&event, fixedNow);
    EXPECT_EQ(substituteEventParameters(QStringLiteral("Event %EventName% on %DateNumeric%"), values),
        QStringLiteral("Event %EventName% on 2024-03-05"));
}

// Names of events, as operators type them, reach messages and program arguments as they stand.
TEST(Substitute, EventNamesWithPercentSignsAndPlaceholdersStayAsTyped)
{
    for (const char* name : { "Door 50% %Time% open", "Zone %A1% alarm", "%Percent%", "100%%" }) {
        FakeSchedulerEvent event(QString::fromUtf8(name));
        const QEventParameters values = actionParameters(&event, fixedNow);
        EXPECT_EQ(substituteEventParameters(QStringLiteral("%EventName% at %Time%"), values),
            QString::fromUtf8(name) + QStringLiteral(" at 14:07:09"))
            << name;
    }
}

TEST(Substitute, MultiplyingValuesStayBounded)
{
    QEventParameters values;
    values.insert(QStringLiteral("A"), QStringLiteral("%B%").repeated(1000));
    values.insert(QStringLiteral("B"), QStringLiteral("%C%").repeated(1000));
    values.insert(QStringLiteral("C"), QString(1000, QLatin1Char('x')));
    // The values are not searched, so nothing multiplies.
    EXPECT_EQ(substituteEventParameters(QStringLiteral("%A%"), values), QStringLiteral("%B%").repeated(1000));
    // A template of many large values ends at the bound.
    values.insert(QStringLiteral("Big"), QString(300000, QLatin1Char('y')));
    const QString result = substituteEventParameters(QStringLiteral("%Big%").repeated(10), values);
    EXPECT_LE(result.size(), 1 << 20);
    EXPECT_EQ(result, QString(300000 * 3, QLatin1Char('y')));
}

} // namespace

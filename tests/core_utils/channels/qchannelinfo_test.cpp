#include "assertcapture.h"
#include "dvrevents/qdvreventsmessages.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"

#include <gtest/gtest.h>

namespace {
struct ChannelFields
{
    QString type;
    bool archive;
    int archiveIndex;
    QString device;
    int number;
};

void expectFields(const QChannelInfo& c, const ChannelFields& f)
{
    EXPECT_EQ(c.type, f.type);
    EXPECT_EQ(c.archive, f.archive);
    EXPECT_EQ(c.archiveIndex, f.archiveIndex);
    EXPECT_EQ(c.device, f.device);
    EXPECT_EQ(c.number, f.number);
}

struct ParseCase
{
    const char* name;
    bool valid;
    ChannelFields fields;
};
} // namespace

TEST(ChannelInfo, ParseTable)
{
    const ParseCase cases[] = {
        { "video..arch..2..hux..5", true, { "video", true, 2, "hux", 5 } },
        { "video..live..0..hux..3", true, { "video", false, 0, "hux", 3 } },
        { "video..xyz..0..hux..3", true, { "video", false, 0, "hux", 3 } },
        { "object.vca..live..0..sub.dev.1..7", true, { "object.vca", false, 0, "sub.dev.1", 7 } },
        { "video..live..0..hux..abc", true, { "video", false, 0, "hux", 0 } },
        { "video..live..-1..hux..3", false, { "video", false, -1, "hux", 3 } },
        { "video..live..0..hux..-2", false, { "video", false, 0, "hux", -2 } },
        { "..live..0..hux..3", false, { "", false, 0, "hux", 3 } },
        { "video..live..0....3", false, { "video", false, 0, "", 3 } },
        // Wrong part counts leave every field at its default.
        { "video..live..0..hux", false, { "", false, 0, "", 0 } },
        { "video..live..0..hux..3..x", false, { "", false, 0, "", 0 } },
        { "", false, { "", false, 0, "", 0 } },
        { "video.live.0.hux.3", false, { "", false, 0, "", 0 } },
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from a filled value: parse must reset what it does not set.
        QChannelInfo info(QStringLiteral("x"), QStringLiteral("y"), 9, 4);
        EXPECT_EQ(info.parse(QString::fromUtf8(c.name)), c.valid);
        expectFields(info, c.fields);
        EXPECT_EQ(info.isValid(), c.valid);
        expectFields(QChannelInfo(QString::fromUtf8(c.name)), c.fields);
    }
}

TEST(ChannelInfo, NameRoundTrips)
{
    const char* names[]
        = { "video..arch..2..hux..5", "video..live..0..hux..3", "input..live..0..sub.x.hux..12" };
    for (const char* n : names) {
        SCOPED_TRACE(n);
        QChannelInfo info(QString::fromUtf8(n));
        ASSERT_TRUE(info.isValid());
        EXPECT_EQ(info.name(), QString::fromUtf8(n));
        QChannelInfo copy(info);
        EXPECT_EQ(copy.name(), info.name());
        QChannelInfo assigned;
        assigned = info;
        EXPECT_EQ(assigned.name(), info.name());
    }
}

TEST(ChannelInfo, BuiltFromParts)
{
    EXPECT_EQ(QChannelInfo("hux", "input", 2, -1).name(), QStringLiteral("input..live..0..hux..2"));
    EXPECT_EQ(QChannelInfo("hux", "input", 2, 1).name(), QStringLiteral("input..arch..1..hux..2"));
    EXPECT_EQ(QChannelInfo("hux", "video", 3, 0).name(), QStringLiteral("video..arch..0..hux..3"));
    // Any archive below -1 still means live with index 0.
    expectFields(QChannelInfo("hux", "video", 3, -7), { "video", false, 0, "hux", 3 });
    expectFields(QChannelInfo(), { "", false, 0, "", 0 });
}

TEST(ChannelInfo, FromSystemEvent)
{
    QDvrEvent event;
    event.dvrId = QStringLiteral("hux");
    event.sourceType = QStringLiteral("video");
    event.source = 4;
    const QChannelInfo info(event);
    expectFields(info, { "video", false, 0, "hux", 4 });
    EXPECT_EQ(info.name(), QStringLiteral("video..live..0..hux..4"));
    // An event without a source channel names no valid channel.
    QDvrEvent serverEvent;
    serverEvent.dvrId = QStringLiteral("hux");
    EXPECT_FALSE(QChannelInfo(serverEvent).isValid());
}

TEST(ChannelInfo, NullAndClear)
{
    QChannelInfo info(QStringLiteral("video..arch..2..hux..5"));
    EXPECT_FALSE(info.isNull());
    info.clear();
    EXPECT_TRUE(info.isNull());
    expectFields(info, { "", false, 0, "", 0 });
    // One field away from the defaults is enough to be not null.
    QChannelInfo numberOnly;
    numberOnly.number = 1;
    EXPECT_FALSE(numberOnly.isNull());
    QChannelInfo archiveOnly;
    archiveOnly.archive = true;
    EXPECT_FALSE(archiveOnly.isNull());
}

TEST(ChannelInfo, SeparatorInsidePartIsReportedAndNameStillBuilt)
{
    QAssertCapture capture;
    QChannelInfo info("hu..x", "vid..eo", 1, -1);
    EXPECT_EQ(info.name(), QStringLiteral("vid..eo..live..0..hu..x..1"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(type.count(\"..\") == 0)")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(device.count(\"..\") == 0)")));
    capture.clear();
    EXPECT_EQ(QChannelInfo("hux", "video", 1, -1).name(), QStringLiteral("video..live..0..hux..1"));
    EXPECT_EQ(capture.count(), 0);
}

TEST(ConfigItemInfo, ParseTable)
{
    struct Case
    {
        const char* name;
        bool valid;
        const char* object;
        const char* device;
    };
    const Case cases[] = {
        { "settings..hux", true, "settings", "hux" },
        { "object.archive.local.storage..hux", true, "object.archive.local.storage", "hux" },
        { "object.events.server..centralServer", true, "object.events.server", "centralServer" },
        { "settings..", false, "settings", "" },
        { "..hux", false, "", "hux" },
        { "a..b..c", false, "", "" },
        { "settings", false, "", "" },
        { "", false, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QConfigItemInfo info(QStringLiteral("old"), QStringLiteral("old"));
        EXPECT_EQ(info.parse(QString::fromUtf8(c.name)), c.valid);
        EXPECT_EQ(info.object, QString::fromUtf8(c.object));
        EXPECT_EQ(info.device, QString::fromUtf8(c.device));
        const QConfigItemInfo constructed { QString::fromUtf8(c.name) };
        EXPECT_EQ(constructed.isValid(), c.valid);
        EXPECT_EQ(constructed.object, QString::fromUtf8(c.object));
        if (c.valid) {
            EXPECT_EQ(constructed.name(), QString::fromUtf8(c.name));
        }
    }
}

TEST(ConfigItemInfo, Names)
{
    EXPECT_EQ(
        QConfigItemInfo("object.user.presence", "hux").name(), QStringLiteral("object.user.presence..hux"));
    EXPECT_EQ(QConfigItemInfo("settings", "").name(), QStringLiteral("settings.."));
    EXPECT_EQ(QConfigItemInfo("", "hux").name(), QString());
    EXPECT_FALSE(QConfigItemInfo("settings", "").isValid());
    EXPECT_EQ(
        QConfigItemInfo::localArchiveStorage("hux"), QStringLiteral("object.archive.local.storage..hux"));
    EXPECT_EQ(QConfigItemInfo::localArchiveStorage(""), QStringLiteral("object.archive.local.storage"));
    EXPECT_EQ(QConfigItemInfo::localArchiveStatus("hux"), QStringLiteral("object.archive.local.status..hux"));
    EXPECT_EQ(QConfigItemInfo::localArchiveStatus(""), QStringLiteral("object.archive.local.status"));
}

TEST(ConfigItemInfo, SeparatorInsidePartIsReported)
{
    QAssertCapture capture;
    EXPECT_EQ(QConfigItemInfo("a..b", "hux").name(), QStringLiteral("a..b..hux"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(object.count(\"..\") == 0)")));
    EXPECT_FALSE(capture.contains(QStringLiteral("Q_ASSERTL(device.count(\"..\") == 0)")));
    capture.clear();
    EXPECT_EQ(QConfigItemInfo("settings", "h..x").name(), QStringLiteral("settings..h..x"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(device.count(\"..\") == 0)")));
}

TEST(Subdevice, Helpers)
{
    EXPECT_EQ(subdeviceId("cam1", "hux.2"), QStringLiteral("subdevice.cam1.hux.2"));
    struct Case
    {
        const char* id;
        bool sub;
        const char* name;
        const char* parent;
    };
    const Case cases[] = {
        { "subdevice.cam1.hux.2", true, "cam1", "hux.2" },
        { "subdevice.cam1.hux", true, "cam1", "hux" },
        { "subdevice.cam1", true, "cam1", "" },
        { "Subdevice.cam1.hux", false, "", "" },
        { "hux", false, "", "" },
        { "", false, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromUtf8(c.id);
        EXPECT_EQ(isSubdevice(id), c.sub);
        EXPECT_EQ(subdeviceName(id), QString::fromUtf8(c.name));
        EXPECT_EQ(subdeviceParent(id), QString::fromUtf8(c.parent));
    }
    const QString id = subdeviceId("cam1", "subdevice.a.hux");
    EXPECT_EQ(subdeviceName(id), QStringLiteral("cam1"));
    EXPECT_EQ(subdeviceParent(id), QStringLiteral("subdevice.a.hux"));
}

#include "auth/qmsgfilter.h"

#include "assertcapture.h"
#include "fakeuser.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct FilterCase
{
    const char* name;
    std::function<QIfPtr<QMsgFilter>()> filter;
    std::function<void(FakeUser&)> rights;
    bool passes;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

QIfPtr<QMsgFilter> videoTwo(const QString& right = QString())
{
    return QIfPtr<QMsgFilter>(new QMsgFilter(QStringLiteral("video..live..0..hux..2"), right));
}

QIfPtr<QMsgFilter> device(const QString& right = QString())
{
    return QIfPtr<QMsgFilter>(new QMsgFilter(QStringLiteral("hux"), QString(), -1, right));
}

const QString hux = QStringLiteral("hux");
const QString video = QStringLiteral("video");
const QString ptz = QStringLiteral("ptz");

class MsgFilterCases : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(MsgFilterCases, DecidesByTheUsersRights)
{
    const FilterCase& c = GetParam();
    QIfPtr<FakeUser> user(new FakeUser);
    c.rights(*user);
    const QIfPtr<QMsgFilter> filter = c.filter();
    const QIfPtr<IfMsg> message = createTestMessage<QTestNotify>();

    IfMsg* out = nullptr;
    EXPECT_EQ(filter->filter(user.get(), nullptr, message.get(), &out), c.passes);
    EXPECT_EQ(out, c.passes ? message.get() : nullptr);
    if (out) {
        EXPECT_EQ(message->refCount(), 2);
        out->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Rights, MsgFilterCases,
    ::testing::Values(FilterCase { "ChannelRightPasses", [] { return videoTwo(); },
                          [](FakeUser& u) { u.grant(hux, video, 2); }, true },
        FilterCase { "RightForAllChannelsPasses", [] { return videoTwo(); },
            [](FakeUser& u) { u.grant(hux, video); }, true },
        FilterCase { "AdministratorWithoutChannelRightIsWithheld", [] { return videoTwo(); },
            [](FakeUser& u) { u.setAdmin(hux); }, false },
        FilterCase { "OtherChannelIsWithheld", [] { return videoTwo(); },
            [](FakeUser& u) { u.grant(hux, video, 3); }, false },
        FilterCase { "OtherDeviceIsWithheld", [] { return videoTwo(); },
            [](FakeUser& u) { u.grant(QStringLiteral("dvr1"), video, 2); }, false },
        FilterCase { "DeviceAdministratorPasses", [] { return device(); },
            [](FakeUser& u) { u.setAdmin(hux); }, true },
        FilterCase { "DeviceWideRightOfTheEmptyNamePasses", [] { return device(); },
            [](FakeUser& u) { u.grant(hux, QString()); }, true },
        FilterCase { "DeviceFilterWithholdsAChannelRight", [] { return device(); },
            [](FakeUser& u) { u.grant(hux, video); }, false },
        FilterCase { "NamedRightMissingIsWithheld", [] { return videoTwo(ptz); },
            [](FakeUser& u) { u.grant(hux, video, 2); }, false },
        FilterCase { "NamedRightHeldPasses", [] { return videoTwo(ptz); },
            [](FakeUser& u) {
                u.grant(hux, video, 2);
                u.grant(hux, ptz);
            },
            true },
        FilterCase { "NamedRightWithoutChannelRightIsWithheld", [] { return videoTwo(ptz); },
            [](FakeUser& u) { u.grant(hux, ptz); }, false },
        FilterCase { "AdministratorNeedsTheNamedRightToo", [] { return device(ptz); },
            [](FakeUser& u) { u.setAdmin(hux); }, false },
        FilterCase { "NumberGivenSeparately",
            [] { return QIfPtr<QMsgFilter>(new QMsgFilter(hux, QStringLiteral("input"), 4, QString())); },
            [](FakeUser& u) { u.grant(hux, QStringLiteral("input"), 4); }, true }),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(MsgFilter, TakesTheChannelFromItsName)
{
    const QIfPtr<QMsgFilter> filter = videoTwo(ptz);
    EXPECT_EQ(filter->device(), hux);
    EXPECT_EQ(filter->channelType(), video);
    EXPECT_EQ(filter->channelNumber(), 2);
    EXPECT_EQ(filter->right(), ptz);
    EXPECT_EQ(device()->channelNumber(), -1);
}

TEST(MsgFilter, WithoutAUserOrAnOutTheMessageIsWithheld)
{
    QIfPtr<FakeUser> user(new FakeUser);
    user->setAdmin(hux);
    const QIfPtr<QMsgFilter> filter = device();
    const QIfPtr<IfMsg> message = createTestMessage<QTestNotify>();
    IfMsg* out = nullptr;
    EXPECT_FALSE(filter->filter(nullptr, nullptr, message.get(), &out));
    EXPECT_FALSE(filter->filter(user.get(), nullptr, message.get(), nullptr));
    EXPECT_FALSE(filter->filter(user.get(), nullptr, nullptr, &out));
    // An object that is no user at all.
    EXPECT_FALSE(filter->filter(message.get(), nullptr, message.get(), &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(message->refCount(), 1);
}

TEST(MsgFilter, ANotificationConsultsItWithThePeersUser)
{
    QIfPtr<FakeUser> allowed(new FakeUser);
    allowed->grant(hux, video, 2);
    QIfPtr<FakeUser> other(new FakeUser);
    const QIfPtr<IfMsg> message = createTestMessage<QTestNotify>();
    message->setFilter(videoTwo().get());

    IfMsg* out = nullptr;
    EXPECT_FALSE(message->applyFilter(other.get(), nullptr, message.get(), &out));
    ASSERT_TRUE(message->applyFilter(allowed.get(), nullptr, message.get(), &out));
    EXPECT_EQ(out, message.get());
    out->release();
}

TEST(MsgFilter, BadChannelsAreReportedAndLetNobodyThrough)
{
    QIfPtr<FakeUser> user(new FakeUser);
    user->setAdmin(QString());
    user->grant(QString(), video);
    user->grant(hux, video);
    const QIfPtr<IfMsg> message = createTestMessage<QTestNotify>();
    struct
    {
        const char* name;
        std::function<QMsgFilter*()> make;
        const char* report;
    } cases[] = {
        { "EmptyName", [] { return new QMsgFilter(QString(), QString()); },
            "Q_ASSERTL(!channelId.isEmpty())" },
        { "InvalidName", [] { return new QMsgFilter(QStringLiteral("video..hux"), QString()); },
            "Q_ASSERTL(info.isValid())" },
        { "NegativeNumber",
            [] { return new QMsgFilter(QStringLiteral("video..live..0..hux..-1"), QString()); },
            "Q_ASSERTL(info.isValid())" },
        { "EmptyDevice", [] { return new QMsgFilter(QString(), QString(), -1, QString()); },
            "Q_ASSERTL(!device.isEmpty())" },
    };
    for (const auto& c : cases) {
        QAssertCapture capture;
        const QIfPtr<QMsgFilter> filter(c.make());
        EXPECT_TRUE(capture.contains(QLatin1String(c.report))) << c.name;
        IfMsg* out = nullptr;
        EXPECT_FALSE(filter->filter(user.get(), nullptr, message.get(), &out)) << c.name;
        EXPECT_EQ(out, nullptr);
    }
}

TEST(MsgFilter, AnswersItsInterfacesWithAReference)
{
    const QIfPtr<QMsgFilter> filter = device();
    for (const QGuid& iid : { IfMsgFilter::IID, IfUnknownObject::IID }) {
        void* out = nullptr;
        ASSERT_TRUE(filter->queryInterface(iid, &out));
        EXPECT_EQ(filter->refCount(), 2);
        filter->release();
    }
    void* out = nullptr;
    EXPECT_FALSE(filter->queryInterface(IfMsg::IID, &out));
    EXPECT_EQ(out, nullptr);
}

} // namespace

// The hardware manager's commands through the HTTP API, with curl, in JSON and in XML.

#include "httprequesthandlertestfixture.h"

#include "qcorepluginhardwaremanager.h"
#include "objects/qobjectproxy.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

class HttpHardware : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        setAllowAnonymous(true);
        const QString name = QStringLiteral("object.hardware..hux");
        const QIfPtr<IfUnknownObject> object(static_cast<IfObjectProxy*>(new QObjectProxy(&app, name)));
        ASSERT_TRUE(objects.registerObject(name, object.get()));
        manager = std::make_unique<QCorePluginHardwareManager>(QStringLiteral("hux"), 4, false);
        ASSERT_TRUE(manager->init(&app, QString()));
        QHardwareType type;
        type.id = QStringLiteral("virtualOutputs");
        type.categoryId = QStringLiteral("IoBoard");
        ASSERT_TRUE(manager->addHardwareType(type));
        QHardwareDeviceData device;
        device.hardwareId = QStringLiteral("virtualOutputs.0");
        ASSERT_TRUE(manager->addHardwareDevice(device));
        manager->deviceChannel(QStringLiteral("output"), device.hardwareId, 1, -1);
    }
    void TearDown() override
    {
        stopServer();
        manager->exit();
        manager.reset();
        HttpApiTest::TearDown();
    }
    HttpReply post(const QString& target, const QByteArray& body, const QByteArray& accept = QByteArray())
    {
        QStringList args { QStringLiteral("--data-binary"), QString::fromUtf8(body) };
        if (!accept.isEmpty())
            args << QStringLiteral("-H") << QStringLiteral("Accept: ") + QString::fromLatin1(accept);
        return curl(args, target);
    }

    std::unique_ptr<QCorePluginHardwareManager> manager;
};

} // namespace

TEST_F(HttpHardware, ListsAnswerInJsonAndXml)
{
    startServer();
    const HttpReply categories
        = post(QStringLiteral("/api/HardwareCategoryList?object=object.hardware"), "{}", "application/json");
    ASSERT_TRUE(categories.ran);
    EXPECT_EQ(categories.status, 200);
    const QJsonObject json = QJsonDocument::fromJson(categories.body).object();
    EXPECT_EQ(json.value("categoryList").toArray().size(), 5) << categories.body.constData();

    const HttpReply channels = post(QStringLiteral("/api/HardwareChannelList?object=object.hardware"),
        "<HardwareChannelListReq/>");
    EXPECT_EQ(channels.status, 200);
    EXPECT_TRUE(channels.body.startsWith("<HardwareChannelListRes>")) << channels.body.constData();
    EXPECT_TRUE(channels.body.contains("<maxVideoChannelCount>4</maxVideoChannelCount>"));
    EXPECT_TRUE(channels.body.contains("<hardwareId>virtualOutputs.0</hardwareId>"));

    const HttpReply states = post(QStringLiteral("/api/HardwareStateList?object=object.hardware"),
        R"({"hardwareId":"","channelType":"","channel":-1})", "application/json");
    EXPECT_EQ(states.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(states.body).object().value("stateList").toArray().size(), 0);

    // A command the manager does not know ends as not implemented.
    const HttpReply other = post(
        QStringLiteral("/api/HardwareGetDevice?object=object.hardware"), "{}", "application/json");
    EXPECT_EQ(other.status, 501);
}

TEST_F(HttpHardware, OnlyAdministratorsOfTheDeviceAreServed)
{
    setAllowAnonymous(false);
    addUserManager();
    const QIfPtr<FakeAccountUser> admin(new FakeAccountUser(QStringLiteral("admin")));
    admin->allowDevice(QStringLiteral("hux"));
    admin->setAdmin(QStringLiteral("hux"));
    const QIfPtr<FakeAccountUser> plain(new FakeAccountUser(QStringLiteral("plain")));
    plain->allowDevice(QStringLiteral("hux"));
    users->addAccount(QStringLiteral("admin"), QStringLiteral("pw"), admin);
    users->addAccount(QStringLiteral("plain"), QStringLiteral("pw"), plain);
    startServer();
    for (const auto& [login, status] : { std::pair { "admin", 200 }, std::pair { "plain", 403 } }) {
        const QStringList args { QStringLiteral("--data-binary"), QStringLiteral("{}"), QStringLiteral("-H"),
            QStringLiteral("Accept: application/json"), QStringLiteral("-H"),
            QStringLiteral("Authorization: ") + QString::fromLatin1(basicAuth(login, "pw")) };
        const HttpReply reply = curl(args, QStringLiteral("/api/HardwareTypeList?object=object.hardware"));
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, status) << login;
        if (status == 200) {
            EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("hardwareTypeList").toArray().size(), 1);
        }
    }
}

// Each refusal of the hardware manager's commands answers with its reason in the body.
TEST_F(HttpHardware, EveryRefusalSaysWhy)
{
    startServer();
    const struct
    {
        const char* command;
        QByteArray body;
        int status;
        QByteArray reason;
    } cases[] = {
        { "HardwareRemove", R"({"hardwareId":"nothing.7"})", 400, "No device nothing.7 of a known type." },
        { "HardwareDiscoveryStart", R"({"categoryId":"Toasters"})", 400,
            "No hardware plugin of the category \"Toasters\"." },
        { "HardwareConnectChannel",
            R"({"hardwareChannel":{"hardwareId":"virtualOutputs.0","channelType":"video","channel":0},"connectToDeviceChannel":4})",
            403, "The licence allows video channels 0 to 3." },
        { "HardwareGetDevice", "{}", 501, "No hardware plugin takes HardwareGetDevice." },
        { "HardwareDisconnectChannel",
            R"({"hardwareChannel":{"hardwareId":"virtualOutputs.0","channelType":"output","channel":5}})", 400,
            "output channel 5 of virtualOutputs.0 was not disconnected." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const HttpReply reply = post(QStringLiteral("/api/%1?object=object.hardware").arg(c.command), c.body,
            "application/json");
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.reason + "\r\n");
    }
}

#include "onvifguikit.h"
#include "qonvifdeviceconfigview.h"

#include <gtest/gtest.h>

#include <QtGui/QValidator>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

const QString kManager = QStringLiteral("object.hardware..hux");

class OnvifDeviceConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.bind(kManager));
        QOnvifCameraData& c = bench.fake.camera;
        c.hardwareId = QStringLiteral("onvifcamera.1");
        c.address = QStringLiteral("10.0.0.5");
        c.manufacturer = QStringLiteral("Acme");
        c.model = QStringLiteral("Dome");
        c.firmware = QStringLiteral("4.1");
        c.login = QStringLiteral("admin");
        c.password = QStringLiteral("stored");
        c.onvifVersion = { 2, 40 };
    }
    std::unique_ptr<QOnvifDeviceConfigView> open()
    {
        QContextData parameters;
        parameters.insert(QStringLiteral("hardwareId"), QStringLiteral("onvifcamera.1"));
        auto view = std::make_unique<QOnvifDeviceConfigView>(
            &bench.hux, "OnvifDeviceConfigView." + kManager, nullptr, nullptr, parameters, &host);
        bench.fake.clearReceived();
        return view;
    }
    QStringList sent() { return bench.fake.received(); }

    OnvifGuiKit bench;
    QWidget host;
};

} // namespace

TEST_F(OnvifDeviceConfigViewTest, ShowsTheCameraAndSendsOnlyChangesAskingBeforeAnAddressChange)
{
    auto view = open();
    EXPECT_EQ(view->header()->text(), "Acme Dome");
    EXPECT_EQ(view->addressEdit()->text(), "10.0.0.5");
    EXPECT_EQ(view->versionEdit()->text(), "2.40");
    EXPECT_TRUE(view->firmwareEdit()->isReadOnly());
    EXPECT_TRUE(view->versionEdit()->isReadOnly());
    EXPECT_EQ(view->passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(host.property("applyButton").toBool());

    // Unchanged: nothing.
    view->applyChanges();
    EXPECT_TRUE(sent().isEmpty());

    // Only the login: sent without a question.
    view->loginEdit()->setText("root");
    view->applyChanges();
    EXPECT_EQ(sent(), QStringList({ "OnvifChangeDeviceConfiguration" }));
    EXPECT_EQ(bench.fake.camera.login, "root");
    EXPECT_TRUE(bench.modals.titles.isEmpty());

    // The address: asked, No sends nothing and leaves the field as typed; Yes sends all three.
    bench.fake.clearReceived();
    view->addressEdit()->setText("10.0.0.9");
    QString box;
    bench.answerBox(&box, QMessageBox::No);
    view->applyChanges();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("Camera address change|You are about to change camera IP address."));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(view->addressEdit()->text(), "10.0.0.9");
    bench.answerBox(&box, QMessageBox::Yes);
    view->applyChanges();
    EXPECT_TRUE(bench.settle());
    EXPECT_EQ(bench.fake.camera.address, "10.0.0.9");
    EXPECT_EQ(bench.fake.camera.password, "stored");
    auto changes = bench.fake.commands<IfOnvifChangeDeviceConfiguration>();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0]->req().hardwareId, "onvifcamera.1");
    EXPECT_FALSE(view->addressEdit()->isModified());
    // The kept record is not updated: applying again asks again.
    bench.answerBox(&box, QMessageBox::No);
    view->applyChanges();
    EXPECT_TRUE(bench.settle());
}

TEST_F(OnvifDeviceConfigViewTest, APeersAnswerWithoutPasswordKeepsTheStoredOneUnlessOneIsTyped)
{
    bench.fake.peerAnswers = true;
    auto view = open();
    EXPECT_EQ(view->passwordEdit()->text(), "");
    EXPECT_EQ(view->passwordEdit()->placeholderText(), "(unchanged)");
    view->loginEdit()->setText("root");
    view->applyChanges();
    auto changes = bench.fake.commands<IfOnvifChangeDeviceConfiguration>();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0]->req().password, "");
    EXPECT_EQ(bench.fake.camera.password, "stored");
    // A typed password is a change of its own, with no question.
    bench.fake.clearReceived();
    view->loginEdit()->setText("admin");
    view->passwordEdit()->setText("new-secret");
    view->applyChanges();
    EXPECT_EQ(bench.fake.camera.password, "new-secret");
    EXPECT_TRUE(bench.modals.titles.isEmpty());
}

TEST_F(OnvifDeviceConfigViewTest, TheAddressFieldTakesOnlyFourNumbersUpTo255)
{
    auto view = open();
    const QValidator* validator = view->addressEdit()->validator();
    ASSERT_TRUE(validator);
    const std::pair<const char*, QValidator::State> cases[] = {
        { "192.168.0.1", QValidator::Acceptable },
        { "0.0.0.0", QValidator::Acceptable },
        { "255.255.255.255", QValidator::Acceptable },
        { "256.1.2.3", QValidator::Invalid },
        { "1.2.3", QValidator::Intermediate },
        { "1.2.3.4.5", QValidator::Invalid },
        { "a.b.c.d", QValidator::Invalid },
    };
    for (const auto& c : cases) {
        QString text = QLatin1String(c.first);
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos), c.second) << c.first;
    }
}

TEST_F(OnvifDeviceConfigViewTest, FailuresAreTitledWithTheCommandAndTheFormStaysEmpty)
{
    bench.fake.fail("OnvifGetCameraData", IfCmdBase::PermissionDenied);
    QString box;
    bench.answerBox(&box);
    auto view = open();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("OnvifGetCameraData|Unable to get the camera configuration!"))
        << qPrintable(box);
    EXPECT_EQ(view->addressEdit()->text(), "");
    bench.fake.fail("OnvifGetCameraData", 0);

    auto second = open();
    bench.fake.fail("OnvifChangeDeviceConfiguration", IfCmdBase::Failed);
    second->loginEdit()->setText("x");
    bench.answerBox(&box);
    second->applyChanges();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("OnvifChangeDeviceConfiguration|")) << qPrintable(box);
    EXPECT_FALSE(box.contains("DEFAULT_MESSAGE"));
    EXPECT_FALSE(second->loginEdit()->isModified());
}

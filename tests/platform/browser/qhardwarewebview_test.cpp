// The hardware manager's device web view on the real web engine: the device's page behind HTTP Basic
// authentication, answered with the device record's login; the password stays out of the address
// line and the log, and a redirect to another server or an address typed there gets no credentials.
#include "authpageserver.h"
#include "browsertestkit.h"
#include "hardwareguikit.h"
#include "qbrowserhost.h"
#include "web/qhardwarewebview.h"

#include "callbacks/qobjectproxyobserver.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The device object: answers HardwareGetDevice with its record.
class DeviceObject
{
public:
    DeviceObject(IfTaskQueue* queue)
        : m_observer(queue, QStringLiteral("hux"), 0)
    {
        m_observer.registerHandler(this, &DeviceObject::getDevice);
    }
    ~DeviceObject() { m_observer.disconnect(); }
    bool connect(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }
    QHardwareDeviceData device;

private:
    void getDevice(int, IfHardwareGetDevice* cmd)
    {
        cmd->res().device = device;
        cmd->setResult(true);
    }
    QObjectProxyObserver m_observer;
};

QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) { g_log << text; }

} // namespace

TEST(HardwareWebViewTest, TheDeviceUrlHasItsPortAndNoUserInformation)
{
    QHardwareDeviceData d;
    d.address = QStringLiteral("10.0.0.5");
    d.login = QStringLiteral("admin");
    d.password = QStringLiteral("s3cret");
    EXPECT_EQ(QHardwareWebView::deviceUrl(d).port(), 80);
    EXPECT_TRUE(QHardwareWebView::deviceUrl(d).userInfo().isEmpty());
    d.httpPort = 8080;
    EXPECT_EQ(QHardwareWebView::deviceUrl(d).toString(), "http://10.0.0.5:8080/");
}

TEST(HardwareWebViewTest, AMissingModuleShowsTheErrorText)
{
    const QString kept = QBrowserHost::libraryPath();
    QBrowserHost::setLibraryPath(QStringLiteral("/nonexistent/hux_webbrowser.so"));
    HardwareGuiKit kit;
    QHardwareWebView view(&kit.hux, "HardwareWebView.object.device", nullptr, nullptr, QContextData(), nullptr);
    view.browserBack(); // no control yet: nothing happens
    view.showCameraWebsite(QString());
    QBrowserHost::setLibraryPath(kept);
    EXPECT_EQ(view.webLabel()->text(), "Error creating Web control !");
    EXPECT_EQ(view.control(), nullptr);
}

TEST(HardwareWebViewTest, ThePageLoadsAfterItsChallengeAndThePasswordIsShownNowhere)
{
    const QString password = QStringLiteral("s3cret-Pw");
    AuthPageServer server(QStringLiteral("admin"), password);
    ASSERT_GT(server.port(), 0);
    HardwareGuiKit kit;
    kit.start(4); // the hardware family in the registry
    DeviceObject device(&kit.main);
    device.device.address = QStringLiteral("127.0.0.1");
    device.device.httpPort = server.port();
    device.device.login = QStringLiteral("admin");
    device.device.password = password;
    ASSERT_TRUE(device.connect(&kit.objects, QStringLiteral("object.device")));

    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&keepLog);
    QHardwareWebView view(&kit.hux, "HardwareWebView.object.device", nullptr, nullptr, QContextData(), nullptr);
    view.resize(764, 622);
    view.show();
    view.showCameraWebsite(QString());
    ASSERT_NE(view.control(), nullptr);
    const QString expected = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    ASSERT_TRUE(waitUntil([&] { return view.addressEdit()->text() == expected; }, 20000))
        << qPrintable(view.addressEdit()->text()) << " " << qPrintable(view.control()->dynamicCall("LocationURL()").toString())
        << " " << qPrintable(g_log.join("\n"));
    EXPECT_TRUE(waitUntil([&] { return screenColourAt(view.control()) == QColor(Qt::green); }));
    EXPECT_FALSE(view.backButton()->isEnabled());
    EXPECT_FALSE(view.forwardButton()->isEnabled());

    // Return in the address line navigates; back then follows the control's history.
    const QString free = QStringLiteral("http://127.0.0.1:%1/free.html").arg(server.port());
    view.addressEdit()->setText(free);
    QTest::keyClick(view.addressEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.addressEdit()->text() == free; }));
    EXPECT_TRUE(waitUntil([&] { return view.backButton()->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return screenColourAt(view.control()) == QColor(Qt::blue); }));
    view.grab().save(QDir::temp().filePath("hardwarewebview.png"));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(view.addressEdit()->text().contains(password));
    for (const QString& line : g_log)
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
}

// The device answers with a redirect to a second server (another port: another origin), which asks
// for Basic: it gets no credentials, and neither does an address the user types there afterwards.
TEST(HardwareWebViewTest, ARedirectOrATypedAddressElsewhereGetsNoCredentials)
{
    const QString password = QStringLiteral("s3cret-Pw");
    AuthPageServer other(QStringLiteral("admin"), password);
    ASSERT_GT(other.port(), 0);
    AuthPageOptions redirect;
    redirect.redirect = other.url("/");
    AuthPageServer server(QStringLiteral("admin"), password, redirect);
    ASSERT_GT(server.port(), 0);
    HardwareGuiKit kit;
    kit.start(4);
    DeviceObject device(&kit.main);
    device.device.address = QStringLiteral("127.0.0.1");
    device.device.httpPort = server.port();
    device.device.login = QStringLiteral("admin");
    device.device.password = password;
    ASSERT_TRUE(device.connect(&kit.objects, QStringLiteral("object.device")));

    QHardwareWebView view(&kit.hux, "HardwareWebView.object.device", nullptr, nullptr, QContextData(), nullptr);
    view.resize(764, 622);
    view.show();
    view.showCameraWebsite(QString());
    ASSERT_NE(view.control(), nullptr);
    // The engine's own view inside the control: its loads end after the challenge was answered.
    QObject* engine = view.control()->findChild<QObject*>(QStringLiteral("webEngineView"));
    ASSERT_NE(engine, nullptr);
    QSignalSpy finished(engine, SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(waitUntil([&] { return other.asked("/") && finished.count() > 0; }, 20000))
        << server.requests().join('\n').constData();
    // The refused challenge ended in the page's refusal; then the user types an address there.
    view.addressEdit()->setText(other.url("/setup.html"));
    QTest::keyClick(view.addressEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return other.asked("/setup.html"); }, 20000));
    for (const QByteArray& line : other.requests())
        EXPECT_TRUE(line.endsWith(" -")) << line.constData();
    for (const QByteArray& line : server.requests())
        EXPECT_TRUE(line.endsWith(" -")) << "the device asked for nothing: " << line.constData();
}

// In a dialog, as the device list opens it: Return in the address line navigates and leaves the
// dialog open; the dialog's own button closes it.
TEST(HardwareWebViewTest, ReturnInTheAddressLineNavigatesAndLeavesTheDialogOpen)
{
    const QString password = QStringLiteral("s3cret-Pw");
    AuthPageServer server(QStringLiteral("admin"), password);
    ASSERT_GT(server.port(), 0);
    HardwareGuiKit kit;
    kit.start(4);
    DeviceObject device(&kit.main);
    device.device.address = QStringLiteral("127.0.0.1");
    device.device.httpPort = server.port();
    device.device.login = QStringLiteral("admin");
    device.device.password = password;
    ASSERT_TRUE(device.connect(&kit.objects, QStringLiteral("object.device")));

    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QHardwareWebView(
        &kit.hux, "HardwareWebView.object.device", nullptr, nullptr, QContextData(), &dialog);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(764, 700);
    dialog.show();
    ASSERT_TRUE(buttons->button(QDialogButtonBox::Ok)->isDefault()) << "Return would press it";
    view->showCameraWebsite(QString());
    ASSERT_NE(view->control(), nullptr);
    const QString home = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    ASSERT_TRUE(waitUntil([&] { return view->addressEdit()->text() == home; }, 20000));

    const QString free = QStringLiteral("http://127.0.0.1:%1/free.html").arg(server.port());
    view->addressEdit()->setFocus();
    view->addressEdit()->setText(free);
    QTest::keyClick(view->addressEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    ASSERT_TRUE(waitUntil([&] { return server.asked("/free.html"); }, 20000));
    QTest::keyClick(view->addressEdit(), Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());

    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

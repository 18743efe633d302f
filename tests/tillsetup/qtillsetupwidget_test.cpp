// The configuration window on the offscreen platform: the form as the stored settings give it,
// what OK, Cancel and the title-bar close store, the device learned from the sample field, and the
// capture program kept running exactly once while the window is closed.

#include "fakerawinput.h"
#include "qscannersettings.h"
#include "qsecretstore.h"
#include "qtillsetupwidget.h"
#include "scannertestkit.h"
#include "ui_qtillsetupwidget.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QCloseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

using scannertest::ScannerHome;

namespace {

constexpr QRawDeviceHandle Keyboard = 3;
constexpr QRawDeviceHandle Scanner = 9;

// The processes of this user running the executable at path.
int runningCopies(const QString& path)
{
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        if (target != path)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            if (line.mid(line.lastIndexOf(')') + 2, 1) != "Z")
                ++count;
        }
    }
    return count;
}

class TillsetupWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capture program: a copy of cat under a name of this test's own, which runs until its
        // input closes, as Tillgrab runs until it is ended.
        capturePath = dir.filePath(QStringLiteral("grab%1").arg(getpid()));
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("cat")), capturePath));
        input.list = { { Keyboard, QStringLiteral("AT Translated Set 2 keyboard") },
            { Scanner, QStringLiteral("Honeywell Scanner") } };
    }
    std::unique_ptr<QTillsetupWidget> make()
    {
        auto widget = std::make_unique<QTillsetupWidget>(&input, capturePath);
        widget->captureProcess()->waitForStarted();
        return widget;
    }
    QVariantMap stored() const { return home.stored().toMap(); }
    void focusSample(QTillsetupWidget* widget)
    {
        QApplication::setActiveWindow(widget);
        widget->form()->scanTextEdit->setFocus();
        ASSERT_TRUE(scannertest::waitFor([&] { return widget->form()->scanTextEdit->hasFocus(); }));
    }

    ScannerHome home;
    QTemporaryDir dir;
    QString capturePath;
    FakeRawInput input;
};

TEST_F(TillsetupWidget, FormFollowsTheStoredSettings)
{
    QByteArray protectedPassword;
    ASSERT_TRUE(QSecretStore().protect("pw", &protectedPassword));
    home.store(QVariantMap { { "host", "10.0.0.5" }, { "port", 8081 }, { "login", "cashier" },
        { "password", protectedPassword }, { "pos", 4 }, { "deviceName", "Honeywell Scanner" } });
    auto widget = make();
    Ui::QTillsetupWidget* f = widget->form();
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Barcode Scanner Configuration"));
    EXPECT_EQ(widget->size(), QSize(550, 381));
    EXPECT_EQ(f->hostLineEdit->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(f->httpPortSpinBox->value(), 8081);
    EXPECT_EQ(f->loginLineEdit->text(), QStringLiteral("cashier"));
    EXPECT_EQ(f->passwordLineEdit->text(), QStringLiteral("pw"));
    EXPECT_EQ(f->passwordLineEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->posSpinBox->value(), 5) << "a stored 4 is shown as 5";
    EXPECT_EQ(f->posSpinBox->minimum(), 1);
    EXPECT_EQ(f->posSpinBox->maximum(), 999);
    EXPECT_TRUE(f->deviceFilterCheckBox->isChecked());
    EXPECT_EQ(widget->learnedDeviceName(), QStringLiteral("Honeywell Scanner"));
    EXPECT_FALSE(f->warningLabel->isVisibleTo(widget.get()));
    EXPECT_EQ(widget->trayIcon()->toolTip(), QStringLiteral("Barcode scanner"));
    QStringList entries;
    for (QAction* action : widget->trayMenu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList { "Open configuration", "Quit" }));
}

TEST_F(TillsetupWidget, DefaultsWithoutSettings)
{
    auto widget = make();
    Ui::QTillsetupWidget* f = widget->form();
    EXPECT_EQ(f->hostLineEdit->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(f->httpPortSpinBox->value(), 8080);
    EXPECT_EQ(f->loginLineEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(f->posSpinBox->value(), 1);
    EXPECT_FALSE(f->deviceFilterCheckBox->isChecked());
    EXPECT_FALSE(f->scanTextEdit->isEnabled());
    EXPECT_FALSE(f->warningLabel->isVisibleTo(widget.get()));
}

TEST_F(TillsetupWidget, OkStoresTheSixKeysWithThePasswordProtectedAndPosLessOne)
{
    auto widget = make();
    widget->showConfiguration();
    Ui::QTillsetupWidget* f = widget->form();
    f->hostLineEdit->setText(QStringLiteral("hux.local"));
    f->httpPortSpinBox->setValue(9090);
    f->loginLineEdit->setText(QStringLiteral("op"));
    f->passwordLineEdit->setText(QStringLiteral("s3cret"));
    f->posSpinBox->setValue(1);
    QTest::mouseClick(f->deviceFilterCheckBox, Qt::LeftButton);
    ASSERT_TRUE(f->deviceFilterCheckBox->isChecked());
    EXPECT_TRUE(f->warningLabel->isVisible()) << "checked with no device learned";
    focusSample(widget.get());
    input.key(Scanner, '1');
    EXPECT_EQ(widget->learnedDeviceName(), QStringLiteral("Honeywell Scanner"));
    EXPECT_FALSE(f->warningLabel->isVisible());
    f->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(widget->isVisible());
    const QVariantMap map = stored();
    EXPECT_EQ(map.keys(), (QStringList { "deviceName", "host", "login", "password", "port", "pos" }));
    EXPECT_EQ(map.value("host").toString(), QStringLiteral("hux.local"));
    EXPECT_EQ(map.value("port").toInt(), 9090);
    EXPECT_EQ(map.value("login").toString(), QStringLiteral("op"));
    EXPECT_EQ(map.value("pos").toInt(), 0) << "1 is stored as 0";
    EXPECT_EQ(map.value("deviceName").toString(), QStringLiteral("Honeywell Scanner"));
    EXPECT_TRUE(QSecretStore::looksProtected(map.value("password").toByteArray()));
    QFile file(home.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));
    EXPECT_EQ(widget->captureProcess()->state() == QProcess::NotRunning, false) << "restarted after OK";
}

TEST_F(TillsetupWidget, UncheckingTheFilterDisablesTheSampleHidesTheWarningAndStoresNoDevice)
{
    home.store(QVariantMap { { "deviceName", "Honeywell Scanner" } });
    auto widget = make();
    widget->showConfiguration();
    Ui::QTillsetupWidget* f = widget->form();
    ASSERT_TRUE(f->deviceFilterCheckBox->isChecked());
    QTest::mouseClick(f->deviceFilterCheckBox, Qt::LeftButton);
    EXPECT_FALSE(f->scanLabel->isEnabled());
    EXPECT_FALSE(f->scanTextEdit->isEnabled());
    EXPECT_FALSE(f->warningLabel->isVisible());
    f->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(stored().value("deviceName").toString(), QString());
}

TEST_F(TillsetupWidget, CancelStoresNothingAndTheNextOpeningShowsTheStoredValues)
{
    home.store(QVariantMap { { "host", "10.0.0.5" }, { "pos", 2 }, { "login", "a" } });
    const QVariant before = home.stored();
    auto widget = make();
    widget->showConfiguration();
    Ui::QTillsetupWidget* f = widget->form();
    f->hostLineEdit->setText(QStringLiteral("changed"));
    f->posSpinBox->setValue(9);
    f->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(home.stored(), before);
    widget->showConfiguration();
    EXPECT_EQ(f->hostLineEdit->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(f->posSpinBox->value(), 3);
}

TEST_F(TillsetupWidget, TheTitleBarCloseHidesRestartsTheCaptureAndSavesNothing)
{
    auto widget = make();
    widget->showConfiguration();
    EXPECT_EQ(widget->captureProcess()->state(), QProcess::NotRunning) << "ended while configuring";
    widget->form()->hostLineEdit->setText(QStringLiteral("changed"));
    widget->form()->scanTextEdit->setPlainText(QStringLiteral("123"));
    QCloseEvent event;
    QApplication::sendEvent(widget.get(), &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_FALSE(widget->isVisible());
    EXPECT_TRUE(widget->form()->scanTextEdit->toPlainText().isEmpty());
    EXPECT_FALSE(QFile::exists(home.settingsFile()));
    ASSERT_TRUE(widget->captureProcess()->waitForStarted());
    EXPECT_EQ(runningCopies(capturePath), 1);
}

TEST_F(TillsetupWidget, TypingWithTheOrdinaryKeyboardLearnsItOnlyWhileTheSampleHasTheFocus)
{
    home.store(QVariantMap { { "deviceName", "Honeywell Scanner" } });
    auto widget = make();
    widget->showConfiguration();
    Ui::QTillsetupWidget* f = widget->form();
    QApplication::setActiveWindow(widget.get());
    f->hostLineEdit->setFocus();
    input.key(Keyboard, 'A');
    EXPECT_EQ(widget->learnedDeviceName(), QStringLiteral("Honeywell Scanner")) << "focus on the host field";
    focusSample(widget.get());
    input.key(Keyboard, 'A', QRawKeyMessage::KeyUp);
    EXPECT_EQ(widget->learnedDeviceName(), QStringLiteral("AT Translated Set 2 keyboard"));
    EXPECT_FALSE(f->warningLabel->isVisible());
    // A device whose name the layer does not know teaches an empty name and shows the warning.
    input.key(77, 'B');
    EXPECT_EQ(widget->learnedDeviceName(), QString());
    EXPECT_TRUE(f->warningLabel->isVisible());
    input.key(Keyboard, 'C', QRawKeyMessage::KeyDown, QRawInputType::Other);
    EXPECT_EQ(widget->learnedDeviceName(), QString()) << "not keyboard input";
}

TEST_F(TillsetupWidget, StartingEndsRunningCopiesAndLeavesExactlyItsOwnUntilQuit)
{
    QProcess first;
    QProcess second;
    first.start(capturePath, QStringList());
    second.start(capturePath, QStringList());
    ASSERT_TRUE(first.waitForStarted() && second.waitForStarted());
    ASSERT_EQ(runningCopies(capturePath), 2);
    auto widget = make();
    EXPECT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(widget->captureProcess()->state(), QProcess::Running);
    EXPECT_EQ(runningCopies(capturePath), 1);
    EXPECT_EQ(input.registrations, 1);
    EXPECT_FALSE(input.registeredWithSink);
    widget->quitApplet();
    EXPECT_EQ(widget->captureProcess()->state(), QProcess::NotRunning);
    EXPECT_EQ(runningCopies(capturePath), 0);
    widget.reset();
    EXPECT_EQ(input.unregistrations, 1);
}

} // namespace

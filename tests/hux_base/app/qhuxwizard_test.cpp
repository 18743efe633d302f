#include "assertcapture.h"
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "app/qhuxstyle.h"
#include "app/qhuxwizard.h"
#include "windows/qmainapplicationwindow.h"
#include "services/settings/qsettingslocal.h"
#include "windows/qwindowlistwidget.h"
#include "windows/qwindowmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <memory>

namespace {

// The wizard with its warning boxes recorded instead of shown.
class AnsweredWizard : public QHuxWizard
{
public:
    using QHuxWizard::QHuxWizard;
    QStringList warnings;

protected:
    void warn(const QString& text) override { warnings << text; }
};

class WizardTest : public ::testing::Test
{
protected:
    // The program folder holds the style sheets named in sheets, as an installation ships both.
    void makeRoot(const QStringList& more = QStringList(),
        const QStringList& sheets = { "hux_style.qss", "win_style.qss" })
    {
        QDir(home.path() + "/styles").removeRecursively();
        QDir().mkpath(home.path() + "/styles");
        for (const QString& sheet : sheets) {
            QFile file(home.path() + "/styles/" + sheet);
            file.open(QIODevice::WriteOnly);
            file.write("QLabel#" + sheet.left(3).toLatin1() + " { color: red; }\n");
        }
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path());
    }
    // The pages the wizard goes through when every page may be left.
    static QList<int> sequence(QHuxWizard& wizard)
    {
        QList<int> ids { wizard.currentId() };
        for (int guard = 0; guard < 10 && wizard.currentId() != QHuxWizard::FinishPage; ++guard) {
            wizard.next();
            if (wizard.currentId() == ids.last())
                break;
            ids << wizard.currentId();
        }
        return ids;
    }
    void TearDown() override { hux.reset(); }
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(WizardTest, PageSequences)
{
    makeRoot();
    {
        AnsweredWizard wizard(hux.get());
        wizard.show();
        EXPECT_EQ(sequence(wizard), (QList<int> { 2, 3, 4, 5, 6 }));
    }
    hux.reset();
    makeRoot({ "-hux.style", "win" });
    {
        AnsweredWizard wizard(hux.get());
        wizard.show();
        EXPECT_EQ(sequence(wizard), (QList<int> { 2, 3, 5, 6 }));
    }
}

// Only the styles whose sheet the program folder holds are offered; choosing one applies and stores
// it, and with neither sheet there is no style page.
TEST_F(WizardTest, TheStylePageOffersOnlyTheSheetsThatLoad)
{
    struct Case
    {
        QStringList sheets;
        bool dark;
        bool light;
    };
    const Case cases[] = {
        { { "hux_style.qss", "win_style.qss" }, true, true },
        { { "hux_style.qss" }, true, false },
        { { "win_style.qss" }, false, true },
        { {}, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheets.join(",").toStdString());
        hux.reset();
        makeRoot({}, c.sheets);
        AnsweredWizard wizard(hux.get());
        wizard.show();
        // From here on (the fake engine has no language service for the chooser).
        QAssertCapture asserts;
        auto* dark = wizard.findChild<QRadioButton*>("huxStyleRadioButton");
        auto* light = wizard.findChild<QRadioButton*>("windowsStyleRadioButton");
        const QList<int> pages = sequence(wizard);
        EXPECT_EQ(pages.contains(QHuxWizard::StylePage), c.dark || c.light);
        EXPECT_EQ(dark->isVisibleTo(dark->parentWidget()), c.dark);
        EXPECT_EQ(light->isVisibleTo(light->parentWidget()), c.light);
        for (QRadioButton* button : { light, dark }) {
            if (!button->isVisibleTo(button->parentWidget()))
                continue;
            button->click();
            const QString name = button == dark ? "hux" : "win";
            EXPECT_EQ(hux->style()->currentStyle(), name);
            EXPECT_EQ(QSettingsLocal("styleSettings").value("styleSheet").toString(), name);
            EXPECT_TRUE(qApp->styleSheet().contains("QLabel#" + name.left(3)));
        }
        EXPECT_EQ(asserts.count(), 0) << asserts.texts().join("\n").toStdString();
    }
    qApp->setStyleSheet(QString());
}

TEST_F(WizardTest, TheThreeRefusals)
{
    makeRoot();
    hux->adminManager()->setPassword("secret");
    hux->adminManager()->setEnabled(true);
    AnsweredWizard wizard(hux.get());
    wizard.show();
    ASSERT_EQ(wizard.currentId(), QHuxWizard::LoginPage);
    auto* login = wizard.findChild<QLineEdit*>("loginLineEdit");
    auto* wrong = wizard.findChild<QLabel*>("loginWrongLabel");
    login->setText("guess");
    wizard.next();
    EXPECT_EQ(wizard.currentId(), QHuxWizard::LoginPage);
    EXPECT_TRUE(wrong->isVisible());
    login->setText("secret");
    EXPECT_FALSE(wrong->isVisible());
    wizard.next();
    EXPECT_EQ(wizard.currentId(), QHuxWizard::LanguagePage);
    EXPECT_TRUE(hux->adminManager()->isLoggedIn());
    wizard.next();
    ASSERT_EQ(wizard.currentId(), QHuxWizard::AdminPage);
    // Protection on (it is on) with an empty password field: refused.
    EXPECT_TRUE(wizard.findChild<QCheckBox*>("setPasswordCheckBox")->isChecked());
    wizard.next();
    EXPECT_EQ(wizard.currentId(), QHuxWizard::AdminPage);
    ASSERT_EQ(wizard.warnings.count(), 1);
    EXPECT_EQ(wizard.warnings[0], "No password set. Enter password or turn password protection off to proceed.");
    wizard.findChild<QLineEdit*>("passwordLineEdit")->setText("new");
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), QHuxWizard::WindowsPage);
    auto* list = wizard.findChild<QWindowListWidget*>("windowListWidget");
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), QHuxWizard::WindowsPage);
    ASSERT_EQ(wizard.warnings.count(), 2);
    EXPECT_EQ(wizard.warnings[1], "No windows selected ! Select at least one window.");
}

TEST_F(WizardTest, AcceptStoresTheChoicesAndCancelKeepsThem)
{
    makeRoot();
    EXPECT_TRUE(QHuxWizard::isWizardRequested(hux->cmdLine()));
    {
        AnsweredWizard wizard(hux.get());
        wizard.show();
        wizard.reject();
    }
    EXPECT_TRUE(QHuxWizard::isWizardRequested(hux->cmdLine()));
    EXPECT_EQ(hux->windowManager()->startupWindows().count(), 0);
    {
        AnsweredWizard wizard(hux.get());
        wizard.show();
        wizard.findChild<QCheckBox*>("setPasswordCheckBox")->click();
        wizard.findChild<QLineEdit*>("passwordLineEdit")->setText("pw1");
        wizard.findChild<QCheckBox*>("autoConnectCheckBox")->setChecked(true);
        wizard.findChild<QWindowListWidget*>("windowListWidget")->item(0)->setText("Front desk");
        wizard.accept();
    }
    EXPECT_FALSE(QHuxWizard::isWizardRequested(hux->cmdLine()));
    EXPECT_TRUE(hux->adminManager()->isEnabled());
    EXPECT_TRUE(hux->adminManager()->logIn("pw1"));
    EXPECT_TRUE(QSettingsLocal("AutoConnectSettings").value("autoConnect").toBool());
    QSettings ini(home.iniFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("startupWindows/count").toInt(), QMainApplicationWindow::screens().count());
    EXPECT_EQ(ini.value("startupWindows.window0/title").toString(), "Front desk");
    EXPECT_TRUE(ini.value("loginInfo/enabled").toBool());
    EXPECT_FALSE(ini.value("loginInfo/password").toByteArray().isEmpty());
    hux.reset();
    // The next start asks only with "wizard".
    makeRoot();
    EXPECT_FALSE(QHuxWizard::isWizardRequested(hux->cmdLine()));
    hux.reset();
    makeRoot({ "-wizard" });
    EXPECT_TRUE(QHuxWizard::isWizardRequested(hux->cmdLine()));
}

TEST_F(WizardTest, ALanguageChangeRetranslatesTheButtons)
{
    makeRoot();
    AnsweredWizard wizard(hux.get());
    wizard.setButtonText(QWizard::NextButton, "x");
    wizard.setButtonText(QWizard::CancelButton, "y");
    wizard.findChild<QLabel*>("chooseLanguageLabel")->setText("z");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&wizard, &change);
    EXPECT_EQ(wizard.buttonText(QWizard::NextButton), "&Next >");
    EXPECT_EQ(wizard.buttonText(QWizard::BackButton), "< &Back");
    EXPECT_EQ(wizard.buttonText(QWizard::FinishButton), "&Finish");
    EXPECT_EQ(wizard.buttonText(QWizard::CancelButton), "Cancel");
    EXPECT_EQ(wizard.findChild<QLabel*>("chooseLanguageLabel")->text(), "Choose your language :");
    EXPECT_EQ(wizard.windowTitle(), "Hux wizard");
}

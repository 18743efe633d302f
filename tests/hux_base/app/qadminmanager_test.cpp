#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "app/qhux.h"
#include "services/settings/qsettingslocal.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

QByteArray pythonMd5(const QString& text)
{
    QProcess python;
    python.start("/usr/bin/python3",
        { "-c", "import hashlib,sys; sys.stdout.write(hashlib.md5(sys.argv[1].encode('utf-8')).hexdigest())", text });
    if (!python.waitForFinished(10000))
        return QByteArray();
    return QByteArray::fromHex(python.readAllStandardOutput());
}

TEST(QAdminManager, DigestIsMd5OfTheUtf8Bytes)
{
    for (const QString& password : { QString("admin"), QString("zażółć gęślą"), QString() }) {
        const QByteArray golden = pythonMd5(password);
        ASSERT_EQ(golden.size(), 16);
        EXPECT_EQ(QAdminManager::digest(password), golden) << password.toStdString();
    }
}

TEST(QAdminManager, ProtectionOffEntersAtOnce)
{
    GuiTestHome home;
    QAdminManager admin;
    admin.init(nullptr);
    QSignalSpy changed(&admin, &QAdminManager::loginChanged);
    EXPECT_TRUE(admin.checkAccess(nullptr));
    EXPECT_TRUE(admin.isLoggedIn());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(admin.logIn("anything"));
    EXPECT_EQ(changed.count(), 1);
    admin.logOut();
    admin.logOut();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.at(1).at(0).toBool());
}

TEST(QAdminManager, StoredDigestAndWrites)
{
    GuiTestHome home;
    {
        QAdminManager admin;
        admin.init(nullptr);
        admin.setEnabled(false);
        // The same value writes nothing.
        EXPECT_FALSE(QSettings(home.iniFile(), QSettings::IniFormat).childGroups().contains("loginInfo"));
        admin.setPassword("sekret");
        QSettings file(home.iniFile(), QSettings::IniFormat);
        EXPECT_EQ(file.value("loginInfo/password").toByteArray(), pythonMd5("sekret"));
        EXPECT_FALSE(file.value("loginInfo/enabled").toBool());
        admin.setEnabled(true);
    }
    QAdminManager admin;
    admin.init(nullptr);
    EXPECT_TRUE(admin.isEnabled());
    EXPECT_FALSE(admin.logIn("wrong"));
    EXPECT_FALSE(admin.isLoggedIn());
    EXPECT_TRUE(admin.logIn("sekret"));
    admin.logOut();
    // No password ever set while enabled: nothing matches.
    GuiTestHome fresh;
    QAdminManager locked;
    locked.init(nullptr);
    locked.setEnabled(true);
    EXPECT_FALSE(locked.logIn(""));
    EXPECT_FALSE(locked.logIn("x"));
}

TEST(QAdminManager, LoginNotAllowedEndsTheModeAndRefuses)
{
    GuiTestHome home;
    QAdminManager admin;
    admin.init(nullptr);
    ASSERT_TRUE(admin.logIn(QString()));
    QSignalSpy changed(&admin, &QAdminManager::loginChanged);
    admin.setLoginAllowed(false);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(admin.isLoggedIn());
    EXPECT_FALSE(admin.logIn(QString()));
    EXPECT_FALSE(admin.checkAccess(nullptr));
    admin.setLoginAllowed(true);
    EXPECT_TRUE(admin.logIn(QString()));
}

// The player's log-in: a protected mode with a password enters without it, once.
TEST(QAdminManager, LogInWithoutPasswordEntersAProtectedModeOnce)
{
    GuiTestHome home;
    QAdminManager admin;
    admin.init(nullptr);
    admin.setPassword("sekret");
    admin.setEnabled(true);
    ASSERT_FALSE(admin.logIn("wrong"));
    QSignalSpy changed(&admin, &QAdminManager::loginChanged);
    admin.logInWithoutPassword();
    EXPECT_TRUE(admin.isLoggedIn());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    admin.logInWithoutPassword();
    EXPECT_EQ(changed.count(), 1) << "nothing happens when already logged in";
    // The stored protection stays as it was.
    EXPECT_TRUE(admin.isEnabled());
    EXPECT_EQ(QSettings(home.iniFile(), QSettings::IniFormat).value("loginInfo/password").toByteArray(),
        pythonMd5("sekret"));
}

TEST(QAdminLoginDialog, AcceptsOnlyThePasswordAndHidesTheErrorOnTyping)
{
    GuiTestHome home;
    GuiTestRoot root;
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    QAdminManager& admin = *hux.adminManager();
    admin.setPassword("right");
    admin.setEnabled(true);
    QAdminLoginDialog dialog(nullptr, &hux, &admin);
    EXPECT_TRUE(dialog.errorLabel()->isHidden());
    dialog.passwordEdit()->setText("wrong");
    dialog.okClicked();
    EXPECT_FALSE(dialog.errorLabel()->isHidden());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.passwordEdit()->setText("righ");
    EXPECT_TRUE(dialog.errorLabel()->isHidden());
    dialog.passwordEdit()->setText("right");
    dialog.okClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(admin.isLoggedIn());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
}

} // namespace

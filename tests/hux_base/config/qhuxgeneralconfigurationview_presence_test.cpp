// The general configuration page's inactivity log-out rows through the "UserPresence" plugin object:
// shown in whole minutes of the plugin's seconds, sent back as minutes × 60, hidden without it.

#include "app/qhux.h"
#include "app/qpluginmanager.h"
#include "config/qhuxgeneralconfigurationview.h"
#include "guitestkit.h"
#include "interfaces/userpresenceinterface.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QSpinBox>

#include <memory>

#include <gtest/gtest.h>

namespace {

class Presence : public QObject, public UserPresenceInterface
{
    Q_OBJECT
    Q_INTERFACES(UserPresenceInterface)

public:
    void setEnabled(bool on) override { enabled = on, calls << QStringLiteral("enabled %1").arg(on); }
    bool isEnabled() const override { return enabled; }
    void setTimeout(int seconds) override
    {
        timeoutSec = seconds, calls << QStringLiteral("timeout %1").arg(seconds);
    }
    int timeout() const override { return timeoutSec; }
    void blockInactivity(quint64, const QString&) override { }
    void releaseInactivity(quint64) override { }
    bool enabled = false;
    int timeoutSec = 90;
    QStringList calls;
};

class GeneralPresence : public ::testing::Test
{
protected:
    std::unique_ptr<QHuxGeneralConfigurationView> makePage(Presence* presence)
    {
        hux = std::make_unique<QHux>(
            static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        if (presence) {
            presence->setObjectName("UserPresence");
            EXPECT_TRUE(hux->pluginManager()->add(presence));
        }
        return std::make_unique<QHuxGeneralConfigurationView>(
            hux.get(), "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
    }
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(GeneralPresence, RowsFollowThePluginInMinutes)
{
    auto* presence = new Presence;
    presence->enabled = false;
    auto page = makePage(presence);
    auto* check = page->findChild<QCheckBox*>("userPresenceCheckBox");
    auto* spin = page->findChild<QSpinBox*>("userPresenceSpinBox");
    ASSERT_TRUE(check && spin);
    EXPECT_EQ(check->text(), "Log out after user is inactive for :");
    EXPECT_EQ(spin->suffix(), " min(s)");
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 99999);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(spin->value(), 1) << "90 s shows 1 min";
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_TRUE(presence->calls.isEmpty()) << "loading sends nothing back";
    check->setChecked(true);
    EXPECT_TRUE(spin->isEnabled());
    spin->setValue(2);
    EXPECT_EQ(presence->calls, (QStringList { "enabled 1", "timeout 120" }));
    check->setChecked(false);
    EXPECT_FALSE(presence->enabled);
    EXPECT_FALSE(spin->isEnabled());
}

TEST_F(GeneralPresence, RowsHiddenWithoutThePlugin)
{
    auto page = makePage(nullptr);
    page->show();
    EXPECT_TRUE(page->findChild<QCheckBox*>("userPresenceCheckBox")->isHidden());
    EXPECT_TRUE(page->findChild<QSpinBox*>("userPresenceSpinBox")->isHidden());
    // The slots do nothing without it.
    page->setUserPresence();
    page->setUserPresenceTimeout();
}

#include "qhuxgeneralconfigurationview_presence_test.moc"

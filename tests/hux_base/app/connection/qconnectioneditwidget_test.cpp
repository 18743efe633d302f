#include "app/connection/qconnectioneditwidget.h"
#include "app/qhuxfiledialog.h"
#include "dialogs/qviewhooks.h"

#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace {

// The controls the dialog shows (not hidden on purpose), by object name, blank-separated.
std::string shown(const QConnectionEditWidget& dialog, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names) {
        QWidget* w = dialog.control(name);
        if (w && !w->isHidden())
            result << name;
    }
    return result.join(QLatin1Char(' ')).toStdString();
}

std::string names(const QStringList& list) { return list.join(QLatin1Char(' ')).toStdString(); }

const QStringList All { "configLabel_1", "descriptionLineEdit", "imageLineEdit", "protectPasswordLineEdit",
    "isRemoteCheckBox", "configLabel_2", "addressLineEdit", "portSpinBox", "isDomainLogincheckBox", "proxyCheckBox",
    "syncSettingsCheckBox", "loginLineEdit", "passwordLineEdit", "label", "connectBackButton", "connectSaveButton",
    "connectConnectButton", "imagePathDialogButton" };

template <class W> W* get(QConnectionEditWidget& dialog, const char* name)
{
    return qobject_cast<W*>(dialog.control(QLatin1String(name)));
}

TEST(QConnectionEditWidget, EditModeShowsTheServerRowsOnlyForAServerProfile)
{
    QConnectionEditWidget dialog;
    dialog.setEditMode(true);
    QConnectionAddress fresh;
    fresh.m_id = "connection1";
    fresh.m_description = "New profile ...";
    dialog.setAddress(fresh);
    EXPECT_EQ(dialog.windowTitle(), "Editing: New profile ...");
    EXPECT_EQ(shown(dialog, All),
        names({ "configLabel_1", "descriptionLineEdit", "imageLineEdit", "protectPasswordLineEdit",
            "isRemoteCheckBox", "connectBackButton", "connectSaveButton", "imagePathDialogButton" }));
    get<QCheckBox>(dialog, "isRemoteCheckBox")->setChecked(true);
    EXPECT_EQ(shown(dialog, All),
        names({ "configLabel_1", "descriptionLineEdit", "imageLineEdit", "protectPasswordLineEdit",
            "isRemoteCheckBox", "configLabel_2", "addressLineEdit", "portSpinBox", "isDomainLogincheckBox",
            "proxyCheckBox", "loginLineEdit", "passwordLineEdit", "label", "connectBackButton",
            "connectSaveButton", "imagePathDialogButton" }))
        << "no settings synchronisation is offered: there is none";
    get<QCheckBox>(dialog, "isDomainLogincheckBox")->setChecked(true);
    EXPECT_EQ(shown(dialog, { "loginLineEdit", "passwordLineEdit", "label" }), "");
}

TEST(QConnectionEditWidget, DomainLoginKeepsTheEarlierCredentialsAndLocalClearsSync)
{
    QConnectionEditWidget dialog;
    dialog.setEditMode(true);
    QConnectionAddress server;
    server.m_id = "s";
    server.setServerManager(true);
    server.setSyncSettings(true);
    server.m_login = "user";
    server.m_password = "pw";
    dialog.setAddress(server);
    get<QLineEdit>(dialog, "loginLineEdit")->setText("other");
    get<QCheckBox>(dialog, "isDomainLogincheckBox")->setChecked(true);
    get<QToolButton>(dialog, "connectSaveButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.address().login(), "user");
    EXPECT_EQ(dialog.address().password(), "pw");
    EXPECT_TRUE(dialog.address().domainLogin());
    EXPECT_TRUE(dialog.address().syncSettings());

    QConnectionEditWidget second;
    second.setEditMode(true);
    second.setAddress(server);
    get<QCheckBox>(second, "isRemoteCheckBox")->setChecked(false);
    EXPECT_TRUE(get<QCheckBox>(second, "syncSettingsCheckBox")->isChecked());
    second.editComplete();
    EXPECT_FALSE(second.address().serverManager());
    EXPECT_FALSE(second.address().syncSettings());
}

TEST(QConnectionEditWidget, ConnectModeShowsOnlyWhatIsMissing)
{
    QConnectionAddress server;
    server.m_id = "s";
    server.m_description = "HQ";
    server.setServerManager(true);
    server.m_address = "10.0.0.1";
    server.m_login = "user";
    QConnectionEditWidget dialog;
    dialog.setAddress(server);
    EXPECT_EQ(dialog.windowTitle(), "Connecting to: HQ");
    EXPECT_EQ(shown(dialog, All), names({ "configLabel_2", "passwordLineEdit", "connectBackButton", "connectConnectButton" }));
    get<QLineEdit>(dialog, "passwordLineEdit")->setText("typed");
    get<QToolButton>(dialog, "connectConnectButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.address().password(), "typed");
    EXPECT_EQ(dialog.address().login(), "user");

    QConnectionAddress domain = server;
    domain.m_login.clear();
    domain.m_domainLogin = true;
    domain.m_port = 0;
    QConnectionEditWidget second;
    second.setAddress(domain);
    EXPECT_EQ(shown(second, All), names({ "configLabel_2", "portSpinBox", "connectBackButton", "connectConnectButton" }));
}

TEST(QConnectionEditWidget, CancelAndAnEmptyImageChoiceChangeNothing)
{
    QString answer;
    QStringList asked;
    QHuxFileDialog::Prompts prompts;
    prompts.openFileName = [&](QWidget*, const QString& caption, const QString& folder, const QString& filter,
                               QString*, QFileDialog::Options) {
        asked << caption << folder << filter;
        return answer;
    };
    QHuxFileDialog::setPrompts(prompts);
    QConnectionAddress profile;
    profile.m_id = "p";
    profile.m_imagePath = "icons:/x.png";
    QConnectionEditWidget dialog;
    dialog.setEditMode(true);
    dialog.setAddress(profile);
    get<QToolButton>(dialog, "imagePathDialogButton")->click();
    EXPECT_EQ(get<QLineEdit>(dialog, "imageLineEdit")->text(), "icons:/x.png");
    EXPECT_EQ(asked.join(QLatin1Char('|')).toStdString(), "Choose image||Images (*.png *.gif *.jpg *.bmp)");
    answer = "/pictures/site.png";
    get<QToolButton>(dialog, "imagePathDialogButton")->click();
    EXPECT_EQ(get<QLineEdit>(dialog, "imageLineEdit")->text(), "/pictures/site.png");
    get<QLineEdit>(dialog, "descriptionLineEdit")->setText("changed");
    get<QToolButton>(dialog, "connectBackButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.address().description(), QString());
    QHuxFileDialog::resetPrompts();
}

// "127.0.0.1:48100" typed in the address: the port field takes the port as the field is left, and a
// save straight from the field stores the host and the typed port, never the two in one.
TEST(QConnectionEditWidget, AnAddressTypedWithItsPortFillsThePortField)
{
    QConnectionEditWidget dialog;
    dialog.setEditMode(true);
    QConnectionAddress profile;
    profile.m_id = "p";
    profile.setServerManager(true);
    dialog.setAddress(profile);
    auto* address = get<QLineEdit>(dialog, "addressLineEdit");
    auto* port = get<QSpinBox>(dialog, "portSpinBox");
    address->setText("127.0.0.1:48100");
    emit address->editingFinished();
    EXPECT_EQ(address->text(), "127.0.0.1");
    EXPECT_EQ(port->value(), 48100);

    address->setText("[fe80::1]:8000");
    get<QToolButton>(dialog, "connectSaveButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.address().address(), "fe80::1");
    EXPECT_EQ(dialog.address().port(), 8000);

    // An address without a port keeps the port field's value.
    QConnectionEditWidget again;
    again.setEditMode(true);
    again.setAddress(profile);
    get<QLineEdit>(again, "addressLineEdit")->setText("fe80::2");
    get<QSpinBox>(again, "portSpinBox")->setValue(4500);
    get<QToolButton>(again, "connectSaveButton")->click();
    EXPECT_EQ(again.address().address(), "fe80::2");
    EXPECT_EQ(again.address().port(), 4500);
}

// A server profile's address that no connection can go to is refused with the reason and the form
// stays open with it; an empty one may stay for the connection to ask. A local profile has none.
TEST(QConnectionEditWidget, SaveAndConnectRefuseAnAddressNoConnectionCanGoTo)
{
    QStringList boxes;
    QViewHooks::setMessageBox([&](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                  QMessageBox::StandardButtons) {
        boxes << title + '|' + text;
        return QMessageBox::Ok;
    });
    struct Case
    {
        const char* typed;
        const char* refusal; // the start of the box's text; empty: saved
        const char* address;
        int port;
        int stored = 4321; // the profile's port as stored
    };
    const Case cases[] = {
        { "vur.example", "", "vur.example", 4321 },
        { "127.0.0.1:48100", "", "127.0.0.1", 48100 },
        { "", "", "", 4321 },
        { "http://127.0.0.1:48100", "The server address \"http://127.0.0.1:48100\" begins with a scheme", "",
            0 },
        { "vur.example:0", "The server address \"vur.example:0\" has a port that is not a number", "", 0 },
        { "a::b::c", "The server address \"a::b::c\" has several colons", "", 0 },
        // A stored port outside 1 to 65535 shows as it is and is refused, an empty address too.
        { "vur.example", "The port 0 is not a number from 1 to 65535", "", 0, 0 },
        { "vur.example", "The port 70000 is not a number from 1 to 65535", "", 0, 70000 },
        { "", "The port 0 is not a number from 1 to 65535", "", 0, 0 },
        // One typed with the address takes its place.
        { "vur.example:48100", "", "vur.example", 48100, 0 },
        { "vur.example", "", "vur.example", 65535, 65535 },
    };
    for (const Case& c : cases) {
        QConnectionAddress profile;
        profile.m_id = "p";
        profile.setServerManager(true);
        profile.m_port = c.stored;
        for (const char* button : { "connectSaveButton", "connectConnectButton" }) {
            SCOPED_TRACE(std::string(c.typed) + " " + button);
            boxes.clear();
            QConnectionEditWidget dialog;
            dialog.setEditMode(QLatin1String(button) == QLatin1String("connectSaveButton"));
            dialog.setAddress(profile);
            EXPECT_EQ(get<QSpinBox>(dialog, "portSpinBox")->value(), c.stored) << "shown as stored";
            auto* address = get<QLineEdit>(dialog, "addressLineEdit");
            address->setText(QString::fromUtf8(c.typed));
            get<QToolButton>(dialog, button)->click();
            if (*c.refusal) {
                ASSERT_EQ(boxes.size(), 1);
                EXPECT_TRUE(boxes.first().startsWith("Warning!|" + QString::fromUtf8(c.refusal)))
                    << boxes.first().toStdString();
                EXPECT_NE(dialog.result(), QDialog::Accepted);
                EXPECT_EQ(address->text(), QString::fromUtf8(c.typed));
                EXPECT_EQ(dialog.address().address(), QString()) << "nothing taken";
            } else {
                EXPECT_TRUE(boxes.isEmpty());
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
                EXPECT_EQ(dialog.address().address(), QString::fromUtf8(c.address));
                EXPECT_EQ(dialog.address().port(), c.port);
            }
        }
    }
    // A local profile keeps no address: nothing is checked.
    boxes.clear();
    QConnectionEditWidget local;
    local.setEditMode(true);
    QConnectionAddress own;
    own.m_id = "l";
    local.setAddress(own);
    get<QLineEdit>(local, "addressLineEdit")->setText("http://x");
    get<QToolButton>(local, "connectSaveButton")->click();
    EXPECT_EQ(local.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.isEmpty());
    QViewHooks::setMessageBox(nullptr);
}

} // namespace

// The web view on the real web engine inside the real GUI root: red then blue, back and forward
// through its buttons, the page reopened from the local settings, bookmarks shared through the
// connection's global group, the three bookmark errors and the administrator-only bar.
#include "browsertestkit.h"
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "qbrowserhost.h"
#include "views/qbrowserviewwidget.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "services/settings/qsettingsglobal.h"
#include "services/qviewmanager.h"
#include "interfaces/settingsinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

class BrowserViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0) << "the page server did not start";
        QSettingsGlobal::setSaveDelay(0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
    }
    void TearDown() override
    {
        views.clear();
        hux.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    // A web view made by name through the view manager, as a tab or panel gets it.
    QBrowserViewWidget* open(const QString& place = "webTest")
    {
        QWidget* w = hux->viewManager()->createView(nullptr, "WebView", hux->settings()->localSettings(place),
            hux->settings()->globalSettings(place), QContextData());
        auto* view = qobject_cast<QBrowserViewWidget*>(w);
        if (!view) {
            delete w;
            return nullptr;
        }
        views.emplace_back(view);
        view->resize(640, 480);
        view->show();
        return view;
    }
    bool at(QBrowserViewWidget* view, const char* file)
    {
        const QString url = server.url(file);
        return waitUntil([&] { return view->urlLineEdit()->text() == url && view->currentPage() == url; });
    }
    QStringList menuTexts(QBrowserViewWidget* view) const
    {
        QStringList texts;
        for (QAction* a : view->favoritesMenu()->actions()) {
            if (!a->isSeparator())
                texts << a->text();
        }
        return texts;
    }
    // Answers the next name dialog with the text (or cancels it) and records the message box after it.
    void answerName(const QString& name, bool accept, QString* message)
    {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Web browser");
            EXPECT_EQ(dialog->labelText(), "Enter name of your bookmark:");
            dialog->setTextValue(name);
            QTimer::singleShot(0, [=] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    *message = box->text();
                    box->accept();
                }
            });
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }

    PageServer server;
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    std::vector<std::unique_ptr<QBrowserViewWidget>> views;
};

} // namespace

TEST_F(BrowserViewTest, RedThenBlueAndTheBackButtonEnablesForward)
{
    QBrowserViewWidget* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->browser()->control(), nullptr);
    EXPECT_EQ(view->browser()->objectName(), "activeXWidget");
    // Nothing stored: nothing shown.
    EXPECT_EQ(view->browser()->dynamicCall("LocationURL()").toString(), "");

    view->urlLineEdit()->setText(server.url("red.html"));
    emit view->urlLineEdit()->editingFinished();
    ASSERT_TRUE(at(view, "red.html"));
    EXPECT_TRUE(waitUntil([&] { return screenColourAt(view->browser()) == QColor(Qt::red); }));
    view->connectWithUrl(server.url("blue.html"));
    ASSERT_TRUE(at(view, "blue.html"));
    EXPECT_TRUE(waitUntil([&] { return screenColourAt(view->browser()) == QColor(Qt::blue); }));

    QToolButton* back = view->button("backToolButton");
    QToolButton* forward = view->button("forwardToolButton");
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    back->click();
    ASSERT_TRUE(at(view, "red.html"));
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_FALSE(back->isEnabled());
    forward->click();
    ASSERT_TRUE(at(view, "blue.html"));
    EXPECT_FALSE(forward->isEnabled());
}

TEST_F(BrowserViewTest, TheLastPageIsReopenedByANewViewInTheSamePlace)
{
    QBrowserViewWidget* view = open("webPlace");
    view->connectWithUrl(server.url("blue.html"));
    ASSERT_TRUE(at(view, "blue.html"));
    views.clear();

    QBrowserViewWidget* again = open("webPlace");
    EXPECT_EQ(again->currentPage(), server.url("blue.html"));
    ASSERT_TRUE(at(again, "blue.html"));
    // Another place has its own page: none yet.
    QBrowserViewWidget* elsewhere = open("webElsewhere");
    EXPECT_EQ(elsewhere->currentPage(), "");
}

TEST_F(BrowserViewTest, ABookmarkSavedInOneViewReachesTheOthersMenuInNameOrder)
{
    QBrowserViewWidget* first = open("webOne");
    QBrowserViewWidget* second = open("webTwo");
    EXPECT_TRUE(first->addToFavorites("zulu", server.url("blue.html")));
    EXPECT_TRUE(first->addToFavorites("Alpha", server.url("red.html")));
    EXPECT_FALSE(first->addToFavorites("Alpha", server.url("blue.html"))) << "a taken name";
    EXPECT_FALSE(first->addToFavorites("", server.url("blue.html")));
    EXPECT_FALSE(first->addToFavorites("empty", ""));
    EXPECT_EQ(menuTexts(first), QStringList({ "Alpha", "zulu", "Manage bookmarks ..." }));
    ASSERT_TRUE(waitUntil([&] { return second->favorites().size() == 2; }));
    EXPECT_EQ(menuTexts(second), menuTexts(first));

    // A bookmark of the menu opens its page.
    second->favoritesMenu()->actions().first()->trigger();
    ASSERT_TRUE(at(second, "red.html"));

    first->removeFromFavorites("zulu");
    ASSERT_TRUE(waitUntil([&] { return second->favorites().size() == 1; }));
    // A later view reads them from the group.
    QBrowserViewWidget* third = open("webThree");
    EXPECT_EQ(third->favorites().keys(), QStringList({ "Alpha" }));
}

TEST_F(BrowserViewTest, BookmarkingTheCurrentPageRefusesWithTheThreeMessages)
{
    QBrowserViewWidget* view = open();
    QString message;
    // No page yet: no address.
    answerName("nothing", true, &message);
    view->button("favoritesToolButton")->click();
    EXPECT_EQ(message, "URL is empty !");

    view->connectWithUrl(server.url("red.html"));
    ASSERT_TRUE(at(view, "red.html"));
    ASSERT_TRUE(waitUntil([&] { return view->browser()->dynamicCall("LocationName()").toString() == "Red page"; }));

    message.clear();
    answerName("", true, &message);
    view->addToFavorites();
    EXPECT_EQ(message, "Bookmark name is empty !");

    message.clear();
    answerName("", false, &message);
    view->addToFavorites();
    EXPECT_EQ(message, "") << "a cancelled dialog says nothing";

    // The title offered is the page's; taken as it is, it becomes the bookmark.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->textValue(), "Red page");
        dialog->accept();
    });
    view->addToFavorites();
    EXPECT_EQ(view->favorites().value("Red page").toString(), server.url("red.html"));

    message.clear();
    answerName("Red page", true, &message);
    view->addToFavorites();
    EXPECT_EQ(message, "Bookmark with this name already exists !");
    EXPECT_EQ(view->favorites().size(), 1);
}

TEST_F(BrowserViewTest, TheBarFollowsAdministratorModeAndTheStoredHideOption)
{
    QBrowserViewWidget* view = open("webBar");
    QAction* manage = view->favoritesMenu()->findChild<QAction*>("manageFavorites");
    ASSERT_NE(manage, nullptr);
    auto state = [&] {
        return QString("%1%2%3%4")
            .arg(view->buttonsWidget()->isHidden() ? '-' : 'B')
            .arg(view->button("configToolButton")->isHidden() ? '-' : 'C')
            .arg(view->button("favoritesToolButton")->isHidden() ? '-' : 'F')
            .arg(manage->isVisible() ? 'M' : '-');
    };
    EXPECT_EQ(state(), "B---");
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    EXPECT_EQ(state(), "BCFM");

    // The option is for administrators; set, it hides the whole bar on logout and is stored.
    view->toggleHidingButtonsOnLogout(true);
    // The settings object is the caller's.
    ASSERT_TRUE(waitUntil([&] {
        const std::unique_ptr<GlobalSettingsInterface> stored(hux->settings()->globalSettings("webBar"));
        return stored->value("hideButtonsOnLogout", false).toBool();
    }));
    hux->adminManager()->logOut();
    EXPECT_EQ(state()[0], '-');
    EXPECT_EQ(state()[3], '-');
    // Not offered outside administrator mode.
    view->showConfigMenu();
    view->manageFavorites();

    views.clear();
    QBrowserViewWidget* again = open("webBar");
    EXPECT_TRUE(again->hidesButtonsOnLogout());
    EXPECT_TRUE(again->buttonsWidget()->isHidden());
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    EXPECT_FALSE(again->buttonsWidget()->isHidden());
}

TEST_F(BrowserViewTest, TheConfigMenuTogglesTheOptionForAnAdministrator)
{
    QBrowserViewWidget* view = open("webMenu");
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    bool offered = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* hide = menu->actions().first();
        EXPECT_EQ(hide->text(), "Hide navigation bar when not in administrator mode");
        EXPECT_FALSE(hide->isChecked());
        offered = true;
        hide->trigger();
        menu->close();
    });
    view->button("configToolButton")->click();
    EXPECT_TRUE(offered);
    EXPECT_TRUE(view->hidesButtonsOnLogout());
}

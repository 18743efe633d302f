// The pages of a main window around the connection: the start page with its profile tiles, the two
// progress pages and the window buttons, inside the real GUI root (its address book, administrator
// manager, connection manager and window manager) on the offscreen platform.
#include "guitestkit.h"
#include "smallvolume.h"
#include "services/settings/qsettingslocal.h"
#include "app/qadminmanager.h"
#include "services/qballoontooltip.h"
#include "app/connection/qconnectionaddressbook.h"
#include "app/connection/qconnectioneditwidget.h"
#include "app/connection/qconnectionlistitemwidget.h"
#include "app/connection/qconnectionlistwidget.h"
#include "app/connection/qconnectionmanager.h"
#include "app/connection/qconnectionprogressview.h"
#include "app/connection/qconnectionview.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "windows/qmainwindowtoolbar.h"
#include "services/settings/qsettingsglobal.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QStaticText>

#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>

#include <functional>
#include <memory>

namespace {

// Answers the modal dialogs and pop-ups that open while it lives, one step per dialog, in order;
// what each one was is kept ("box <text>", "input <title>", "edit", "login", "menu").
class Dialogs : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;
    explicit Dialogs(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The visible pop-up or modal window (the application's "active" one can be a left-over
            // of an earlier test on the offscreen platform).
            QWidget* active = QApplication::activePopupWidget();
            if (!active) {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->isVisible() && w->isModal() && w != m_last)
                        active = w;
                }
            }
            if (!active || active == m_last || !active->isVisible())
                return;
            m_last = active;
            if (auto* box = qobject_cast<QMessageBox*>(active))
                seen << "box " + box->text();
            else if (auto* input = qobject_cast<QInputDialog*>(active))
                seen << "input " + input->windowTitle();
            else if (qobject_cast<QConnectionEditWidget*>(active))
                seen << "edit";
            else if (qobject_cast<QAdminLoginDialog*>(active))
                seen << "login";
            else if (qobject_cast<QMenu*>(active))
                seen << "menu";
            else
                seen << QString::fromLatin1(active->metaObject()->className());
            if (m_steps.isEmpty()) {
                active->close();
                return;
            }
            m_steps.takeFirst()(active);
        });
        m_timer.start(0);
    }
    QStringList seen;

private:
    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

Dialogs::Step answer(QMessageBox::StandardButton button)
{
    return [button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        box->button(button)->click();
    };
}

Dialogs::Step type(const QString& text)
{
    return [text](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        input->setTextValue(text);
        input->accept();
    };
}

Dialogs::Step cancel()
{
    return [](QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    };
}

// Accepts the profile dialog after changing it.
Dialogs::Step saveProfile(std::function<void(QConnectionEditWidget*)> change = {})
{
    return [change](QWidget* w) {
        auto* dialog = qobject_cast<QConnectionEditWidget*>(w);
        ASSERT_NE(dialog, nullptr);
        if (change)
            change(dialog);
        dialog->editComplete();
    };
}

Dialogs::Step adminPassword(const QString& password)
{
    return [password](QWidget* w) {
        auto* dialog = qobject_cast<QAdminLoginDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->passwordEdit()->setText(password);
        dialog->okClicked();
    };
}

Dialogs::Step choose(const QString& text)
{
    return [text](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
        ADD_FAILURE() << "no entry " << text.toStdString();
    };
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void click(QWidget* widget, QPoint pos, QPoint releaseAt = QPoint(-1, -1))
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    const QPoint to = releaseAt == QPoint(-1, -1) ? pos : releaseAt;
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

QConnectionAddress profile(
    const QString& id, const QString& description = QString(), const QString& protect = QString())
{
    QConnectionAddress a;
    a.m_id = id;
    a.m_description = description;
    a.m_protectPassword = protect;
    return a;
}

// The profile identifiers a tile or list signal carried.
struct Ids
{
    template <class Sender, class Signal> Ids(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, [this](const QConnectionAddress& a) { ids << a.id(); });
    }
    int count() const { return ids.size(); }
    QStringList ids;
};

std::string rectText(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class ConnectionViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        QMainApplicationWindow::setScreenSource(nullptr);
        QMainApplicationWindow::setGeometryDelays(0, 0);
        QConnectionView::setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)); });
        hux = std::make_unique<QHux>(
            static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        manager()->setCloseInterval(0);
        // The branding's demonstration profile is not wanted here.
        while (book()->count() > 0)
            book()->remove(0);
    }
    void TearDown() override
    {
        views.clear();
        if (hux)
            manager()->disconnect();
        hux.reset();
        QConnectionView::setClock({});
        QMainWindowToolBar::setCloseDelay(10);
        QMainApplicationWindow::setGeometryDelays(500, 1000);
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    QConnectionManager* manager() const { return hux->connectionManager(); }
    QConnectionAddressBook* book() const { return manager()->addressBook(); }
    template <class T> T* make(const QString& name, QSize size = QSize(1273, 800))
    {
        QWidget* w = hux->viewManager()->createView(nullptr, name, nullptr, nullptr, QContextData());
        views.emplace_back(w);
        auto* view = qobject_cast<T*>(w);
        if (view)
            view->resize(size);
        return view;
    }
    QStringList bookIds() const
    {
        QStringList ids;
        for (int i = 0; i < book()->count(); ++i)
            ids << book()->at(i).id();
        return ids;
    }
    QMainApplicationWindow* openWindow(bool locked = false)
    {
        QWindowSettingsList list;
        QWindowSettings w;
        w.enabled = true;
        w.locked = locked;
        list.append(w);
        hux->windowManager()->setStartupWindows(list);
        hux->windowManager()->openStartupWindows();
        auto* window = dynamic_cast<QMainApplicationWindow*>(hux->windowManager()->window("window.n0"));
        if (window)
            window->show();
        return window;
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    std::vector<std::unique_ptr<QWidget>> views;
};

// ---- The progress pages

TEST_F(ConnectionViewsTest, ProgressPagesShowTheProfileTheStepsAndTheProgress)
{
    QConnectionAddress desk = profile("desk", "Front desk");
    ASSERT_TRUE(manager()->connect(desk));
    struct Case
    {
        const char* view;
        const char* firstText;
        bool closeButton;
    };
    for (const Case& c : { Case { "ConnectionBeginView", "Connecting ...", true },
             Case { "ConnectionEndView", "Disconnecting ...", false } }) {
        SCOPED_TRACE(c.view);
        auto* page = make<QConnectionProgressView>(c.view);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->connectionMessage()->text(), c.firstText);
        EXPECT_EQ(page->connectionName()->text(), "Front desk");
        EXPECT_EQ(page->findChild<QToolButton*>("closeButton") != nullptr, c.closeButton);
        EXPECT_EQ(page->findChild<QWidget*>("connectTop") != nullptr, c.closeButton);
        EXPECT_EQ(page->findChild<QWidget*>("connectBottom")->maximumHeight(), 150);
        // A busy bar until the first report, then a 0..100 bar.
        EXPECT_EQ(page->progressBar()->minimum(), 0);
        EXPECT_EQ(page->progressBar()->maximum(), 0);
        emit manager()->connectionSyncProgress(40);
        EXPECT_EQ(page->progressBar()->maximum(), 100);
        EXPECT_EQ(page->progressBar()->value(), 40);
        emit manager()->connectionStateMessage("Loading settings");
        EXPECT_EQ(page->connectionMessage()->text(), "Loading settings");
        // The name is in full after 600 ms, the message after 800 ms.
        EXPECT_EQ(page->nameAnimation()->duration(), 600);
        EXPECT_EQ(page->messageAnimation()->duration(), 800);
        EXPECT_EQ(page->nameAnimation()->state(), QAbstractAnimation::Running);
        page->nameAnimation()->setCurrentTime(600);
        page->messageAnimation()->setCurrentTime(400);
        auto* nameEffect = qobject_cast<QGraphicsOpacityEffect*>(page->connectionName()->graphicsEffect());
        auto* messageEffect
            = qobject_cast<QGraphicsOpacityEffect*>(page->connectionMessage()->graphicsEffect());
        ASSERT_TRUE(nameEffect && messageEffect);
        EXPECT_DOUBLE_EQ(nameEffect->opacity(), 1.0);
        EXPECT_DOUBLE_EQ(messageEffect->opacity(), 0.5);
    }
}

TEST_F(ConnectionViewsTest, ProgressPageOfAProfileWithoutDescriptionHasAnEmptyName)
{
    ASSERT_TRUE(manager()->connect(profile("bare")));
    auto* page = make<QConnectionProgressView>("ConnectionBeginView");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->connectionName()->text().isEmpty());
}

// An established connection is closed by the begin page's button (dialogs first); a page left over
// while disconnected does nothing harmful.
TEST_F(ConnectionViewsTest, BeginPageCloseButtonEndsTheConnection)
{
    auto* idle = make<QConnectionBeginView>("ConnectionBeginView");
    ASSERT_NE(idle, nullptr);
    idle->closeButton()->click();
    EXPECT_EQ(manager()->state(), Disconnected);

    ASSERT_TRUE(manager()->connect(profile("desk")));
    auto* page = make<QConnectionBeginView>("ConnectionBeginView");
    ASSERT_NE(page, nullptr);
    page->closeButton()->click();
    QDeadlineTimer deadline(10000);
    while (manager()->state() != Disconnected && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(manager()->state(), Disconnected);
}

// ---- The window buttons

TEST_F(ConnectionViewsTest, WindowButtonsFollowFullScreenAndMaximiseAndRestore)
{
    QMainApplicationWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    auto* page = qobject_cast<QConnectionView*>(window->mainView());
    ASSERT_NE(page, nullptr);
    QMainWindowToolBar* bar = page->toolBar();
    EXPECT_EQ(bar->mainWindow(), static_cast<MainApplicationWindowInterface*>(window));
    ASSERT_TRUE(bar->minimizeAction() && bar->restoreAction() && bar->closeAction());
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    const auto visible = [bar] {
        return QString("%1%2%3")
            .arg(bar->minimizeAction()->isVisible())
            .arg(bar->restoreAction()->isVisible())
            .arg(bar->closeAction()->isVisible());
    };
    EXPECT_EQ(visible(), "111");
    window->showFullScreen();
    settle();
    EXPECT_EQ(visible(), "000");
    window->showNormal();
    settle();
    EXPECT_EQ(visible(), "111");

    // Restore toggles between maximised and normal.
    bar->restoreAction()->trigger();
    settle();
    EXPECT_TRUE(window->isMaximized());
    bar->restoreAction()->trigger();
    settle();
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(ConnectionViewsTest, LockedWindowHasNoWindowButtons)
{
    QMainApplicationWindow* window = openWindow(true);
    ASSERT_NE(window, nullptr);
    auto* page = qobject_cast<QConnectionView*>(window->mainView());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->toolBar()->minimizeAction(), nullptr);
    EXPECT_TRUE(page->toolBar()->actions().isEmpty());
}

TEST_F(ConnectionViewsTest, CloseAsksFirstAndClosesTheApplicationOnlyOnOk)
{
    QMainWindowToolBar::setCloseDelay(0);
    QMainWindowToolBar bar;
    bar.setup(hux.get(), QContextData());
    ASSERT_NE(bar.closeAction(), nullptr);
    {
        Dialogs dialogs({ answer(QMessageBox::Cancel) });
        bar.closeAction()->trigger();
        settle();
        EXPECT_EQ(dialogs.seen, QStringList { "box Close the application?" });
    }
    EXPECT_FALSE(hux->isClosing());
    {
        Dialogs dialogs({ answer(QMessageBox::Ok) });
        bar.closeAction()->trigger();
        EXPECT_FALSE(hux->isClosing());
        settle();
    }
    EXPECT_TRUE(hux->isClosing());
    // The root ended the (absent) event loop: the application's quit flag would make every later
    // modal dialog return at once; a pass of its own loop clears it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// ---- The tiles

TEST(ConnectionTileTest, PictureAndDescriptionShareTheTileByWhatIsThere)
{
    GuiTestHome home;
    GuiTestRoot root;
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    const QString picture = home.path() + "/wide.png";
    {
        QImage wide(440, 110, QImage::Format_RGB32);
        wide.fill(Qt::red);
        ASSERT_TRUE(wide.save(picture));
    }
    struct Case
    {
        const char* description;
        QString image;
        const char* pictureRect;
        const char* textRect;
    };
    const Case cases[] = {
        { "", "", "20,20 260x110", "0,0 0x0" },
        { "Desk", home.path() + "/missing.png", "0,0 0x0", "20,20 260x110" },
        // 440 x 110 into 110 x 110: 110 x 27, centred where the square was.
        { "Desk", picture, "20,61 110x27", "140,20 150x110" },
        // Alone, it fits 260 x 110 as 440 x 110 does not: 260 x 65.
        { "", picture, "20,42 260x65", "0,0 0x0" },
    };
    for (const Case& c : cases) {
        QConnectionAddress a = profile("p", c.description);
        a.m_imagePath = c.image;
        QWidget list;
        QConnectionListItemWidget tile(&hux, &list, a, 0);
        SCOPED_TRACE(std::string(c.description) + " " + c.image.toStdString());
        const QRect pictureRect = tile.picture().isNull() ? QRect(0, 0, 0, 0) : tile.pictureRect();
        EXPECT_EQ(rectText(tile.pictureRect().isNull() ? QRect(0, 0, 0, 0) : tile.pictureRect()),
            std::string(c.pictureRect));
        EXPECT_EQ(rectText(tile.textRect().isNull() ? QRect(0, 0, 0, 0) : tile.textRect()),
            std::string(c.textRect));
        if (!c.image.isEmpty() && QString(c.pictureRect) != "0,0 0x0") {
            EXPECT_EQ(tile.picture().size(), pictureRect.size());
        }
        EXPECT_EQ(tile.objectName(), "connectAddressBookItemWidget");
    }
}

TEST(ConnectionTileTest, ClicksAreSignalsByWhereTheyLandAndTenPixelsMakeADrag)
{
    GuiTestHome home;
    GuiTestRoot root;
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    QWidget list;
    QConnectionListItemWidget tile(&hux, &list, profile("p", "Desk"), 0);
    tile.resize(300, 150);
    EXPECT_EQ(rectText(tile.deleteButtonRect()), "267,117 24x24");
    EXPECT_EQ(rectText(tile.editButtonRect()), "235,117 24x24");
    Ids connects(&tile, &QConnectionListItemWidget::connectTriggered);
    Ids configs(&tile, &QConnectionListItemWidget::configTriggered);
    Ids deletes(&tile, &QConnectionListItemWidget::deleteTriggered);
    const auto counts
        = [&] { return QString("%1 %2 %3").arg(connects.count()).arg(configs.count()).arg(deletes.count()); };

    struct Case
    {
        QPoint press;
        QPoint release;
        const char* after;
    };
    const Case cases[] = {
        { { 100, 60 }, { 100, 60 }, "1 0 0" },
        // 9 pixels apart is a click, 10 a drag.
        { { 100, 60 }, { 105, 64 }, "2 0 0" },
        { { 100, 60 }, { 105, 65 }, "2 0 0" },
        // The faded-out buttons still answer.
        { { 240, 120 }, { 240, 120 }, "2 1 0" },
        { { 280, 130 }, { 280, 130 }, "2 1 1" },
        // A release outside the tile is nothing.
        { { 295, 145 }, { 301, 146 }, "2 1 1" },
    };
    for (const Case& c : cases) {
        click(&tile, c.press, c.release);
        EXPECT_EQ(counts(), c.after) << c.press.x() << "," << c.press.y();
    }
    ASSERT_EQ(connects.count(), 2);
    EXPECT_EQ(connects.ids.first(), "p");
    // A connecting click shows the buttons; a press hides them.
    click(&tile, QPoint(100, 60));
    EXPECT_DOUBLE_EQ(tile.buttonAlpha(), 1.0);
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(10, 10), QPoint(10, 10), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tile, &press);
    EXPECT_DOUBLE_EQ(tile.buttonAlpha(), 0.0);

    QConnectionListItemWidget add(&hux, &list, 0);
    add.resize(300, 150);
    EXPECT_TRUE(add.isAddTile());
    EXPECT_TRUE(add.deleteButtonRect().isNull());
    EXPECT_EQ(rectText(add.addTextRect()), "125,10 155x130");
    QSignalSpy adds(&add, &QConnectionListItemWidget::addItemTriggered);
    click(&add, QPoint(280, 130));
    EXPECT_EQ(adds.count(), 1);

    // The add tile's text is readable before the pointer comes: drawn on white in the style's text
    // colour, not faded with the picture.
    QConnectionListItemWidget idle(&hux, &list, 0);
    idle.resize(300, 150);
    ASSERT_DOUBLE_EQ(idle.buttonAlpha(), 0.0);
    QImage shot(idle.size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    idle.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    int darkest = 255;
    const QRect text = idle.addTextRect();
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    EXPECT_LT(darkest, 100);
}

TEST(ConnectionTileTest, ButtonsFadeInUnderThePointerAndTheTileFadesInAfterItsDelay)
{
    GuiTestHome home;
    GuiTestRoot root;
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    QWidget list;
    QConnectionListItemWidget tile(&hux, &list, profile("p", "Desk"), 0);
    QPropertyAnimation* fade = tile.alphaAnimation();
    EXPECT_EQ(fade->duration(), 600);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
    settle();
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);

    QPropertyAnimation* buttons = tile.buttonAlphaAnimation();
    EXPECT_EQ(buttons->duration(), 300);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&tile, &enter);
    EXPECT_EQ(buttons->state(), QAbstractAnimation::Running);
    EXPECT_EQ(buttons->direction(), QAbstractAnimation::Forward);
    buttons->setCurrentTime(150);
    EXPECT_DOUBLE_EQ(tile.buttonAlpha(), 0.5);
    // Leaving half-way turns back from where it stands.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_EQ(buttons->direction(), QAbstractAnimation::Backward);
    EXPECT_EQ(buttons->currentTime(), 150);
    buttons->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(tile.buttonAlpha(), 0.0);
}

// The context menu asks for the administrator before it passes the choice on; the add tile's
// choices carry its empty profile.
TEST(ConnectionTileTest, ContextMenuNeedsTheAdministrator)
{
    GuiTestHome home;
    GuiTestRoot root;
    QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    hux.adminManager()->setPassword("admin-pw");
    hux.adminManager()->setEnabled(true);
    QWidget list;
    auto* tile = new QConnectionListItemWidget(&hux, &list, profile("p", "Desk"), 0);
    tile->resize(300, 150);
    Ids deletes(tile, &QConnectionListItemWidget::deleteTriggered);
    Ids configs(tile, &QConnectionListItemWidget::configTriggered);
    const auto menuAt = [](QWidget* w) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), w->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(w, &event);
    };
    {
        Dialogs dialogs({ choose("Delete profile"), cancel() });
        menuAt(tile);
        EXPECT_EQ(dialogs.seen, (QStringList { "menu", "login" }));
    }
    EXPECT_EQ(deletes.count(), 0);
    {
        Dialogs dialogs({ choose("Edit properties ..."), adminPassword("admin-pw") });
        menuAt(tile);
        EXPECT_EQ(dialogs.seen, (QStringList { "menu", "login" }));
    }
    ASSERT_EQ(configs.count(), 1);
    EXPECT_EQ(configs.ids.first(), "p");

    QConnectionListItemWidget add(&hux, &list, 0);
    Ids addDeletes(&add, &QConnectionListItemWidget::deleteTriggered);
    {
        Dialogs dialogs({ choose("Delete profile") });
        menuAt(&add);
    }
    ASSERT_EQ(addDeletes.count(), 1);
    EXPECT_TRUE(addDeletes.ids.first().isEmpty());
}

TEST(BalloonToolTipTest, PointerTipSitsAtThePointAndOnlyTheBalloonIsShown)
{
    QWidget owner;
    QBalloonToolTip balloon(&owner);
    EXPECT_EQ(balloon.size(), QSize(250, 110));
    balloon.setText("<b>Hint</b>");
    balloon.showAt(QPoint(600, 300));
    // The offscreen platform adds its 2-px frame margins to every top-level window, pop-ups too.
    const QMargins frame(2, 2, 2, 2);
    EXPECT_EQ(balloon.pos() - QPoint(frame.left(), frame.top()), QPoint(350, 300));
    EXPECT_TRUE(balloon.isVisible());
    const QRegion mask = balloon.mask();
    EXPECT_TRUE(mask.contains(QPoint(125, 70)));
    // The pointer rises to the corner; beside it there is nothing.
    EXPECT_TRUE(mask.contains(QPoint(247, 10)));
    EXPECT_FALSE(mask.contains(QPoint(10, 10)));
    EXPECT_FALSE(mask.contains(QPoint(200, 10)));
    const QImage shot = balloon.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(125, 100)), QColor(Qt::white));
    EXPECT_LT(qGray(shot.pixel(0, 70)), 128);
    balloon.close();

    // A text of more lines than the body holds makes the balloon taller: its last line is whole.
    QBalloonToolTip tall(&owner);
    const QString last = "LAST";
    tall.setText("One line of the tip, long enough to wrap at least once.<br>Two<br>Three<br>Four<br>" + last);
    QStaticText measured("One line of the tip, long enough to wrap at least once.<br>Two<br>Three<br>Four<br>" + last);
    measured.setTextFormat(Qt::RichText);
    measured.setTextWidth(230);
    measured.prepare(QTransform(), tall.font());
    EXPECT_GE(tall.height(), 40 + int(measured.size().height()));
    EXPECT_TRUE(tall.mask().contains(QPoint(125, tall.height() - 3)));
}

// ---- The start page

TEST_F(ConnectionViewsTest, EmptyBookShowsOnlyTheAddTileCentredWithTheClock)
{
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    page->show();
    ASSERT_EQ(book()->count(), 0);
    QConnectionListWidget* list = page->addressList();
    ASSERT_EQ(list->count(), 1);
    auto* add = qobject_cast<QConnectionListItemWidget*>(list->itemWidget(list->item(0)));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isAddTile());
    EXPECT_EQ(list->item(0)->flags(), Qt::ItemIsEnabled);
    // 1273 x 800: content between the 53-px top bar and the 150-px bottom bar.
    EXPECT_EQ(rectText(page->topBar()->geometry()), "0,0 1273x53");
    EXPECT_EQ(rectText(page->bottomBar()->geometry()), "0,650 1273x150");
    EXPECT_EQ(rectText(page->background()->geometry()), "0,53 1273x597");
    EXPECT_EQ(list->geometry().size(), QSize(330, 200));
    EXPECT_EQ(list->geometry().center(), QRect(0, 0, 1273, 597).center());
    EXPECT_TRUE(page->bottomBar()->isVisible());
    EXPECT_EQ(page->timeLabel()->text(), "07:08:09");
    EXPECT_EQ(page->dateLabel()->text(), QLocale().toString(QDate(2026, 3, 5), "dddd, d MMMM yyyy"));
    EXPECT_EQ(page->clockTimer()->interval(), 1000);
    EXPECT_FALSE(page->warningLabel()->isVisible());
    EXPECT_FALSE(page->adminButton()->isVisible());
    EXPECT_EQ(page->monitorLabel()->objectName(), "monitorMainView");
}

TEST_F(ConnectionViewsTest, GridGrowsWithTheSquareRootOfTheTilesAndIsClipped)
{
    struct Case
    {
        int profiles;
        QSize view;
        QSize list;
        bool clock;
    };
    const Case cases[] = {
        { 1, { 1273, 800 }, { 640, 360 }, true },
        { 3, { 1273, 800 }, { 640, 360 }, true },
        { 4, { 1273, 800 }, { 950, 520 }, true },
        // Clipped to the content area.
        { 4, { 900, 700 }, { 900, 497 }, true },
        { 0, { 1000, 699 }, { 330, 200 }, false },
        { 0, { 699, 1000 }, { 330, 200 }, false },
        { 0, { 700, 700 }, { 330, 200 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QString("%1 in %2x%3").arg(c.profiles).arg(c.view.width()).arg(c.view.height()).toStdString());
        while (book()->count() > c.profiles)
            book()->remove(0);
        while (book()->count() < c.profiles)
            book()->add(profile(QString("p%1").arg(book()->count())));
        auto* page = make<QConnectionView>("ConnectionView", c.view);
        ASSERT_NE(page, nullptr);
        page->show();
        EXPECT_EQ(page->addressList()->count(), c.profiles + 1);
        EXPECT_EQ(page->addressList()->size(), c.list);
        EXPECT_EQ(page->bottomBar()->isVisible(), c.clock);
        const int contentHeight = c.view.height() - 53 - (c.clock ? 150 : 0);
        EXPECT_EQ(page->background()->size(), QSize(c.view.width(), contentHeight));
        views.clear();
    }
}

TEST_F(ConnectionViewsTest, TheLastDisconnectionReasonIsShownWithTheWarning)
{
    ASSERT_TRUE(manager()->connect(profile("desk")));
    ASSERT_TRUE(manager()->disconnect("Server went away"));
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    page->show();
    EXPECT_EQ(page->monitorLabel()->text(), "Server went away");
    EXPECT_TRUE(page->warningLabel()->isVisible());
}

// The tile connects at once; a protected profile asks first, again after a wrong password, and an
// empty answer abandons it.
TEST_F(ConnectionViewsTest, ProtectedProfileAsksForItsPasswordBeforeConnecting)
{
    book()->add(profile("desk", "Desk", "secret"));
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    QConnectionListWidget* list = page->addressList();
    auto* tile = qobject_cast<QConnectionListItemWidget*>(list->itemWidget(list->item(0)));
    ASSERT_NE(tile, nullptr);
    tile->resize(300, 150);
    {
        Dialogs dialogs({ type("wrong"), answer(QMessageBox::Ok), type("") });
        click(tile, QPoint(100, 60));
        settle();
        EXPECT_EQ(dialogs.seen,
            (QStringList { "input This profile is password protected.", "box Invalid password!",
                "input This profile is password protected." }));
    }
    EXPECT_EQ(manager()->state(), Disconnected);
    {
        Dialogs dialogs({ type("Secret"), answer(QMessageBox::Ok), type("secret") });
        click(tile, QPoint(100, 60));
        // Handed to the connection manager from the event loop.
        EXPECT_EQ(manager()->state(), Disconnected);
        settle();
    }
    EXPECT_EQ(manager()->state(), Connected);
    EXPECT_EQ(manager()->id(), "desk");
}

// A server profile without address goes through the profile dialog; one that stays incomplete
// gets the box and no connection; the book keeps the profile as it was.
TEST_F(ConnectionViewsTest, IncompleteServerProfileNeedsTheDialogAndOtherwiseIsRefused)
{
    QConnectionAddress server = profile("hq", "HQ");
    server.setServerManager(true);
    book()->add(server);
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    {
        Dialogs dialogs({ [](QWidget* w) { qobject_cast<QConnectionEditWidget*>(w)->connectAddress(); },
            answer(QMessageBox::Ok) });
        page->connectAddress(server);
        settle();
        EXPECT_EQ(dialogs.seen,
            (QStringList { "edit", "box Unable to connect! Server configuration is not complete." }));
    }
    EXPECT_EQ(manager()->state(), Disconnected);
    EXPECT_TRUE(book()->at(0).address().isEmpty());
}

// The add tile: a local profile is stored and connected at once, a server profile only stored.
TEST_F(ConnectionViewsTest, AddedProfilesAreStoredAndOnlyLocalOnesConnect)
{
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    const auto addTile = [page] {
        QConnectionListWidget* list = page->addressList();
        auto* tile
            = qobject_cast<QConnectionListItemWidget*>(list->itemWidget(list->item(list->count() - 1)));
        tile->resize(300, 150);
        return tile;
    };
    {
        Dialogs dialogs({ saveProfile([](QConnectionEditWidget* d) {
            QConnectionAddress a = d->address();
            a.setServerManager(true);
            a.m_address = "127.0.0.1";
            a.m_port = 1;
            a.m_login = "boss";
            a.m_password = "pw";
            d->setAddress(a);
        }) });
        click(addTile(), QPoint(100, 60));
        settle();
        EXPECT_EQ(dialogs.seen, QStringList { "edit" });
    }
    ASSERT_EQ(book()->count(), 1);
    EXPECT_TRUE(book()->at(0).serverManager());
    EXPECT_EQ(manager()->state(), Disconnected);
    EXPECT_EQ(page->addressList()->count(), 2);
    // The new profile's tile shows the branding's logo beside its name, not a blank.
    EXPECT_EQ(book()->at(0).imagePath(), "icons:/dealer/logo.png");
    {
        QConnectionListWidget* list = page->addressList();
        auto* tile = qobject_cast<QConnectionListItemWidget*>(list->itemWidget(list->item(0)));
        ASSERT_NE(tile, nullptr);
        EXPECT_FALSE(tile->picture().isNull());
        EXPECT_FALSE(tile->pictureRect().isEmpty());
        EXPECT_FALSE(tile->textRect().isEmpty());
    }

    {
        Dialogs dialogs({ saveProfile() });
        click(addTile(), QPoint(100, 60));
        settle();
    }
    ASSERT_EQ(book()->count(), 2);
    const QConnectionAddress added = book()->at(1);
    EXPECT_TRUE(added.id().startsWith("connection"));
    EXPECT_EQ(added.id().size(), 10 + 32);
    EXPECT_EQ(added.description(), "New profile ...");
    EXPECT_EQ(added.port(), 4321);
    EXPECT_EQ(manager()->state(), Connected);
    EXPECT_EQ(manager()->id(), added.id());
}

// Through the window system, as the operator clicks: the press goes on to the list (for dragging),
// the release comes back to the tile, and the add tile opens the profile dialog.
TEST_F(ConnectionViewsTest, AClickThroughTheWindowReachesTheAddTile)
{
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    QConnectionListWidget* list = page->addressList();
    QWidget* tile = list->itemWidget(list->item(list->count() - 1));
    ASSERT_NE(tile, nullptr);
    const QPoint at = tile->mapTo(page, tile->rect().center());
    Dialogs dialogs({ cancel() });
    QTest::mouseClick(page->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
    EXPECT_EQ(dialogs.seen, QStringList { "edit" });
}

// Editing and removing: with administrator protection only the administrator's password is asked;
// without it only the profile's.
TEST_F(ConnectionViewsTest, EditAndRemoveAskTheAdministratorOrElseTheProfilePassword)
{
    book()->add(profile("desk", "Desk", "secret"));
    book()->add(profile("lab", "Lab"));
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    QConnectionListWidget* list = page->addressList();
    QSignalSpy changed(list, &QConnectionListWidget::contentChanged);
    {
        Dialogs dialogs({ type("secret"), saveProfile([](QConnectionEditWidget* d) {
                             QConnectionAddress a = d->address();
                             a.m_description = "Front desk";
                             d->setAddress(a);
                         }) });
        list->onEditAddress(book()->at(0));
        EXPECT_EQ(dialogs.seen, (QStringList { "input This profile is password protected.", "edit" }));
    }
    EXPECT_EQ(book()->at(0).description(), "Front desk");
    EXPECT_EQ(changed.count(), 1);
    hux->adminManager()->logOut();

    hux->adminManager()->setPassword("admin-pw");
    hux->adminManager()->setEnabled(true);
    {
        Dialogs dialogs({ cancel() });
        list->onRemoveAddress(book()->at(0));
        EXPECT_EQ(dialogs.seen, QStringList { "login" });
    }
    EXPECT_EQ(book()->count(), 2);
    {
        Dialogs dialogs({ adminPassword("admin-pw"), answer(QMessageBox::Cancel) });
        list->onRemoveAddress(book()->at(0));
        EXPECT_EQ(dialogs.seen, (QStringList { "login", "box Are you sure you want to remove this item ?" }));
    }
    EXPECT_EQ(book()->count(), 2);
    {
        // Logged in now: no login, no profile password.
        Dialogs dialogs({ answer(QMessageBox::Ok) });
        list->onRemoveAddress(book()->at(0));
        EXPECT_EQ(dialogs.seen, QStringList { "box Are you sure you want to remove this item ?" });
    }
    EXPECT_EQ(bookIds(), QStringList { "lab" });
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(list->count(), 2);
}

// A tile dropped on the add tile goes last; one dropped on empty space stays where it was. (A
// synthetic drop never reaches an internal-move list, which takes only its own drags: the press is
// real, the drop's row is handed over.)
TEST_F(ConnectionViewsTest, DroppingATileReordersTheBook)
{
    for (const char* id : { "a", "b", "c" })
        book()->add(profile(id, id));
    auto* page = make<QConnectionView>("ConnectionView");
    ASSERT_NE(page, nullptr);
    page->show();
    QConnectionListWidget* list = page->addressList();
    ASSERT_EQ(list->count(), 4);
    settle();
    const auto press = [list](int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QMouseEvent e(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &e);
        QMouseEvent r(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &r);
    };
    press(0);
    EXPECT_EQ(list->currentlyMovedIndex(), 0);
    // Row 3 is the add tile.
    list->moveToRow(3);
    EXPECT_EQ(bookIds(), (QStringList { "b", "c", "a" }));
    EXPECT_EQ(list->currentlyMovedIndex(), -1);
    EXPECT_EQ(list->count(), 4);
    press(0);
    list->moveToRow(-1);
    EXPECT_EQ(bookIds(), (QStringList { "b", "c", "a" }));
    EXPECT_EQ(list->currentlyMovedIndex(), -1);
    // Nothing pressed: nothing moves.
    list->moveToRow(0);
    EXPECT_EQ(bookIds(), (QStringList { "b", "c", "a" }));
    // A refused administrator login leaves the order.
    hux->adminManager()->setPassword("admin-pw");
    hux->adminManager()->setEnabled(true);
    hux->adminManager()->logOut();
    press(2);
    {
        Dialogs dialogs({ cancel() });
        list->moveToRow(0);
        EXPECT_EQ(dialogs.seen, QStringList { "login" });
    }
    EXPECT_EQ(bookIds(), (QStringList { "b", "c", "a" }));
}

// The top bar stands in for the title bar: a drag moves the window, a double click maximises and
// restores; a locked window does neither.
TEST_F(ConnectionViewsTest, TopBarMovesAndMaximisesAnUnlockedWindowOnly)
{
    for (bool locked : { false, true }) {
        SCOPED_TRACE(locked ? "locked" : "free");
        if (locked) {
            // The windows open once per root.
            hux.reset();
            hux = std::make_unique<QHux>(
                static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        }
        QMainApplicationWindow* window = openWindow(locked);
        ASSERT_NE(window, nullptr);
        window->showNormal();
        window->setGeometry(100, 100, 1000, 800);
        settle();
        auto* page = qobject_cast<QConnectionView*>(window->mainView());
        ASSERT_NE(page, nullptr);
        const QPoint before = window->pos();
        const QPoint grip = page->monitorLabel()->geometry().center();
        const QPoint global = page->mapToGlobal(grip);
        QMouseEvent press(
            QEvent::MouseButtonPress, grip, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &press);
        QMouseEvent move(QEvent::MouseMove, grip + QPoint(30, 20), global + QPoint(30, 20), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, grip + QPoint(30, 20), global + QPoint(30, 20),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &release);
        EXPECT_EQ(window->pos(), locked ? before : before + QPoint(30, 20));
        // Moves after the release change nothing.
        QApplication::sendEvent(page, &move);
        EXPECT_EQ(window->pos(), locked ? before : before + QPoint(30, 20));

        QMouseEvent dbl(
            QEvent::MouseButtonDblClick, grip, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &dbl);
        settle();
        EXPECT_EQ(window->isMaximized(), !locked);
        if (!locked) {
            QApplication::sendEvent(page, &dbl);
            settle();
            EXPECT_FALSE(window->isMaximized());
        }
        window->close();
        settle();
    }
}

} // namespace

namespace {

// The profile editor's Save on a full disk: the profile would be gone at the next start, so the
// editor says why and stays open with what was typed; once there is room the same Save stores it.
TEST(ConnectionViewsFullDisk, SaveRefusesAProfileThatCannotBeWrittenAndKeepsTheForm)
{
    QSettingsGlobal::setSaveDelay(0);
    QMainApplicationWindow::setScreenSource(nullptr);
    QMainApplicationWindow::setGeometryDelays(0, 0);
    GuiTestHome home;
    SmallVolume volume(home.settingsPath(), "size=256k");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    QSettingsLocal::setDirectory(home.settingsPath());
    GuiTestRoot root;
    auto hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    QConnectionAddressBook* book = hux->connectionManager()->addressBook();
    while (book->count() > 0)
        book->remove(0);
    std::unique_ptr<QWidget> w(hux->viewManager()->createView(nullptr, "ConnectionView", nullptr, nullptr, QContextData()));
    auto* page = qobject_cast<QConnectionView*>(w.get());
    ASSERT_NE(page, nullptr);
    page->resize(1273, 800);
    QConnectionListWidget* list = page->addressList();
    auto* addTile = qobject_cast<QConnectionListItemWidget*>(list->itemWidget(list->item(list->count() - 1)));
    ASSERT_NE(addTile, nullptr);
    addTile->resize(300, 150);
    ASSERT_GT(volume.fill(), 0);
    int countAtBox = -1;
    QString typedAtSecondSave;
    {
        // The refused Save opens its box in a loop of its own: it is pressed from the event loop, not
        // from within the driver's step.
        Dialogs dialogs({ [](QWidget* w) {
                             auto* d = qobject_cast<QConnectionEditWidget*>(w);
                             ASSERT_NE(d, nullptr);
                             QConnectionAddress a = d->address();
                             a.m_description = "FullDisk";
                             d->setAddress(a);
                             QTimer::singleShot(0, d, &QConnectionEditWidget::editComplete);
                         },
            [&](QWidget* box) {
                countAtBox = book->count();
                answer(QMessageBox::Ok)(box);
            },
            [&](QWidget* dialog) {
                typedAtSecondSave = qobject_cast<QConnectionEditWidget*>(dialog)->address().description();
                QFile::remove(volume.filePath(".filler"));
                saveProfile()(dialog);
            } });
        click(addTile, QPoint(100, 60));
        settle();
        ASSERT_EQ(dialogs.seen.size(), 3) << dialogs.seen.join("\n").toStdString();
        EXPECT_EQ(dialogs.seen.value(0), "edit");
        EXPECT_EQ(dialogs.seen.value(1).toStdString(),
            ("box The profile cannot be saved: \"" + home.iniFile() + "\" cannot be written: its disk is full.")
                .toStdString());
        EXPECT_EQ(dialogs.seen.value(2), "edit") << "the form stays open";
    }
    EXPECT_EQ(countAtBox, 0) << "a refused profile is not in the book";
    EXPECT_EQ(typedAtSecondSave, "FullDisk") << "what was typed is kept";
    ASSERT_EQ(book->count(), 1);
    EXPECT_EQ(book->at(0).description(), "FullDisk");
    w.reset();
    hux->connectionManager()->disconnect();
    hux.reset();
    // What a next start reads.
    const QVariantList stored
        = QSettings(home.iniFile(), QSettings::IniFormat).value("connectionAddressBook/addressList").toList();
    ASSERT_EQ(stored.size(), 1) << "the profile reached the disk";
    EXPECT_EQ(stored.value(0).toMap().value("description").toString(), "FullDisk");
    QMainApplicationWindow::setGeometryDelays(500, 1000);
    QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
}

} // namespace

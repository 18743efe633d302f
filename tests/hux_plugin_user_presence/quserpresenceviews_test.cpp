// The presence and inactivity windows on ticks the test gives (their own clocks stopped): the bar
// and the overdue count, the buttons and the shortcut, the countdown's ends, the stored place and
// the drag.

#include "quserinactivityview.h"
#include "quserpresenceview.h"

#include "fakehux.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

struct Windows
{
    Windows()
    {
        settings.init(dir.path());
        QSettingsLocal::setDirectory(dir.path());
        hux.settingsManager = &settings;
    }
    std::unique_ptr<QUserPresenceView> presence(int seconds)
    {
        auto view = std::make_unique<QUserPresenceView>(&hux, nullptr, seconds, QStringLiteral("dvr.7"));
        view->timer()->stop();
        return view;
    }
    std::unique_ptr<QUserInactivityView> inactivity(int seconds)
    {
        auto view = std::make_unique<QUserInactivityView>(&hux, nullptr, seconds);
        view->timer()->stop();
        return view;
    }
    void store(const QString& group, int x, int y)
    {
        std::unique_ptr<LocalSettingsInterface> g(settings.localSettings(group));
        g->setValue("posX", x);
        g->setValue("posY", y);
    }
    QPoint stored(const QString& group)
    {
        std::unique_ptr<LocalSettingsInterface> g(settings.localSettings(group));
        return QPoint(g->value("posX", -1).toInt(), g->value("posY", -1).toInt());
    }

    QTemporaryDir dir;
    QSettingsManager settings;
    FakeHux hux;
};

template <class V> QString text(V& view, const char* name)
{
    return qobject_cast<QLabel*>(view.control(QString::fromLatin1(name)))->text();
}

template <class V> QProgressBar* bar(V& view)
{
    return qobject_cast<QProgressBar*>(view.control("progressBar"));
}

int page(QUserPresenceView& view)
{
    return qobject_cast<QStackedWidget*>(view.control("stackedWidget"))->currentIndex();
}

QPushButton* numbered(QUserPresenceView& view, int n)
{
    return qobject_cast<QPushButton*>(view.control(QStringLiteral("pushButton%1").arg(n)));
}

} // namespace

TEST(UserPresenceView, TwoSecondsRunOutThenTheOverdueTimeCounts)
{
    Windows w;
    auto view = w.presence(2);
    QSignalSpy states(view.get(), &QUserPresenceView::userState);
    EXPECT_EQ(view->deviceId(), "dvr.7");
    EXPECT_EQ(text(*view, "infoLabel"), QStringLiteral("Press button %1 ...").arg(view->button()));
    EXPECT_TRUE(text(*view, "sectionLabel").endsWith(" - Checking user presence ..."));
    EXPECT_EQ(bar(*view)->maximum(), 20);
    EXPECT_EQ(bar(*view)->value(), 20);
    EXPECT_TRUE(view->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(view->windowFlags() & Qt::WindowStaysOnTopHint);
    for (int tick = 1; tick < 20; ++tick)
        view->onTimer();
    EXPECT_EQ(bar(*view)->value(), 1);
    EXPECT_EQ(states.count(), 0);
    // The prompt blinks: empty while (value / 5) is odd.
    EXPECT_EQ(text(*view, "infoLabel"), QStringLiteral("Press button %1 ...").arg(view->button()));
    view->onTimer();
    EXPECT_EQ(bar(*view)->value(), 0);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states[0][0].toInt(), 2);
    EXPECT_EQ(page(*view), 1);
    EXPECT_EQ(text(*view, "timeLabel"), "00:00:00");
    for (int tick = 0; tick < 10; ++tick)
        view->onTimer();
    EXPECT_EQ(text(*view, "timeLabel"), "00:00:01");
    for (int tick = 10; tick < 36000; ++tick)
        view->onTimer();
    EXPECT_EQ(view->overdueCount(), 36000);
    EXPECT_EQ(text(*view, "timeLabel"), "01:00:00");
    EXPECT_EQ(states.count(), 1) << "2 only once";
    view->onClose();
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states[1][0].toInt(), 0);
    EXPECT_TRUE(view->isHidden());
}

TEST(UserPresenceView, WrongButtonLeavesOnlyCloseAndTheShortcutAnswers)
{
    Windows w;
    auto view = w.presence(30);
    QSignalSpy states(view.get(), &QUserPresenceView::userState);
    const int right = view->button();
    const int wrong = right % 3 + 1;
    numbered(*view, wrong)->click();
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states[0][0].toInt(), 2);
    EXPECT_EQ(page(*view), 1);
    EXPECT_EQ(bar(*view)->value(), 0);
    // The numbered buttons are gone with their page; a second wrong one changes nothing.
    view->show();
    EXPECT_FALSE(numbered(*view, right)->isVisible());
    EXPECT_TRUE(view->control("closeButton")->isVisible());
    (wrong == 1 ? view->onButton1() : wrong == 2 ? view->onButton2() : view->onButton3());
    EXPECT_EQ(states.count(), 1);
    qobject_cast<QPushButton*>(view->control("closeButton"))->click();
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states[1][0].toInt(), 0);
    view->onClose();
    EXPECT_EQ(states.count(), 2) << "0 only once";

    auto second = w.presence(30);
    QSignalSpy secondStates(second.get(), &QUserPresenceView::userState);
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    QApplication::setActiveWindow(second.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.get()));
    QTest::keyClick(second->windowHandle(), Qt::Key(Qt::Key_0 + second->button()));
    // A shortcut clicks with the button's short animation.
    for (QDeadlineTimer deadline(5000); secondStates.isEmpty() && !deadline.hasExpired();)
        QTest::qWait(10);
    ASSERT_EQ(secondStates.count(), 1);
    EXPECT_EQ(secondStates[0][0].toInt(), 0);
    EXPECT_TRUE(second->isHidden());
}

TEST(UserInactivityView, CountdownEndsAndCancel)
{
    const struct
    {
        int seconds;
        int ticksBefore; // ticks that do not yet finish
        bool result;
    } rows[] = { { 30, 300, true }, { 0, 0, true }, { -1, 0, false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        Windows w;
        auto view = w.inactivity(row.seconds);
        QSignalSpy done(view.get(), &QUserInactivityView::finished);
        view->show();
        if (row.seconds == 30) {
            view->onTimer();
            EXPECT_EQ(text(*view, "timeLabel"), "00:00:29");
            for (int tick = 1; tick < row.ticksBefore; ++tick)
                view->onTimer();
            EXPECT_EQ(text(*view, "timeLabel"), "00:00:00");
            EXPECT_EQ(done.count(), 0);
        }
        view->onTimer();
        ASSERT_EQ(done.count(), 1);
        EXPECT_EQ(done[0][0].toBool(), row.result);
        EXPECT_TRUE(view->isHidden());
        EXPECT_FALSE(view->timer()->isActive());
        view->onTimer();
        EXPECT_EQ(done.count(), 1);
    }
    Windows w;
    auto view = w.inactivity(30);
    QSignalSpy done(view.get(), &QUserInactivityView::finished);
    view->onTimer();
    qobject_cast<QPushButton*>(view->control("closeButton"))->click();
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done[0][0].toBool());
}

TEST(UserPresenceWindows, StoredPlaceAndDragging)
{
    Windows w;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto view = w.presence(5);
        view->move(120, 80);
    }
    EXPECT_EQ(w.stored("userPresenceView"), QPoint(120, 80));

    // (0, 0) is not applied; a place off every screen is pulled inside.
    w.store("userInactivityView", 0, 0);
    {
        auto view = w.inactivity(5);
        view->move(33, 44);
    }
    EXPECT_EQ(w.stored("userInactivityView"), QPoint(33, 44));
    QPoint unplaced;
    {
        Windows fresh;
        unplaced = fresh.inactivity(5)->pos();
    }
    w.store("userInactivityView", 0, 0);
    EXPECT_EQ(w.inactivity(5)->pos(), unplaced) << "left where the system puts it";
    w.store("userInactivityView", 0, 250);
    EXPECT_EQ(w.inactivity(5)->pos(), QPoint(0, 250)) << "one coordinate not 0 is applied";
    w.store("userInactivityView", screen.right() + 5000, screen.bottom() + 5000);
    {
        auto view = w.inactivity(5);
        EXPECT_TRUE(screen.contains(view->frameGeometry()))
            << view->frameGeometry().x() << "," << view->frameGeometry().y();
    }

    // A press at the corner gives no offset, so moving does not drag; one inside does.
    auto view = w.presence(5);
    view->move(200, 200);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const QPoint corner = view->pos();
    QMouseEvent press(QEvent::MouseButtonPress, view->mapFromGlobal(corner), corner, Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &press);
    EXPECT_TRUE(view->dragOffset().isNull());
    QMouseEvent move(QEvent::MouseMove, QPoint(50, 50), corner + QPoint(50, 50), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(view.get(), &move);
    EXPECT_EQ(view->pos(), corner);
    const QPoint inside = view->pos() + QPoint(10, 10);
    QMouseEvent press2(
        QEvent::MouseButtonPress, QPoint(10, 10), inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &press2);
    EXPECT_EQ(view->dragOffset(), QPoint(10, 10));
    QMouseEvent move2(QEvent::MouseMove, QPoint(10, 10), inside + QPoint(30, 20), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &move2);
    EXPECT_EQ(view->pos(), corner + QPoint(30, 20));
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 10), inside + QPoint(30, 20), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &release);
    EXPECT_TRUE(view->dragOffset().isNull());
}

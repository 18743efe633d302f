// The archive control panel over a recording player: its buttons and slider drive the player, the
// player's state and speed show on the buttons and the label, the range buttons move the map range.

#include "archive/qhuxarchiveplayerview.h"

#include "interfaces/archiveinterface.h"
#include "assertcapture.h"
#include "interfaces/currentiteminterface.h"
#include "fakehux.h"
#include "interfaces/iconmanagerinterface.h"
#include "archive/qarchivecalendardialog.h"
#include "archive/qexportavidialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

class RecordingPlayer : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("recording"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        ranges << qMakePair(from, to);
        begin = from, end = to;
    }
    State state() const override { return current; }
    Speed playbackSpeed() const override { return speed; }
    void setPlaybackSpeed(Speed s) override { calls << QStringLiteral("speed %1").arg(s); }
    void stepForw() override { calls << QStringLiteral("stepForw"); }
    void stepBack() override { calls << QStringLiteral("stepBack"); }
    void playForw() override { calls << QStringLiteral("playForw"); }
    void playBack() override { calls << QStringLiteral("playBack"); }
    void fastPlayForw() override { calls << QStringLiteral("fastPlayForw"); }
    void fastPlayBack() override { calls << QStringLiteral("fastPlayBack"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void seek(qint64 time) override { calls << QStringLiteral("seek %1").arg(time); }
    qint64 minTime() const override { return begin - 86400000LL * 3; }
    qint64 maxTime() const override { return end + 86400000LL; }
    void tell(State s, Speed sp)
    {
        current = s;
        speed = sp;
        emit stateChanged();
    }

signals:
    void stateChanged();

public:
    qint64 begin = 0;
    qint64 end = 1000;
    State current = Stopped;
    Speed speed = 16;
    QStringList calls;
    QList<QPair<qint64, qint64>> ranges;
};

class Players : public ArchiveInterface
{
public:
    int playerCount() const override { return int(list.size()); }
    ArchivePlayerInterface* player(int index) override { return index >= 0 && index < list.size() ? list[index] : nullptr; }
    QObject* playerObject(int index) override { return index >= 0 && index < list.size() ? list[index] : nullptr; }
    QList<RecordingPlayer*> list;
};

// Icons by name and state, each a one-colour pixmap whose key names it.
class NamedIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int) override
    {
        const QString key = (state == 1 ? QStringLiteral("on_") : QString()) + name;
        auto it = made.find(key);
        if (it == made.end()) {
            QPixmap p(8, 8);
            p.fill(QColor::fromHsv((made.size() * 23) % 360, 255, 255));
            it = made.insert(key, QIcon(p));
        }
        return *it;
    }
    QPixmap pixmap(const QString& name, int state, int overlay) override { return icon(name, state, overlay).pixmap(8); }
    QString nameOf(const QIcon& icon) const
    {
        for (auto it = made.cbegin(); it != made.cend(); ++it)
            if (it->cacheKey() == icon.cacheKey())
                return it.key();
        return QString();
    }
    QHash<QString, QIcon> made;
};

class Current : public CurrentItemInterface
{
public:
    void setDevice(const QString&) override { }
    QString device() const override { return {}; }
    void setVideoChannel(const QString& name) override { channel = name; }
    QString videoChannel() const override { return channel; }
    void setBackChannel(const QString&) override { }
    QString backChannel() const override { return {}; }
    void setAlarmChannel(const QString&) override { }
    QString alarmChannel() const override { return {}; }
    QString channel;
};

class ViewHux : public FakeHux
{
public:
    IconManagerInterface* icons() override { return &iconSet; }
    CurrentItemInterface* current() override { return currentItem; }
    NamedIcons iconSet;
    CurrentItemInterface* currentItem = nullptr;
};

class PlayerViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        players.list = { &first, &second };
        hux.archiveService = &players;
    }
    RecordingPlayer first;
    RecordingPlayer second;
    Players players;
    ViewHux hux;
};

} // namespace

TEST_F(PlayerViewTest, APlayerNumberOutOfRangeFallsBackToTheFirst)
{
    const struct {
        int asked;
        int used;
        bool warned;
    } cases[] = { { 1, 1, false }, { 0, 0, false }, { 5, 0, false }, { -1, 0, true } };
    for (const auto& c : cases) {
        QAssertCapture asserts;
        QHuxArchivePlayerView view(&hux, c.asked);
        EXPECT_EQ(view.playerNo(), c.used) << c.asked;
        EXPECT_EQ(view.player(), players.list[c.used]) << c.asked;
        EXPECT_EQ(asserts.contains(QStringLiteral("Q_ASSERTL(m_playerNo >= 0)")), c.warned) << c.asked;
    }
}

TEST_F(PlayerViewTest, ButtonsAndSliderDriveThePlayer)
{
    QHuxArchivePlayerView view(&hux, 1);
    const struct {
        QToolButton* QHuxArchivePlayerView::*button;
        const char* call;
    } cases[] = {
        { &QHuxArchivePlayerView::stepBackButton, "stepBack" },
        { &QHuxArchivePlayerView::stepForwButton, "stepForw" },
        { &QHuxArchivePlayerView::playFastBackButton, "fastPlayBack" },
        { &QHuxArchivePlayerView::playBackButton, "playBack" },
        { &QHuxArchivePlayerView::stopButton, "stop" },
        { &QHuxArchivePlayerView::playForwButton, "playForw" },
        { &QHuxArchivePlayerView::playFastForwButton, "fastPlayForw" },
    };
    for (const auto& c : cases) {
        second.calls.clear();
        (view.*c.button)->click();
        EXPECT_EQ(second.calls, QStringList { QLatin1String(c.call) }) << c.call;
    }
    EXPECT_TRUE(first.calls.isEmpty()) << "only the view's own player";
    second.calls.clear();
    const int speeds[] = { 2, 4, 8, 16, 32, 64, 128 };
    for (int position = 0; position < 7; ++position)
        view.playbackSpeedSlider->setValue(position);
    QStringList expected;
    for (int position = 0; position < 7; ++position)
        expected << QStringLiteral("speed %1").arg(speeds[position]);
    // The slider starts at 3 (the player's 1x); from 0 upwards every position is a move and a call.
    EXPECT_EQ(second.calls, expected);
    second.calls.clear();
    view.setPlaybackSpeed(7);
    view.setPlaybackSpeed(-1);
    EXPECT_TRUE(second.calls.isEmpty());
}

TEST_F(PlayerViewTest, TheStateMarksOneButtonAndTheSpeedShowsOnTheLabel)
{
    QHuxArchivePlayerView view(&hux, 0);
    NamedIcons& icons = hux.iconSet;
    EXPECT_EQ(icons.nameOf(view.stopButton->icon()), QStringLiteral("on_stop"));
    EXPECT_EQ(icons.nameOf(view.playForwButton->icon()), QStringLiteral("play_forw"));
    const struct {
        ArchivePlayerInterface::State state;
        QToolButton* QHuxArchivePlayerView::*marked;
    } cases[] = {
        { ArchivePlayerInterface::PlayForw, &QHuxArchivePlayerView::playForwButton },
        { ArchivePlayerInterface::PlayBack, &QHuxArchivePlayerView::playBackButton },
        { ArchivePlayerInterface::StepForw, &QHuxArchivePlayerView::stepForwButton },
        { ArchivePlayerInterface::StepBack, &QHuxArchivePlayerView::stepBackButton },
        { ArchivePlayerInterface::FastPlayForw, &QHuxArchivePlayerView::playFastForwButton },
        { ArchivePlayerInterface::FastPlayBack, &QHuxArchivePlayerView::playFastBackButton },
        { ArchivePlayerInterface::Stopped, &QHuxArchivePlayerView::stopButton },
        { ArchivePlayerInterface::Error, nullptr },
    };
    QToolButton* QHuxArchivePlayerView::*all[] = { &QHuxArchivePlayerView::playForwButton,
        &QHuxArchivePlayerView::playBackButton, &QHuxArchivePlayerView::stepForwButton,
        &QHuxArchivePlayerView::stepBackButton, &QHuxArchivePlayerView::playFastForwButton,
        &QHuxArchivePlayerView::playFastBackButton, &QHuxArchivePlayerView::stopButton };
    for (const auto& c : cases) {
        first.tell(c.state, 16);
        for (auto button : all) {
            const bool on = icons.nameOf((view.*button)->icon()).startsWith(QStringLiteral("on_"));
            EXPECT_EQ(on, button == c.marked) << int(c.state) << " " << qPrintable((view.*button)->objectName());
        }
    }

    const struct {
        int speed;
        int position;
        const char* label;
    } speeds[] = { { 2, 0, "0.1x" }, { 4, 1, "0.2x" }, { 8, 2, "0.5x" }, { 16, 3, "1x" }, { 32, 4, "2x" },
        { 64, 5, "4x" }, { 128, 6, "8x" }, { 24, 6, "8x" }, { 0, 6, "8x" } };
    for (const auto& s : speeds) {
        first.tell(ArchivePlayerInterface::PlayForw, s.speed);
        EXPECT_EQ(view.playbackSpeedSlider->value(), s.position) << s.speed;
        EXPECT_EQ(view.playbackSpeedLabel->text(), QLatin1String(s.label)) << s.speed;
    }
}

TEST_F(PlayerViewTest, RangeButtonsMoveAndExtendTheMapRange)
{
    QHuxArchivePlayerView view(&hux, 0);
    const struct {
        QToolButton* QHuxArchivePlayerView::*button;
        qint64 begin, end;
        bool asked;
        qint64 newBegin, newEnd;
    } cases[] = {
        { &QHuxArchivePlayerView::extendMapRangeButtonWidget, 0, 1000, true, -200, 1200 },
        { &QHuxArchivePlayerView::extendMapRangeButtonWidget, 0, 4, false, 0, 0 },
        { &QHuxArchivePlayerView::nextButton, 1000, 1003, true, 1000, 1003 },
        { &QHuxArchivePlayerView::nextButton, 0, 4000, true, 1000, 5000 },
        { &QHuxArchivePlayerView::prevButton, 0, 4000, true, -1000, 3000 },
        { &QHuxArchivePlayerView::prevButton, 10, 17, true, 9, 16 },
    };
    for (const auto& c : cases) {
        first.begin = c.begin, first.end = c.end;
        first.ranges.clear();
        (view.*c.button)->click();
        ASSERT_EQ(first.ranges.size(), c.asked ? 1 : 0) << c.begin << " " << c.end;
        if (c.asked) {
            EXPECT_EQ(first.ranges[0].first, c.newBegin) << c.begin << " " << c.end;
            EXPECT_EQ(first.ranges[0].second, c.newEnd) << c.begin << " " << c.end;
        }
    }

    // All day: local midnight of today to one day of milliseconds later.
    first.ranges.clear();
    const QDate before = QDate::currentDate();
    view.showAllDayButton->click();
    const QDate after = QDate::currentDate();
    ASSERT_EQ(first.ranges.size(), 1);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(first.ranges[0].first);
    EXPECT_TRUE(start.date() == before || start.date() == after);
    EXPECT_EQ(start.time(), QTime(0, 0));
    EXPECT_EQ(first.ranges[0].second - first.ranges[0].first, 86400000);
}

TEST_F(PlayerViewTest, AHighViewTurnsTheControlsVerticalOnce)
{
    // Inside a window, as in a dock: the window's size is the view's, whatever the controls need.
    QWidget window;
    window.resize(1000, 1000);
    QHuxArchivePlayerView& view = *new QHuxArchivePlayerView(&hux, 0, &window);
    auto* layout = qobject_cast<QBoxLayout*>(view.archiveControlsWidget->layout());
    ASSERT_TRUE(layout);
    const struct {
        int width, height;
        bool vertical;
    } steps[] = { { 800, 100, false }, { 300, 300, false }, { 200, 600, true }, { 400, 400, true },
        { 300, 301, true }, { 900, 120, false }, { 500, 500, false } };
    window.show();
    for (const auto& s : steps) {
        view.resize(s.width, s.height);
        QApplication::processEvents();
        ASSERT_EQ(view.size(), QSize(s.width, s.height));
        EXPECT_EQ(view.isVertical(), s.vertical) << s.width << "x" << s.height;
        EXPECT_EQ(layout->direction(), s.vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight)
            << s.width << "x" << s.height;
    }
    // A vertical view stacks its groups: message, steps, plays, speed one below the other; each
    // group keeps its own buttons side by side.
    view.resize(200, 900);
    QApplication::processEvents();
    const auto y = [&](QWidget* w) { return w->mapTo(&view, QPoint()).y(); };
    EXPECT_LT(y(view.archiveMessageLabel), y(view.stepBackButton));
    EXPECT_LT(y(view.stepBackButton), y(view.playBackButton));
    EXPECT_LT(y(view.playBackButton), y(view.playbackSpeedSlider));
    EXPECT_LT(y(view.playbackSpeedSlider), y(view.showAllDayButton));
    EXPECT_EQ(y(view.playBackButton), y(view.stopButton));
    view.resize(900, 200);
    QApplication::processEvents();
    EXPECT_EQ(y(view.stepBackButton), y(view.nextButton)) << "one row again";
}

TEST_F(PlayerViewTest, ExportWithoutACurrentCameraWarnsAndKeepsPlaying)
{
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(0);
    QHuxArchivePlayerView view(&hux, 0);
    Current current;
    for (CurrentItemInterface* item : { static_cast<CurrentItemInterface*>(nullptr), static_cast<CurrentItemInterface*>(&current) }) {
        hux.currentItem = item;
        view.exportAvi();
    }
    EXPECT_EQ(boxes, QStringList({ "Warning!: Current camera is not set!", "Warning!: Current camera is not set!" }));
    EXPECT_TRUE(first.calls.isEmpty());
    EXPECT_EQ(view.exportDialog(), nullptr);

    // With a camera: the player stops and the one dialog is made and kept.
    current.channel = QStringLiteral("video..live..0..srv1..0");
    view.exportAvi();
    EXPECT_EQ(first.calls, QStringList { QStringLiteral("stop") });
    QExportAviDialog* dialog = view.exportDialog();
    ASSERT_NE(dialog, nullptr);
    view.exportAvi();
    EXPECT_EQ(view.exportDialog(), dialog);
}

TEST_F(PlayerViewTest, CalendarAndGoToSetTheRangeAndThePosition)
{
    QHuxArchivePlayerView view(&hux, 0);
    first.begin = QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    first.end = first.begin + 2 * 86400000LL;
    QList<QPair<qint64, qint64>> shown;
    QTimer closer;
    bool accept = true;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* calendar = qobject_cast<QArchiveCalendarDialog*>(QApplication::activeModalWidget())) {
            shown << qMakePair(calendar->startTime(), calendar->endTime());
            accept ? calendar->accept() : calendar->reject();
        } else if (auto* goTo = qobject_cast<QArchiveDateTimeDialog*>(QApplication::activeModalWidget())) {
            accept ? goTo->accept() : goTo->reject();
        }
    });
    closer.start(0);

    // The calendar opens on the map range, stops the player and sets what it was accepted with.
    view.calendarButton->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(first.calls, QStringList { QStringLiteral("stop") });
    ASSERT_EQ(first.ranges.size(), 1);
    EXPECT_EQ(first.ranges[0], shown[0]);
    EXPECT_NE(shown[0].first, 0);
    accept = false;
    view.calendarButton->click();
    EXPECT_EQ(first.ranges.size(), 1) << "a rejected calendar changes nothing";

    // Go to seeks to the time the dialog keeps.
    first.calls.clear();
    accept = true;
    view.goTo();
    ASSERT_NE(QArchiveDateTimeDialog::lastTime, 0);
    EXPECT_EQ(first.calls, QStringList { QStringLiteral("seek %1").arg(QArchiveDateTimeDialog::lastTime) });
    accept = false;
    view.goTo();
    EXPECT_EQ(first.calls.size(), 1);
}

#include "qhuxarchiveplayerview_test.moc"

// The archive time bar over the engine's own video channels and archive maps in its object
// registry, a device register that lists archive cameras per player, and a player that records
// what the bar asks of it: row layout, the mouse, the cursor and its message, the container, and the
// hover preview against a snapshot provider on an engine thread.
#include "interfaces/archiveinterface.h"
#include "archive/qcorearchivemap.h"
#include "assertcapture.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakesnapshotobject.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "general/qgeneralmessages.h"
#include "guitestkit.h"
#include "archive/qarchmapbar.h"
#include "archive/qarchmappreviewwidget.h"
#include "archive/qarchmapwidget.h"
#include "services/qactionmanager.h"
#include "qbookmarkactionrequest.h"
#include "archive/qhuxarchiveplayerview.h"
#include "services/qviewmanager.h"
#include "channels/qchannelinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qcoretaskscheduler3.h"
#include "interfaces/iftask.h"
#include "objects/qiomanager.h"
#include "qnotify.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "texts/qtimestamp.h"
#include "channels/qvideochannel.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolTip>
#include <QtCore/QTimer>

#include <future>
#include <memory>
#include <vector>

namespace {

const qint64 T0 = 1700000000000LL;

QString archName(const QString& device, int number, int player = 0)
{
    return QChannelInfo(device, QStringLiteral("video"), number, player).name();
}

// A player that keeps its map range, state and cursor as the test sets them and records requests.
class BarPlayer : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT
    Q_INTERFACES(ArchivePlayerInterface)

public:
    QString name() const override { return QStringLiteral("bar"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        ranges << qMakePair(from, to);
        if (from >= to)
            return;
        begin = from, end = to;
        emit mapRangeChanged(from, to);
    }
    State state() const override { return current; }
    qint64 currentTime() const override { return cursor; }
    bool isSyncing() const override { return syncing; }
    void seek(qint64 time) override { seeks << time; }
    QList<ArchivePlayerEvent> events(const QString& channel) const override
    {
        QList<ArchivePlayerEvent> result;
        for (const ArchivePlayerEvent& e : list)
            if (e.channel == channel)
                result << e;
        return result;
    }
    void tell(State s)
    {
        current = s;
        emit stateChanged();
    }

signals:
    void mapRangeChanged(qint64, qint64);
    void stateChanged();
    void syncingChanged();
    void eventListChanged();

public:
    qint64 begin = T0;
    qint64 end = T0 + 1000000;
    State current = Stopped;
    qint64 cursor = 0;
    bool syncing = false;
    QList<QPair<qint64, qint64>> ranges;
    QList<qint64> seeks;
    QList<ArchivePlayerEvent> list;
};

class BarArchive : public QObject, public ArchiveInterface
{
    Q_OBJECT
    Q_INTERFACES(ArchiveInterface)

public:
    int playerCount() const override { return int(players.size()); }
    ArchivePlayerInterface* player(int i) override { return i >= 0 && i < players.size() ? players[i] : nullptr; }
    QObject* playerObject(int i) override { return i >= 0 && i < players.size() ? players[i] : nullptr; }
    QList<BarPlayer*> players;
};

class BarCurrent : public QObject, public CurrentItemInterface
{
    Q_OBJECT

public:
    void setDevice(const QString&) override { }
    QString device() const override { return {}; }
    void setVideoChannel(const QString& name) override
    {
        channel = name;
        emit videoChannelChanged();
    }
    QString videoChannel() const override { return channel; }
    void setBackChannel(const QString&) override { }
    QString backChannel() const override { return {}; }
    void setAlarmChannel(const QString&) override { }
    QString alarmChannel() const override { return {}; }
    QString channel;

signals:
    void videoChannelChanged();
};

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& fallback) const override { return values.value(name, fallback); }
    QHash<QString, QVariant> values;
};

// A device whose cameras are recorded in every archive.
class ArchiveDevice : public FakeDevice
{
public:
    ArchiveDevice(FakeDeviceManager* manager, const QString& id, QList<int> cameras)
        : FakeDevice(manager, id)
        , m_cameras(std::move(cameras))
    {
    }
    QStringList channelObjects(const QString& type, int archiveIndex, bool) const override
    {
        QStringList names;
        if (type == QLatin1String("video") && archiveIndex >= 0)
            for (int n : m_cameras)
                names << archName(id(), n, archiveIndex);
        return names;
    }

private:
    QList<int> m_cameras;
};

// The register's listing, texts and change notifier over those devices.
class BarDevices : public FakeDeviceManager
{
public:
    using FakeDeviceManager::channelName;
    void add(const QString& id, const QString& text, QList<int> cameras)
    {
        order << id;
        texts[id] = text;
        made[id] = QIfPtr<ArchiveDevice>(new ArchiveDevice(this, id, cameras));
    }
    QStringList enabledDevices() const override { return order; }
    bool device(const QString& id, IfDeviceInfo** out) override
    {
        if (!out || !made.contains(id))
            return FakeDeviceManager::device(id, out);
        *out = made[id].get();
        (*out)->addRef();
        return true;
    }
    QString deviceText(const QString& id) const override { return texts.value(id); }
    QString channelName(const QString& object) const override { return titles.value(object); }
    IfNotify* notifier() override { return &notify; }

    QStringList order;
    QHash<QString, QString> texts;
    QHash<QString, QString> titles;
    QHash<QString, QIfPtr<ArchiveDevice>> made;
    QNotify notify;
};

// One small pixmap per icon, so that markers have a place to be found at.
class BarIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString&, int, int) override
    {
        QPixmap p(16, 16);
        p.fill(Qt::yellow);
        return QIcon(p);
    }
    QPixmap pixmap(const QString& name, int state, int overlay) override { return icon(name, state, overlay).pixmap(16); }
};

// The bookmark actions as the bookmarks plugin would offer them: every name is made, and recorded.
class BookmarkActions : public ActionManagerInterface
{
public:
    bool listCategories(QDomNode&) override { return false; }
    bool addCategory(const QString&, const QString&, const QString&) override { return false; }
    bool removeCategory(const QString&) override { return false; }
    bool listActions(QDomNode&, const QString&, unsigned) override { return false; }
    bool listActions(QDomNode&) override { return false; }
    bool addFactory(const QString&, const QString&, const QString&, const QString&, ActionFactoryInterface*) override
    {
        return false;
    }
    bool removeFactory(const QString&) override { return false; }
    bool hasFactory(const QString& name) override { return name.startsWith("Bookmark"); }
    QAction* createAction(QObject* parent, const QString& name, const QContextData& context) override
    {
        made << name;
        contexts << context;
        return new QAction(name, parent);
    }
    QString actionText(const QString&) override { return {}; }
    QString actionIcon(const QString&) override { return {}; }
    bool invokeAction(const QString&) override { return false; }
    QStringList made;
    QList<QContextData> contexts;
};

class BarHux : public FakeHux
{
public:
    IconManagerInterface* icons() override { return &iconSet; }
    BarIcons iconSet;
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return gui; }
    CurrentItemInterface* current() override { return currentItem; }
    CmdLineInterface* cmdLine() override { return &options; }
    IfApp* coreApp = nullptr;
    IfTaskScheduler* gui = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    Options options;
};

class ArchMapWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.setDevices(&devices);
        engine.setObjects(&objects);
        hux.coreApp = &engine;
        hux.gui = &gui;
        hux.currentItem = &current;
        archive.players = { &first, &second };
        devices.add(QStringLiteral("dev1"), QStringLiteral("North"), { 1, 2 });
        devices.add(QStringLiteral("dev2"), QString(), { 4 });
        for (const QString& name : { archName("dev1", 1), archName("dev1", 2), archName("dev2", 4) })
            addCamera(name);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < channels.size(); ++i)
            channels[i]->stream(0)->encRelease(&consumers[i]);
        engine.setObjects(nullptr);
        engine.setDevices(nullptr);
    }
    void addCamera(const QString& name)
    {
        auto channel = QIfPtr<QVideoChannel>(new QVideoChannel(&engine, name));
        ASSERT_TRUE(channel->setStreamCount(1));
        ASSERT_TRUE(objects.registerObject(name, static_cast<IfVideoChannel*>(channel.get())));
        channels.push_back(channel);
    }
    // A display takes the camera's stream: its row is shown.
    void watch(int camera) { ASSERT_TRUE(channels[size_t(camera)]->stream(0)->encActivate(&consumers[size_t(camera)], 0, 0)); }
    void unwatch(int camera) { channels[size_t(camera)]->stream(0)->encRelease(&consumers[size_t(camera)]); }
    std::unique_ptr<QArchMapBarWidget> makeBar(int width = 1000, int height = 200)
    {
        auto bar = std::make_unique<QArchMapBarWidget>(&hux);
        bar->setDevices(&devices);
        bar->setArchive(&archive);
        bar->setObjects(&objects);
        bar->setPlayer(0);
        bar->resize(width, height);
        bar->setAvailableSize(height - 1);
        bar->onDeviceChanged();
        return bar;
    }
    static void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, pos, w->mapToGlobal(pos), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
            modifiers);
        QApplication::sendEvent(w, &event);
    }
    static void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button)
    {
        send(w, QEvent::MouseButtonPress, from, button);
        send(w, QEvent::MouseMove, (from + to) / 2, button);
        send(w, QEvent::MouseMove, to, button);
        send(w, QEvent::MouseButtonRelease, to, button);
    }
    static void wheel(QWidget* w, int delta, QPointF at = QPointF(500, 50))
    {
        QWheelEvent event(at, QPointF(w->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }

    GuiTestHome home;
    FakeApp engine;
    BarDevices devices;
    QCoreObjectManager objects;
    QCoreTaskScheduler2 gui;
    BarCurrent current;
    BarPlayer first;
    BarPlayer second;
    BarArchive archive;
    BarHux hux;
    std::vector<QIfPtr<QVideoChannel>> channels;
    int consumers[3] = {};
};

TEST_F(ArchMapWidgetTest, RowsShareTheHeightWithTheCurrentCameraTallest)
{
    watch(0);
    watch(1);
    current.setVideoChannel(archName("dev1", 2));
    auto bar = makeBar(1000, 200);
    bar->setAvailableSize(200);
    // dev1: header and two cameras; dev2's camera is shown by no display, so its header goes too.
    ASSERT_EQ(bar->bars().size(), 5);
    EXPECT_EQ(bar->bars()[0]->title(), "North");
    EXPECT_EQ(bar->bars()[3]->title(), "?");
    EXPECT_EQ(bar->bars()[1]->channelObject(), archName("dev1", 1));
    EXPECT_EQ(bar->bars()[0]->layoutRect(), QRect(0, 0, 1000, 14));
    EXPECT_EQ(bar->bars()[1]->layoutRect(), QRect(0, 15, 1000, 86));
    EXPECT_EQ(bar->bars()[2]->layoutRect(), QRect(0, 102, 1000, 98));
    EXPECT_TRUE(bar->bars()[3]->layoutRect().isEmpty());
    EXPECT_TRUE(bar->bars()[4]->layoutRect().isEmpty());
    EXPECT_EQ(bar->minimumHeight(), 201);
    EXPECT_EQ(bar->barAt(QPoint(10, 101)), 1) << "a row reaches one pixel below itself";
    EXPECT_EQ(bar->barAt(QPoint(10, 150)), 2);

    // Only the current camera shown: one header and one row of 185 pixels, not highlighted.
    unwatch(0);
    QList<QPoint> asked;
    QObject::connect(bar.get(), &QArchMapBarWidget::ensureVisibleSelectedBarAt, [&](const QPoint& p) { asked << p; });
    bar->doLayout();
    EXPECT_TRUE(bar->bars()[1]->layoutRect().isEmpty());
    EXPECT_EQ(bar->bars()[2]->layoutRect(), QRect(0, 15, 1000, 185));
    EXPECT_EQ(bar->minimumHeight(), 15 + 186);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QPoint(0, 15 + 185 / 2));
    // Another current camera: the rows change with it.
    watch(0);
    current.setVideoChannel(archName("dev1", 1));
    EXPECT_EQ(bar->bars()[1]->layoutRect(), QRect(0, 15, 1000, 98));
}

TEST_F(ArchMapWidgetTest, ThePaintedRowsShowTheMapWithGapsAndTheCursor)
{
    watch(0);
    auto map = QIfPtr<QCoreArchiveMap>(new QCoreArchiveMap(&engine, QStringLiteral("map..arch..0..dev1..1")));
    ASSERT_TRUE(objects.registerObject(QStringLiteral("map..arch..0..dev1..1"), map.get()));
    // Green for the first half of the shown range, nothing after.
    std::vector<quint32> colours(1500, 0u);
    for (int i = 0; i < 750; ++i)
        colours[size_t(i)] = 0xff00ff00u;
    map->setData(T0, T0 + 1000000, T0, T0 + 1000000, colours.data(), 1500);
    first.cursor = T0 + 700000;
    auto bar = makeBar(1000, 100);
    QCoreApplication::sendPostedEvents();
    const QImage image = bar->grab().toImage();
    const QRect row = bar->bars()[1]->layoutRect();
    ASSERT_FALSE(row.isEmpty());
    const int y = row.center().y();
    EXPECT_EQ(image.pixel(300, y), 0xff00ff00u);
    EXPECT_EQ(image.pixel(900, y), 0xff0000c4u) << "the gap's colour";
    EXPECT_EQ(QColor(image.pixel(700, y)), QColor(Qt::white)) << "the cursor";
    EXPECT_EQ(image.pixel(5, 5), QColor(32, 32, 32).rgb()) << "the header";
    EXPECT_EQ(image.pixel(500, 99), QColor(Qt::black).rgb()) << "below the rows";

    // Turned: time runs downwards, the rows stack from the right edge.
    bar->resize(100, 1000);
    bar->setOrientation(Qt::Vertical);
    bar->setAvailableSize(99);
    const QImage turned = bar->grab().toImage();
    const int x = 100 - 1 - bar->bars()[1]->layoutRect().center().y();
    EXPECT_EQ(turned.pixel(x, 300), 0xff00ff00u);
    EXPECT_EQ(turned.pixel(x, 900), 0xff0000c4u);
    EXPECT_EQ(QColor(turned.pixel(x, 700)), QColor(Qt::white)) << "the cursor across the rows";
    EXPECT_EQ(turned.pixel(100 - 1 - 5, 5), QColor(32, 32, 32).rgb()) << "the header at the right edge";
}

TEST_F(ArchMapWidgetTest, ClicksDragsAndTheWheelAskThePlayer)
{
    watch(0);
    watch(1);
    auto bar = makeBar(1000, 200);
    const int y = bar->bars()[1]->layoutRect().center().y();
    // One pixel is 1000 ms.
    ASSERT_EQ(bar->xToTime(250), T0 + 250000);
    ASSERT_EQ(bar->timeToX(T0 + 250000), 250);

    // A click (release within 5 pixels) makes the camera current and seeks.
    drag(bar.get(), QPoint(250, y), QPoint(254, y), Qt::LeftButton);
    EXPECT_EQ(current.channel, archName("dev1", 1));
    EXPECT_EQ(first.seeks, QList<qint64> { T0 + 250000 });
    EXPECT_TRUE(first.ranges.isEmpty());
    // Next to an event marker a click seeks to the marker's time.
    ArchivePlayerEvent event;
    event.startTime = T0 + 600000;
    event.endTime = T0 + 610000;
    event.channel = archName("dev1", 1);
    event.text = QStringLiteral("motion");
    first.list << event;
    bar->setEventsForMapBars();
    bar->grab();
    drag(bar.get(), QPoint(603, y), QPoint(603, y), Qt::LeftButton);
    EXPECT_EQ(first.seeks.last(), T0 + 600000);

    const struct {
        Qt::MouseButton button;
        qint64 length;
        int from, to;
        QList<QPair<qint64, qint64>> asked;
    } drags[] = {
        // Left drags zoom to the dragged range, either way; one of 1000 ms or less does nothing.
        { Qt::LeftButton, 1000000, 100, 300, { { T0 + 100000, T0 + 300000 } } },
        { Qt::LeftButton, 1000000, 300, 100, { { T0 + 100000, T0 + 300000 } } },
        { Qt::LeftButton, 100000, 100, 110, {} },
        { Qt::LeftButton, 100000, 100, 111, { { T0 + 10000, T0 + 11100 } } },
        // Right drags shift by steps of more than 30 pixels; to the right goes into the past.
        { Qt::RightButton, 1000000, 500, 530, {} },
        { Qt::RightButton, 1000000, 500, 600, { { T0 - 50000, T0 + 950000 }, { T0 - 100000, T0 + 900000 } } },
        { Qt::RightButton, 1000000, 600, 500, { { T0 + 50000, T0 + 1050000 }, { T0 + 100000, T0 + 1100000 } } },
    };
    for (const auto& d : drags) {
        first.begin = T0, first.end = T0 + d.length;
        bar->setPlayer(1);
        bar->setPlayer(0);
        first.ranges.clear();
        drag(bar.get(), QPoint(d.from, y), QPoint(d.to, y), d.button);
        EXPECT_EQ(first.ranges, d.asked) << d.button << " " << d.from << "->" << d.to;
    }

    // A wheel notch takes a tenth from each side; a step that leaves 1000 ms or less is ignored.
    first.begin = T0, first.end = T0 + 1000000;
    bar->setPlayer(1);
    bar->setPlayer(0);
    first.ranges.clear();
    wheel(bar.get(), 120);
    wheel(bar.get(), -240);
    EXPECT_EQ(first.ranges, (QList<QPair<qint64, qint64>> { { T0 + 100000, T0 + 900000 }, { T0 - 60000, T0 + 1060000 } }));
    first.begin = T0, first.end = T0 + 1200;
    bar->setPlayer(1);
    bar->setPlayer(0);
    first.ranges.clear();
    wheel(bar.get(), 120);
    EXPECT_TRUE(first.ranges.isEmpty());

    // Away from the middle the time under the pointer stays where it is: each side gives or takes
    // in proportion to its share.
    const struct {
        int x;
        int delta;
        QPair<qint64, qint64> asked;
    } wheels[] = {
        { 250, 120, { T0 + 50000, T0 + 850000 } },
        { 250, -120, { T0 - 50000, T0 + 1150000 } },
        { 0, 120, { T0, T0 + 800000 } },
        { 1000, 120, { T0 + 200000, T0 + 1000000 } },
    };
    for (const auto& w : wheels) {
        first.begin = T0, first.end = T0 + 1000000;
        bar->setPlayer(1);
        bar->setPlayer(0);
        first.ranges.clear();
        const qint64 under = bar->xToTime(w.x);
        wheel(bar.get(), w.delta, QPointF(w.x, y));
        ASSERT_EQ(first.ranges.size(), 1) << w.x;
        EXPECT_EQ(first.ranges[0], w.asked) << w.x << " " << w.delta;
        const qint64 kept = first.ranges[0].first
            + (first.ranges[0].second - first.ranges[0].first) * (under - T0) / 1000000;
        EXPECT_EQ(kept, under) << w.x;
    }
}

TEST_F(ArchMapWidgetTest, TheVerticalBarRunsTimeDownwardsWithRowsFromTheRight)
{
    watch(0);
    watch(1);
    auto bar = makeBar(200, 1000);
    bar->setOrientation(Qt::Vertical);
    bar->resize(200, 1000);
    bar->setAvailableSize(199);
    EXPECT_EQ(bar->rowArea(), QRect(0, 0, 1000, 200));
    // Widget (X, Y) is row (Y, W - X): the header is at the right edge.
    EXPECT_EQ(bar->rowTransform().inverted().map(QPoint(150, 400)), QPoint(400, 50));
    EXPECT_EQ(bar->barAt(QPoint(195, 10)), 0);
    EXPECT_EQ(bar->minimumWidth(), 15 + 92 + 92);
    const int rowY = bar->bars()[2]->layoutRect().center().y();
    drag(bar.get(), QPoint(200 - rowY, 300), QPoint(200 - rowY, 302), Qt::LeftButton);
    EXPECT_EQ(current.channel, archName("dev1", 2));
    EXPECT_EQ(first.seeks, QList<qint64> { T0 + 300000 });
}

TEST_F(ArchMapWidgetTest, TheCursorFollowsThePlayerAndItsMessage)
{
    auto bar = makeBar();
    QStringList messages;
    QObject::connect(bar.get(), &QArchMapBarWidget::showMessage, [&](const QString& m) { messages << m; });

    // Playing runs the poll; a tick emits only a changed text.
    first.cursor = T0 + 10000;
    first.tell(ArchivePlayerInterface::PlayForw);
    EXPECT_TRUE(bar->isCursorTimerActive());
    EXPECT_EQ(bar->cursorTime(), T0 + 10000);
    EXPECT_EQ(messages, QStringList { QTimestamp::toTimeString(T0 + 10000) });
    bar->cursorTick();
    EXPECT_EQ(messages.size(), 1);
    first.cursor = T0 + 12000;
    bar->cursorTick();
    EXPECT_EQ(messages.last(), QTimestamp::toTimeString(T0 + 12000));
    // While syncing the tick moves the cursor but keeps the text.
    first.syncing = true;
    first.cursor = T0 + 14000;
    bar->cursorTick();
    EXPECT_EQ(bar->cursorTime(), T0 + 14000);
    EXPECT_EQ(messages.size(), 2);
    bar->onSyncingChanged();
    EXPECT_EQ(messages.last(), "Waiting for data ...");
    first.syncing = false;
    // Error keeps the timer as it was; a step or Stopped ends it.
    first.tell(ArchivePlayerInterface::Error);
    EXPECT_EQ(messages.last(), "Error !");
    EXPECT_TRUE(bar->isCursorTimerActive());
    first.tell(ArchivePlayerInterface::StepForw);
    EXPECT_FALSE(bar->isCursorTimerActive());
    first.tell(ArchivePlayerInterface::FastPlayBack);
    EXPECT_TRUE(bar->isCursorTimerActive());
    first.tell(ArchivePlayerInterface::Stopped);
    EXPECT_FALSE(bar->isCursorTimerActive());

    // A cursor outside the target range recentres it with the same length.
    first.ranges.clear();
    bar->setCursorTime(T0 + 5000000);
    EXPECT_EQ(first.ranges, (QList<QPair<qint64, qint64>> { { T0 + 4500000, T0 + 5500000 } }));
    bar->setCursorTime(T0 + 5100000);
    EXPECT_EQ(first.ranges.size(), 1) << "inside the new range";
    // Peers' times at the ends of the scale do not overflow.
    bar->setCursorTime(std::numeric_limits<qint64>::max());
    EXPECT_LT(first.ranges.last().first, first.ranges.last().second);
}

TEST_F(ArchMapWidgetTest, WithoutARangeTheFirstPaintAsksForTheDayEndingAnHourAhead)
{
    first.begin = first.end = 0;
    auto bar = makeBar();
    first.ranges.clear();
    const QDateTime now = QDateTime::currentDateTime();
    bar->grab();
    const qint64 hour = QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::LocalTime).toMSecsSinceEpoch();
    ASSERT_FALSE(first.ranges.isEmpty());
    // The hour may turn between the two readings.
    const qint64 end = first.ranges[0].second;
    EXPECT_TRUE(end == hour + 3600000 || end == hour + 7200000) << end - hour;
    EXPECT_EQ(first.ranges[0].second - first.ranges[0].first, 86400000);

    // Without player nothing is asked and the rows show no range.
    QAssertCapture asserts;
    QArchMapBarWidget alone(&hux);
    alone.setArchive(nullptr);
    alone.setPlayer(0);
    alone.grab();
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(archive)")));
    EXPECT_EQ(alone.playerIndex(), -1);
}

TEST_F(ArchMapWidgetTest, ARightClickOffersTheBookmarkActionsOfTheRow)
{
    watch(0);
    auto map = QIfPtr<QCoreArchiveMap>(new QCoreArchiveMap(&engine, QStringLiteral("map..arch..0..dev1..1")));
    ASSERT_TRUE(objects.registerObject(QStringLiteral("map..arch..0..dev1..1"), map.get()));
    QArchiveMapRecord mark;
    mark.time = T0 + 400000;
    mark.text1 = QStringLiteral("door open");
    mark.text2 = QStringLiteral("anna");
    map->setRecordedInfo(T0, T0 + 1000000, { mark });
    BookmarkActions actions;
    hux.actionManager = &actions;
    auto bar = makeBar(1000, 100);
    QCoreApplication::sendPostedEvents();
    bar->grab();
    const int y = bar->bars()[1]->layoutRect().bottom() - 5;
    // Each menu that opens is closed at once.
    int menus = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++menus;
            menu->close();
        }
    });
    closer.start(0);
    const QString cam = archName("dev1", 1);

    drag(bar.get(), QPoint(200, y), QPoint(200, y), Qt::RightButton);
    EXPECT_EQ(actions.made, QStringList { "BookmarkAdd." + cam });
    EXPECT_EQ(actions.contexts.last().value("bookmarkTime").toLongLong(), T0 + 200000);
    // On the marker: edit and remove, with the bookmark's fields.
    const int x = bar->timeToX(mark.time);
    drag(bar.get(), QPoint(x, y), QPoint(x + 2, y), Qt::RightButton);
    EXPECT_EQ(actions.made.mid(1), (QStringList { "BookmarkEdit." + cam, "BookmarkRemove." + cam }));
    EXPECT_EQ(actions.contexts.last().value("bookmarkTime").toLongLong(), mark.time);
    EXPECT_EQ(actions.contexts.last().value("bookmarkDescription").toString(), "door open");
    EXPECT_TRUE(actions.contexts.last().value("bookmarkPrivate").toBool());
    EXPECT_EQ(menus, 2);
    // A drag that moved the range, hidden bookmarks, or no row: no menu.
    actions.made.clear();
    drag(bar.get(), QPoint(200, y), QPoint(300, y), Qt::RightButton);
    bar->setBookmarksVisible(false);
    drag(bar.get(), QPoint(200, y), QPoint(200, y), Qt::RightButton);
    bar->setBookmarksVisible(true);
    drag(bar.get(), QPoint(200, 99), QPoint(200, 99), Qt::RightButton);
    EXPECT_TRUE(actions.made.isEmpty()) << actions.made.join(",").toStdString();
    EXPECT_EQ(menus, 2);
}

namespace {

// The bookmarks plugin's three factories as a test makes them: each action reads its channel from
// its name and its bookmark from its context, as the plugin's would, and changes the map's bookmarks
// when triggered.
class BookmarkStore : public ActionFactoryInterface
{
public:
    BookmarkStore(QCoreArchiveMap* map, qint64 begin, qint64 end)
        : m_map(map)
        , m_begin(begin)
        , m_end(end)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}
    QAction* create(QObject* parent, const QString& name, const QContextData& context) override
    {
        QBookmarkActionRequest::Kind kind;
        QString channel;
        if (!QBookmarkActionRequest::parse(name, &kind, &channel))
            return nullptr;
        const QBookmarkActionRequest request = QBookmarkActionRequest::fromContext(context);
        static const char* const texts[] = { "Add bookmark", "Edit bookmark", "Remove bookmark" };
        auto* action = new QAction(QLatin1String(texts[kind]), parent);
        QObject::connect(action, &QAction::triggered, [this, kind, channel, request] {
            done << QStringLiteral("%1 %2 %3 %4").arg(int(kind)).arg(channel).arg(request.time).arg(request.description);
            if (kind == QBookmarkActionRequest::Add) {
                QArchiveMapRecord mark;
                mark.time = request.time;
                mark.text1 = QStringLiteral("new");
                marks << mark;
            } else if (kind == QBookmarkActionRequest::Remove) {
                for (int i = 0; i < marks.size(); ++i) {
                    if (marks[i].time == request.time)
                        marks.removeAt(i--);
                }
            }
            m_map->setRecordedInfo(m_begin, m_end, marks);
        });
        return action;
    }
    QStringList done;
    QList<QArchiveMapRecord> marks;

private:
    QCoreArchiveMap* m_map;
    qint64 m_begin;
    qint64 m_end;
};

// Picks the entry of each menu that opens, by text, and records what the menu held.
class MenuPicker
{
public:
    MenuPicker()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QStringList texts;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (action->text() == pick)
                    chosen = action;
            }
            menus << texts.join(QLatin1Char(','));
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        m_timer.start(0);
    }
    QString pick;
    QStringList menus;

private:
    QTimer m_timer;
};

} // namespace

TEST_F(ArchMapWidgetTest, TheBookmarkMenuDrivesTheBookmarkActionsOfTheActionManager)
{
    watch(0);
    auto map = QIfPtr<QCoreArchiveMap>(new QCoreArchiveMap(&engine, QStringLiteral("map..arch..0..dev1..1")));
    ASSERT_TRUE(objects.registerObject(QStringLiteral("map..arch..0..dev1..1"), map.get()));
    map->setRecordedInfo(T0, T0 + 1000000, {});
    QActionManager manager;
    manager.init();
    auto* store = new BookmarkStore(map.get(), T0, T0 + 1000000);
    hux.actionManager = &manager;
    auto bar = makeBar(1000, 100);
    QCoreApplication::sendPostedEvents();
    bar->grab();
    const int y = bar->bars()[1]->layoutRect().bottom() - 5;
    const QString cam = archName("dev1", 1);
    MenuPicker picker;

    // Without the plugin's factories the menu does not open.
    drag(bar.get(), QPoint(300, y), QPoint(300, y), Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker.menus.isEmpty());

    // Add at a point: the action gets the row's channel and the time there; the new bookmark is
    // the row's marker at that x.
    ASSERT_TRUE(manager.addFactory(QBookmarkActionRequest::factoryName(QBookmarkActionRequest::Add), QString(),
        QStringLiteral("Add bookmark"), QStringLiteral("bookmark"), store));
    picker.pick = QStringLiteral("Add bookmark");
    drag(bar.get(), QPoint(300, y), QPoint(300, y), Qt::RightButton);
    ASSERT_EQ(picker.menus, QStringList { "Add bookmark" });
    ASSERT_EQ(store->done.size(), 1);
    EXPECT_EQ(store->done[0], QStringLiteral("0 %1 %2 ").arg(cam).arg(T0 + 300000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    bar->grab();
    EXPECT_EQ(bar->bars()[1]->markerTimeNear(300), T0 + 300000);

    // On that marker with only the add factory there is nothing to offer.
    drag(bar.get(), QPoint(300, y), QPoint(300, y), Qt::RightButton);
    EXPECT_EQ(picker.menus.size(), 1) << "no edit or remove factory: no menu";

    // With all three: edit and remove of that bookmark, in that order; remove takes the marker away.
    auto* editor = new BookmarkStore(map.get(), T0, T0 + 1000000);
    auto* remover = new BookmarkStore(map.get(), T0, T0 + 1000000);
    remover->marks = store->marks;
    ASSERT_TRUE(manager.addFactory(QBookmarkActionRequest::factoryName(QBookmarkActionRequest::Edit), QString(),
        QStringLiteral("Edit bookmark"), QString(), editor));
    ASSERT_TRUE(manager.addFactory(QBookmarkActionRequest::factoryName(QBookmarkActionRequest::Remove), QString(),
        QStringLiteral("Remove bookmark"), QString(), remover));
    picker.pick = QStringLiteral("Remove bookmark");
    drag(bar.get(), QPoint(300, y), QPoint(301, y), Qt::RightButton);
    ASSERT_EQ(picker.menus.size(), 2);
    EXPECT_EQ(picker.menus[1], QStringLiteral("Edit bookmark,Remove bookmark"));
    EXPECT_TRUE(editor->done.isEmpty());
    ASSERT_EQ(remover->done.size(), 1);
    EXPECT_EQ(remover->done[0], QStringLiteral("2 %1 %2 new").arg(cam).arg(T0 + 300000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    bar->grab();
    EXPECT_EQ(bar->bars()[1]->markerTimeNear(300), 0) << "the removed bookmark leaves the row";
    hux.actionManager = nullptr;
}

TEST_F(ArchMapWidgetTest, HoveringShowsTheRowsTitleAndMarkerAndStartsThePreview)
{
    watch(0);
    watch(1);
    devices.titles[archName("dev1", 1)] = QStringLiteral("Gate");
    devices.titles[archName("dev1", 2)] = QStringLiteral("Yard");
    // Thin rows: the header 0-13, Gate 15-35, Yard 37-57.
    auto bar = makeBar(1000, 60);
    ASSERT_EQ(bar->bars()[2]->layoutRect(), QRect(0, 37, 1000, 21));
    ArchivePlayerEvent event;
    event.startTime = T0 + 600000;
    event.endTime = T0 + 600000;
    event.channel = archName("dev1", 2);
    event.text = QStringLiteral("motion");
    first.list << event;
    bar->setEventsForMapBars();
    bar->grab();
    const auto hover = [&](QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(bar.get(), QEvent::MouseMove, pos, Qt::NoButton, modifiers);
        return QToolTip::text();
    };
    // Over Gate with nothing under the point: Gate's title and the time.
    QString tip = hover(QPoint(300, 20));
    EXPECT_TRUE(tip.contains("<b> Gate </b>")) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QDateTime::fromMSecsSinceEpoch(T0 + 300000).toString(Qt::TextDate)));
    EXPECT_FALSE(tip.contains("motion"));
    EXPECT_EQ(bar->hoveredBar(), 1);
    ASSERT_NE(bar->preview(), nullptr);
    EXPECT_TRUE(bar->preview()->delayTimer()->isActive());
    EXPECT_EQ(bar->preview()->pendingChannel(), "video..live..0..dev1..1");
    // Low on Gate, 10 pixels above Yard's marker: the marker's text and Yard's title.
    tip = hover(QPoint(599, 33));
    EXPECT_TRUE(tip.contains("<b> Yard </b>")) << tip.toStdString();
    EXPECT_TRUE(tip.contains(" motion </br>")) << tip.toStdString();
    EXPECT_EQ(bar->hoveredBar(), 1);
    // With Control held the hovered row stays and the lower row is not tried.
    tip = hover(QPoint(599, 45), Qt::ControlModifier);
    EXPECT_EQ(bar->hoveredBar(), 1);
    EXPECT_TRUE(tip.contains("<b> Gate </b>")) << tip.toStdString();
    // Over the header: no camera, the preview is cancelled.
    hover(QPoint(300, 5));
    EXPECT_EQ(bar->hoveredBar(), 0);
    EXPECT_FALSE(bar->preview()->delayTimer()->isActive());
    EXPECT_TRUE(bar->preview()->pendingChannel().isEmpty());
}

TEST_F(ArchMapWidgetTest, ToolTipsEscapeTitlesAndMarkerTexts)
{
    const QString html = QArchMapBarWidget::toolTipText(T0, T0 + 1000, QStringLiteral("<b>Gate</b>"), QStringLiteral("a & <i>"));
    EXPECT_TRUE(html.startsWith("<table cellspacing=1 cellpadding=5><tr><td><p style='white-space: pre'>"));
    EXPECT_TRUE(html.contains(QDateTime::fromMSecsSinceEpoch(T0).toString(Qt::TextDate) + " - "));
    EXPECT_TRUE(html.contains("<b> &lt;b&gt;Gate&lt;/b&gt; </b>")) << html.toStdString();
    EXPECT_TRUE(html.contains(" a &amp; &lt;i&gt; </br>")) << html.toStdString();
    EXPECT_FALSE(html.contains("<i>"));
    EXPECT_EQ(QArchMapBarWidget::toolTipText(0, 0, QString(), QString()), "<table cellspacing=1 cellpadding=5></table></p>");
}

TEST_F(ArchMapWidgetTest, DeviceChangesRebuildTheRowsAndHidingDropsThem)
{
    watch(0);
    auto bar = makeBar();
    ASSERT_EQ(bar->bars().size(), 5);
    devices.add(QStringLiteral("dev3"), QStringLiteral("South"), { 7 });
    // Through the GUI queue; code 32 is not a change of the rows.
    devices.notify.notify(devices.made["dev3"].get(), 32);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(bar->bars().size(), 5);
    devices.notify.notify(devices.made["dev3"].get(), 0x10);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(bar->bars().size(), 7);
    bar->show();
    EXPECT_TRUE(bar->rebuildTimer()->isActive());
    bar->hide();
    EXPECT_TRUE(bar->bars().isEmpty());
    EXPECT_FALSE(bar->rebuildTimer()->isActive());
    bar->show();
    // The timer's time is up (its timeout runs the rebuild).
    ASSERT_TRUE(bar->rebuildTimer()->isActive());
    EXPECT_EQ(bar->rebuildTimer()->interval(), 500);
    bar->rebuildTimer()->stop();
    bar->onDeviceChanged();
    EXPECT_EQ(bar->bars().size(), 7);
}

// A display that takes a camera after the rows were laid out (after a login the bar is made before
// the grid's displays take their cameras) shows its row, and one that stops hides it: each change
// of a channel's takers lays the rows out again, once after a burst.
TEST_F(ArchMapWidgetTest, RowsFollowTheDisplaysThatTakeTheirCamerasLater)
{
    auto bar = makeBar(1000, 200);
    bar->setAvailableSize(200);
    ASSERT_EQ(bar->bars().size(), 5);
    EXPECT_TRUE(bar->bars()[1]->layoutRect().isEmpty()) << "no display takes the camera yet";
    EXPECT_FALSE(bar->viewChangeTimer()->isActive());
    watch(0);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(bar->viewChangeTimer()->isActive()) << "the new taker was not heard of";
    bar->viewChangeTimer()->stop();
    QMetaObject::invokeMethod(bar->viewChangeTimer(), "timeout");
    EXPECT_EQ(bar->bars()[1]->layoutRect(), QRect(0, 15, 1000, 184));
    unwatch(0);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(bar->viewChangeTimer()->isActive());
    bar->viewChangeTimer()->stop();
    QMetaObject::invokeMethod(bar->viewChangeTimer(), "timeout");
    EXPECT_TRUE(bar->bars()[1]->layoutRect().isEmpty());
}

TEST_F(ArchMapWidgetTest, TheContainerHoldsTheRowsAboveTheRuler)
{
    watch(0);
    watch(1);
    QArchMapFullWidget full;
    QStringList messages;
    QObject::connect(&full, &QArchMapFullWidget::showMessage, [&](const QString& m) { messages << m; });
    full.resize(800, 300);
    EXPECT_EQ(full.barWidget(), nullptr);
    EXPECT_FALSE(full.bookmarksVisible());
    full.setup(&hux, &devices, &objects, &archive, 1);
    ASSERT_NE(full.barWidget(), nullptr);
    EXPECT_EQ(full.scrollArea()->widget(), full.barWidget());
    EXPECT_EQ(full.barWidget()->playerIndex(), 1);
    EXPECT_EQ(full.scaleWidget()->playerIndex(), 1);
    EXPECT_EQ(full.scaleWidget()->geometry(), QRect(0, 265, 800, 35));
    EXPECT_EQ(full.scrollArea()->geometry(), QRect(0, 0, 800, 265));
    EXPECT_EQ(full.barWidget()->availableSize(), 264);
    EXPECT_EQ(full.barWidget()->bars().size(), 5);
    EXPECT_TRUE(full.bookmarksVisible());
    full.barWidget()->setBookmarksVisible(false);
    EXPECT_FALSE(full.bookmarksVisible());
    second.cursor = T0 + 1000;
    second.tell(ArchivePlayerInterface::Stopped);
    EXPECT_EQ(messages.last(), QTimestamp::toTimeString(T0 + 1000));
    full.setOrientation(Qt::Vertical);
    EXPECT_EQ(full.barWidget()->orientation(), Qt::Vertical);
    EXPECT_EQ(full.barWidget()->availableSize(), 799);
}

// Preview: the engine's snapshot provider answers with a JPEG whose colour is the asked second.
class ArchMapPreviewTest : public ArchMapWidgetTest
{
protected:
    void SetUp() override
    {
        ArchMapWidgetTest::SetUp();
        registerGeneralMessages(&io);
        io.init(&engine);
        engine.setIoManager(&io);
        ASSERT_TRUE(objects.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&engine)).get()));
        devices.titles[Live1] = QStringLiteral("Gate");
        provider.start();
        camera.reset(new FakeSnapshotObject(&engine, &provider, Live1, [](const QSnapshotGetRequest& req) {
            QSnapshotGetResponse res;
            res.time = req.time;
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(int((req.time / 1000) % 360), 255, 255));
            QBuffer buffer(&res.data);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPG");
            return res;
        }));
        ASSERT_TRUE(camera->bind());
        hux.options.values["archive.previewDelay"] = 750;
        hux.options.values["archive.previewQuality"] = 40;
        hux.options.values["archive.previewCx"] = 320;
        hux.options.values["archive.previewCy"] = 270;
    }
    void TearDown() override
    {
        camera.reset();
        provider.stop();
        engine.setIoManager(nullptr);
        io.exit();
        ArchMapWidgetTest::TearDown();
    }
    // Waits until the provider has handled everything sent to it so far.
    void syncProvider()
    {
        class Mark : public QRefCounted<IfTask>
        {
        public:
            bool queryInterface(const QGuid& iid, void** out) override
            {
                if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
                    return false;
                addRef();
                return true;
            }
            void run() override { done.set_value(); }
            std::promise<void> done;
        };
        QIfPtr<Mark> mark(new Mark);
        std::future<void> done = mark->done.get_future();
        ASSERT_TRUE(provider.queue(mark.get()));
        done.wait();
    }
    // Lets the provider answer and its answers come back through the GUI queue.
    bool settle(QArchMapPreviewWidget& preview)
    {
        for (int i = 0; i < 4 && preview.isRequestRunning(); ++i) {
            syncProvider();
            QCoreApplication::sendPostedEvents();
        }
        return !preview.isRequestRunning();
    }

    const QString Live1 = QStringLiteral("video..live..0..dev1..1");
    QIoManager io;
    QCoreTaskScheduler3 provider;
    std::unique_ptr<FakeSnapshotObject> camera;
};

TEST_F(ArchMapPreviewTest, AfterTheDelayTheFrameShowsTheRecordedPictureAndItsTime)
{
    QArchMapPreviewWidget preview(&hux);
    EXPECT_EQ(preview.delay(), 750);
    EXPECT_EQ(preview.size(), QSize(320, 270));
    EXPECT_TRUE(preview.isHidden());
    EXPECT_EQ(preview.liveChannel(archName("dev1", 1, 1)), Live1);

    // Hovering and leaving before the delay sends nothing.
    preview.showAt(QPoint(400, 400), archName("dev1", 1), T0 + 5000);
    EXPECT_TRUE(preview.delayTimer()->isActive());
    EXPECT_EQ(preview.delayTimer()->interval(), 750);
    preview.cancel();
    EXPECT_FALSE(preview.delayTimer()->isActive());
    EXPECT_TRUE(camera->requests().isEmpty());

    // The delay ends: one request to the live channel, at the picture label's size.
    preview.showAt(QPoint(400, 400), archName("dev1", 1), T0 + 5000);
    preview.onShow(); // the delay is up
    EXPECT_TRUE(preview.isVisible());
    ASSERT_TRUE(settle(preview));
    ASSERT_EQ(camera->requests().size(), 1);
    const QSnapshotGetRequest asked = camera->requests()[0];
    EXPECT_EQ(asked.time, T0 + 5000);
    EXPECT_TRUE(asked.archive);
    EXPECT_EQ(asked.format, "JPG");
    EXPECT_EQ(asked.quality, 40);
    EXPECT_FALSE(asked.precise);
    EXPECT_EQ(QSize(asked.width, asked.height), preview.pictureLabel()->size());
    EXPECT_EQ(preview.pictureLabel()->height(), preview.contentsRect().height() - 30);
    const QImage shown = preview.pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
    const QColor expected = QColor::fromHsv(int(((T0 + 5000) / 1000) % 360), 255, 255);
    const QColor got = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(qAbs(got.red() - expected.red()) + qAbs(got.green() - expected.green()) + qAbs(got.blue() - expected.blue()), 40);
    EXPECT_EQ(preview.textLabel()->text(), QTimestamp::toTimeString(T0 + 5000) + " Gate");

    // Within 1000 ms on the same camera nothing is asked; further away it is.
    preview.showAt(QPoint(410, 400), archName("dev1", 1), T0 + 5900);
    EXPECT_FALSE(preview.isRequestRunning());
    preview.showAt(QPoint(420, 400), archName("dev1", 1), T0 + 7000);
    ASSERT_TRUE(settle(preview));
    EXPECT_EQ(camera->requests().size(), 2);
    EXPECT_EQ(preview.shownTime(), T0 + 7000);
}

TEST_F(ArchMapPreviewTest, MovesDuringARequestLeaveOneWishAndCancelDropsTheAnswer)
{
    QArchMapPreviewWidget preview(&hux);
    camera->setHeld(true);
    preview.showAt(QPoint(400, 400), archName("dev1", 1), T0 + 5000);
    preview.onShow(); // the delay is up
    syncProvider();
    ASSERT_EQ(camera->waiting(), 1);
    for (qint64 t : { 20000, 30000, 40000 })
        preview.showAt(QPoint(400, 400), archName("dev1", 1), T0 + t);
    EXPECT_EQ(preview.pendingTime(), T0 + 40000);
    camera->setHeld(false);
    camera->answerHeld();
    ASSERT_TRUE(settle(preview));
    // The first answer sent the one wish; its answer came back too.
    ASSERT_TRUE(settle(preview));
    const QList<QSnapshotGetRequest> requests = camera->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].time, T0 + 40000);
    EXPECT_EQ(preview.pendingTime(), 0);

    // A request cancelled in flight never reaches the frame.
    camera->setHeld(true);
    preview.showAt(QPoint(400, 400), archName("dev1", 1), T0 + 90000);
    syncProvider();
    ASSERT_EQ(camera->waiting(), 1);
    preview.cancel();
    EXPECT_TRUE(preview.isHidden());
    EXPECT_TRUE(preview.textLabel()->text().isEmpty());
    camera->answerHeld();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(preview.textLabel()->text().isEmpty());
    EXPECT_FALSE(preview.isRequestRunning());
}

// No picture in the answer (a provider with none, or a camera whose object nobody serves, as the local
// archive's): the frame says so, at the time asked for.
TEST_F(ArchMapPreviewTest, WithoutAPictureTheFrameSaysSoAtTheAskedTime)
{
    FakeSnapshotObject empty(&engine, &provider, QStringLiteral("video..live..0..dev1..2"),
        [](const QSnapshotGetRequest&) { return QSnapshotGetResponse(); });
    ASSERT_TRUE(empty.bind());
    devices.titles[QStringLiteral("video..live..0..dev1..2")] = QStringLiteral("Yard");
    devices.titles[QStringLiteral("video..live..0..dev1..3")] = QStringLiteral("Door");
    const struct {
        int camera;
        const char* title;
    } cases[] = { { 2, "Yard" }, { 3, "Door" } };
    for (const auto& c : cases) {
        QArchMapPreviewWidget preview(&hux);
        preview.showAt(QPoint(400, 400), archName("dev1", c.camera), T0 + 5000);
        preview.onShow(); // the delay is up
        ASSERT_TRUE(settle(preview)) << c.camera;
        EXPECT_TRUE(preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull()) << c.camera;
        EXPECT_FALSE(preview.pictureLabel()->text().isEmpty()) << c.camera;
        EXPECT_EQ(preview.textLabel()->text(), QTimestamp::toTimeString(T0 + 5000) + " " + c.title) << c.camera;
    }
    // A picture afterwards replaces the note.
    QArchMapPreviewWidget preview(&hux);
    preview.showAt(QPoint(400, 400), archName("dev1", 3), T0 + 5000);
    preview.onShow();
    ASSERT_TRUE(settle(preview));
    preview.showAt(QPoint(400, 400), archName("dev1", 1), T0 + 9000);
    ASSERT_TRUE(settle(preview));
    EXPECT_FALSE(preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(preview.pictureLabel()->text().isEmpty());
    EXPECT_EQ(preview.textLabel()->text(), QTimestamp::toTimeString(T0 + 9000) + " Gate");
}

TEST(ArchMapPreviewPlacement, TheFrameStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(500, 400);
    const struct {
        QPoint pointer;
        QPoint corner;
    } cases[] = {
        { { 960, 600 }, { 710, 190 } }, // centred above
        { { 960, 300 }, { 710, 310 } }, // too high: below the pointer
        { { 100, 600 }, { 0, 190 } }, // pushed right
        { { 1900, 600 }, { 1420, 190 } }, // pushed left
    };
    for (const auto& c : cases)
        EXPECT_EQ(QArchMapPreviewWidget::placeNear(c.pointer, size, screen), c.corner) << c.pointer.x() << "," << c.pointer.y();
}


// A view the player view opens in a window of its own.
class CountingFactory : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface*, GlobalSettingsInterface*,
        const QContextData& context) override
    {
        ++made;
        contexts << context;
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        return w;
    }
    int made = 0;
    QList<QContextData> contexts;
};

class ViewBarHux : public BarHux
{
public:
    ArchiveInterface* archive() override { return archiveService; }
    ViewManagerInterface* views() override { return &manager; }
    QViewManager manager;
};

class PlayerViewBarTest : public ArchMapWidgetTest
{
protected:
    void SetUp() override
    {
        ArchMapWidgetTest::SetUp();
        viewHux.coreApp = &engine;
        viewHux.gui = &gui;
        viewHux.currentItem = &current;
        viewHux.archiveService = &archive;
        ASSERT_TRUE(viewHux.manager.addCategory("Other", "Other", "other"));
        ASSERT_TRUE(viewHux.manager.addFactory("ArchPlayerView", "Other", "Archive cursor", "archive",
            QHuxArchivePlayerView::factory(&viewHux, 35)));
    }
    QStringList menuTexts(QHuxArchivePlayerView& view)
    {
        QMenu menu;
        view.fillMenu(&menu);
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isCheckable() ? (a->isChecked() ? "[x]" : "[ ]") : ""));
        return texts;
    }
    ViewBarHux viewHux;
};

TEST_F(PlayerViewBarTest, TheViewIsMadeByNameForTheContextsPlayer)
{
    const struct {
        QContextData context;
        int player;
        bool warned;
    } cases[] = {
        { {}, 0, true },
        { { { "archnum", 5 } }, 0, false },
        { { { "archnum", 1 } }, 1, false },
    };
    for (const auto& c : cases) {
        QAssertCapture asserts;
        std::unique_ptr<QWidget> made(viewHux.manager.createView(nullptr, "ArchPlayerView", nullptr, nullptr, c.context));
        auto* view = qobject_cast<QHuxArchivePlayerView*>(made.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->playerNo(), c.player);
        EXPECT_EQ(view->context().value("archnum").toInt(), c.player);
        EXPECT_EQ(asserts.contains(QStringLiteral("Q_ASSERTL(m_playerNo >= 0)")), c.warned);
        // The time bar follows the same player.
        ASSERT_NE(view->timeBar()->barWidget(), nullptr);
        EXPECT_EQ(view->timeBar()->barWidget()->playerIndex(), c.player);
        EXPECT_EQ(view->timeBar()->scaleWidget()->playerIndex(), c.player);
    }
}

TEST_F(PlayerViewBarTest, TheBarsMessageShowsOnTheLabelAndTurnsWithTheView)
{
    QWidget window;
    window.resize(1000, 1000);
    auto* view = new QHuxArchivePlayerView(&viewHux, "ArchPlayerView", nullptr, nullptr, { { "archnum", 0 } }, &window);
    window.show();
    view->resize(900, 300);
    QApplication::processEvents();
    first.cursor = T0 + 3000;
    first.tell(ArchivePlayerInterface::Stopped);
    EXPECT_EQ(view->archiveMessageLabel->text(), QTimestamp::toTimeString(T0 + 3000));
    first.tell(ArchivePlayerInterface::Error);
    EXPECT_EQ(view->archiveMessageLabel->text(), "Error !");
    EXPECT_EQ(view->timeBar()->orientation(), Qt::Horizontal);
    view->resize(300, 900);
    QApplication::processEvents();
    EXPECT_EQ(view->timeBar()->orientation(), Qt::Vertical);
    EXPECT_EQ(view->timeBar()->barWidget()->orientation(), Qt::Vertical);
    view->resize(900, 300);
    QApplication::processEvents();
    EXPECT_EQ(view->timeBar()->barWidget()->orientation(), Qt::Horizontal);
}

TEST_F(PlayerViewBarTest, TheMenuOffersWhatTheInstallationHas)
{
    QHuxArchivePlayerView view(&viewHux, "ArchPlayerView", nullptr, nullptr, { { "archnum", 0 } }, nullptr);
    EXPECT_EQ(menuTexts(view), (QStringList { "Go to position...", "Export avi...", "-", "Show bookmarks...[x]",
                                   "Show search results...[x]" }));
    view.setBookmarksVisible(false);
    EXPECT_FALSE(view.timeBar()->barWidget()->bookmarksVisible());
    view.setEventsVisible(false);
    EXPECT_EQ(menuTexts(view).mid(3), (QStringList { "Show bookmarks...[ ]", "Show search results...[ ]" }));
    // Nothing to open without the views.
    view.browseBookmarks();
    view.motionSearch();
    EXPECT_EQ(view.bookmarkBrowser(), nullptr);

    auto* browser = new CountingFactory;
    auto* search = new CountingFactory;
    ASSERT_TRUE(viewHux.manager.addFactory("BookmarkBrowser", "Other", "Bookmarks", "bookmark", browser));
    ASSERT_TRUE(viewHux.manager.addFactory("MotionSearchView", "Other", "Motion search", "motion", search));
    EXPECT_EQ(menuTexts(view).mid(0, 4),
        (QStringList { "Go to position...", "Export avi...", "Search bookmarks...", "Motion search..." }));
    // Opened twice: one window, titled with the view's text, raised again.
    view.browseBookmarks();
    view.browseBookmarks();
    EXPECT_EQ(browser->made, 1);
    ASSERT_NE(view.bookmarkBrowser(), nullptr);
    EXPECT_TRUE(view.bookmarkBrowser()->isWindow());
    EXPECT_TRUE(view.bookmarkBrowser()->isVisible());
    EXPECT_EQ(view.bookmarkBrowser()->windowTitle(), "Bookmarks");
    EXPECT_EQ(browser->contexts[0].value("archnum").toInt(), 0);
    view.motionSearch();
    EXPECT_EQ(search->made, 1);
    EXPECT_EQ(view.motionSearchWindow()->windowTitle(), "Motion search");
}

// The search windows open over the player's window, not at the screen's top-left corner over the
// side panel.
TEST_F(PlayerViewBarTest, TheSearchWindowsOpenCentredOnThePlayersWindow)
{
    QWidget window;
    window.setGeometry(300, 120, 800, 560);
    auto* view = new QHuxArchivePlayerView(&viewHux, "ArchPlayerView", nullptr, nullptr, { { "archnum", 0 } }, &window);
    window.show();
    QApplication::processEvents();
    auto* search = new CountingFactory;
    ASSERT_TRUE(viewHux.manager.addFactory("MotionSearchView", "Other", "Motion search", "motion", search));
    view->motionSearch();
    QWidget* opened = view->motionSearchWindow();
    ASSERT_NE(opened, nullptr);
    // Within the frame the platform puts around it once shown (2 px on the offscreen platform).
    const QPoint off = opened->frameGeometry().center() - window.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 8) << off.x() << "," << off.y();
    // Moved by the user, it stays where it was put when opened again.
    opened->move(10, 20);
    view->motionSearch();
    EXPECT_EQ(opened->pos(), QPoint(10, 20));
}

} // namespace

#include "qarchmapwidget_test.moc"

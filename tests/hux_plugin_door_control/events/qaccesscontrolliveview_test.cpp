// The access-control tiles over the device's door-events object and the persons plugin's
// controller of the device.
#include "events/qaccesscontrolitemview.h"
#include "events/qaccesscontrolliveview.h"

#include "eventkit.h"
#include "messageboxcloser.h"
#include "texts/qtimestamp.h"
#include "zonescope.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace eventkit;

namespace {

class AccessControlLiveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.hux.currentItem.setDevice(QStringLiteral("acs"));
        bench.personsPlugin.persons.list = { person(7, "Ada", "Lovelace", "C7") };
    }
    std::unique_ptr<QAccessControlLiveView> open()
    {
        return std::make_unique<QAccessControlLiveView>(
            &bench.hux, "AccessControlLiveView", nullptr, nullptr, QContextData(), nullptr);
    }
    // Top to bottom, as the layout shows them.
    static QStringList shown(QAccessControlLiveView& view)
    {
        QStringList out;
        for (int i = 0; i < view.itemsLayout()->count(); ++i) {
            if (auto* tile = qobject_cast<QAccessControlItemView*>(view.itemsLayout()->itemAt(i)->widget()))
                out << tile->stateLabel()->text();
        }
        return out;
    }
    QList<QDoorEvent> accessEvents(int count, qint64 from)
    {
        QList<QDoorEvent> out;
        for (int i = 0; i < count; ++i)
            out << event(from - i, 0, 2, 40, EventBench::Now - i * 1000, 7, "C7");
        return out;
    }

    EventBench bench;
};

QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(AccessControlLiveViewTest, LoadsTwelveHoursOfAccessEventsAndGrowsToTwentyFiveTiles)
{
    bench.answer = accessEvents(24, 100);
    auto view = open();
    const QList<QDoorEventQueryReq> queries = bench.takeQueries();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].time2, EventBench::Now);
    EXPECT_EQ(queries[0].time1, EventBench::Now - 43200000);
    EXPECT_EQ(queries[0].type, 2);
    EXPECT_TRUE(queries[0].desc);
    EXPECT_EQ(queries[0].limit, 24);
    ASSERT_EQ(view->tiles().size(), 24);
    // The first answered event on top.
    EXPECT_EQ(qobject_cast<QAccessControlItemView*>(view->itemsLayout()->itemAt(0)->widget())->timeLabel()->text(),
        QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(EventBench::Now), QLocale::ShortFormat));

    QDoorEvent live = event(200, 1, 2, 43, EventBench::Now + 1, 7, "C7");
    bench.post(live);
    ASSERT_EQ(view->tiles().size(), 25);
    EXPECT_EQ(shown(*view).first(), "Back: state 43");
    QAccessControlItemView* oldest = view->tiles().first();
    QPointer<QAccessControlItemView> watch(oldest);
    bench.post(event(201, 0, 2, 41, EventBench::Now + 2, 7));
    EXPECT_EQ(view->tiles().size(), 25);
    EXPECT_TRUE(watch.isNull()) << "the oldest tile went first";
    EXPECT_EQ(shown(*view).first(), "Front <door>: state 41");

    // Other types add nothing.
    bench.post(event(202, 0, 3, 11, EventBench::Now + 3, 7));
    EXPECT_EQ(shown(*view).first(), "Front <door>: state 41");
}

TEST_F(AccessControlLiveViewTest, TheDoorBitsReloadOtherDeviceChangesAndPersonChangesAsTheyShould)
{
    auto view = open();
    bench.takeQueries();
    IfDeviceInfo* device = nullptr;
    ASSERT_TRUE(bench.devices->device("acs", &device));
    device->setName(QStringLiteral("Renamed"));
    bench.settle();
    EXPECT_TRUE(bench.takeQueries().isEmpty()) << "not the doors";
    device->release();
    bench.loadSchema(QStringLiteral("acs"),
        QStringLiteral("<device><types><type id=\"door\" name=\"Doors\" liveMask=\"1\">"
                       "<item number=\"0\" name=\"Front\"/></type></types></device>"));
    EXPECT_EQ(bench.takeQueries().size(), 1);
    bench.answer = accessEvents(2, 10);
    bench.personsPlugin.persons.list = { person(7, "Ada", "King", "C7") };
    bench.personsPlugin.persons.change();
    EXPECT_EQ(bench.takeQueries().size(), 1);
    ASSERT_EQ(view->tiles().size(), 2);
    EXPECT_EQ(view->tiles().first()->nameLabel()->text(), "Ada King");
}

TEST_F(AccessControlLiveViewTest, AnUnknownPersonShowsTheCardAndItsLastEventsAreAskedByCard)
{
    bench.answer = { event(1, 0, 2, 43, EventBench::Now, 0, "<i>C99</i>") };
    auto view = open();
    ASSERT_EQ(view->tiles().size(), 1);
    QAccessControlItemView* tile = view->tiles().first();
    EXPECT_EQ(tile->idLabel()->text(), "ID: <i>C99</i>");
    EXPECT_EQ(tile->idLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(tile->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(tile->stateLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(tile->imageLabel()->isHidden()) << "no photo";
    bench.takeQueries();
    bench.answer = { event(5, 1, 2, 43, EventBench::Now - 5), event(4, 0, 2, 40, EventBench::Now - 6) };
    tile->lastEventsButton()->click();
    const QList<QDoorEventQueryReq> queries = bench.takeQueries();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].userId, 0);
    EXPECT_EQ(queries[0].cardNo, "<i>C99</i>");
    EXPECT_EQ(queries[0].limit, 10);
    EXPECT_EQ(queries[0].type, 2);
    EXPECT_EQ(queries[0].time1, EventBench::Now - 43200000);
    EXPECT_FALSE(tile->tree()->isHidden());
    ASSERT_EQ(tile->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(tile->tree()->topLevelItem(0)->text(1), "Back");
    tile->lastEventsButton()->click();
    EXPECT_TRUE(tile->tree()->isHidden());
    EXPECT_EQ(tile->tree()->topLevelItemCount(), 2) << "the rows stay";
}

TEST_F(AccessControlLiveViewTest, AKnownPersonIsAskedByIdAndAPhotoIsShownScaled)
{
    bench.personsPlugin.persons.list.first().image = png(300, 150);
    bench.answer = { event(1, 0, 2, 40, EventBench::Now, 7, "C7") };
    auto view = open();
    QAccessControlItemView* tile = view->tiles().value(0);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->imageLabel()->isHidden());
    EXPECT_EQ(tile->imageLabel()->pixmap(Qt::ReturnByValue).size(), QSize(100, 50));
    EXPECT_EQ(tile->idLabel()->text(), "ID: C7");
    bench.takeQueries();
    tile->showLastEvents(true);
    const QList<QDoorEventQueryReq> queries = bench.takeQueries();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].userId, 7);
    EXPECT_EQ(queries[0].cardNo, "");
}

TEST_F(AccessControlLiveViewTest, WithoutAPersonControllerNoTileIsMade)
{
    bench.plugins.objects.clear();
    bench.answer = accessEvents(3, 10);
    auto view = open();
    EXPECT_TRUE(view->tiles().isEmpty());
}

TEST_F(AccessControlLiveViewTest, AFailedReloadKeepsTheTiles)
{
    bench.answer = accessEvents(3, 10);
    auto view = open();
    bench.status = IfCmdBase::InvalidArgument;
    BoxCloser boxes;
    view->getRecentEvents();
    EXPECT_EQ(view->tiles().size(), 3);
    EXPECT_EQ(boxes.boxes.size(), 1);
}

TEST_F(AccessControlLiveViewTest, ATilesDoubleClickSeeksAndOpensTheNextWindowsArchiveTab)
{
    const QString camera = QStringLiteral("video..live..0..acs..0");
    bench.link(0, camera);
    bench.answer = { event(1, 0, 2, 40, EventBench::Now, 7) };
    auto view = open();
    QAccessControlItemView* tile = view->tiles().value(0);
    ASSERT_TRUE(tile);
    bench.answer = { event(2, 0, 2, 40, EventBench::Now - 77) };
    tile->showLastEvents(true);
    QTreeWidgetItem* row = tile->tree()->topLevelItem(0);
    ASSERT_TRUE(row);

    // One window: only the seek.
    tile->onItemDoubleClicked(row, 0);
    EXPECT_TRUE(bench.windows.shown.isEmpty());
    EXPECT_EQ(bench.archive.player0.seeks, QList<qint64>({ EventBench::Now - 77 }));

    // Three windows, the context's window last: the first one.
    bench.windows.setWindows(3);
    bench.windows.setCurrent(QStringLiteral("window.n3"));
    tile->onItemDoubleClicked(row, 0);
    EXPECT_EQ(bench.windows.shown, QStringList({ "window.n1: tab ArchView", "window.n1: " + camera }));
}

// The tile's time and its last events show the program's local time of each instant: in Warsaw
// the two passes of the hour repeated when the clock is put back both read 02:30 that day, and
// the tile shows the local time of its own event.
TEST_F(AccessControlLiveViewTest, TimesAreTheProgramsLocalTimesAcrossTheClockPutBack)
{
    ZoneScope zone("Europe/Warsaw");
    const qint64 firstPass = QDateTime(QDate(2027, 10, 31), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
    const qint64 secondPass = firstPass + 3600000;
    bench.answer = { event(1, 0, 2, 40, secondPass, 7, "C7") };
    auto view = open();
    QAccessControlItemView* tile = view->tiles().value(0);
    ASSERT_TRUE(tile);
    const QString half = QLocale::system().toString(
        QDateTime(QDate(2027, 10, 31), QTime(2, 30), Qt::LocalTime), QLocale::ShortFormat);
    EXPECT_EQ(tile->timeLabel()->text(), QTimestamp::toShortDateTimeString(secondPass));
    EXPECT_EQ(tile->timeLabel()->text(), half);
    bench.answer = { event(3, 0, 2, 40, secondPass, 7, "C7"), event(2, 0, 2, 40, firstPass, 7, "C7"),
        event(4, 0, 2, 40, firstPass + 7200000, 7, "C7") };
    tile->showLastEvents(true);
    ASSERT_EQ(tile->tree()->topLevelItemCount(), 3);
    EXPECT_EQ(tile->tree()->topLevelItem(0)->text(0), half);
    EXPECT_EQ(tile->tree()->topLevelItem(1)->text(0), half);
    EXPECT_EQ(tile->tree()->topLevelItem(2)->text(0),
        QLocale::system().toString(QDateTime(QDate(2027, 10, 31), QTime(3, 30), Qt::LocalTime), QLocale::ShortFormat));
    EXPECT_EQ(tile->tree()->topLevelItem(2)->text(0), QTimestamp::toShortDateTimeString(firstPass + 7200000));
}

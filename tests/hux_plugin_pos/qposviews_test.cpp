// The critical event types dialog, the scheduler's POS event dialog against a scripted scheduler
// object, and the live receipt view over a terminal's channel.

#include "dialogs/qcmddialog.h"
#include "fakedevicemanager.h"
#include "interfaces/archiveinterface.h"
#include "messageboxcloser.h"
#include "poskit.h"
#include "posviewskit.h"
#include "qhuxpluginpos.h"
#include "qposarchiveview.h"
#include "qposeventtypescolordialog.h"
#include "qposimagesclient.h"
#include "qposliveview.h"
#include "qposschedulereventconfigview.h"
#include "services/qcurrentitem.h"
#include "services/qviewmanager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTableWidget>

using namespace PosKit;
using namespace PosViewsKit;

namespace {

QList<QPosEventTypeInfo> configs(const QList<bool>& supported)
{
    QList<QPosEventTypeInfo> list;
    for (bool s : supported) {
        QPosEventTypeInfo info;
        info.supported = s;
        list << info;
    }
    return list;
}

QMap<QString, Qt::CheckState> listed(QListWidget* list)
{
    QMap<QString, Qt::CheckState> items;
    for (int i = 0; i < list->count(); ++i)
        items.insert(list->item(i)->text() + QLatin1Char('#') + list->item(i)->data(Qt::UserRole).toString(),
            list->item(i)->checkState());
    return items;
}

// One translation of a POS type name in the "posevents.xml" context.
class PosEventsTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "posevents.xml" && QByteArray(source) == "Void")
            return QStringLiteral("Storno");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(PosEventTypesColorDialog, ListsSupportedTypesAndKeepsTheCheckedOnes)
{
    PosEventsTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Type 1 is critical but not supported; types 3 and 4 have no names.
    QPosEventTypesColorDialog dialog(
        Qt::blue, { 1, 2 }, { "Open", "Item", "Void" }, configs({ true, false, true, true, true }));
    QCoreApplication::removeTranslator(&translator);
    const QMap<QString, Qt::CheckState> expected { { "Open#0", Qt::Unchecked }, { "Storno#2", Qt::Checked },
        { "(?)#3", Qt::Unchecked }, { "(?)#4", Qt::Unchecked } };
    EXPECT_EQ(listed(dialog.typesList()), expected);
    // Sorted by text.
    EXPECT_EQ(dialog.typesList()->item(0)->text(), "(?)");
    EXPECT_EQ(dialog.typesList()->item(3)->text(), "Storno");

    dialog.typesList()->findItems("Open", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.criticalTypes(), QSet<int>({ 0, 2 })) << "the unsupported type 1 is dropped";
    EXPECT_EQ(dialog.chosenColor(), QColor(Qt::blue));

    QPosEventTypesColorDialog cleared(Qt::blue, { 0 }, { "Open" }, configs({ true }));
    cleared.typesList()->item(0)->setCheckState(Qt::Unchecked);
    cleared.accept();
    EXPECT_TRUE(cleared.criticalTypes().isEmpty());
}

TEST(PosEventTypesColorDialog, ColourChoiceAndCancel)
{
    QPosEventTypesColorDialog::setColorChooser([](const QColor&, QWidget*) { return QColor(Qt::green); });
    QPosEventTypesColorDialog dialog(Qt::red, { 0 }, { "Open" }, configs({ true }));
    dialog.editColor();
    EXPECT_EQ(dialog.chosenColor(), QColor(Qt::green));
    // Cancel: the caller keeps its own colour and set, the dialog reports rejected.
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A cancelled chooser leaves the colour.
    QPosEventTypesColorDialog::setColorChooser([](const QColor&, QWidget*) { return QColor(); });
    QPosEventTypesColorDialog other(Qt::red, {}, {}, configs({}));
    other.editColor();
    EXPECT_EQ(other.chosenColor(), QColor(Qt::red));
    QPosEventTypesColorDialog::setColorChooser({});
}

TEST(PosSchedulerEventPrice, TypedPricesRoundedToTheHundredths)
{
    const struct
    {
        const char* text;
        qint32 stored;
    } cases[] = { { "12.345", 1235 }, { "12.344", 1234 }, { "19.99", 1999 }, { "0.29", 29 }, { "", 0 },
        { "7", 700 }, { "7.5", 750 }, { "-1.25", -125 }, { "abc", 0 }, { "99999999999", 2147483647 },
        { "-99999999999", -2147483647 - 1 }, { "1.999", 200 }, { "2.01", 201 }, { "4.02", 402 } };
    for (const auto& c : cases)
        EXPECT_EQ(QPosSchedulerEventConfigView::priceFromText(QString::fromLatin1(c.text)), c.stored)
            << c.text;
}

namespace {

class SchedulerViewTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        QCmdDialog::setDelays(0, 1);
        scheduler = QIfPtr<ScriptedProxy>(new ScriptedProxy([this](IfMsgBase* m) { return answer(m); }));
        objects.entries.insert("scheduler..hux", scheduler.get());
        stored.deviceNames = QStringList { "North", "South" };
        stored.deviceIds = QStringList { "kols.a", "kols.b" };
        stored.deviceId = "kols.b";
        stored.posId = 1;
        stored.eventType = 2;
        stored.minPrice = 1250;
        stored.maxPrice = 0;
        stored.name = "cola";
        lists["kols.a"] = { { "POS1: A", "POS2: B" }, { "Open", "Item" } };
        lists["kols.b"] = { { "POS1: C", "", "POS3: E" }, { "Open", "", "Void" } };
    }
    int answer(IfMsgBase* message)
    {
        if (auto* get = as<IfPosGetSchedulerEvent>(message)) {
            gets << get->req().infoDevice;
            if (failGet)
                return 2;
            if (get->req().infoDevice.isEmpty()) {
                get->res() = stored;
            } else {
                get->res().infoPosList = lists.value(get->req().infoDevice).first;
                get->res().infoPosEvents = lists.value(get->req().infoDevice).second;
            }
            return 1;
        }
        if (auto* set = as<IfPosSetSchedulerEvent>(message)) {
            written = set->req();
            ++sets;
            return failSet ? 2 : 1;
        }
        return 2;
    }
    std::unique_ptr<QPosSchedulerEventConfigView> open()
    {
        auto view = std::make_unique<QPosSchedulerEventConfigView>(
            &hux, "PosSchedulerEventConfig", nullptr, nullptr, QContextData());
        view->setTaskId("t1");
        view->setItemId("e1");
        view->setSchedulerName("scheduler..hux");
        view->load();
        return view;
    }
    static QList<int> data(QComboBox* box)
    {
        QList<int> values;
        for (int i = 0; i < box->count(); ++i)
            values << box->itemData(i).toInt();
        return values;
    }

    BoxCloser boxes;
    QIfPtr<ScriptedProxy> scheduler;
    QGetPosSchedulerEventResponse stored;
    QHash<QString, QPair<QStringList, QStringList>> lists;
    QStringList gets;
    QSetPosSchedulerEventRequest written;
    int sets = 0;
    bool failGet = false;
    bool failSet = false;
};

} // namespace

TEST_F(SchedulerViewTest, LoadsTheStoredItemAndSkipsEmptyNames)
{
    auto view = open();
    EXPECT_EQ(gets, QStringList({ "", "kols.b" })) << "the stored item, then the lists of its device";
    EXPECT_EQ(view->deviceBox()->currentText(), "South");
    EXPECT_EQ(data(view->posBox()), QList<int>({ -1, 0, 2 })) << "the empty name is skipped, indices kept";
    EXPECT_EQ(data(view->eventTypeBox()), QList<int>({ -1, 0, 2 }));
    EXPECT_EQ(view->posBox()->currentIndex(), 0) << "terminal 1 is no longer listed: All";
    EXPECT_EQ(view->posBox()->currentText(), "All");
    EXPECT_EQ(view->eventTypeBox()->currentText(), "Void");
    EXPECT_EQ(view->minPriceEdit()->text(), "12.5");
    EXPECT_TRUE(view->maxPriceEdit()->text().isEmpty()) << "a maximum of 0 shows empty";
    EXPECT_EQ(view->nameEdit()->text(), "cola");

    // Another device resets both lists to All.
    view->deviceBox()->setCurrentIndex(0);
    EXPECT_EQ(gets.last(), "kols.a");
    EXPECT_EQ(view->posBox()->currentIndex(), 0);
    EXPECT_EQ(view->eventTypeBox()->currentIndex(), 0);
    EXPECT_EQ(data(view->posBox()), QList<int>({ -1, 0, 1 }));
}

TEST_F(SchedulerViewTest, StoresTypedPricesInHundredths)
{
    auto view = open();
    view->deviceBox()->setCurrentIndex(0);
    view->posBox()->setCurrentIndex(2);
    view->eventTypeBox()->setCurrentIndex(1);
    view->minPriceEdit()->setText("12.345");
    view->maxPriceEdit()->setText("19.99");
    view->nameEdit()->setText("beer");
    view->accept();
    ASSERT_EQ(sets, 1);
    EXPECT_EQ(written.taskId, "t1");
    EXPECT_EQ(written.eventId, "e1");
    EXPECT_EQ(written.deviceId, "kols.a");
    EXPECT_EQ(written.posId, 1);
    EXPECT_EQ(written.eventType, 0);
    EXPECT_EQ(written.minPrice, 1235);
    EXPECT_EQ(written.maxPrice, 1999);
    EXPECT_EQ(written.name, "beer");
    EXPECT_EQ(view->result(), QDialog::Accepted);

    // An empty maximum stores 0.
    view = open();
    view->maxPriceEdit()->clear();
    view->accept();
    EXPECT_EQ(written.maxPrice, 0);
}

TEST_F(SchedulerViewTest, NoDeviceAndFailures)
{
    stored.deviceNames.clear();
    stored.deviceIds.clear();
    auto view = open();
    ASSERT_EQ(view->deviceBox()->count(), 1);
    EXPECT_EQ(view->deviceBox()->currentText(), "No device available !");
    EXPECT_EQ(data(view->posBox()), QList<int>({ -1 }));
    EXPECT_EQ(gets, QStringList({ "" })) << "no lists are asked for an empty device id";

    failGet = true;
    boxes.boxes.clear();
    view = open();
    EXPECT_EQ(view->deviceBox()->count(), 0) << "the form stays as it was";
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes.first().contains("Unable to get configuration!"))
        << boxes.boxes.first().toStdString();

    failSet = true;
    view->accept();
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(view->result(), QDialog::Accepted) << "the dialog closes after the failure box";
    EXPECT_TRUE(boxes.boxes.last().contains("Unable to set configuration!"));
}

namespace {

QPosEventNotifyData posEvent(qint64 id, int type, const QString& text, const QString& name = QString())
{
    QPosEventNotifyData data;
    data.event.id = id;
    data.event.type = type;
    data.event.textOSD = text;
    data.event.name = name;
    return data;
}

class LiveViewTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        app.setDevices(&devices);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.a", &raw));
        device = QIfPtr<FakeDevice>::adopt(static_cast<FakeDevice*>(raw));
        device->setChannelName("pos", 0, "Till one");
        channel = QIfPtr<PosChannel>(new PosChannel);
        objects.entries.insert("pos..live..0..kols.a..0", channel.get());
        hux.settingsManager = &settings;
        hux.currentItem = &current;
        settings.global["posSearches"].values.insert("criticalEvents", QVariantList { 3 });
        settings.global["posSearches"].values.insert("criticalColor", QColor(Qt::magenta));
    }
    void post(const QPosEventNotifyData& data)
    {
        IfPosEventNotify* message = nullptr;
        ASSERT_TRUE(io.create(&message));
        message->data() = data;
        channel->post(message);
        message->release();
    }
    static QStringList texts(QTableWidget* table)
    {
        QStringList lines;
        for (int r = 0; r < table->rowCount(); ++r)
            lines << (table->item(r, 1) ? table->item(r, 1)->text() : QStringLiteral("?"));
        return lines;
    }

    FakeDeviceManager devices;
    QIfPtr<FakeDevice> device;
    QIfPtr<PosChannel> channel;
    SettingsManager settings;
    QCurrentItem current { nullptr, nullptr };
};

} // namespace

TEST_F(LiveViewTest, RecentEventsThenLiveOnesWithBlankLinesBetweenGroups)
{
    channel->recorded = { posEvent(1, 0, "OPEN"), posEvent(2, 3, "VOID", "x") };
    current.setVideoChannel("video..live..0..kols.a..0");
    QPosLiveView view(QStringLiteral("centralServer"), &hux, "PosLiveView", nullptr, nullptr, QContextData());
    EXPECT_EQ(view.nameLabel()->text(), "Till one");
    EXPECT_EQ(texts(view.table()), QStringList({ "", " OPEN ", " VOID " }));
    EXPECT_EQ(view.table()->item(2, 1)->foreground().color(), QColor(Qt::magenta))
        << "critical colour on a recorded event";
    EXPECT_EQ(view.table()->item(1, 1)->foreground().color(), QColor(Qt::black));

    post(posEvent(3, 6, "CLOSE"));
    post(posEvent(4, 0, "OPEN2"));
    ASSERT_TRUE(waitUntil([&] { return view.table()->rowCount() == 7; }));
    EXPECT_EQ(texts(view.table()), QStringList({ "", " OPEN ", " VOID ", " CLOSE ", "", "", " OPEN2 " }))
        << "two blank lines between a group's end and the next start";
    EXPECT_EQ(view.table()->item(6, 1)->data(QPosReceiptRows::IdRole).toLongLong(), 4);
    EXPECT_EQ(view.table()->currentRow(), 6);
}

TEST_F(LiveViewTest, KeepsAHundredRows)
{
    current.setVideoChannel("video..live..0..kols.a..0");
    QPosLiveView view(QStringLiteral("centralServer"), &hux, "PosLiveView", nullptr, nullptr, QContextData());
    for (int i = 1; i <= 101; ++i)
        channel->recorded << posEvent(i, 2, QString::number(i));
    view.updateVideoChannel();
    ASSERT_EQ(view.table()->rowCount(), 100);
    EXPECT_EQ(view.table()->item(0, 1)->text(), " 2 ");
    EXPECT_EQ(view.table()->item(99, 1)->text(), " 101 ");
}

TEST_F(LiveViewTest, PicturesOnlyForProductAndCashierLines)
{
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    TableCmdLine options;
    options.values.insert("pos.imagesPath", pictures.path());
    hux.cmdLineService = &options;
    current.setVideoChannel("video..live..0..kols.a..0");
    channel->recorded = { posEvent(1, 1, "COLA", "cola"), posEvent(2, 11, "ANNA", "anna"),
        posEvent(3, 2, "SUM", "cola"), posEvent(4, 6, "CLOSE") };
    QPosLiveView view(QStringLiteral("centralServer"), &hux, "PosLiveView", nullptr, nullptr, QContextData());
    ASSERT_TRUE(view.imagesClient());
    const QString folder = view.imagesClient()->imagesFolder();
    ASSERT_TRUE(QDir().mkpath(folder + "/products") && QDir().mkpath(folder + "/cashiers"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString product = view.imagesClient()->fileName("cola", "products");
    const QString cashier = view.imagesClient()->fileName("anna", "cashiers");
    ASSERT_TRUE(image.save(product, "JPG") && image.save(cashier, "JPG"));
    const auto shown = [&] { return !view.pictureLabel()->pixmap(Qt::ReturnByValue).isNull(); };
    view.table()->selectRow(0);
    EXPECT_TRUE(shown()) << "product line";
    view.table()->selectRow(2);
    EXPECT_FALSE(shown()) << "type 2: none";
    view.table()->selectRow(1);
    EXPECT_TRUE(shown()) << "cashier line";
    view.table()->selectRow(4);
    EXPECT_FALSE(shown()) << "blank line";
}

TEST_F(LiveViewTest, CameraWithoutTerminalAndUnknownDevice)
{
    current.setVideoChannel("video..live..0..kols.a..5");
    QPosLiveView view(QStringLiteral("centralServer"), &hux, "PosLiveView", nullptr, nullptr, QContextData());
    EXPECT_EQ(view.table()->rowCount(), 0);
    channel->recorded = { posEvent(1, 2, "X") };
    current.setVideoChannel("video..live..0..kols.zz..0");
    EXPECT_TRUE(view.nameLabel()->text().isEmpty());
    EXPECT_EQ(view.table()->rowCount(), 0);
    current.setVideoChannel("video..live..0..kols.a..0");
    EXPECT_EQ(view.table()->rowCount(), 1) << "following the selected camera";
    // A notification that is no POS event adds nothing.
    IfPosMetaMsg* other = nullptr;
    ASSERT_TRUE(io.create(&other));
    channel->post(other);
    other->release();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.table()->rowCount(), 1);
}

namespace {

class Player : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player0"); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    State state() const override { return playerState; }
    qint64 currentTime() const override { return time; }
    void seek(qint64 t) override { seeks << t; }
    State playerState = Stopped;
    qint64 time = 0;
    QList<qint64> seeks;
};

class Archive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &one : nullptr; }
    Player one;
};

QPosEventInfo timed(qint64 id, int type, qint64 time, const QString& text, qint64 cashier = -1)
{
    QPosEventInfo e;
    e.id = id;
    e.type = type;
    e.time = time;
    e.textOSD = text;
    e.cashier = cashier;
    return e;
}

class ArchiveViewTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        app.setDevices(&devices);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.a", &raw));
        device = QIfPtr<FakeDevice>::adopt(static_cast<FakeDevice*>(raw));
        device->setChannelName("pos", 0, "Till one");
        pos = QIfPtr<ScriptedProxy>(new ScriptedProxy([this](IfMsgBase* m) { return answer(m); }));
        objects.entries.insert("object.pos..kols.a", pos.get());
        hux.settingsManager = &settings;
        hux.currentItem = &current;
        hux.archiveService = &archive;
        options.values.insert("pos.imagesPath", pictures.path());
        hux.cmdLineService = &options;
        current.setVideoChannel("video..live..0..kols.a..0");
    }
    int answer(IfMsgBase* message)
    {
        if (auto* cashiers = as<IfPosCashiersQuery>(message)) {
            if (failCashiers)
                return 2;
            QPosCashierInfo anna;
            anna.id = 7;
            anna.name = "anna";
            cashiers->res().cashiers << anna;
            return 1;
        }
        if (auto* next = as<IfPosGetNextEvents>(message)) {
            queries << QIfPtr<IfPosGetNextEvents>(next);
            return 0;
        }
        return 2;
    }
    // Answers the last event query with the events and lets its completion run.
    void reply(const QList<QPosEventInfo>& events, bool ok = true)
    {
        ASSERT_FALSE(queries.isEmpty());
        IfPosGetNextEvents* q = queries.last().get();
        q->res().events = events.toVector();
        if (ok)
            q->setResult(true);
        else
            q->setError(2);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QPosArchiveView> open()
    {
        QContextData context;
        context.insert("archnum", 0);
        auto view = std::make_unique<QPosArchiveView>(
            "centralServer", &hux, "PosArchiveView", nullptr, nullptr, context);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    static QStringList texts(QTableWidget* table)
    {
        QStringList lines;
        for (int r = 0; r < table->rowCount(); ++r)
            lines << (table->item(r, 1) ? table->item(r, 1)->text() : QStringLiteral("?"));
        return lines;
    }

    QTemporaryDir pictures;
    TableCmdLine options;
    FakeDeviceManager devices;
    QIfPtr<FakeDevice> device;
    QIfPtr<ScriptedProxy> pos;
    SettingsManager settings;
    QCurrentItem current { nullptr, nullptr };
    Archive archive;
    QList<QIfPtr<IfPosGetNextEvents>> queries;
    bool failCashiers = false;
};

} // namespace

TEST_F(ArchiveViewTest, LoadsAroundThePlayerTimeInTimeOrder)
{
    archive.one.time = 1000;
    auto view = open();
    EXPECT_EQ(view->nameLabel()->text(), "Till one");
    ASSERT_EQ(queries.size(), 1);
    const QPosGetNextEventsReq& req = queries.last()->req();
    EXPECT_EQ(req.time, 1000);
    EXPECT_EQ(req.posId, 0);
    EXPECT_EQ(req.groupRange1, 4);
    EXPECT_EQ(req.groupRange2, 4);
    EXPECT_EQ(req.eventCount, 500);
    EXPECT_EQ(view->statusLabel()->text(), "Seeking ...");
    // Out of order from the peer: shown in time order.
    reply({ timed(3, 6, 1500, "CLOSE"), timed(1, 0, 500, "OPEN"), timed(2, 2, 900, "ITEM"),
        timed(4, 0, 2000, "OPEN2") });
    EXPECT_EQ(texts(view->table()), QStringList({ " OPEN ", " ITEM ", " CLOSE ", "", " OPEN2 ", "" }))
        << "no blank line after a blank line; one after the last event";
    EXPECT_EQ(view->rowCursor(), 1) << "the last event at or before the player's time";
    EXPECT_EQ(view->table()->currentRow(), 1);

    // Seeking to 0 or before changes nothing.
    view->playerSeeking(0);
    view->playerSeeking(-5);
    EXPECT_EQ(queries.size(), 1);
    EXPECT_EQ(view->table()->rowCount(), 6);

    // Double clicks: an event seeks, a blank line does nothing.
    view->onCellDoubleClicked(2, 1);
    view->onCellDoubleClicked(3, 1);
    EXPECT_EQ(archive.one.seeks, QList<qint64>({ 1500 }));
}

TEST_F(ArchiveViewTest, FollowsOnlyWhilePlayingForward)
{
    archive.one.time = 600;
    auto view = open();
    reply({ timed(1, 2, 500, "A"), timed(2, 2, 700, "B"), timed(3, 2, 900, "C") });
    EXPECT_EQ(view->rowCursor(), 0);
    for (auto state : { ArchivePlayerInterface::PlayBack, ArchivePlayerInterface::StepForw,
             ArchivePlayerInterface::Stopped, ArchivePlayerInterface::FastPlayBack }) {
        archive.one.playerState = state;
        view->playerStateCahnged();
        EXPECT_FALSE(view->isFollowing()) << state;
    }
    for (auto state : { ArchivePlayerInterface::PlayForw, ArchivePlayerInterface::FastPlayForw }) {
        archive.one.playerState = state;
        view->playerStateCahnged();
        EXPECT_TRUE(view->isFollowing()) << state;
    }
    archive.one.time = 750;
    view->followTick();
    EXPECT_EQ(view->rowCursor(), 1);
    EXPECT_EQ(queries.size(), 1);
    // Hidden: the timer stops.
    view->hide();
    EXPECT_FALSE(view->isFollowing());
    view->show();
    EXPECT_TRUE(view->isFollowing());
}

TEST_F(ArchiveViewTest, PastTheLoadedEventsReloadsOnceThePlayerMovesOn)
{
    archive.one.time = 600;
    auto view = open();
    reply({ timed(1, 2, 500, "A") });
    archive.one.playerState = ArchivePlayerInterface::PlayForw;
    view->playerStateCahnged();
    // Past the last event: the next tick asks again at the player's time.
    archive.one.time = 800;
    view->followTick();
    ASSERT_EQ(queries.size(), 2);
    EXPECT_EQ(queries.last()->req().time, 800);
    // The end of the recording: the answer holds nothing later, and the answer itself asks nothing.
    reply({ timed(1, 2, 500, "A") });
    EXPECT_EQ(queries.size(), 2);
    // A tick at the same player time asks nothing either; a later one asks once.
    view->followTick();
    EXPECT_EQ(queries.size(), 2);
    archive.one.time = 1050;
    view->followTick();
    view->followTick();
    EXPECT_EQ(queries.size(), 3) << "one query while it is outstanding";
}

TEST_F(ArchiveViewTest, NewSeekCancelsTheRunningQueryAndLongAnswersKeepAHundredRows)
{
    archive.one.time = 100;
    auto view = open();
    ASSERT_EQ(queries.size(), 1);
    view->playerSeeking(5000);
    ASSERT_EQ(queries.size(), 2);
    EXPECT_EQ(queries.first()->state(), IfCmdBase::Cancelled);
    EXPECT_EQ(view->pendingQuery(), queries.last().get());
    QList<QPosEventInfo> many;
    for (int i = 1; i <= 500; ++i)
        many << timed(i, 2, i * 10, QString::number(i));
    reply(many);
    ASSERT_EQ(view->table()->rowCount(), 100);
    EXPECT_EQ(view->table()->item(0, 1)->text(), " 402 ");
    EXPECT_EQ(view->table()->item(98, 1)->text(), " 500 ");
    EXPECT_EQ(view->table()->item(99, 1)->text(), "");

    // A failed query says so.
    view->playerSeeking(6000);
    reply({}, false);
    EXPECT_EQ(view->statusLabel()->text(), "Cannot get POS events for this camera.");
    EXPECT_EQ(view->table()->rowCount(), 0);

    // A hundred thousand events from the peer: still the last hundred rows.
    view->playerSeeking(7000);
    QList<QPosEventInfo> flood;
    for (int i = 1; i <= 100000; ++i)
        flood << timed(i, 2, i, QStringLiteral("x"));
    reply(flood);
    EXPECT_EQ(view->table()->rowCount(), 100);
}

TEST_F(ArchiveViewTest, CashierNameAndPictures)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(pictures.path() + "/cashiers"));
    ASSERT_TRUE(image.save(pictures.path() + "/cashiers/anna.jpg", "JPG"));
    archive.one.time = 600;
    auto view = open();
    QCoreApplication::processEvents();
    reply({ timed(1, 11, 500, "ANNA", 7), timed(2, 2, 550, "ITEM", 9) });
    view->table()->selectRow(0);
    EXPECT_EQ(view->statusLabel()->text(), "anna");
    ASSERT_FALSE(view->cashierLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(view->cashierLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(1, 1).blue() > 200, true);
    view->table()->selectRow(1);
    EXPECT_TRUE(view->statusLabel()->text().isEmpty()) << "an unknown cashier";
    const QImage fallback(":/icons/user.png");
    if (!fallback.isNull()) {
        ASSERT_FALSE(view->cashierLabel()->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_EQ(view->cashierLabel()->pixmap(Qt::ReturnByValue).size(), fallback.size());
    }
}

TEST_F(ArchiveViewTest, FailedCashierQueryLeavesNoNames)
{
    failCashiers = true;
    archive.one.time = 600;
    auto view = open();
    reply({ timed(1, 11, 500, "ANNA", 7) });
    view->table()->selectRow(0);
    EXPECT_TRUE(view->statusLabel()->text().isEmpty());
}

TEST_F(ArchiveViewTest, SeekWhileHiddenWaitsForTheShow)
{
    QContextData context;
    context.insert("archnum", 0);
    QPosArchiveView view("centralServer", &hux, "PosArchiveView", nullptr, nullptr, context);
    EXPECT_TRUE(queries.isEmpty());
    view.playerSeeking(4000);
    EXPECT_TRUE(queries.isEmpty());
    view.show();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries.last()->req().time, 4000);
    // Without a player nothing is asked.
    QContextData none;
    QPosArchiveView alone("centralServer", &hux, "PosArchiveView", nullptr, nullptr, none);
    alone.show();
    alone.playerSeeking(5000);
    EXPECT_EQ(queries.size(), 1);
}

TEST_F(Fixture, PluginMakesTheViews)
{
    QViewManager views;
    views.init();
    hux.viewManager = &views;
    QHuxPluginPos plugin(QStringLiteral("centralServer"));
    ASSERT_TRUE(plugin.initialize(QStringLiteral("unused"), &hux));
    for (const char* name : { "PosBrowserView", "PosLiveView", "PosArchiveView" }) {
        EXPECT_TRUE(views.hasFlags(name, 11)) << name;
        std::unique_ptr<QWidget> view(views.createView(nullptr, name, nullptr, nullptr, {}));
        EXPECT_TRUE(view) << name;
    }
    EXPECT_TRUE(views.hasFactory("PosSchedulerEventConfig"));
    EXPECT_FALSE(views.hasFlags("PosSchedulerEventConfig", 1));
    std::unique_ptr<QWidget> dialog(
        views.createView(nullptr, "PosSchedulerEventConfig", nullptr, nullptr, {}));
    EXPECT_TRUE(qobject_cast<QPosSchedulerEventConfigView*>(dialog.get()));
    EXPECT_TRUE(qobject_cast<QPosLiveView*>(
        std::unique_ptr<QWidget>(views.createView(nullptr, "PosLiveView", nullptr, nullptr, {})).get()));
    hux.viewManager = nullptr;
}

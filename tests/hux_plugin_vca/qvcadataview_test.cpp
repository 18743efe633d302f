// The event search and its saved searches over the engine's real device manager and object
// registry with the GUI's real current-item service: the device's "object.vca" is served by a fake
// provider that answers VcaGetInfo and VcaQuery from the test's catalogue and events; an archive
// player of the test keeps its map range, seeks and marks; "vcaSearches" is kept in memory.

#include "devices/qdevicemanager.h"
#include "dialogs/qviewhooks.h"
#include "fakeclockscheduler.h"
#include "interfaces/admininterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "messageboxcloser.h"
#include "qbinio.h"
#include "qvcadataview.h"
#include "services/qcurrentitem.h"
#include "smallvolume.h"
#include "vcakit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <functional>

using namespace VcaKit;

namespace {

const QString kDevice = QStringLiteral("kols.1");

class Player : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        if (!(from < to && to - from < 7776000000LL))
            return;
        begin = from;
        end = to;
        emit mapRangeChanged(from, to);
    }
    void seek(qint64 t) override { seeks << t; }
    void addEvents(const QList<ArchivePlayerEvent>& e) override { marks += e; }
    void removeEvents(const void* owner) override
    {
        for (int i = marks.size() - 1; i >= 0; --i)
            if (marks[i].owner == owner)
                marks.removeAt(i);
    }
    qint64 begin = 0;
    qint64 end = 0;
    QList<qint64> seeks;
    QList<ArchivePlayerEvent> marks;

signals:
    void mapRangeChanged(qint64 begin, qint64 end);
};

class Archive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &p : nullptr; }
    QObject* playerObject(int index) override { return index == 0 ? &p : nullptr; }
    Player p;
};

class Admin : public AdminManagerInterface
{
public:
    void setLoginAllowed(bool) override { }
    bool isLoginAllowed() const override { return true; }
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    void setPassword(const QString&) override { }
    bool logIn(const QString&) override { return loggedIn = true; }
    void logOut() override { loggedIn = false; }
    bool isLoggedIn() const override { return loggedIn; }
    bool checkAccess(QWidget*) override { return loggedIn; }
    bool loggedIn = false;
};

QVcaElementInfo element(const QString& name, const QByteArray& sources)
{
    QVcaElementInfo e;
    e.name = name;
    e.sources = sources;
    return e;
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class VcaDataViewTest : public Fixture
{
public:
    void SetUp() override
    {
        Fixture::SetUp();
        devices.reset(new QDeviceManager(&mainThread, &registry, nullptr));
        app.setDevices(devices.get());
        hux.currentItem = &current;
        hux.archiveService = &archive;
        hux.adminManager = &admin;
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices->device(kDevice, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(QStringLiteral(
            "<device><types><type id=\"video\" name=\"Cameras\" liveMask=\"111\"><item number=\"0\" name=\"Gate\"/>"
            "<item number=\"1\" name=\"Hall\"/><item number=\"2\" name=\"Yard\"/></type></types></device>")));
        for (int n = 0; n < 3; ++n) {
            mainThread.runPending();
            mainThread.advance(1000);
        }
        info.types = { { "presence", "Presence" }, { "counter", "Counter" } };
        info.rules = { element("Door", QByteArray("\1\0\0", 3)), element("Fence", QByteArray("\0\1", 2)) };
        info.zones = { element("Yard", QByteArray("\1\1\1", 3)) };
        info.classes = { element("person", QByteArray("\1", 1)) };
        serve(QStringLiteral("object.vca..") + kDevice, [this](IfMsgBase* message) {
            std::lock_guard<std::mutex> lock(mutex);
            IfVcaGetInfo* get = nullptr;
            IfVcaQuery* query = nullptr;
            if (message->queryInterface(IfVcaGetInfo::IID, reinterpret_cast<void**>(&get)) && get) {
                get->res() = info;
                get->setResult(true);
                get->release();
            } else if (message->queryInterface(IfVcaQuery::IID, reinterpret_cast<void**>(&query)) && query) {
                queries << query->req();
                query->res().events = events;
                query->res().overflow = overflow;
                query->setResult(true);
                query->release();
            }
        });
        QVcaDataView::setPrompts({ [this](QWidget*, const QString&, const QString&, const QString&) {
                                      return answers.isEmpty() ? QString() : answers.takeFirst();
                                  },
            [](QWidget*, const QString&, const QString&) { return true; },
            [this](QWidget*, int, const QString& title, const QString& text) { shown << title + ": " + text; },
            [this](QWidget*) { return csvPath; } });
        current.setDevice(kDevice);
    }
    void TearDown() override
    {
        QVcaDataView::setPrompts({});
        view.reset();
        provider.reset();
        mainThread.runPending();
        app.setDevices(nullptr);
        Fixture::TearDown();
    }
    void open()
    {
        view = std::make_unique<QVcaDataView>(&hux, QStringLiteral("VcaDataView"), nullptr, nullptr, QContextData());
        view->resize(1200, 600);
        view->show();
    }
    static QVcaEvent event(qint64 t1, qint64 t2, int source, const QString& type = QStringLiteral("presence"))
    {
        QVcaEvent e;
        e.time1 = t1;
        e.time2 = t2;
        e.source = source;
        e.type = type;
        e.ruleName = QStringLiteral("Door");
        e.className = QStringLiteral("person");
        return e;
    }
    MemoryGroup::Store& searches() { return settings.stores[QStringLiteral("vcaSearches")]; }

    QFakeClockScheduler mainThread;
    std::unique_ptr<QDeviceManager> devices;
    QCurrentItem current { &hux, nullptr };
    Archive archive;
    Admin admin;
    std::mutex mutex;
    QVcaGetInfoRes info;
    QList<QVcaEvent> events;
    bool overflow = false;
    QList<QVcaQueryReq> queries;
    QStringList answers;
    QStringList shown;
    QString csvPath;
    BoxCloser boxes;
    std::unique_ptr<QVcaDataView> view;
};

} // namespace

TEST_F(VcaDataViewTest, TextsOfDurationsAndCounters)
{
    EXPECT_EQ(QVcaDataView::durationText(1000, 0), "ongoing ...");
    EXPECT_EQ(QVcaDataView::durationText(1000, 1000), "");
    EXPECT_EQ(QVcaDataView::durationText(0, 90000), " 1m 30s");
    EXPECT_EQ(QVcaDataView::durationText(0, 86400000), " 24h 0m 0s");
    EXPECT_EQ(QVcaDataView::durationText(0, 86400000 + 3600000 + 1000), " 1d 1h 0m 1s");
    EXPECT_EQ(QVcaDataView::durationText(5000, 2000), " 3s") << "an end before the start reads as the span";
    QVcaEvent c = event(1, 2, 0, "counter");
    c.speed = 7;
    c.dir.dx = -3;
    EXPECT_EQ(QVcaDataView::counterText(c), "7 (-3)");
    c.dir.dx = 4;
    EXPECT_EQ(QVcaDataView::counterText(c), "7 (+4)");
    c.dir.dx = 0;
    EXPECT_EQ(QVcaDataView::counterText(c), "(=0)");
    QVcaEvent reset = event(1, 2, 0, "counter-reset");
    EXPECT_EQ(QVcaDataView::counterText(reset), "0");
    EXPECT_TRUE(QVcaDataView::isCounter(reset));
    EXPECT_FALSE(QVcaDataView::isCounter(event(1, 2, 0)));
    EXPECT_EQ(QVcaDataView::counterText(event(1, 2, 0)), "");
}

TEST_F(VcaDataViewTest, ASearchListsTheEventsAndMarksThemOnTheTimeMap)
{
    open();
    EXPECT_EQ(texts(view->sourcesList()), (QStringList { "C1: Gate", "C2: Hall", "C3: Yard" }));
    EXPECT_EQ(texts(view->rulesList()), (QStringList { "Door", "Fence" }));
    QVcaEvent counter = event(3000, 4000, 1, "counter");
    counter.speed = 7;
    counter.dir.dx = -3;
    events = { event(1000, 0, 0), counter, event(5000, 6000, 4, "strange") };
    view->sendQuery();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].sources, (QList<qint32> { 0, 1, 2 }));
    EXPECT_EQ(queries[0].limit, 500);
    ASSERT_EQ(view->tree()->topLevelItemCount(), 3);
    view->tree()->sortItems(QVcaDataView::StartColumn, Qt::AscendingOrder);
    auto* first = view->tree()->topLevelItem(0);
    EXPECT_EQ(first->text(QVcaDataView::DurationColumn), "ongoing ...");
    EXPECT_EQ(first->text(QVcaDataView::CameraColumn), "C1: Gate");
    EXPECT_EQ(first->text(QVcaDataView::TypeColumn), "Presence");
    EXPECT_EQ(view->tree()->topLevelItem(1)->text(QVcaDataView::ClassColumn), "7 (-3)");
    EXPECT_EQ(view->tree()->topLevelItem(2)->text(QVcaDataView::CameraColumn), "C5");
    EXPECT_EQ(view->tree()->topLevelItem(2)->text(QVcaDataView::TypeColumn), "") << "a type the catalogue lacks";
    ASSERT_EQ(archive.p.marks.size(), 3);
    EXPECT_EQ(archive.p.marks[1].channel, "video..arch..0..kols.1..1");
    EXPECT_EQ(archive.p.marks[1].color, QColor(Qt::darkMagenta));
    EXPECT_EQ(archive.p.begin, queries[0].time1) << "today's range under 90 days";
    view->doubleClicked(view->tree()->topLevelItem(1), 0);
    EXPECT_EQ(archive.p.seeks, QList<qint64> { 3000 });

    // A peer's answer of 100000 events: 500 rows and the overflow box.
    events.clear();
    for (int i = 0; i < 100000; ++i)
        events << event(i + 1, i + 2, i % 3);
    shown.clear();
    view->sendQuery();
    EXPECT_EQ(view->tree()->topLevelItemCount(), 500);
    EXPECT_EQ(shown, QStringList { "VCA: Only 500 recently finished events can be displayed." });
    events.clear();
    shown.clear();
    view->sendQuery();
    EXPECT_EQ(shown, QStringList { "VCA: No VCA event found matching these criteria!" });
}

TEST_F(VcaDataViewTest, FiltersFollowTheCamerasAndTheTimeMenu)
{
    open();
    for (int i = 0; i < view->sourcesList()->count(); ++i)
        view->sourcesList()->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(view->rulesList()->count(), 0);
    EXPECT_EQ(view->zonesList()->count(), 0);
    view->sourcesList()->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(texts(view->rulesList()), QStringList { "Fence" });

    const QDateTime now(QDate(2026, 3, 18), QTime(14, 30));
    view->applyTimeEntry(QVcaDataView::Today, now);
    EXPECT_EQ(view->beginEdit()->dateTime(), QDateTime(QDate(2026, 3, 18), QTime(0, 0)));
    EXPECT_EQ(view->endEdit()->dateTime().time(), QTime(23, 59, 59, 999));

    // Following the archive range: both ways.
    view->applyTimeEntry(QVcaDataView::FollowArchive, now);
    EXPECT_TRUE(view->followsArchiveRange());
    const qint64 from = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toMSecsSinceEpoch();
    archive.p.setMapRange(from, from + 3600000);
    EXPECT_EQ(view->beginEdit()->dateTime().toMSecsSinceEpoch(), from);
    view->beginEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(from - 86400000));
    view->sendQuery();
    EXPECT_EQ(archive.p.begin, from - 86400000);
    archive.p.setMapRange(from, from + 100LL * 86400000);
    EXPECT_EQ(archive.p.begin, from - 86400000) << "100 days are refused";
}

TEST_F(VcaDataViewTest, NoChannelChangeOrDragWithoutAnAdministrator)
{
    open();
    events = { event(1000, 2000, 2) };
    view->sendQuery();
    current.setVideoChannel(QString());
    view->startDrag(view->tree()->topLevelItem(0), QVcaDataView::RuleColumn);
    EXPECT_EQ(current.videoChannel(), "");
    admin.loggedIn = true;
    view->startDrag(view->tree()->topLevelItem(0), QVcaDataView::RuleColumn);
    EXPECT_EQ(current.videoChannel(), "video..arch..0..kols.1..2");
}

TEST_F(VcaDataViewTest, TheCsvHoldsTheDefaultColumns)
{
    QTemporaryDir dir;
    csvPath = dir.path() + "/vca.csv";
    open();
    events = { event(1000, 2000, 0) };
    view->sendQuery();
    view->exportCSV();
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString header = QString::fromLocal8Bit(file.readLine()).trimmed();
    EXPECT_TRUE(header == "\"Start time\",\"Duration\",\"Camera\",\"Rule\",\"Class\""
        || header == "\"Start time\";\"Duration\";\"Camera\";\"Rule\";\"Class\"")
        << header.toStdString();
    EXPECT_TRUE(shown.contains("Export: Export finished!"));
    // The base's CSV export slot is the view's export.
    ASSERT_TRUE(QFile::remove(csvPath));
    shown.clear();
    static_cast<QSearchBrowser*>(view.get())->exportToCSV();
    EXPECT_TRUE(QFileInfo(csvPath).size() > 0);
    EXPECT_EQ(shown, QStringList { "Export: Export finished!" });

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(dir.path() + "/small", "vca.csv", [&](const QString& path) {
        csvPath = path;
        view->exportCSV();
        EXPECT_TRUE(shown.last().startsWith("Export: "));
        return shown.last().mid(int(strlen("Export: ")));
    });
}

TEST_F(VcaDataViewTest, TheConfigurationMenuRunsThroughTheBrowsersMenuRoute)
{
    open();
    QStringList offered;
    QString choice = QStringLiteral("Detailed view");
    QViewHooks::setMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
        offered.clear();
        QAction* found = nullptr;
        for (QAction* a : menu->actions()) {
            offered << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->text() == choice)
                found = a;
        }
        // As the menu's own loop does: the choice is triggered and returned.
        if (found)
            found->trigger();
        return found;
    });
    ASSERT_TRUE(view->tree()->isColumnHidden(QVcaDataView::EndColumn));
    view->predefinedButton()->click();
    EXPECT_EQ(offered,
        (QStringList { "Add predefined search ...", "Delete predefined search ...", "Update list ...", "-",
            "Advanced search", "Detailed view", "-", "Export to CSV file ..." }));
    EXPECT_FALSE(view->tree()->isColumnHidden(QVcaDataView::EndColumn));
    // The table's menu too: nothing chosen, nothing shown.
    choice.clear();
    emit view->tree()->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(offered, (QStringList { "Show camera for this event", "-" }));
    QViewHooks::setMenuRunner(nullptr);
}

TEST_F(VcaDataViewTest, SavedSearchesStoreTheRequestWithoutItsTimes)
{
    open();
    view->sourcesList()->item(1)->setCheckState(Qt::Unchecked);
    view->sourcesList()->item(2)->setCheckState(Qt::Unchecked);
    view->rulesList()->item(0)->setCheckState(Qt::Checked); // Door
    answers = QStringList { "Doors" };
    view->addRequest();
    answers = QStringList { "Doors" };
    view->addRequest();
    EXPECT_EQ(view->requestBox()->count(), 2) << "a duplicate name is a second entry";
    const QVariantList stored = searches().values.value("requests").toList();
    ASSERT_EQ(stored.size(), 2);
    QVcaQueryReq back;
    QBinIoReader reader(stored[0].toByteArray());
    ASSERT_TRUE(qBinRead(reader, back));
    EXPECT_EQ(back.time1, 0);
    EXPECT_EQ(back.time2, 0);
    EXPECT_EQ(back.sources, QList<qint32> { 0 });
    EXPECT_EQ(back.rules, QStringList { "Door" });
    EXPECT_EQ(back.limit, 500);

    // A recall applies cameras by index and rules by name, never the times.
    for (int i = 0; i < 3; ++i)
        view->sourcesList()->item(i)->setCheckState(Qt::Checked);
    const QDateTime begin = view->beginEdit()->dateTime();
    view->requestActivated(0);
    EXPECT_EQ(view->sourcesList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(view->sourcesList()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(view->rulesList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(view->beginEdit()->dateTime(), begin);
}

TEST_F(VcaDataViewTest, StoredSearchesOfDifferentLengthsOrDamagedBytesLoadWhatTheyCan)
{
    QVcaQueryReq full;
    full.sources = { 2 };
    full.rules = QStringList { "Door" };
    full.zones = QStringList { "Yard" };
    full.limit = 500;
    const QByteArray bytes = QBinIoWriter::toBytes(full);
    // Cut inside the zones list: the sources and rules read before the damage stay.
    const QByteArray damaged = bytes.left(bytes.size() - 10);
    searches().values.insert("requestNames", QStringList { "a", "b", "c" });
    searches().values.insert("requests", QVariantList { bytes, damaged });
    open();
    ASSERT_EQ(view->requests().size(), 2);
    EXPECT_EQ(view->requestBox()->count(), 2);
    EXPECT_EQ(view->requests()[1].sources, QList<qint32> { 2 });
    EXPECT_EQ(view->requests()[1].rules, QStringList { "Door" });
    EXPECT_EQ(view->sourcesList()->item(2)->checkState(), Qt::Checked) << "entry 0 applied at load";
    EXPECT_EQ(view->sourcesList()->item(0)->checkState(), Qt::Unchecked);

    // Deleting every entry leaves the box empty and the filters as they were.
    view->requestBox()->setCurrentIndex(0);
    view->delRequest();
    view->delRequest();
    EXPECT_EQ(view->requestBox()->count(), 0);
    EXPECT_EQ(view->sourcesList()->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(searches().values.value("requestNames").toStringList(), QStringList());
}

// A group as the view wrote it before the browser base kept it: the same keys and bytes read back,
// a search added writes the old entries' bytes unchanged, and a deleted search's successor is
// applied, not the search deleted.
TEST_F(VcaDataViewTest, AGroupWrittenBeforeReadsBackAndStaysAsItWas)
{
    QVcaQueryReq cameraZero;
    cameraZero.sources = { 0 };
    cameraZero.limit = 500;
    QVcaQueryReq cameraTwo;
    cameraTwo.sources = { 2 };
    cameraTwo.rules = QStringList { "Door" };
    cameraTwo.limit = 500;
    const QVariantList old { QBinIoWriter::toBytes(cameraZero), QBinIoWriter::toBytes(cameraTwo) };
    searches().values.insert("requestNames", QStringList { "zero", "two" });
    searches().values.insert("requests", old);
    open();
    ASSERT_EQ(view->requestBox()->count(), 2);
    EXPECT_EQ(view->requestBox()->itemText(1), "two");
    ASSERT_EQ(view->requests().size(), 2);
    EXPECT_EQ(view->requests()[1].sources, QList<qint32> { 2 });
    EXPECT_EQ(view->requests()[1].rules, QStringList { "Door" });
    EXPECT_EQ(view->sourcesList()->item(0)->checkState(), Qt::Checked) << "the first applied at load";
    EXPECT_EQ(view->sourcesList()->item(2)->checkState(), Qt::Unchecked);

    answers = QStringList { "more" };
    view->addRequest();
    EXPECT_EQ(view->requestBox()->currentText(), "more") << "the search added is the current one";
    EXPECT_EQ(searches().values.value("requestNames").toStringList(), (QStringList { "zero", "two", "more" }));
    const QVariantList written = searches().values.value("requests").toList();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.mid(0, 2), old);

    view->requestBox()->setCurrentIndex(0);
    view->delRequest();
    EXPECT_EQ(view->requestBox()->currentText(), "two");
    EXPECT_EQ(view->sourcesList()->item(2)->checkState(), Qt::Checked) << "the successor is applied";
    EXPECT_EQ(view->sourcesList()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(searches().values.value("requestNames").toStringList(), (QStringList { "two", "more" }));
    EXPECT_EQ(searches().values.value("requests").toList().first(), old.at(1));
}

namespace {

// The view with the stored searches it applies, in order.
class CountingView : public QVcaDataView
{
public:
    using QVcaDataView::QVcaDataView;
    void requestActivated(int index) override
    {
        applied << index;
        QVcaDataView::requestActivated(index);
    }
    QList<int> applied;
};

// A pick in the box's open list, as the user makes it with the keyboard there.
void pickInList(QComboBox* box, int row)
{
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box->view(), &enter);
}

} // namespace

// Each pick applies its search once, the load its first once, and a deletion the search that follows
// the deleted one once.
TEST_F(VcaDataViewTest, EveryPickAppliesItsSearchOnce)
{
    QVcaQueryReq cameraZero;
    cameraZero.sources = { 0 };
    QVcaQueryReq cameraTwo;
    cameraTwo.sources = { 2 };
    searches().values.insert("requestNames", QStringList { "zero", "two" });
    searches().values.insert(
        "requests", QVariantList { QBinIoWriter::toBytes(cameraZero), QBinIoWriter::toBytes(cameraTwo) });
    auto* counting = new CountingView(&hux, QStringLiteral("VcaDataView"), nullptr, nullptr, QContextData());
    view.reset(counting);
    view->resize(1200, 600);
    view->show();
    EXPECT_EQ(counting->applied, QList<int> { 0 }) << "the load";
    QComboBox* box = view->requestBox();

    const struct
    {
        const char* pick;
        std::function<void()> run;
        int applied;
        int checkedCamera;
    } picks[] = {
        { "the next entry with the arrow key",
            [box] {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(box, &down);
            },
            1, 2 },
        { "the current entry again in the list", [box] { pickInList(box, 1); }, 1, 2 },
        { "another entry in the list", [box] { pickInList(box, 0); }, 0, 0 },
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(p.pick);
        counting->applied.clear();
        // Changed by hand, the filters show whether the pick applied its search.
        for (int i = 0; i < 3; ++i)
            view->sourcesList()->item(i)->setCheckState(Qt::Checked);
        p.run();
        EXPECT_EQ(box->currentIndex(), p.applied);
        EXPECT_EQ(counting->applied, QList<int> { p.applied });
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(view->sourcesList()->item(i)->checkState() == Qt::Checked, i == p.checkedCamera) << i;
    }

    counting->applied.clear();
    view->delRequest();
    EXPECT_EQ(box->currentText(), "two");
    EXPECT_EQ(counting->applied, QList<int> { 0 }) << "the search that follows the deleted one";
    EXPECT_EQ(view->sourcesList()->item(2)->checkState(), Qt::Checked);
    counting->applied.clear();
    view->delRequest();
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(view->sourcesList()->item(2)->checkState(), Qt::Checked) << "none left to apply";
}

TEST_F(VcaDataViewTest, AFailedCatalogueOnARecorderDisablesTheView)
{
    provider.reset();
    serve(QStringLiteral("object.vca..") + kDevice, [](IfMsgBase* message) {
        IfVcaGetInfo* get = nullptr;
        if (message->queryInterface(IfVcaGetInfo::IID, reinterpret_cast<void**>(&get)) && get) {
            get->setError(10);
            get->release();
        }
    });
    open();
    EXPECT_FALSE(view->isEnabled());
    EXPECT_TRUE(view->infoLabel()->isVisible());
    EXPECT_EQ(view->infoLabel()->text(), "VCA not supported on this server.");
}

#include "qvcadataview_test.moc"

TEST_F(VcaDataViewTest, ColumnsAreAsWideAsFittingEveryCellMakesThem)
{
    open();
    const auto with = [](QVcaEvent e, const QString& rule, const QString& zone, int speed) {
        e.ruleName = rule;
        e.zoneName = zone;
        e.speed = speed;
        return e;
    };
    const qint64 day = 1767052800000LL;
    const struct
    {
        const char* name;
        QList<QVcaEvent> events;
    } cases[] = {
        { "no rows: the header's widths", {} },
        { "the widest rule in the middle row",
            { event(day, day + 1000, 0), with(event(day + 5000, day + 6000, 1), "The long rule along the fence", "", 0),
                event(day + 9000, day + 9500, 2) } },
        { "a rule of two lines is as wide as its wider line",
            { event(day, day + 1000, 0), with(event(day, day + 1000, 0), "Gate\nA second and much longer line", "", 0) } },
        { "times and durations of different widths, an ongoing event",
            { event(day + 3600000LL * 11 + 111000, day + 3600000LL * 11 + 112000, 0),
                event(day + 3600000LL * 20 + 808000, 0, 1), event(day + 1000, day + 90061000LL, 2) } },
        { "a wide zone and a wide speed at the end",
            { event(day, day + 1000, 0), event(day, day + 1000, 1), with(event(day, day + 1000, 5), "Door", "North yard and car park", 123456789) } },
    };
    for (bool detailed : { false, true }) {
        if (view->tree()->isColumnHidden(QVcaDataView::EndColumn) == detailed)
            view->detailedView();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (detailed ? ", detailed" : ""));
            QTreeWidget* tree = view->tree();
            // The last section is stretched over the rest of the table, fitted or not.
            tree->header()->setStretchLastSection(false);
            view->showEvents(c.events);
            int checked = 0;
            for (int column = 0; column < tree->columnCount(); ++column) {
                if (tree->isColumnHidden(column))
                    continue;
                const int fitted = tree->columnWidth(column);
                tree->resizeColumnToContents(column);
                EXPECT_EQ(fitted, tree->columnWidth(column) + 25) << "column " << column;
                ++checked;
            }
            EXPECT_EQ(checked, detailed ? 9 : 5);
        }
    }
}

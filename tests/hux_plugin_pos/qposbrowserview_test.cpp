// The POS browser against an in-process "object.pos" and "object.pos.manager" of one device that
// answer from a list of events the test gives: binding to a device, the search form, saved
// searches, the compact layout, configuration failures, paging, the columns, transactions, the
// archive marks and seeks, dragging, the CSV export and answers a server should not send.

#include "cmdwaitescaper.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhooks.h"
#include "fakedevicemanager.h"
#include "interfaces/archiveinterface.h"
#include "messageboxcloser.h"
#include "poskit.h"
#include "posviewskit.h"
#include "qhuxutils.h"
#include "qposbrowserview.h"
#include "qposeventtypescolordialog.h"
#include "services/qcurrentitem.h"
#include "smallvolume.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <optional>
#include <cerrno>
#include <cstring>

using namespace PosKit;
using namespace PosViewsKit;

namespace {

class MarkPlayer : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player0"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        begin = from;
        end = to;
    }
    void seek(qint64 t) override { seeks << t; }
    void addEvents(const QList<ArchivePlayerEvent>& list) override { marks << list; }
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
};

class OneArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &one : nullptr; }
    MarkPlayer one;
};

QPosEventInfo event(qint64 id, int pos, int type, qint64 group, const QString& name = QStringLiteral("cola"))
{
    QPosEventInfo e;
    e.id = id;
    e.posId = pos;
    e.type = type;
    e.groupId = group;
    e.time = 1700000000000 + id * 1000;
    e.name = name;
    e.textOSD = QStringLiteral("line %1").arg(id);
    return e;
}

bool like(const QString& text, const QString& pattern)
{
    if (pattern.isEmpty())
        return true;
    QString rx = QRegularExpression::escape(pattern);
    rx.replace(QStringLiteral("%"), QStringLiteral(".*")).replace(QStringLiteral("_"), QStringLiteral("."));
    return QRegularExpression(QStringLiteral("^") + rx + QStringLiteral("$")).match(text).hasMatch();
}

class BrowserTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        QCmdDialog::setDelays(0, 1);
        app.setDevices(&devices);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.a", &raw));
        device = QIfPtr<FakeDevice>::adopt(static_cast<FakeDevice*>(raw));
        ASSERT_TRUE(device->loadSchema(
            "<device><channel type=\"pos\" number=\"0\"/><channel type=\"pos\" number=\"1\"/></device>"));
        device->setChannelName("pos", 0, "Till");
        device->setChannelName("pos", 1, "Pump");
        pos = QIfPtr<ScriptedProxy>(new ScriptedProxy([this](IfMsgBase* m) { return answerPos(m); }));
        manager = QIfPtr<ScriptedProxy>(new ScriptedProxy([this](IfMsgBase* m) { return answerManager(m); }));
        objects.entries.insert("object.pos..kols.a", pos.get());
        objects.entries.insert("object.pos.manager..kols.a", manager.get());
        hux.settingsManager = &settings;
        hux.currentItem = &current;
        hux.archiveService = &archive;
        hux.cmdLineService = &options;
        config.eventNames = QStringList { "Open", "Item", "Sum" };
        for (int i = 0; i < 3; ++i) {
            QPosEventTypeInfo t;
            t.supported = true;
            t.isName = i == 1;
            t.isUnitPrice = i == 1;
            t.isValue[0] = i == 2;
            t.isValue[1] = i == 2;
            config.events.eventTypes << t;
        }
        config.columns.valueNames[0] = "Litres";
        config.columns.valueNames[1] = "Pump price";
        QPosCamOverlayInfo cams;
        cams.posId = 0;
        cams.info[0].camera = 3;
        cams.info[0].overlay = 1;
        cams.info[1].camera = 2;
        cams.info[1].overlay = 0;
        cams.info[2].camera = -1;
        cams.info[3].camera = -1;
        overlays << cams;
        QPosBrowserView::Hooks h;
        h.message = [this](QMessageBox::Icon, const QString& title, const QString& text,
                        QMessageBox::StandardButtons) {
            boxes << title + ": " + text;
            return answerBox;
        };
        h.drag = [this](const QString& text) { drags << text; };
        QPosBrowserView::setHooks(h);
        // The view's dialogs run through the views' seam.
        QViewHooks::setDialogRunner([](QDialog* dialog) -> int {
            if (auto* d = qobject_cast<QPosEventTypesColorDialog*>(dialog)) {
                for (int i = 0; i < d->typesList()->count(); ++i)
                    d->typesList()->item(i)->setCheckState(
                        d->typesList()->item(i)->data(Qt::UserRole).toInt() == 2 ? Qt::Checked
                                                                                 : Qt::Unchecked);
                d->accept();
                return QDialog::Accepted;
            }
            return QDialog::Rejected;
        });
    }
    void TearDown() override
    {
        QPosBrowserView::setHooks({});
        QViewHooks::setDialogRunner({});
        QViewHooks::setTextPrompt({});
        QViewHooks::setMenuRunner({});
        Fixture::TearDown();
    }
    int answerManager(IfMsgBase* message)
    {
        if (auto* get = as<IfPosGetConfig>(message)) {
            if (configStatus != 1)
                return configStatus;
            get->res() = config;
            return 1;
        }
        if (auto* cams = as<IfPosGetCamOverlay>(message)) {
            cams->res().list = overlays;
            return 1;
        }
        return 2;
    }
    int answerPos(IfMsgBase* message)
    {
        if (auto* cashiers = as<IfPosCashiersQuery>(message)) {
            QPosCashierInfo anna;
            anna.id = 7;
            anna.name = "anna";
            cashiers->res().cashiers << anna;
            return 1;
        }
        if (auto* query = as<IfPosEventQuery>(message)) {
            const QPosEventQueryRequest r = query->req();
            asked << r;
            if (failQueryAt >= 0 && asked.size() - 1 >= failQueryAt)
                return 2;
            if (asked.size() - 1 == holdQueryAt)
                return 0;
            QVector<QPosEventInfo> matching;
            for (const QPosEventInfo& e : store) {
                if (!r.posId.isEmpty() && !r.posId.contains(e.posId))
                    continue;
                if (!r.eventTypes.isEmpty() && !r.eventTypes.contains(e.type))
                    continue;
                if (r.groupId != -1 && e.groupId != r.groupId)
                    continue;
                if (!like(e.name, r.name))
                    continue;
                matching << e;
            }
            query->res().totalCount = forcedTotal ? *forcedTotal : matching.size();
            // Page n asks from n * 200 - 1; a transaction from 0.
            const int first = r.startAt <= 0 ? 0 : int(r.startAt + 1);
            for (int i = first; i < matching.size() && i < first + r.maxEventCount; ++i)
                query->res().events << matching.at(i);
            if (r.groupId != -1)
                query->res().events << foreignLines;
            return 1;
        }
        return 2;
    }
    std::unique_ptr<QPosBrowserView> open(const QString& name = QStringLiteral("PosBrowserView..kols.a"))
    {
        QContextData context;
        context.insert("archnum", 0);
        auto view = std::make_unique<QPosBrowserView>("centralServer", &hux, name, nullptr, nullptr, context);
        view->resize(1207, 700);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    void fill(int count)
    {
        store.clear();
        for (int i = 1; i <= count; ++i)
            store << event(i, 0, 1, i);
    }
    static void uncheckAll(QListWidget* list)
    {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
    }
    static int visibleColumns(QTreeWidget* tree)
    {
        int mask = 0;
        for (int c = 0; c < tree->columnCount() && c < 31; ++c)
            if (!tree->isColumnHidden(c))
                mask |= 1 << c;
        return mask;
    }

    BoxCloser closer;
    FakeDeviceManager devices;
    QIfPtr<FakeDevice> device;
    QIfPtr<ScriptedProxy> pos;
    QIfPtr<ScriptedProxy> manager;
    SettingsManager settings;
    QCurrentItem current { nullptr, nullptr };
    OneArchive archive;
    TableCmdLine options;
    QPosConfigResponse config;
    QList<QPosCamOverlayInfo> overlays;
    QVector<QPosEventInfo> store;
    QVector<QPosEventInfo> foreignLines;
    QList<QPosEventQueryRequest> asked;
    std::optional<qint32> forcedTotal;
    int configStatus = 1;
    int failQueryAt = -1;
    int holdQueryAt = -1; // the query of this index stays open
    QStringList boxes;
    QStringList drags;
    QMessageBox::StandardButton answerBox = QMessageBox::Ok;
};

} // namespace

TEST_F(BrowserTest, LoadsTheDeviceConfigurationAtTheFirstShow)
{
    auto view = open();
    EXPECT_TRUE(view->isLoaded());
    EXPECT_TRUE(view->isEnabled());
    EXPECT_EQ(view->eventTypeWidget()->count(), 3);
    ASSERT_EQ(view->posWidget()->count(), 2);
    EXPECT_EQ(view->posWidget()->item(1)->text(), "POS 2: Pump");
    EXPECT_EQ(view->posWidget()->item(1)->data(Qt::UserRole).toInt(), 1);
    ASSERT_EQ(view->cashiersWidget()->count(), 1);
    EXPECT_EQ(view->cashiersWidget()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(view->treeWidget()->headerItem()->text(QPosBrowserView::Value1Column), "Litres");
    QStringList numeric;
    for (int i = 0; i < view->colNameBox(1)->count(); ++i)
        numeric << view->colNameBox(1)->itemData(i).toString();
    EXPECT_EQ(numeric,
        QStringList({ "transactionId", "quantity", "unitPrice", "tax", "discount", "toPay", "payment",
            "change", "value1", "value2" }));
    EXPECT_EQ(view->colNameBox(3)->count(), 4) << "no data captions";
}

TEST_F(BrowserTest, ANamedDeviceStaysAndTheBareNameFollowsTheCurrentItem)
{
    auto bound = open();
    current.setDevice("kols.b");
    EXPECT_EQ(bound->deviceId(), "kols.a");
    EXPECT_TRUE(bound->isLoaded());
    current.setDevice("kols.a");
    auto following = open("PosBrowserView");
    EXPECT_EQ(following->deviceId(), "kols.a");
    EXPECT_EQ(following->eventTypeWidget()->count(), 3);
    current.setDevice("kols.b");
    EXPECT_EQ(following->deviceId(), "kols.b");
    EXPECT_EQ(following->eventTypeWidget()->count(), 0);
    EXPECT_EQ(bound->deviceId(), "kols.a");
}

TEST_F(BrowserTest, SearchFormBecomesTheRequest)
{
    auto view = open();
    const struct
    {
        const char* typed;
        const char* sent;
    } names[] = { { "cola", "%cola%" }, { "co%la", "co%la" }, { "c_la", "c_la" }, { "", "" } };
    for (const auto& n : names) {
        view->nameEdit()->setText(n.typed);
        EXPECT_EQ(view->fillRequest().name, QString::fromLatin1(n.sent)) << n.typed;
    }
    const struct
    {
        const char* column;
        qint64 value;
    } conditions[] = { { "unitPrice", 12500 }, { "value1", 13 }, { "transactionId", 13 } };
    view->colDataEdit(1)->setText("12.5");
    for (const auto& c : conditions) {
        view->colNameBox(1)->setCurrentIndex(view->colNameBox(1)->findData(c.column));
        const QPosEventQueryRequest r = view->fillRequest();
        EXPECT_EQ(r.column1.name, c.column);
        EXPECT_EQ(r.column1.value, c.value) << c.column;
        EXPECT_EQ(r.column1.op, "<");
        EXPECT_EQ(r.column2.value, -1) << "an empty condition stays unset";
    }
    view->maxPriceEdit()->setText("1.5");
    view->posWidget()->item(0)->setCheckState(Qt::Unchecked);
    const QPosEventQueryRequest r = view->fillRequest();
    EXPECT_EQ(r.maxPrice, 1500);
    EXPECT_EQ(r.minPrice, -1);
    EXPECT_EQ(r.posId, QList<qint64>({ 1 }));
    EXPECT_EQ(r.eventTypes, QList<qint32>({ 1, 0, 2 })) << "in the list's order, sorted by name";
    EXPECT_EQ(r.maxEventCount, 200);
    EXPECT_EQ(r.column3Name, "code");
}

TEST_F(BrowserTest, SavedSearches)
{
    EXPECT_EQ(QPosBrowserView::encodeRequest(QPosBrowserView::clearedRequest()).size(), 117);
    auto view = open();
    view->maxPriceEdit()->setText("1.5");
    view->nameEdit()->setText("cola");
    QViewHooks::setTextPrompt([](QWidget*, const QString&, const QString&, QString& text) {
        text = "mine";
        return true;
    });
    view->addRequest();
    auto& store = settings.global["posSearches"].values;
    ASSERT_EQ(store.value("requestNames").toStringList(), QStringList({ "mine" }));
    const QPosEventQueryRequest saved
        = QPosBrowserView::decodeRequest(store.value("requests").toList().value(0).toByteArray());
    EXPECT_EQ(saved.time1, 0);
    EXPECT_EQ(saved.time2, 0);
    EXPECT_EQ(saved.maxPrice, 1500);
    EXPECT_EQ(saved.name, "%cola%");

    // Restoring: -1 empties the edit, 1500 shows 1.5.
    QPosEventQueryRequest noMax = saved;
    noMax.maxPrice = -1;
    noMax.eventTypes = { 2 };
    store.insert("requestNames", QStringList { "a", "b" });
    store.insert("requests",
        QVariantList { QPosBrowserView::encodeRequest(saved), QPosBrowserView::encodeRequest(noMax) });
    view->loadRequestsSettings();
    EXPECT_EQ(view->maxPriceEdit()->text(), "1.5");
    view->requestActivated(1);
    EXPECT_TRUE(view->maxPriceEdit()->text().isEmpty());
    EXPECT_EQ(view->eventTypeWidget()->item(0)->checkState(), Qt::Unchecked);
    // Differing sizes pair up to the shorter list; an empty "requests" restores nothing.
    store.insert("requests", QVariantList { QPosBrowserView::encodeRequest(noMax) });
    view->loadRequestsSettings();
    EXPECT_EQ(view->requestBox()->count(), 1);
    store.insert("requests", QVariantList {});
    view->loadRequestsSettings();
    EXPECT_EQ(view->requestBox()->count(), 0);
    EXPECT_TRUE(view->requests().isEmpty());
    // A truncated array keeps what was read whole.
    const QByteArray bytes = QPosBrowserView::encodeRequest(saved);
    const QPosEventQueryRequest cut = QPosBrowserView::decodeRequest(bytes.left(30));
    EXPECT_EQ(cut.groupId, saved.groupId);
    EXPECT_EQ(cut.maxPrice, -1);
    EXPECT_TRUE(cut.name.isEmpty());
}

// The typed prices reach the request as their exact thousandths, and a saved search shows them as
// typed; a double product cut 4.02 to 4019 and 2.01 to 2009.
TEST_F(BrowserTest, PricesTravelAsTheirExactThousandthsBothWays)
{
    auto view = open();
    const struct
    {
        const char* typed;
        qint64 sent;
        const char* shown;
    } cases[] = { { "2.01", 2010, "2.01" }, { "4.02", 4020, "4.02" }, { "8.11", 8110, "8.11" },
        { "16.13", 16130, "16.13" }, { "1.005", 1005, "1.005" }, { "12.5", 12500, "12.5" },
        { "-2.01", -2010, "-2.01" }, { "-0.005", -5, "-0.005" }, { "1.0005", 1001, "1.001" },
        { "123456.789", 123456789, "123456.789" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        view->minPriceEdit()->setText(c.typed);
        view->maxPriceEdit()->setText(c.typed);
        view->colNameBox(1)->setCurrentIndex(view->colNameBox(1)->findData("unitPrice"));
        view->colDataEdit(1)->setText(c.typed);
        const QPosEventQueryRequest r = view->fillRequest();
        EXPECT_EQ(r.minPrice, c.sent);
        EXPECT_EQ(r.maxPrice, c.sent);
        EXPECT_EQ(r.column1.value, c.sent);
        settings.global["posSearches"].values.insert("requestNames", QStringList { "p" });
        settings.global["posSearches"].values.insert(
            "requests", QVariantList { QPosBrowserView::encodeRequest(r) });
        view->minPriceEdit()->clear();
        view->maxPriceEdit()->clear();
        view->colDataEdit(1)->clear();
        view->loadRequestsSettings();
        EXPECT_EQ(view->minPriceEdit()->text(), c.shown);
        EXPECT_EQ(view->maxPriceEdit()->text(), c.shown);
        EXPECT_EQ(view->colDataEdit(1)->text(), c.shown);
    }
}

TEST_F(BrowserTest, CompactHeightShowsTheTabBar)
{
    auto view = open();
    view->resize(1207, 649);
    QCoreApplication::processEvents();
    QWidget* beginLabel = view->searchRow()->findChild<QLabel*>("beginTimeLabel");
    ASSERT_TRUE(beginLabel);
    EXPECT_TRUE(view->searchTab()->isVisible());
    EXPECT_FALSE(view->pageLabel()->isVisible());
    EXPECT_FALSE(beginLabel->isVisible());
    view->resize(1207, 650);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->searchTab()->isVisible());
    EXPECT_TRUE(view->pageLabel()->isVisible());
    EXPECT_TRUE(beginLabel->isVisible());
}

TEST_F(BrowserTest, FailedConfigurationThenAGoodOne)
{
    configStatus = 10;
    auto view = open();
    EXPECT_FALSE(view->isEnabled());
    EXPECT_TRUE(view->infoLabel()->isVisible());
    EXPECT_EQ(view->infoLabel()->text(), "POS not supported on this server.");
    EXPECT_FALSE(view->treeWidget()->isVisible());
    configStatus = 1;
    current.setDevice("kols.a");
    auto following = open("PosBrowserView");
    configStatus = 2;
    current.setDevice("kols.a");
    following->currentDeviceChanged();
    EXPECT_EQ(following->infoLabel()->text(), "Error loading POS data !");
    configStatus = 1;
    following->currentDeviceChanged();
    EXPECT_TRUE(following->isEnabled());
    EXPECT_TRUE(following->treeWidget()->isVisible());
    EXPECT_FALSE(following->infoLabel()->isVisible());
    EXPECT_FALSE(following->headerWidget()->isVisible()) << "the search panel waits for showOrHideHeader";
}

TEST_F(BrowserTest, PagesOfTwoHundred)
{
    auto view = open();
    view->searchEvents();
    EXPECT_EQ(view->pageLabel()->text(), "1/1") << "no events";
    EXPECT_TRUE(boxes.last().contains("No POS event found matching these criteria!"));
    fill(450);
    view->nameEdit()->setText("cola");
    view->searchEvents();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().name, "%cola%");
    EXPECT_EQ(asked.last().startAt, -1);
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 200);
    EXPECT_EQ(view->pageLabel()->text(), "1/3");
    EXPECT_FALSE(view->prevButton()->isEnabled());
    view->nextPage();
    EXPECT_EQ(asked.last().startAt, 199);
    view->nextPage();
    EXPECT_EQ(asked.last().startAt, 399);
    EXPECT_EQ(view->pageLabel()->text(), "3/3");
    EXPECT_FALSE(view->nextButton()->isEnabled());
    const int before = asked.size();
    view->nextPage();
    EXPECT_EQ(asked.size(), before) << "no page past the last";
    fill(400);
    view->searchEvents();
    EXPECT_EQ(view->lastPage(), 2) << "exactly 400: an empty third page";
    // The archive player got the form's range.
    EXPECT_EQ(archive.one.begin, view->beginEdit()->dateTime().toMSecsSinceEpoch());
}

TEST_F(BrowserTest, ColumnsFollowTheTypesShown)
{
    store = { event(1, 0, 1, 1), event(2, 0, 2, 2), event(3, 0, 9, 3) };
    store[1].value[0] = 5;
    store[1].value[1] = 5;
    store[0].unitPrice = 1250;
    auto view = open();
    uncheckAll(view->eventTypeWidget());
    view->searchEvents();
    QTreeWidget* tree = view->treeWidget();
    EXPECT_EQ(visibleColumns(tree), (1 << 0) | (1 << 3) | (1 << 4)) << "simplified view";
    view->changeViewType();
    EXPECT_FALSE(view->isSimplifiedView());
    const int shown = visibleColumns(tree);
    EXPECT_TRUE(shown & (1 << QPosBrowserView::TypeColumn));
    EXPECT_TRUE(shown & (1 << QPosBrowserView::NameColumn));
    EXPECT_TRUE(shown & (1 << QPosBrowserView::Value1Column));
    EXPECT_FALSE(shown & (1 << QPosBrowserView::TaxColumn));
    QTreeWidgetItem* item = nullptr;
    QTreeWidgetItem* unknown = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(QPosBrowserView::TypeColumn, Qt::UserRole).toInt() == 2)
            item = tree->topLevelItem(i);
        if (tree->topLevelItem(i)->data(QPosBrowserView::TypeColumn, Qt::UserRole).toInt() == 9)
            unknown = tree->topLevelItem(i);
    }
    ASSERT_TRUE(item && unknown);
    EXPECT_EQ(item->data(QPosBrowserView::Value1Column, Qt::DisplayRole).toLongLong(), 5);
    EXPECT_DOUBLE_EQ(item->data(QPosBrowserView::Value1Column + 1, Qt::DisplayRole).toDouble(), 0.005);
    EXPECT_TRUE(unknown->text(QPosBrowserView::TypeColumn).isEmpty()) << "a type outside the configuration";
    EXPECT_EQ(unknown->text(QPosBrowserView::PosColumn), "1");
}

TEST_F(BrowserTest, TransactionsExpandOnceAndHighlightTheMatches)
{
    store = { event(1, 0, 0, 50, "open"), event(2, 0, 1, 50, "cola"), event(3, 0, 1, 50, "beer"),
        event(4, 0, 6, 50, "close") };
    // Lines of another transaction in the answer are not shown.
    foreignLines = { event(99, 0, 1, 51, "alien") };
    auto view = open();
    view->nameEdit()->setText("cola");
    view->changeTransactionView();
    view->searchEvents();
    ASSERT_EQ(view->treeWidget()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = view->treeWidget()->topLevelItem(0);
    const int before = asked.size();
    view->showTransaction(row);
    EXPECT_EQ(asked.size(), before + 2) << "the transaction and its matching events";
    ASSERT_EQ(row->childCount(), 4);
    QStringList highlighted;
    for (int i = 0; i < row->childCount(); ++i) {
        if (row->child(i)->background(0).color() == QColor(Qt::lightGray))
            highlighted << row->child(i)->text(0).trimmed();
    }
    EXPECT_EQ(highlighted, QStringList({ "line 2" }));
    view->showTransaction(row);
    EXPECT_EQ(asked.size(), before + 2) << "a second expansion asks nothing";
}

TEST_F(BrowserTest, ArchiveMarksSeeksAndDrags)
{
    options.values.insert("pos.timeOffset", 2000);
    store = { event(1, 0, 1, 1), event(2, 1, 1, 2) };
    auto view = open();
    view->searchEvents();
    // Terminal 0 has two cameras, terminal 1 none.
    ASSERT_EQ(archive.one.marks.size(), 2);
    for (const ArchivePlayerEvent& mark : archive.one.marks) {
        EXPECT_EQ(mark.startTime, store[0].time + 2000);
        EXPECT_EQ(mark.text, "Item : cola");
    }
    EXPECT_EQ(archive.one.marks[0].channel, "video..arch..0..kols.a..3");
    QTreeWidgetItem* first = nullptr;
    QTreeWidgetItem* second = nullptr;
    for (int i = 0; i < view->treeWidget()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = view->treeWidget()->topLevelItem(i);
        (it->data(QPosBrowserView::PosColumn, Qt::UserRole).toInt() == 0 ? first : second) = it;
    }
    ASSERT_TRUE(first && second);
    view->doubleClicked(first, 0);
    EXPECT_EQ(archive.one.seeks, QList<qint64>({ store[0].time + 2000 }));
    // Only an administrator drags, only from the POS column, only with a camera.
    view->startDrag(first, QPosBrowserView::PosColumn);
    EXPECT_TRUE(drags.isEmpty());
    hux.adminImpl.loggedIn = true;
    view->startDrag(first, QPosBrowserView::OverviewColumn);
    view->startDrag(second, QPosBrowserView::PosColumn);
    EXPECT_TRUE(drags.isEmpty());
    view->startDrag(first, QPosBrowserView::PosColumn);
    EXPECT_EQ(drags, QStringList({ "video..live..0..kols.a..2" })) << "the camera of the lowest overlay";
}

// A view whose boxes, menus and export file chooser are its own: the results' and the export's
// too reach it, not the hooks beside it.
class OwnPromptsView : public QPosBrowserView
{
public:
    using QPosBrowserView::QPosBrowserView;
    QStringList seen;

protected:
    QString chooseExportFile(const QString& title, const QString& suggested) override
    {
        seen << "file: " + title + "|" + QFileInfo(suggested).fileName();
        return QString();
    }
    QMessageBox::StandardButton showBox(
        QMessageBox::Icon, const QString& title, const QString& text, QMessageBox::StandardButtons) override
    {
        seen << title + ": " + text;
        return QMessageBox::Ok;
    }
    QAction* runMenu(QMenu* menu, const QPoint&) override
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        seen << "menu: " + texts.join(", ");
        return nullptr;
    }
};

TEST_F(BrowserTest, TheResultsBoxesAndMenusTakeTheViewsRoute)
{
    fill(3);
    QContextData context;
    context.insert("archnum", 0);
    OwnPromptsView view("centralServer", &hux, "PosBrowserView..kols.a", nullptr, nullptr, context);
    view.resize(1207, 700);
    view.show();
    QCoreApplication::processEvents();
    int hookMenus = 0;
    QViewHooks::setMenuRunner([&hookMenus](QMenu*, const QPoint&) -> QAction* {
        ++hookMenus;
        return nullptr;
    });
    view.searchEvents();
    ASSERT_EQ(view.treeWidget()->topLevelItemCount(), 3);
    forcedTotal = -5;
    view.searchEvents();
    view.treeWidget()->setCurrentItem(view.treeWidget()->topLevelItem(0));
    hux.adminImpl.loggedIn = true;
    view.showTableContextMenu(QPoint(1, 1));
    EXPECT_EQ(view.seen.join("; ").toStdString(),
        "Error!: The server sent an invalid event count.; "
        "menu: Show layout for this event, Update images, Add image, Remove image");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("; ").toStdString();
    EXPECT_EQ(hookMenus, 0);

    int hookFiles = 0;
    QPosBrowserView::Hooks h = QPosBrowserView::hooksStore();
    h.saveFileName = [&hookFiles](QWidget*, const QString&, const QString&) {
        ++hookFiles;
        return QString();
    };
    QPosBrowserView::setHooks(h);
    view.seen.clear();
    view.exportList();
    EXPECT_EQ(view.seen.join("; ").toStdString(), "file: Export list|posEvents.csv");
    EXPECT_EQ(hookFiles, 0);
}

TEST_F(BrowserTest, CsvExportOfEveryPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/out.csv";
    QPosBrowserView::Hooks h = QPosBrowserView::hooksStore();
    h.saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    QPosBrowserView::setHooks(h);
    fill(450);
    auto view = open();
    view->searchEvents();
    view->nextPage();
    boxes.clear();
    view->exportList();
    EXPECT_EQ(boxes, QStringList({ "Export to CSV: Export finifshed!" }));
    EXPECT_EQ(view->page(), 1) << "back on its page";
    EXPECT_EQ(view->pageLabel()->text(), "2/3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    const QList<QByteArray> lines = csv.split('\n');
    EXPECT_EQ(csv.count("\r\n"), 450);
    // Every cell quoted, the locale's separator between them (the CSV writer's choice).
    const bool comma = lines.first().startsWith("\"line 1\",\"1\",\"");
    const bool semicolon = lines.first().startsWith("\"line 1\";\"1\";\"");
    EXPECT_TRUE(comma || semicolon) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith("\"\r"));

    // A page that fails ends the export without the closing box and keeps the file as it was; its
    // one box is the query's, and the page shown is not asked again.
    failQueryAt = asked.size() + 1;
    boxes.clear();
    closer.boxes.clear();
    const int walked = asked.size();
    view->exportList();
    EXPECT_FALSE(boxes.contains("Export to CSV: Export finifshed!"));
    EXPECT_EQ(closer.boxes, QStringList { "PosEventQuery: Can't get transaction data!\r\nUnknown error!" });
    EXPECT_EQ(asked.size(), walked + 2) << "the first page and the failed one";
    EXPECT_EQ(view->pageLabel()->text(), "2/3");
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), csv);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "out.csv" }));

    // A full disk: the box gives the reason and the old file stays.
    failQueryAt = -1;
    expectFullDiskExportFails(dir.path() + "/small", "out.csv", [&](const QString& full) {
        h.saveFileName = [full](QWidget*, const QString&, const QString&) { return full; };
        QPosBrowserView::setHooks(h);
        view->exportList();
        EXPECT_TRUE(boxes.last().startsWith("Export: "));
        return boxes.last().mid(int(strlen("Export: ")));
    });
}

// The walked CSV export says what the one CSV route says: a folder it cannot write to before any
// page is asked, a disk that fills up while its pages are written with the system's reason (the
// file's own text was gone by then, "Unknown error"); the old file stays.
TEST_F(BrowserTest, TheCsvExportSaysWhyItCouldNotWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPosBrowserView::Hooks h = QPosBrowserView::hooksStore();
    fill(3000);
    auto view = open();
    view->searchEvents();
    {
        SCOPED_TRACE("a read-only folder");
        SmallVolume volume(dir.filePath("ro"), "size=64k");
        ASSERT_TRUE(volume.mounted()) << "no small volume could be mounted (the tests run as root)";
        ASSERT_TRUE(volume.makeReadOnly());
        const QString path = volume.filePath("out.csv");
        h.saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
        QPosBrowserView::setHooks(h);
        boxes.clear();
        const int before = asked.size();
        view->exportList();
        EXPECT_EQ(boxes, QStringList { "Export: Unable to open file: " + path + "!: " + QString::fromLocal8Bit(strerror(EROFS)) });
        EXPECT_EQ(asked.size(), before) << "no page asked";
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        SCOPED_TRACE("a disk that fills up during the pages");
        expectFullDiskExportFails(dir.filePath("small"), "out.csv", [&](const QString& full) {
            h.saveFileName = [full](QWidget*, const QString&, const QString&) { return full; };
            QPosBrowserView::setHooks(h);
            boxes.clear();
            view->exportList();
            return boxes.value(0).mid(int(strlen("Export: ")));
        });
    }
}

// Before any Search the export asks for what the form shows, as a Search would: the range and the
// name typed. One that found nothing leaves the page label and the request as they were, so that
// the next export takes the form as it is then.
TEST_F(BrowserTest, AnExportBeforeAnySearchAsksForTheFormShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/before.csv";
    QPosBrowserView::Hooks h = QPosBrowserView::hooksStore();
    h.saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    QPosBrowserView::setHooks(h);
    fill(450);
    auto view = open();
    const QString label = view->pageLabel()->text();
    view->nameEdit()->setText("nothing like it");
    asked.clear();
    boxes.clear();
    view->exportList();
    EXPECT_EQ(boxes, QStringList { "POS: No POS event found matching these criteria!" });
    EXPECT_EQ(view->pageLabel()->text(), label);
    ASSERT_EQ(asked.size(), 1) << "one empty page, the shown one not asked again";
    EXPECT_EQ(asked[0].name, "%nothing like it%");
    EXPECT_FALSE(QFile::exists(path));

    view->nameEdit()->clear();
    asked.clear();
    boxes.clear();
    view->exportList();
    EXPECT_EQ(boxes, QStringList({ "Export to CSV: Export finifshed!" }));
    ASSERT_EQ(asked.size(), 4) << "three pages, then the first shown";
    for (const QPosEventQueryRequest& r : asked) {
        EXPECT_EQ(r.time1, view->beginEdit()->dateTime().toMSecsSinceEpoch());
        EXPECT_EQ(r.time2, view->endEdit()->dateTime().toMSecsSinceEpoch());
        EXPECT_NE(r.time1, 0);
        EXPECT_EQ(r.name, "");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 450);
}

// Abort in the progress after the first page: nothing is written, the old file stays, the box says
// the export was cancelled (not finished), and the view is back on its page.
TEST_F(BrowserTest, CsvExportCancelledAfterTheFirstPageKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/kept.csv";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QList<int> steps;
    QPosBrowserView::Hooks h = QPosBrowserView::hooksStore();
    h.saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    h.progress = [&steps](QProgressDialog* progress, int page) {
        steps << page;
        if (page == 1)
            progress->cancel();
    };
    QPosBrowserView::setHooks(h);
    fill(450);
    auto view = open();
    view->searchEvents();
    view->nextPage();
    boxes.clear();
    view->exportList();
    EXPECT_EQ(steps, (QList<int> { 0, 1 }));
    EXPECT_EQ(boxes, QStringList({ "Export to CSV: Export canceled" }));
    EXPECT_EQ(view->pageLabel()->text(), "2/3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "kept.csv" }));
}

// Escape in the wait of an export page's query cancels the export: "Export canceled", no failure box
// of the query, the old file kept and the view back on its page.
TEST_F(BrowserTest, CsvExportPageCancelledInItsWaitCancelsTheExport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("waited.csv");
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::WriteOnly) && before.write("the user's file") == 15);
    before.close();
    QPosBrowserView::hooksStore().saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    fill(450);
    auto view = open();
    view->searchEvents();
    view->nextPage();
    // The export's first page answers, its second waits.
    holdQueryAt = asked.size() + 1;
    boxes.clear();
    BoxCloser closer;
    {
        CmdWaitEscaper user;
        view->exportList();
        EXPECT_EQ(user.escaped, QStringList({ "Executing: PosEventQuery" }));
    }
    EXPECT_EQ(asked.size(), holdQueryAt + 1) << "the cancelled walk ends at once, nothing asked after the held page";
    holdQueryAt = -1;
    EXPECT_EQ(boxes, QStringList({ "Export to CSV: Export canceled" }));
    EXPECT_EQ(closer.boxes, QStringList()) << "no failure box of the query";
    EXPECT_EQ(view->pageLabel()->text(), "2/3");
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("the user's file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "waited.csv" }));
}

// The box of an empty page belongs to a search, not to an export's walk: a server that announces
// more events than it holds gives empty pages without a box each, and an export that finds nothing
// says so once and keeps the user's old file.
TEST_F(BrowserTest, EmptyPagesOfAnExportOpenNoBoxAndAnEmptyExportSaysSoOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("announced.csv");
    QPosBrowserView::hooksStore().saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    const struct
    {
        const char* what;
        int held;
        const char* box;
        int lines;
    } cases[] = { { "150 held, 1000 announced", 150, "Export to CSV: Export finifshed!", 150 },
        { "none held, 1000 announced", 0, "POS: No POS event found matching these criteria!", -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        fill(c.held);
        forcedTotal = 1000;
        auto view = open();
        view->searchEvents();
        ASSERT_EQ(view->pageLabel()->text(), "1/6");
        boxes.clear();
        view->exportList();
        EXPECT_EQ(boxes, QStringList({ c.box }));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        if (c.lines < 0)
            EXPECT_EQ(written, QByteArray("old"));
        else
            EXPECT_EQ(written.count("\r\n"), c.lines);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "announced.csv" }));
        // Paging onto an empty page is a search's page: its box stays.
        boxes.clear();
        view->nextPage();
        EXPECT_EQ(boxes, QStringList({ "POS: No POS event found matching these criteria!" }));
        forcedTotal.reset();
    }
}

// The export writes each page from the answer's events, not through the table: the file must be
// the one the table of each page gives through the tree's CSV writer, whatever the view's columns,
// its sort (numbers, prices with empty cells, date-times, texts, ties) and the locale.
TEST_F(BrowserTest, CsvExportWritesWhatTheTableOfEachPageShows)
{
    config.eventNames = QStringList { "Open", "Item", "Sum" };
    config.events.eventTypes[0].isToPay = true;
    config.events.eventTypes[1].isTransaction = true;
    config.events.eventTypes[1].isCode = true;
    config.events.eventTypes[2].isCashier = true;
    config.events.eventTypes[2].isData[1] = true;
    const QStringList names { "cola", "=SUM(A1)", "say \"hi\"", "", "-5", "\u00c4rger", "+1 promo" };
    store.clear();
    for (int i = 1; i <= 450; ++i) {
        // Ids out of order (1009 is prime), four types of which 3 is outside the configuration,
        // times three to a second (ties for a stable sort).
        QPosEventInfo e = event((i * 7919) % 1009 + 1, i % 2, i % 4, i, names.at(i % names.size()));
        e.time = 1700000000000 + (i / 3) * 1000;
        e.unitPrice = (i * 37) % 5000;
        e.toPay = i * 1250;
        e.code = QStringLiteral("@%1").arg(i);
        e.transactionId = i % 5 == 0 ? -1 : i;
        e.value[0] = i % 7 - 3;
        e.value[1] = i * 5;
        e.cashier = i % 3 == 0 ? -1 : i % 3 == 1 ? 7 : 9;
        e.data[1] = i % 2 ? QStringLiteral("pump \"2\"") : QStringLiteral("-x");
        if (i % 11 == 0)
            e.textOSD = QStringLiteral("=line %1").arg(i);
        store << e;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/out.csv";
    QPosBrowserView::Hooks h = QPosBrowserView::hooksStore();
    h.saveFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    QPosBrowserView::setHooks(h);

    struct Case
    {
        const char* what;
        bool detailed;
        int column;
        Qt::SortOrder order;
        QLocale::Language language;
    };
    const Case cases[] = {
        { "simplified, by id", false, QPosBrowserView::IdColumn, Qt::AscendingOrder, QLocale::English },
        { "simplified, overview descending", false, QPosBrowserView::OverviewColumn, Qt::DescendingOrder,
            QLocale::English },
        { "detailed, id descending", true, QPosBrowserView::IdColumn, Qt::DescendingOrder, QLocale::English },
        { "detailed, unit price (empty cells)", true, QPosBrowserView::UnitPriceColumn, Qt::AscendingOrder,
            QLocale::English },
        { "detailed, time descending (ties)", true, QPosBrowserView::TimeColumn, Qt::DescendingOrder,
            QLocale::English },
        { "detailed, name", true, QPosBrowserView::NameColumn, Qt::AscendingOrder, QLocale::English },
        { "detailed, type", true, QPosBrowserView::TypeColumn, Qt::DescendingOrder, QLocale::English },
        { "detailed, value 1", true, QPosBrowserView::Value1Column, Qt::AscendingOrder, QLocale::English },
        { "detailed, terminal, decimal comma", true, QPosBrowserView::PosColumn, Qt::AscendingOrder,
            QLocale::German },
        { "detailed, to pay, decimal comma", true, QPosBrowserView::ToPayColumn, Qt::DescendingOrder,
            QLocale::German },
    };
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLocale::setDefault(QLocale(c.language));
        auto view = open();
        if (c.detailed)
            view->changeViewType();
        // No type asked for: type 3 comes too.
        uncheckAll(view->eventTypeWidget());
        view->searchEvents();
        view->treeWidget()->sortByColumn(c.column, c.order);
        view->nextPage();
        boxes.clear();
        view->exportList();
        EXPECT_EQ(boxes, QStringList({ "Export to CSV: Export finifshed!" }));
        EXPECT_EQ(view->page(), 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The pages through the table, as the export wrote them before it had its own rows.
        QByteArray expected;
        QBuffer buffer(&expected);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        {
            QHuxUtils::CsvWriter csv(&buffer);
            for (int page = 0; page <= view->lastPage(); ++page) {
                ASSERT_TRUE(view->loadPage(page, false));
                QHuxUtils::exportTreeToCsv(view->treeWidget(), csv, false);
            }
        }
        EXPECT_EQ(expected.count("\r\n"), 450);
        EXPECT_EQ(written, expected);
        for (int i = 0; written != expected && i < written.size() && i < expected.size(); ++i) {
            if (written.at(i) != expected.at(i)) {
                ADD_FAILURE() << "first difference at " << i << ": " << written.mid(i - 60, 120).toStdString()
                              << "\n against " << expected.mid(i - 60, 120).toStdString();
                break;
            }
        }
    }
    QLocale::setDefault(before);
}

TEST_F(BrowserTest, AnswersAServerShouldNotSend)
{
    fill(3);
    auto view = open();
    view->searchEvents();
    ASSERT_EQ(view->treeWidget()->topLevelItemCount(), 3);
    forcedTotal = -5;
    view->searchEvents();
    EXPECT_TRUE(boxes.last().contains("invalid event count")) << boxes.last().toStdString();
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 3) << "the table keeps its rows";
    forcedTotal = std::numeric_limits<qint32>::max();
    view->searchEvents();
    EXPECT_EQ(view->lastPage(), std::numeric_limits<qint32>::max() / 200);
    EXPECT_EQ(
        view->pageLabel()->text(), QStringLiteral("1/%1").arg(std::numeric_limits<qint32>::max() / 200 + 1));
    // Events of unknown terminals and types are listed without extra columns.
    forcedTotal.reset();
    store = { event(1, std::numeric_limits<qint32>::max(), -3, 1) };
    uncheckAll(view->eventTypeWidget());
    uncheckAll(view->posWidget());
    view->searchEvents();
    ASSERT_EQ(view->treeWidget()->topLevelItemCount(), 1);
    EXPECT_EQ(view->treeWidget()->topLevelItem(0)->text(QPosBrowserView::PosColumn), "2147483648");
}

TEST_F(BrowserTest, AcceptingTheCriticalDialogReloadsThePage)
{
    auto view = open();
    const int before = asked.size();
    view->setCriticalEvents();
    EXPECT_EQ(asked.size(), before + 1) << "even before any search";
    EXPECT_EQ(view->criticalTypes(), QSet<int>({ 2 }));
    EXPECT_EQ(settings.global["posSearches"].values.value("criticalEvents").toList(), QVariantList({ 2 }));
}

// The stored searches' and the time menu's slots called through the base are the POS view's: its
// name prompt, its delete question, its time button and menu runner.
TEST_F(BrowserTest, TheBaseSlotsReachThePosPrompts)
{
    auto view = open();
    QSearchBrowser* base = view.get();
    QStringList asked;
    QStringList offered;
    QViewHooks::setTextPrompt([&asked](QWidget*, const QString& title, const QString& label, QString& text) {
        asked << title + " " + label;
        text = "mine";
        return true;
    });
    QViewHooks::setMenuRunner([&offered](QMenu* menu, const QPoint&) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            offered << a->data().toString();
            if (a->data().toString() == "Yesterday")
                chosen = a;
        }
        return chosen;
    });
    answerBox = QMessageBox::Yes;
    base->addRequest();
    EXPECT_EQ(asked, QStringList { "Add predefined request Name:" });
    ASSERT_EQ(view->requestBox()->count(), 1);
    EXPECT_EQ(view->requestBox()->currentIndex(), 0) << "the search added is the current one";
    boxes.clear();
    base->delRequest();
    EXPECT_EQ(boxes, QStringList { "POS: Are you sure you want to delete this element ?" });
    EXPECT_EQ(view->requestBox()->count(), 0);
    base->showTimeMenu();
    EXPECT_EQ(offered, QSearchBrowser::timeEntries() << QSearchBrowser::ArchiveEntry);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    EXPECT_EQ(view->beginEdit()->dateTime(), QDateTime(yesterday, QTime(0, 0)));
    // The time button opens the same menu.
    offered.clear();
    view->timeButton()->click();
    EXPECT_EQ(offered.size(), QSearchBrowser::timeEntries().size() + 1);
}

// The row is the base's: its searches button opens the POS configure menu (not the base's searches
// menu), and the paging buttons and "Search" in it run their pages and the search.
TEST_F(BrowserTest, TheRowsButtonsRunTheConfigMenuThePagesAndTheSearch)
{
    fill(450);
    auto view = open();
    QStringList offered;
    QViewHooks::setMenuRunner([&offered](QMenu* menu, const QPoint&) -> QAction* {
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                offered << a->text();
        return nullptr;
    });
    QToolButton* config = view->predefinedButton();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->toolTip(), "Save request");
    EXPECT_FALSE(config->menu());
    config->click();
    EXPECT_EQ(offered,
        QStringList({ "Add predefined search ...", "Delete predefined search ...", "Update list ...",
            "Set critical events...", "Transaction view", "Simplified view", "Export to CSV file ..." }));
    const int before = asked.size();
    view->searchButton()->click();
    ASSERT_EQ(asked.size(), before + 1);
    EXPECT_EQ(view->pageLabel()->text(), "1/3");
    view->nextButton()->click();
    EXPECT_EQ(asked.last().startAt, 199);
    view->prevButton()->click();
    EXPECT_EQ(asked.last().startAt, -1);
    EXPECT_EQ(view->pageLabel()->text(), "1/3");
}

TEST_F(BrowserTest, TimeMenuAndArchiveRange)
{
    const QDate day = QDate::currentDate();
    auto view = open();
    // The default range is the menu's "Today", to the day's last millisecond (it ended at .000).
    if (QDate::currentDate() == day) {
        EXPECT_EQ(view->beginEdit()->dateTime(), QDateTime(day, QTime(0, 0)));
        EXPECT_EQ(view->endEdit()->dateTime(), QDateTime(day, QTime(23, 59, 59, 999)));
        EXPECT_EQ(view->fillRequest().time2 % 1000, 999);
    }
    view->applyTimeEntry("Today");
    EXPECT_EQ(view->beginEdit()->dateTime().time(), QTime(0, 0));
    EXPECT_EQ(view->endEdit()->dateTime().date(), QDate::currentDate());
    // The day ends at its last millisecond the edit can show: nothing of the last minute is left out.
    EXPECT_EQ(view->endEdit()->dateTime().time().minute(), 59);
    EXPECT_EQ(view->endEdit()->dateTime().time().second(), 59);
    archive.one.begin = QDateTime(QDate(2024, 3, 1), QTime(8, 0)).toMSecsSinceEpoch();
    archive.one.end = QDateTime(QDate(2024, 3, 1), QTime(9, 30)).toMSecsSinceEpoch();
    view->archiveMapRangeChanged();
    EXPECT_NE(view->beginEdit()->dateTime().date(), QDate(2024, 3, 1)) << "only while the flag is set";
    view->setUseArchiveRange(true);
    EXPECT_EQ(view->beginEdit()->dateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    EXPECT_EQ(view->endEdit()->dateTime(), QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
}

TEST_F(BrowserTest, RowMenuLayoutAndImagesAndConfigMenuEntries)
{
    QTemporaryDir grids;
    QGridTypes types;
    types.loadGridTypes(grids.path(), nullptr);
    Layouts layouts(&hux, &types);
    OneWindow windows;
    hux.layoutManager = &layouts;
    hux.windowManager = &windows;
    store = { event(1, 0, 1, 1), event(2, 1, 1, 2) };
    auto view = open();
    view->searchEvents();
    QTreeWidgetItem* withCameras = nullptr;
    QTreeWidgetItem* without = nullptr;
    for (int i = 0; i < view->treeWidget()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = view->treeWidget()->topLevelItem(i);
        (it->data(QPosBrowserView::PosColumn, Qt::UserRole).toInt() == 0 ? withCameras : without) = it;
    }
    ASSERT_TRUE(withCameras && without);
    QStringList offered;
    QString pick;
    QViewHooks::setMenuRunner([&offered, &pick](QMenu* menu, const QPoint&) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            offered << a->text();
            if (a->text() == pick)
                chosen = a;
        }
        return chosen;
    });
    view->treeWidget()->setCurrentItem(without);
    view->showTableContextMenu(QPoint(1, 1));
    EXPECT_TRUE(offered.isEmpty()) << "no cameras and no administrator: no menu";
    view->treeWidget()->setCurrentItem(withCameras);
    pick = "Show layout for this event";
    view->showTableContextMenu(QPoint(1, 1));
    EXPECT_EQ(offered, QStringList({ "Show layout for this event" }));
    ASSERT_EQ(windows.shown, QStringList({ "layout.grid2x2c4.kols.a.pos0" }));
    QGridLayoutSettings* layout = layouts.layoutSettings("layout.grid2x2c4.kols.a.pos0");
    EXPECT_EQ(layout->view(0), "video..live..0..kols.a..2");
    EXPECT_EQ(layout->view(1), "video..live..0..kols.a..3");
    EXPECT_TRUE(layout->view(2).isEmpty());
    EXPECT_EQ(archive.one.seeks, QList<qint64>({ store[0].time })) << "and the player goes to the event";
    EXPECT_FALSE(layouts.isLayoutGroup("layout.grid2x2c4.kols.a.pos0"));

    pick.clear();
    hux.adminImpl.loggedIn = true;
    view->showTableContextMenu(QPoint(1, 1));
    EXPECT_EQ(
        offered, QStringList({ "Show layout for this event", "Update images", "Add image", "Remove image" }));
    view->treeWidget()->setCurrentItem(without);
    view->showTableContextMenu(QPoint(1, 1));
    EXPECT_EQ(offered, QStringList({ "Update images", "Add image", "Remove image" }));
    view->resize(1207, 700);
    view->showConfigMenu();
    EXPECT_EQ(offered,
        QStringList({ "Add predefined search ...", "Delete predefined search ...", "Update list ...",
            "Set critical events...", "Transaction view", "Simplified view", "Export to CSV file ..." }));
    // The entry chosen runs once, whether the views' menu runner or a real menu chose it.
    const bool simplified = view->isSimplifiedView();
    pick = "Simplified view";
    view->showConfigMenu();
    EXPECT_EQ(view->isSimplifiedView(), !simplified) << "the runner's choice";
    QViewHooks::setMenuRunner({});
    QTimer::singleShot(0, [] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(shown);
        for (QAction* a : shown->actions())
            if (a->text() == "Simplified view")
                shown->setActiveAction(a);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    view->showConfigMenu();
    EXPECT_EQ(view->isSimplifiedView(), simplified) << "the real menu's choice, run once";
    QViewHooks::setMenuRunner([&offered](QMenu* menu, const QPoint&) -> QAction* {
        offered.clear();
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                offered << a->text();
        return nullptr;
    });
    view->resize(1207, 600);
    QCoreApplication::processEvents();
    view->showConfigMenu();
    ASSERT_GE(offered.size(), 4);
    EXPECT_EQ(offered.first(), "Page 1/1");
    hux.layoutManager = nullptr;
    hux.windowManager = nullptr;
}

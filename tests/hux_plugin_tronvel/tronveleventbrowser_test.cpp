#include "nullgridlayoutmanager.h"
#include "tronvelguikit.h"

#include "qhuxplugintronvel.h"
#include "qtronveldatabasedialog.h"
#include "qtronveleventbrowser.h"
#include "qtronvelstoredsearch.h"

#include "app/qhuxfiledialog.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qexportvideosequencesdialog.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "qbinio.h"
#include "recordingwindows.h"
#include "services/qviewmanager.h"
#include "smallvolume.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <map>
#include <memory>
#include <random>
#include <cerrno>
#include <cstring>

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(12, 0));

// The layouts of the GUI root: each layout's settings object made on first use, over the program's
// grid types (the 2x2 grid of four cells among them).
class TronvelLayouts : public NullGridLayoutManager
{
public:
    TronvelLayouts(HuxInterface* hux, QGridTypes* types)
        : m_hux(hux)
        , m_types(types)
    {
    }
    bool isEditableLayout(const QString&) override { return true; }
    bool isLayout(const QString& id) override { return contains(id); }
    QString addLayout(const QString&, const QString&, const QString&, int, const QString&) override { return {}; }
    bool contains(const QString& id) override { return settings.count(id) != 0; }
    QGridLayoutSettings* layoutSettings(const QString& id) override { return layoutSettingsObject(id); }
    QGridLayoutSettings* layoutSettingsObject(const QString& id) override
    {
        auto& s = settings[id];
        if (!s)
            s = std::make_unique<QGridLayoutSettings>(m_hux, id, m_types->gridData(id.section('.', 0, 1)));
        return s.get();
    }
    std::map<QString, std::unique_ptr<QGridLayoutSettings>> settings;

private:
    HuxInterface* m_hux;
    QGridTypes* m_types;
};

class TronvelCurrentItem : public CurrentItemInterface
{
public:
    void setDevice(const QString&) override { }
    QString device() const override { return QString(); }
    void setVideoChannel(const QString& name) override { channels << name; }
    QString videoChannel() const override { return channels.value(channels.size() - 1); }
    void setBackChannel(const QString&) override { }
    QString backChannel() const override { return QString(); }
    void setAlarmChannel(const QString&) override { }
    QString alarmChannel() const override { return QString(); }
    QStringList channels;
};

class TronvelBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!OdbcSqliteDatabase::available(&why))
            HUX_SKIP_WITHOUT_TOOL() << qPrintable(why);
        ASSERT_TRUE(db.create()) << qPrintable(db.error());
        QByteArray sql = "INSERT INTO pelk_monitoring_column_names VALUES ('pml_dt', 'When'), ('pml_cameras', "
                         "'Cams'), ('pml_operations', 'Op'), ('pml_P1v', 'Order'), ('pml_P11d', 'Weight'), "
                         "('pml_P1v', 'Order no.');\n";
        // A few hundred rows: 300 today, one yesterday, one formula text.
        for (int i = 0; i < 300; ++i)
            sql += OdbcSqliteDatabase::insertRow(i + 1,
                kNow.addSecs(-i * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                QStringLiteral("cam%1").arg(i % 3), i % 2 ? QStringLiteral("Pick") : QStringLiteral("Put"),
                { QStringLiteral("O%1").arg(i) }, { QString::number(i * 1.25) });
        sql += OdbcSqliteDatabase::insertRow(1000, "2026-12-15 10:00:00.000", "cam1", "Put", { "yesterday" }, { "1" });
        sql += OdbcSqliteDatabase::insertRow(1001, "2026-12-16 12:30:00.000", "cam1", "Put", { "=cmd|'/c calc'!A1" },
            { "123456.789" });
        ASSERT_TRUE(db.sqlite(sql)) << qPrintable(db.error());
        QTronvelEventBrowser::setClock([] { return kNow; });
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    }
    void TearDown() override
    {
        QTronvelEventBrowser::setClock(nullptr);
        QHuxFileDialog::resetPrompts();
    }
    std::unique_ptr<QTronvelEventBrowser> view()
    {
        auto v = std::make_unique<QTronvelEventBrowser>(
            QStringLiteral("hux"), &kit.hux, QStringLiteral("TronvelEventBrowser"), nullptr, nullptr, QContextData());
        v->show();
        return v;
    }
    static QTreeWidget* events(QWidget* v) { return v->findChild<QTreeWidget*>(QStringLiteral("eventsWidget")); }
    template <class T> static T* child(QWidget* v, const QString& name) { return v->findChild<T*>(name); }
    void search(QTronvelEventBrowser* v)
    {
        v->applyTimeEntry(QStringLiteral("Today"));
        v->browseEvents();
    }
    void checkOperation(QTronvelEventBrowser* v, const QString& text)
    {
        auto* list = child<QListWidget>(v, QStringLiteral("operationsWidget"));
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text)
                list->item(i)->setCheckState(Qt::Checked);
    }

    OdbcSqliteDatabase db;
    TronvelGuiKit kit;
    QHuxPluginTronvel plugin { QStringLiteral("hux") };
    TronvelModalDriver modals;
};

TEST_F(TronvelBrowserTest, SearchesTodayThroughTheRealObjectAndMarksThePlayer)
{
    kit.start(db.dsn());
    auto v = view();
    EXPECT_EQ(v->databaseText(), db.dsn());
    // From yesterday's start to today's last millisecond (it ended at 23:59:59.000).
    EXPECT_EQ(child<QDateTimeEdit>(v.get(), QStringLiteral("beginTimeEdit"))->dateTime(),
        QDateTime(kNow.date().addDays(-1), QTime(0, 0)));
    EXPECT_EQ(child<QDateTimeEdit>(v.get(), QStringLiteral("endTimeEdit"))->dateTime(),
        QDateTime(kNow.date(), QTime(23, 59, 59, 999)));
    QTreeWidget* tree = events(v.get());
    // Captions from the column-name table, the later one of a name twice; columns without one hidden.
    QTreeWidgetItem* header = tree->headerItem();
    EXPECT_EQ(header->text(1), "When");
    EXPECT_EQ(header->text(2), "Cams");
    EXPECT_EQ(header->text(4), "Order no.");
    EXPECT_EQ(header->text(14), "Weight");
    EXPECT_TRUE(tree->isColumnHidden(0));
    EXPECT_FALSE(tree->isColumnHidden(4));
    EXPECT_TRUE(tree->isColumnHidden(5));
    EXPECT_FALSE(tree->isColumnHidden(14));
    EXPECT_TRUE(tree->isColumnHidden(15));
    auto* number = child<QComboBox>(v.get(), QStringLiteral("nameComboBox_1"));
    ASSERT_EQ(number->count(), 5);
    EXPECT_EQ(number->itemText(0), "Weight");
    EXPECT_EQ(number->itemData(0).toString(), "pml_P11d");
    EXPECT_EQ(number->itemText(1), "pml_P12d");
    EXPECT_EQ(child<QComboBox>(v.get(), QStringLiteral("nameComboBox_5"))->count(), 10);
    // The operations the engine knows, unchecked.
    auto* ops = child<QListWidget>(v.get(), QStringLiteral("operationsWidget"));
    ASSERT_GE(ops->count(), 2);

    search(v.get());
    ASSERT_EQ(tree->topLevelItemCount(), 301); // at most 500: 300 today and the formula row
    // Newest first: the row at 12:30 leads.
    EXPECT_EQ(tree->topLevelItem(0)->data(1, Qt::UserRole).toLongLong(),
        QDateTime(QDate(2026, 12, 16), QTime(12, 30)).toMSecsSinceEpoch());
    EXPECT_EQ(tree->topLevelItem(0)->text(14), QLocale().toString(123456.789, 'g', 4));
    EXPECT_EQ(tree->topLevelItem(0)->data(14, Qt::UserRole).toLongLong(), 1234567890);
    // No camera in the device tree: one mark without channel per row.
    EXPECT_EQ(kit.archive.player0.marks.size(), 301);
    EXPECT_TRUE(kit.archive.player0.marks.first().channel.isEmpty());

    // A number filter and an operation reach the SQL.
    child<QLineEdit>(v.get(), QStringLiteral("valueLineEdit_1"))->setText(QLocale().toString(370.0));
    checkOperation(v.get(), QStringLiteral("Pick"));
    v->browseEvents();
    // Weight > 370 (i * 1.25 > 370 → i >= 297) among odd i: 297, 299.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_EQ(tree->topLevelItem(i)->text(3), "Pick");
    EXPECT_EQ(kit.archive.player0.marks.size(), 2); // the earlier marks were dropped

    // Sorting by the number column compares values, not texts.
    tree->sortByColumn(14, Qt::AscendingOrder);
    EXPECT_LT(tree->topLevelItem(0)->data(14, Qt::UserRole).toLongLong(),
        tree->topLevelItem(1)->data(14, Qt::UserRole).toLongLong());

    // The video-sequence export of a row: the dialog, without channels for cameras not in the tree.
    v->exportVideoSequence(tree->topLevelItem(0));
    ASSERT_NE(v->exportDialog(), nullptr);
    EXPECT_TRUE(v->exportDialog()->isVisible());
    EXPECT_TRUE(v->exportDialog()->channels().isEmpty());
    v->exportDialog()->hide();

    // Double click: the player moves to the row's time.
    v->doubleClicked(tree->topLevelItem(0), 1);
    ASSERT_EQ(kit.archive.player0.seeks.size(), 1);
    EXPECT_EQ(kit.archive.player0.seeks.first(), tree->topLevelItem(0)->data(1, Qt::UserRole).toLongLong());
}

TEST_F(TronvelBrowserTest, NoMatchesShowTheBoxAndNoPlayerLogsTheAssertion)
{
    kit.start(db.dsn());
    auto v = view();
    child<QLineEdit>(v.get(), QStringLiteral("valueLineEdit_5"))->setText(QStringLiteral("no such order"));
    QString text;
    modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        text = box->windowTitle() + "|" + box->text();
        box->accept();
        return true;
    });
    search(v.get());
    EXPECT_EQ(text, "Tronvel|No events found matching these criteria.");
    EXPECT_EQ(events(v.get())->topLevelItemCount(), 0);

    kit.hux.archiveService = nullptr;
    auto lone = view();
    search(lone.get());
    EXPECT_TRUE(kit.lines.has("Q_ASSERTL(m_player)"));
    EXPECT_EQ(events(lone.get())->topLevelItemCount(), 0);
    lone->doubleClicked(nullptr, 0);
}

TEST_F(TronvelBrowserTest, WithoutADatabaseTheDialogComesFirstAndSetsTheSource)
{
    kit.start(QString());
    auto v = view();
    EXPECT_TRUE(v->databaseText().isEmpty());
    // Cancelled: nothing is sent, nothing searched.
    modals.then([](QWidget* w) {
        auto* dialog = qobject_cast<QTronvelDatabaseDialog*>(w);
        if (!dialog)
            return false;
        dialog->reject();
        return true;
    });
    search(v.get());
    EXPECT_TRUE(v->databaseText().isEmpty());
    EXPECT_EQ(events(v.get())->topLevelItemCount(), 0);

    const QString dsn = db.dsn();
    modals.then([dsn](QWidget* w) {
        auto* dialog = qobject_cast<QTronvelDatabaseDialog*>(w);
        if (!dialog)
            return false;
        EXPECT_EQ(dialog->windowTitle(), "Database configuration");
        dialog->findChild<QLineEdit*>(QStringLiteral("databaseLineEdit"))->setText(dsn);
        dialog->accept();
        return true;
    });
    search(v.get());
    EXPECT_EQ(v->databaseText(), dsn);
    EXPECT_EQ(events(v.get())->topLevelItemCount(), 301);
    EXPECT_GE(child<QListWidget>(v.get(), QStringLiteral("operationsWidget"))->count(), 2);
}

TEST_F(TronvelBrowserTest, PredefinedSearchesAreStoredSharedAndRestored)
{
    kit.start(db.dsn());
    auto v = view();
    // Number filters in rows 2 and 4 only, one text filter in row 6 and one operation.
    child<QComboBox>(v.get(), QStringLiteral("opComboBox_2"))->setCurrentIndex(1);
    child<QLineEdit>(v.get(), QStringLiteral("valueLineEdit_2"))->setText(QLocale().toString(1.23456));
    child<QLineEdit>(v.get(), QStringLiteral("valueLineEdit_4"))->setText(QStringLiteral("7"));
    child<QComboBox>(v.get(), QStringLiteral("nameComboBox_6"))->setCurrentIndex(2);
    child<QLineEdit>(v.get(), QStringLiteral("valueLineEdit_6"))->setText(QStringLiteral("O1"));
    checkOperation(v.get(), QStringLiteral("Pick"));
    auto name = [](const QString& text) {
        return [text](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            if (!input)
                return false;
            EXPECT_EQ(input->windowTitle(), "Add predefined search");
            input->setTextValue(text);
            input->accept();
            return true;
        };
    };
    modals.then(name(QStringLiteral("Mine")));
    v->addRequest();
    modals.then(name(QStringLiteral("Mine")));
    v->addRequest();
    ASSERT_EQ(v->requests().size(), 2); // duplicate names both stay
    const QTronvelBrowseDatabaseReq stored = v->requests().first();
    EXPECT_EQ(stored.time1, 0);
    EXPECT_EQ(stored.time2, 0);
    ASSERT_EQ(stored.decimals.size(), 2);
    EXPECT_EQ(stored.decimals.at(0).op, ">=");
    EXPECT_EQ(stored.decimals.at(0).value, 12346); // rounded to four decimals
    EXPECT_EQ(stored.decimals.at(1).value, 70000);
    ASSERT_EQ(stored.values.size(), 1);
    EXPECT_EQ(stored.values.at(0).name, "pml_P3v");
    EXPECT_EQ(stored.operations, QStringList { "Pick" });
    auto& store = kit.guiSettings.store;
    EXPECT_EQ(store.values.value("requestNames").toStringList(), (QStringList { "Mine", "Mine" }));
    ASSERT_EQ(store.values.value("requests").toList().size(), 2);
    EXPECT_EQ(kit.guiSettings.groups.first(), "TronvelEventSearches");

    // A second view loads them at its first show: rows 1 and 2 with the value shown to four digits.
    const int validated = store.validations;
    auto again = view();
    EXPECT_EQ(store.validations, validated + 1);
    ASSERT_EQ(child<QComboBox>(again.get(), QStringLiteral("predefinedComboBox"))->count(), 2);
    EXPECT_EQ(child<QLineEdit>(again.get(), QStringLiteral("valueLineEdit_1"))->text(), QLocale().toString(1.235));
    EXPECT_EQ(child<QComboBox>(again.get(), QStringLiteral("opComboBox_1"))->currentText(), ">=");
    EXPECT_EQ(child<QLineEdit>(again.get(), QStringLiteral("valueLineEdit_2"))->text(), "7");
    EXPECT_TRUE(child<QLineEdit>(again.get(), QStringLiteral("valueLineEdit_4"))->text().isEmpty());
    EXPECT_EQ(child<QComboBox>(again.get(), QStringLiteral("nameComboBox_5"))->currentData().toString(), "pml_P3v");
    EXPECT_EQ(child<QLineEdit>(again.get(), QStringLiteral("valueLineEdit_5"))->text(), "O1");
    // The stored search keeps the exact value; browsing again sends the value as shown.
    EXPECT_EQ(again->requests().first().decimals.at(0).value, 12346);
    EXPECT_EQ(again->readRequest().decimals.at(0).value, 12350);

    // A write lock refused: the change stays in this view only.
    store.refuseLock = true;
    modals.then(name(QStringLiteral("Other")));
    again->addRequest();
    EXPECT_EQ(again->requests().size(), 3);
    EXPECT_EQ(store.values.value("requestNames").toStringList().size(), 2);
    store.refuseLock = false;

    // Deleting asks; No keeps it; Yes removes the current entry; the last deleted saves empty lists.
    auto answer = [](QMessageBox::StandardButton button, QString* text = nullptr) {
        return [=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            if (text)
                *text = box->windowTitle() + "|" + box->text();
            box->button(button)->click();
            return true;
        };
    };
    QString question;
    modals.then(answer(QMessageBox::No, &question));
    v->delRequest();
    EXPECT_EQ(question, "Delete predefined search|Are you sure you want to delete the element: \"Mine\"?");
    EXPECT_EQ(v->requests().size(), 2);
    for (int i = 0; i < 2; ++i) {
        modals.then(answer(QMessageBox::Yes));
        v->delRequest();
    }
    EXPECT_TRUE(v->requests().isEmpty());
    EXPECT_TRUE(store.values.value("requestNames").toStringList().isEmpty());
    EXPECT_TRUE(store.values.value("requests").toList().isEmpty());
    v->delRequest(); // nothing current: no question
    EXPECT_TRUE(modals.idle());
}

TEST_F(TronvelBrowserTest, StoredListsOfDifferentCountsLoadTheShorterAndNoOperationsUnchecksAll)
{
    kit.start(db.dsn());
    QTronvelBrowseDatabaseReq none;
    auto& store = kit.guiSettings.store;
    store.values.insert("requestNames", QStringList { "a", "b", "c" });
    store.values.insert("requests", QVariantList { QTronvelStoredSearch::encode(none), QByteArray("junk") });
    auto v = view();
    EXPECT_TRUE(kit.lines.has("Q_ASSERTL(names.size() == requests.size())"));
    EXPECT_EQ(v->requests().size(), 2);
    checkOperation(v.get(), QStringLiteral("Pick"));
    v->requestActivated(0);
    EXPECT_TRUE(v->readRequest().operations.isEmpty());
    v->requestActivated(5);
    EXPECT_TRUE(kit.lines.has("Q_ASSERTL(m_requests.size() > index)"));
}

TEST_F(TronvelBrowserTest, ThePluginRegistersTheBrowserForTheToolboxAndItsFactoryBuildsIt)
{
    kit.start(db.dsn());
    QViewManager views;
    views.init();
    kit.hux.viewManager = &views;
    QHuxPluginTronvel local(QStringLiteral("hux"));
    ASSERT_TRUE(local.initialize(QString(), &kit.hux));
    EXPECT_EQ(local.objectName(), "HuxPluginTronvel");
    ASSERT_TRUE(views.hasFactory(QStringLiteral("TronvelEventBrowser")));
    EXPECT_EQ(views.viewText(QStringLiteral("TronvelEventBrowser")), "Tronvel events");
    EXPECT_EQ(views.viewIcon(QStringLiteral("TronvelEventBrowser")), "database_events");
    EXPECT_TRUE(views.hasFlags(QStringLiteral("TronvelEventBrowser"), 11));
    std::unique_ptr<QWidget> made(views.createView(
        nullptr, QStringLiteral("TronvelEventBrowser"), nullptr, nullptr, QContextData()));
    auto* browser = qobject_cast<QTronvelEventBrowser*>(made.get());
    ASSERT_NE(browser, nullptr);
    browser->show();
    EXPECT_EQ(browser->databaseText(), db.dsn());
    kit.hux.viewManager = nullptr;
}

TEST_F(TronvelBrowserTest, CamerasAreFoundByPrefixInTreeOrderAndMarkedAsArchiveChannels)
{
    auto camera = [this](const QString& id, const QString& first, const QString& second) {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(kit.devices.device(id, &raw));
        QIfPtr<IfDeviceInfo> d = QIfPtr<IfDeviceInfo>::adopt(raw);
        d->setName(id);
        d->setMaskBit(QStringLiteral("video"), 0, true, 1, -1);
        d->setMaskBit(QStringLiteral("video"), 1, true, 1, -1);
        d->setItemName(QStringLiteral("video"), 0, first);
        d->setItemName(QStringLiteral("video"), 1, second);
        d->setOnline(true);
    };
    camera(QStringLiteral("dvr1"), QStringLiteral("cam0 gate"), QStringLiteral("cam1 dock"));
    camera(QStringLiteral("dvr2"), QStringLiteral("cam1 yard"), QStringLiteral("cam2 hall"));
    kit.start(db.dsn());
    auto v = view();
    // Trimmed, by prefix, the first in tree order; a name without a match adds nothing.
    EXPECT_EQ(v->channelObjects({ QStringLiteral(" cam1 "), QStringLiteral("cam2"), QStringLiteral("nope") }),
        (QStringList { QStringLiteral("video..live..0..dvr1..1"), QStringLiteral("video..live..0..dvr2..1") }));
    search(v.get());
    ASSERT_EQ(events(v.get())->topLevelItemCount(), 301);
    const auto& marks = kit.archive.player0.marks;
    ASSERT_EQ(marks.size(), 301);
    QChannelInfo first(marks.first().channel);
    EXPECT_TRUE(first.archive) << qPrintable(marks.first().channel);
    EXPECT_EQ(first.device, "dvr1");
}

TEST(TronvelStoredSearch, DecodesAsFarAsTheBytesHoldIt)
{
    QTronvelBrowseDatabaseReq full;
    full.time1 = 11;
    full.time2 = 22;
    full.values = { { "pml_P1v", "x" } };
    full.decimals = { { "pml_P11d", ">", 5 } };
    full.operations = QStringList { "Pick", "Put" };
    const QByteArray bytes = QTronvelStoredSearch::encode(full);
    ASSERT_FALSE(bytes.isEmpty());
    const QTronvelBrowseDatabaseReq back = QTronvelStoredSearch::decode(bytes);
    EXPECT_EQ(back.values.size(), 1);
    EXPECT_EQ(back.decimals.at(0).value, 5);
    EXPECT_EQ(back.operations, full.operations);
    for (int n = 0; n < bytes.size(); ++n) {
        const QTronvelBrowseDatabaseReq part = QTronvelStoredSearch::decode(bytes.left(n));
        EXPECT_EQ(part.time1, n >= 8 ? 11 : 0) << n;
        EXPECT_EQ(part.time2, n >= 16 ? 22 : 0) << n;
        // A list is kept only whole; what came before it stays.
        EXPECT_LE(part.values.size(), 1);
        if (!part.decimals.isEmpty()) {
            EXPECT_EQ(part.values.size(), 1) << n;
        }
        if (!part.operations.isEmpty()) {
            EXPECT_EQ(part.operations, full.operations) << n;
        }
    }
    // A count beyond the bytes left: the list is damage, not a long list.
    QBinIoWriter writer(20);
    writer.write(qint64(1));
    writer.write(qint64(2));
    writer.write(qint32(0x7fffffff));
    const QTronvelBrowseDatabaseReq huge = QTronvelStoredSearch::decode(writer.bytes());
    EXPECT_EQ(huge.time2, 2);
    EXPECT_TRUE(huge.values.isEmpty());
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        QByteArray noise(int(random() % 64), '\0');
        for (char& c : noise)
            c = char(random());
        QTronvelStoredSearch::decode(noise);
    }
}

TEST_F(TronvelBrowserTest, CsvExportWritesVisibleColumnsInLogicalOrderWithTheFormulaGuard)
{
    kit.start(db.dsn());
    auto v = view();
    search(v.get());
    QTreeWidget* tree = events(v.get());
    ASSERT_EQ(tree->topLevelItemCount(), 301);
    tree->header()->moveSection(tree->header()->visualIndex(14), 1);
    const QString file = kit.dir.path() + "/list.csv";
    QHuxFileDialog::Prompts prompts;
    QString caption;
    prompts.saveFileName = [&](QWidget*, const QString& c, const QString&, const QString& filter, QString*,
                               QFileDialog::Options) {
        caption = c + "|" + filter;
        return file;
    };
    QHuxFileDialog::setPrompts(prompts);
    QString done;
    modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        done = box->windowTitle() + "|" + box->text();
        box->accept();
        return true;
    });
    v->exportToCSV();
    EXPECT_EQ(caption, "Export list|CSV files (*.csv)");
    EXPECT_EQ(done, "Export|Export finished!");
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    ASSERT_GE(lines.size(), 302);
    EXPECT_EQ(lines.at(0).trimmed(), "\"When\",\"Cams\",\"Op\",\"Order no.\",\"Weight\"");
    // The newest row holds the formula text, guarded.
    EXPECT_TRUE(lines.at(1).contains("\"'=cmd|'/c calc'!A1\"")) << lines.at(1).constData();

    // A file that cannot be opened: the warning, nothing written.
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return kit.dir.path() + "/missing/list.csv"; };
    QHuxFileDialog::setPrompts(prompts);
    modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        done = box->windowTitle() + "|" + box->text();
        box->accept();
        return true;
    });
    v->exportToCSV();
    EXPECT_EQ(done,
        "Export|Unable to open file: " + kit.dir.path() + "/missing/list.csv!: " + QString::fromLocal8Bit(strerror(ENOENT)));

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(kit.dir.path() + "/small", "list.csv", [&](const QString& path) {
        prompts.saveFileName = [path](QWidget*, const QString&, const QString&, const QString&, QString*,
                                   QFileDialog::Options) { return path; };
        QHuxFileDialog::setPrompts(prompts);
        done.clear();
        modals.then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            done = box->windowTitle() + "|" + box->text();
            box->accept();
            return true;
        });
        v->exportToCSV();
        EXPECT_TRUE(done.startsWith("Export|"));
        return done.mid(done.indexOf('|') + 1);
    });
}

TEST_F(TronvelBrowserTest, TimeMenuAndArchiveRange)
{
    kit.start(QStringLiteral(""));
    auto v = view();
    auto* begin = child<QDateTimeEdit>(v.get(), QStringLiteral("beginTimeEdit"));
    auto* end = child<QDateTimeEdit>(v.get(), QStringLiteral("endTimeEdit"));
    EXPECT_EQ(begin->dateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    // 2026-12-16 is a Wednesday: the week began on Monday the 14th.
    v->applyTimeEntry(QStringLiteral("This week"));
    EXPECT_EQ(begin->dateTime(), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_EQ(end->dateTime().date(), QDate(2026, 12, 16));
    kit.archive.player0.begin = QDateTime(QDate(2026, 1, 2), QTime(3, 4)).toMSecsSinceEpoch();
    kit.archive.player0.end = QDateTime(QDate(2026, 1, 3), QTime(3, 4)).toMSecsSinceEpoch();
    v->archiveMapRangeChanged(0, 0); // not following yet
    EXPECT_EQ(begin->dateTime(), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    v->applyTimeEntry(QStringLiteral("Use archive browser time range"));
    EXPECT_EQ(begin->dateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    EXPECT_EQ(end->dateTime(), QDateTime(QDate(2026, 1, 3), QTime(3, 4)));
    v->archiveMapRangeChanged(kit.archive.player0.end, kit.archive.player0.end);
    EXPECT_EQ(begin->dateTime(), QDateTime(QDate(2026, 1, 3), QTime(3, 4)));
}

TEST_F(TronvelBrowserTest, NumberFilterTextsBeyondTheRangeOrNoNumberCountAsZero)
{
    kit.start(QStringLiteral(""));
    auto v = view();
    const QStringList texts { QStringLiteral("1e300"), QStringLiteral("abc"), QStringLiteral("-1e14"),
        QLocale().toString(0.00005) };
    for (int i = 0; i < texts.size(); ++i)
        child<QLineEdit>(v.get(), QStringLiteral("valueLineEdit_%1").arg(i + 1))->setText(texts.at(i));
    const QTronvelBrowseDatabaseReq request = v->readRequest();
    ASSERT_EQ(request.decimals.size(), 4);
    EXPECT_EQ(request.decimals.at(0).value, 0);
    EXPECT_EQ(request.decimals.at(1).value, 0);
    EXPECT_EQ(request.decimals.at(2).value, -1000000000000000000LL);
    EXPECT_EQ(request.decimals.at(3).value, 1); // halves round upwards
    EXPECT_EQ(request.decimals.at(0).name, "pml_P11d");
    EXPECT_EQ(request.decimals.at(0).op, ">");
}

// A double click seeks player 0 to the row's time; its cameras, found by name in the device tree, go
// to the view's window: one camera as itself (and the current channel), two or more as the 2x2
// layout of the first camera's device with the cameras in its first cells, none as nothing.
TEST_F(TronvelBrowserTest, DoubleClickShowsTheRowsCamerasInTheViewsWindow)
{
    auto camera = [this](const QString& id, const QString& first, const QString& second) {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(kit.devices.device(id, &raw));
        QIfPtr<IfDeviceInfo> d = QIfPtr<IfDeviceInfo>::adopt(raw);
        d->setName(id);
        d->setMaskBit(QStringLiteral("video"), 0, true, 1, -1);
        d->setMaskBit(QStringLiteral("video"), 1, true, 1, -1);
        d->setItemName(QStringLiteral("video"), 0, first);
        d->setItemName(QStringLiteral("video"), 1, second);
        d->setOnline(true);
    };
    camera(QStringLiteral("dvr1"), QStringLiteral("Dock"), QStringLiteral("Gate"));
    camera(QStringLiteral("dvr2"), QStringLiteral("Yard"), QStringLiteral("Hall"));
    QTemporaryDir grids;
    QGridTypes types;
    types.loadGridTypes(grids.path(), nullptr);
    TronvelLayouts layouts(&kit.hux, &types);
    RecordingWindows windows;
    TronvelCurrentItem current;
    kit.hux.layoutManager = &layouts;
    kit.hux.windowManager = &windows;
    kit.hux.currentItem = &current;
    kit.start(db.dsn());
    QContextData context;
    context.insert(QStringLiteral("window"), QStringLiteral("window.n2"));
    QTronvelEventBrowser v(QStringLiteral("hux"), &kit.hux, QStringLiteral("TronvelEventBrowser"), nullptr, nullptr,
        context);
    const QString dock = QStringLiteral("video..live..0..dvr1..0");
    const QString gate = QStringLiteral("video..live..0..dvr1..1");
    const QString yard = QStringLiteral("video..live..0..dvr2..0");
    const QString hall = QStringLiteral("video..live..0..dvr2..1");
    const QString layout = QStringLiteral("layout.grid2x2c4.dvr2.tronvel");
    struct Case
    {
        const char* cameras;
        QStringList shown; // what the window was told
        QStringList current; // the current channel's changes
        QStringList cells; // the layout's four cells afterwards (none: not made)
    };
    const Case cases[] = {
        { "Gate", { "window.n2: " + gate }, { gate }, {} },
        { "Yard, Dock", { "window.n2: " + layout }, {}, { yard, dock, QString(), QString() } },
        { "Hall,Yard,Gate,Dock,Dock", { "window.n2: " + layout }, {}, { hall, yard, gate, dock } },
        { "Nobody", {}, {}, {} },
        { "", {}, {}, {} },
    };
    qint64 time = 1781600000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras);
        windows.shown.clear();
        current.channels.clear();
        QTreeWidgetItem row;
        row.setData(1, Qt::UserRole, ++time);
        row.setText(2, QString::fromUtf8(c.cameras));
        kit.archive.player0.seeks.clear();
        v.doubleClicked(&row, 3);
        EXPECT_EQ(kit.archive.player0.seeks, QList<qint64> { time });
        EXPECT_EQ(windows.shown, c.shown);
        EXPECT_EQ(current.channels, c.current);
        if (c.cells.isEmpty())
            continue;
        ASSERT_EQ(layouts.settings.count(layout), 1u);
        QGridLayoutSettings* cells = layouts.settings.at(layout).get();
        ASSERT_EQ(cells->areaCount(), 4);
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(cells->view(cell), c.cells.at(cell)) << cell;
    }
    kit.hux.layoutManager = nullptr;
    kit.hux.windowManager = nullptr;
    kit.hux.currentItem = nullptr;
}

// "Today" and "This week" from the first and the last day of a week (Monday to Sunday): the week
// of a Monday is that day alone, a Sunday's began six days before; both end at the day's last
// millisecond.
TEST_F(TronvelBrowserTest, TodayAndThisWeekOnMondayAndSunday)
{
    kit.start(QStringLiteral(""));
    auto v = view();
    auto* begin = child<QDateTimeEdit>(v.get(), QStringLiteral("beginTimeEdit"));
    auto* end = child<QDateTimeEdit>(v.get(), QStringLiteral("endTimeEdit"));
    const QTime last(23, 59, 59, 999);
    struct Case
    {
        QDateTime now;
        const char* entry;
        QDateTime begin;
        QDateTime end;
    };
    const QDate monday(2026, 12, 14);
    const QDate sunday(2026, 12, 20);
    const Case cases[] = {
        { QDateTime(monday, QTime(0, 0, 5)), "Today", QDateTime(monday, QTime(0, 0)), QDateTime(monday, last) },
        { QDateTime(monday, QTime(0, 0, 5)), "This week", QDateTime(monday, QTime(0, 0)), QDateTime(monday, last) },
        { QDateTime(sunday, QTime(23, 59, 30)), "Today", QDateTime(sunday, QTime(0, 0)), QDateTime(sunday, last) },
        { QDateTime(sunday, QTime(23, 59, 30)), "This week", QDateTime(monday, QTime(0, 0)),
            QDateTime(sunday, last) },
        // The Sunday before: its week is the previous one, not the one the Monday above starts.
        { QDateTime(monday.addDays(-1), QTime(12, 0)), "This week", QDateTime(monday.addDays(-7), QTime(0, 0)),
            QDateTime(monday.addDays(-1), last) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString() + " " + c.entry);
        QTronvelEventBrowser::setClock([now = c.now] { return now; });
        v->applyTimeEntry(QString::fromLatin1(c.entry));
        EXPECT_EQ(begin->dateTime(), c.begin);
        EXPECT_EQ(end->dateTime(), c.end);
        const QTronvelBrowseDatabaseReq request = v->readRequest();
        EXPECT_EQ(request.time1, c.begin.toMSecsSinceEpoch());
        EXPECT_EQ(request.time2, c.end.toMSecsSinceEpoch());
    }
}

} // namespace

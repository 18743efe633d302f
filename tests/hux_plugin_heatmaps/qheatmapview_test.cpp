// The heatmap view against fake heatmap engines of a recording server and of the local device: the
// plugin's registration, the periods and groupings of the tabs and buttons (the March month and its
// end, one day of a user range, a year stepped back), the hour and weekday filters and the coupling
// of the hour edits, the device ids and engine objects, Refresh without a camera, the grid's tiles,
// tables and headings, a cancelled progress dialog, the enlarged window and its tooltip, the no-data
// picture, an undecodable snapshot, automatic intensity, the snapshot folder and the PDF export.

#include "../hux_plugin_dvr_events/dvreventskit.h"
#include "channels/qchannelinfo.h"
#include "app/qhuxfiledialog.h"
#include "fakeheatmapengine.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "messageboxcloser.h"
#include "qheatmaplabel.h"
#include "qheatmapview.h"
#include "qhuxpluginheatmaps.h"
#include "qpdftableprinter.h"
#include "requiretool.h"
#include "smallvolume.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* kSchema = R"(<device name="DVR"><types>
  <type id="video" name="Video" liveMask="11" archMask="11">
    <item number="0" name="Gate"/><item number="1" name="Yard"/></type>
</types></device>)";

QByteArray jpeg(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class HeatmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerHeatmapMessages(&client.io);
        hux.coreApp = &client.app;
        client.start();
        QCmdDialog::setDelays(20, 5);
        for (const QString& id : { QStringLiteral("kols.001"), QStringLiteral("hux") }) {
            IfDeviceInfo* d = nullptr;
            ASSERT_TRUE(client.devices->device(id, &d) && d);
            d->loadSchema(QString::fromUtf8(kSchema));
            d->setName(id == "hux" ? "Workstation" : "North");
            d->setOnline(true);
            d->addItemProperty("video", 0, "heatmap");
            d->addItemProperty("video", 1, "heatmap");
            d->release();
        }
        server.reset(new FakeHeatmapEngine(&client.app, client.network->scheduler(), "kols.001"));
        local.reset(new FakeHeatmapEngine(&client.app, client.network->scheduler(), "hux"));
        ASSERT_TRUE(server->bind() && local->bind());
        QHeatmapView::setClock([this] { return now; });
    }
    void TearDown() override
    {
        QHeatmapView::setClock(nullptr);
        QHeatmapView::setProgressStep(nullptr);
        QHuxFileDialog::resetPrompts();
        server.reset();
        local.reset();
    }
    std::unique_ptr<QHeatmapView> makeView(const QString& name = "HeatmapView")
    {
        auto view = std::make_unique<QHeatmapView>(&hux, name, nullptr, nullptr, QContextData());
        view->resize(1208, 836);
        view->show();
        return view;
    }
    static QString camera(const QString& device, int n) { return QChannelInfo(device, "video", n, -1).name(); }
    static int count(const QString& text, const QString& part) { return text.count(part); }

    QDateTime now = QDateTime(QDate(2026, 3, 17), QTime(14, 35, 12));
    ClientEngine client;
    EventsHux hux;
    std::unique_ptr<FakeHeatmapEngine> server;
    std::unique_ptr<FakeHeatmapEngine> local;
    ScriptedHooks hooks;
    BoxCloser boxes;
};

} // namespace

TEST_F(HeatmapTest, ThePluginRegistersTheFamilyAndTheView)
{
    QIoManager io;
    io.init(&client.app);
    FakeApp app;
    app.setIoManager(&io);
    EventsHux own;
    own.coreApp = &app;
    QHuxPluginHeatmaps plugin;
    EXPECT_EQ(plugin.objectName(), "HuxPluginHeatmaps");
    EXPECT_NE(plugin.qt_metacast("QHuxPluginHeatmaps"), nullptr);
    EXPECT_NE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);
    ASSERT_TRUE(plugin.initialize(QString(), &own));
    for (const char* name : { "HeatmapQuery", "HeatmapSetSnapshotPath", "HeatmapGetSnapshotPath", "HeatmapDeviceRead" }) {
        IfMsgBase* m = nullptr;
        EXPECT_TRUE(io.create(name, &m)) << name;
        if (m)
            m->release();
    }
    EXPECT_TRUE(own.views()->hasFactory("HeatmapView"));
    EXPECT_TRUE(own.views()->hasFlags("HeatmapView", 7));
    EXPECT_EQ(own.views()->viewText("HeatmapView"), "Heatmaps");
    EXPECT_EQ(own.views()->viewIcon("HeatmapView"), "heatmap");
    plugin.exit();
    io.exit();
}

TEST_F(HeatmapTest, TheMarchMonthGivesThirtyOneCaptionedTiles)
{
    auto view = makeView();
    EXPECT_EQ(view->rangeType(), QHeatmapView::Day);
    EXPECT_EQ(view->groupBy(), "hour");
    EXPECT_TRUE(server->queries().isEmpty()) << "no camera, no query";
    view->queryButton()->click();
    EXPECT_TRUE(server->queries().isEmpty()) << "Refresh with no camera sends nothing";
    view->cameraBox()->setSelectedObject(camera("kols.001", 1));
    ASSERT_EQ(server->queries().size(), 1);
    view->typeBar()->setCurrentIndex(1); // "Days"
    EXPECT_EQ(view->rangeType(), QHeatmapView::Month);
    const QHeatmapQueryReq q = server->queries().last();
    const qint64 march = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toMSecsSinceEpoch();
    EXPECT_EQ(q.from, march);
    EXPECT_EQ(q.to, QDateTime(QDate(2026, 4, 1), QTime(0, 0)).toMSecsSinceEpoch() - 60000);
    EXPECT_EQ(q.groupBy, "day");
    EXPECT_EQ(q.deviceId, "kols");
    EXPECT_EQ(q.videoChannel, 1);
    EXPECT_EQ(q.type, 0);
    EXPECT_TRUE(q.hours.isEmpty());
    EXPECT_TRUE(q.weekdays.isEmpty());
    EXPECT_EQ(view->groupCount(), 31);
    EXPECT_EQ(view->tiles().size(), 31);
    EXPECT_EQ(count(view->html(), "<img "), 31);
    EXPECT_EQ(count(view->html(), "<table"), 11) << "3 a row";
    EXPECT_TRUE(view->html().startsWith("<p><h1>"));
    EXPECT_EQ(view->groupCaption(0), "1 " + view->locale().toString(QDate(2026, 3, 1), "MMMM"));
    // Group 0 has only zeros: data, so a link; every tile has a picture.
    EXPECT_EQ(count(view->html(), "<a href='img://snapshot"), 31);
    EXPECT_FALSE(view->tiles().value("img://snapshot30.jpg").pixmap.isNull());
}

TEST_F(HeatmapTest, OneDayOfAUserRangeAndTheHourFilters)
{
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("hux", 0));
    view->userTimeButton()->setChecked(true);
    EXPECT_EQ(view->rangeType(), QHeatmapView::UserRange);
    EXPECT_TRUE(view->backButton()->isHidden());
    EXPECT_TRUE(view->forwardButton()->isHidden());
    EXPECT_FALSE(view->endEdit()->isHidden());
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    view->beginEdit()->setDateTime(day);
    view->endEdit()->setDateTime(day);
    view->hoursStartEdit()->setTime(QTime(7, 0));
    view->hoursEndEdit()->setTime(QTime(18, 0));
    view->queryButton()->click();
    ASSERT_FALSE(local->queries().isEmpty());
    EXPECT_TRUE(server->queries().isEmpty());
    const QHeatmapQueryReq q = local->queries().last();
    EXPECT_EQ(q.deviceId, "hux");
    EXPECT_EQ(q.from, day.toMSecsSinceEpoch());
    EXPECT_EQ(q.to, day.toMSecsSinceEpoch() + 86340000);
    QList<qint32> hours;
    for (int h = 7; h <= 18; ++h)
        hours << h;
    EXPECT_EQ(q.hours, hours);
    EXPECT_TRUE(q.weekdays.isEmpty());
    // Hours 07-18 grouped by hour, three a row: four tables.
    EXPECT_EQ(count(view->html(), "<table"), 4);
    EXPECT_TRUE(view->heatmapTitle().contains("   07:00-18:59")) << view->heatmapTitle().toStdString();
    // Two days unchecked: those weekdays; hours 00-23: none listed.
    view->dayBox(1)->setChecked(false);
    view->dayBox(6)->setChecked(false);
    view->hoursStartEdit()->setTime(QTime(0, 0));
    view->hoursEndEdit()->setTime(QTime(23, 0));
    view->queryButton()->click();
    EXPECT_TRUE(local->queries().last().hours.isEmpty());
    EXPECT_EQ(local->queries().last().weekdays, (QList<qint32> { 1, 3, 4, 5, 6 }));
}

TEST_F(HeatmapTest, TheHourEditsPushEachOther)
{
    auto view = makeView();
    const struct
    {
        int start;
        int end;
        bool editStart;
        int value;
        int expectStart;
        int expectEnd;
    } rows[] = {
        { 5, 10, true, 12, 12, 12 }, // start above end: end moves up to 12:59
        { 5, 10, false, 3, 3, 3 }, // end below start: start moves down to 03:00
        { 5, 10, true, 8, 8, 10 },
        { 5, 10, false, 7, 5, 7 },
    };
    for (const auto& r : rows) {
        const QSignalBlocker a(view->hoursStartEdit());
        const QSignalBlocker b(view->hoursEndEdit());
        view->hoursStartEdit()->setTime(QTime(r.start, 0));
        view->hoursEndEdit()->setTime(QTime(r.end, 59));
        if (r.editStart)
            view->hoursStartChanged(QTime(r.value, 0));
        else
            view->hoursEndChanged(QTime(r.value, 0));
        if (r.editStart)
            view->hoursStartEdit()->setTime(QTime(r.value, 0));
        else
            view->hoursEndEdit()->setTime(QTime(r.value, 59));
        EXPECT_EQ(view->hoursStartEdit()->time().hour(), r.expectStart);
        EXPECT_EQ(view->hoursEndEdit()->time().hour(), r.expectEnd);
    }
    view->hoursEndEdit()->setTime(QTime(12, 59));
    view->hoursStartChanged(QTime(14, 0));
    EXPECT_EQ(view->hoursEndEdit()->time(), QTime(14, 59));
}

TEST_F(HeatmapTest, AYearSteppedBackAndFebruaryOf2024)
{
    now = QDateTime(QDate(2024, 2, 10), QTime(9, 0));
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    view->typeBar()->setCurrentIndex(1);
    EXPECT_EQ(view->tiles().size(), 29);
    EXPECT_EQ(count(view->html(), "<table"), 10);
    view->typeBar()->setCurrentIndex(3); // "Months"
    EXPECT_EQ(view->rangeType(), QHeatmapView::Year);
    view->backButton()->click();
    const QHeatmapQueryReq q = server->queries().last();
    EXPECT_EQ(q.from, QDateTime(QDate(2023, 1, 1), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(q.to, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() - 60000);
    EXPECT_EQ(q.groupBy, "month");
    EXPECT_EQ(view->tiles().size(), 12);
}

TEST_F(HeatmapTest, TheEnlargedLayoutAndItsWindow)
{
    server->setGroup([](const QHeatmapQueryReq&, int) {
        QHeatmapQueryResult r;
        r.heatmap.rows = 10;
        r.heatmap.columns = 10;
        for (int i = 0; i < 100; ++i)
            r.heatmap.values << i;
        r.snapshot = jpeg(320, 240, Qt::white);
        return r;
    });
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    view->layoutOneButton()->setChecked(true);
    EXPECT_EQ(view->rangeType(), QHeatmapView::Hour) << "the enlarged layout of the Hours tab: one hour";
    EXPECT_EQ(server->queries().last().to - server->queries().last().from, 3540000);
    EXPECT_TRUE(view->groupBy().isEmpty());
    ASSERT_FALSE(server->queries().isEmpty());
    EXPECT_TRUE(server->queries().last().groupBy.isEmpty());
    ASSERT_EQ(view->tiles().size(), 1) << server->queries().size() << " " << boxes.boxes.join(";").toStdString();
    EXPECT_FALSE(view->html().contains("<h1>")) << "one tile: no heading";
    const QSize box = QSize(300, 200).scaled(view->browser()->width() - 50, view->browser()->height() - 70, Qt::KeepAspectRatio);
    EXPECT_TRUE(view->html().contains(QString("width='%1' height='%2'").arg(box.width()).arg(box.height())));
    EXPECT_LE(qAbs(box.width() * 2 - box.height() * 3), 3);
    view->heatmapClicked(QUrl("img://snapshot0.jpg"));
    QHeatmapLabel* label = view->enlarged();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->windowTitle(), view->heatmapTitle());
    label->resize(100, 100);
    EXPECT_EQ(label->indexAt(QPoint(99, 99)), 99);
    EXPECT_EQ(label->indexAt(QPoint(0, 0)), 0);
    EXPECT_EQ(label->indexAt(QPoint(50, 100)), -1);
    EXPECT_EQ(label->tooltipAt(QPoint(99, 99)), "Value: 99");
    EXPECT_EQ(label->tooltipAt(QPoint(99, 99)), "Value: 99 ") << "every second tooltip gets a blank";
    EXPECT_TRUE(label->tooltipAt(QPoint(50, 120)).isEmpty());
    view->heatmapClicked(QUrl("img://other.jpg"));
}

TEST_F(HeatmapTest, NoDataUndecodableSnapshotsAndACancelledProgress)
{
    server->setGroup([](const QHeatmapQueryReq&, int i) {
        QHeatmapQueryResult r;
        if (i == 0)
            r.snapshot = jpeg(640, 480, Qt::white); // no matrix: no data
        if (i == 1) {
            r.heatmap.rows = 2;
            r.heatmap.columns = 2;
            r.heatmap.values = { 1, 2, 3, 4 };
            r.snapshot = "not a picture";
        }
        if (i >= 2) {
            r.heatmap.rows = 2;
            r.heatmap.columns = 2;
            r.heatmap.values = { 1, 2, 3, 4 };
        }
        return r;
    });
    QHeatmapView::setProgressStep([](QProgressDialog* dialog, int i) {
        if (i == 5)
            dialog->cancel();
    });
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    ASSERT_EQ(view->tiles().size(), 24);
    const QPixmap none = view->tiles().value("img://snapshot0.jpg").pixmap;
    ASSERT_EQ(none.size(), QSize(640, 480));
    const QImage grey = none.toImage();
    EXPECT_EQ(QColor(grey.pixel(3, 3)), QColor(Qt::lightGray));
    EXPECT_TRUE(view->tiles().value("img://snapshot1.jpg").pixmap.isNull()) << "undecodable snapshot";
    EXPECT_EQ(view->tiles().value("img://snapshot2.jpg").pixmap.size(), QSize(1024, 768)) << "the camera picture";
    EXPECT_FALSE(view->tiles().value("img://snapshot4.jpg").pixmap.isNull());
    EXPECT_TRUE(view->tiles().value("img://snapshot5.jpg").pixmap.isNull()) << "after the cancel";
    EXPECT_TRUE(view->tiles().value("img://snapshot23.jpg").pixmap.isNull());
    EXPECT_FALSE(view->tiles().value("img://snapshot23.jpg").heatmap.values.isEmpty());
    EXPECT_FALSE(view->html().contains("<a href='img://snapshot0.jpg'")) << "no data, no link";
    view->heatmapClicked(QUrl("img://snapshot7.jpg"));
    EXPECT_TRUE(view->enlarged()->isVisible());
    EXPECT_TRUE(view->enlarged()->pixmap(Qt::ReturnByValue).isNull());
    // A matrix beyond the bound is "Data not available" on its base picture.
    QHeatmapData huge;
    huge.rows = 100000;
    huge.columns = 100000;
    huge.values = { 1 };
    const QPixmap refused = view->renderHeatmap(jpeg(200, 100, Qt::white), huge);
    ASSERT_EQ(refused.size(), QSize(200, 100));
    EXPECT_EQ(QColor(refused.toImage().pixel(2, 2)), QColor(Qt::lightGray));
}

TEST_F(HeatmapTest, AutomaticIntensityRaisesTheSlider)
{
    server->setMaxValue(20000);
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    EXPECT_EQ(view->intensitySlider()->maximum(), 20000);
    EXPECT_EQ(view->intensitySlider()->value(), 1023);
    view->autoIntensityBox()->setChecked(true);
    EXPECT_EQ(view->intensitySlider()->value(), 20000);
}

TEST_F(HeatmapTest, TheSnapshotFolderOfTheViewsDevice)
{
    server->setSnapshotPath("/var/heatmaps");
    auto view = makeView("HeatmapView.object.heatmaps..kols.001");
    EXPECT_TRUE(view->hasProxy());
    EXPECT_FALSE(view->snapshotPathButton()->isHidden());
    EXPECT_EQ(view->cameraBox()->count() > 0, true);
    // Cancel sends nothing; OK with a text sends it; an empty text sends nothing.
    view->changeSnapshotPath();
    EXPECT_EQ(hooks.prompts, QStringList({ "Change snapshot path|Snapshot path:|/var/heatmaps" }));
    EXPECT_TRUE(server->pathSets().isEmpty());
    hooks.textAnswers = QStringList { QStringLiteral("/srv/snap") };
    view->changeSnapshotPath();
    ASSERT_TRUE(waitUntil([&] { return !server->pathSets().isEmpty(); }));
    EXPECT_EQ(server->pathSets(), QStringList({ "/srv/snap" }));
    hooks.textAnswers = QStringList { QString() };
    view->changeSnapshotPath();
    EXPECT_EQ(server->pathSets().size(), 1);
    // The engine has no folder: no dialog.
    server->setSnapshotPath(QString());
    const int prompts = hooks.prompts.size();
    view->changeSnapshotPath();
    EXPECT_EQ(hooks.prompts.size(), prompts);
    // A view of no device hides the button and the text.
    auto plain = makeView();
    EXPECT_TRUE(plain->snapshotPathButton()->isHidden());
    EXPECT_TRUE(plain->descLabel()->isHidden());
}

TEST_F(HeatmapTest, PdfExport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    QString chosen = dir.filePath("missing/folder/report.pdf");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
        return chosen;
    };
    QHuxFileDialog::setPrompts(prompts);
    view->exportToPdf();
    EXPECT_EQ(hooks.boxes, QStringList({ "PDF export|PDF export error !" }));

    hooks.boxes.clear();
    chosen = dir.filePath("report.pdf");
    hooks.dialogs = [](QDialog* d) {
        auto* options = qobject_cast<QPdfPrintOptionsDialog*>(d);
        EXPECT_NE(options, nullptr);
        return int(QDialog::Accepted);
    };
    hooks.boxAnswers = { QMessageBox::No };
    view->exportToPdf();
    EXPECT_EQ(hooks.boxes, QStringList({ "PDF export finished!|Do you want to open report?" }));
    QFile pdf(chosen);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_EQ(count(view->html(), "<table"), 8) << "the screen grid again after the export";
}

// A PDF the disk cannot take is an error with the reason, not "finished": the old file stays as it
// was and nothing else is left. Cancelled options leave a file that was there as it was.
TEST_F(HeatmapTest, APdfExportThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    QString chosen;
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return chosen; };
    QHuxFileDialog::setPrompts(prompts);

    chosen = dir.filePath("old.pdf");
    {
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    hooks.dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    view->exportToPdf();
    QFile kept(chosen);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    chosen = dir.filePath("new.pdf");
    view->exportToPdf();
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_TRUE(hooks.boxes.isEmpty());

    hooks.dialogs = [](QDialog*) { return int(QDialog::Accepted); };
    expectFullDiskExportFails(dir.filePath("small"), "grid.pdf", [&](const QString& path) {
        chosen = path;
        hooks.boxes.clear();
        hooks.boxAnswers = { QMessageBox::No };
        view->exportToPdf();
        const QString head = "PDF export|PDF export error !\n";
        EXPECT_EQ(hooks.boxes.size(), 1) << hooks.boxes.join(" / ").toStdString();
        const QString box = hooks.boxes.value(0);
        EXPECT_TRUE(box.startsWith(head)) << box.toStdString();
        return box.mid(head.size());
    });
    EXPECT_EQ(count(view->html(), "<table"), 8) << "the screen grid again after the failed export";
}

namespace {

// The tiles on a page drawn at 72 dpi: runs of red lines (the overlay over the grey snapshot), each
// run joined with the same run on the lines above it.
QVector<QRect> redTiles(const QImage& page)
{
    const auto red = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 180 && c.green() < 90 && c.blue() < 90;
    };
    QVector<QRect> tiles;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (!red(x, y) || (x > 0 && red(x - 1, y)))
                continue;
            int end = x;
            while (end + 1 < page.width() && red(end + 1, y))
                ++end;
            if (end - x >= 10) {
                bool joined = false;
                for (QRect& tile : tiles)
                    if (tile.bottom() == y - 1 && tile.left() == x && tile.right() == end) {
                        tile.setBottom(y);
                        joined = true;
                    }
                if (!joined)
                    tiles << QRect(QPoint(x, y), QPoint(end, y));
            }
            x = end;
        }
    QVector<QRect> whole;
    for (const QRect& tile : tiles)
        if (tile.height() >= 10)
            whole << tile;
    return whole;
}

// Every group red (1022) over a grey snapshot.
QHeatmapQueryResult redOverGrey(const QHeatmapQueryReq&, int)
{
    QHeatmapQueryResult r;
    r.heatmap.rows = 1;
    r.heatmap.columns = 1;
    r.heatmap.values << 1022;
    r.snapshot = jpeg(600, 400, Qt::gray);
    return r;
}

// The view's grid exported to file at the scale, the closing question answered No.
void exportAt(QHeatmapView* view, ScriptedHooks& hooks, const QString& file, int scale)
{
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [file](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return file; };
    QHuxFileDialog::setPrompts(prompts);
    hooks.dialogs = [scale](QDialog* d) {
        QSpinBox* box = d->findChild<QSpinBox*>("scaleSpinBox");
        EXPECT_NE(box, nullptr);
        if (box)
            box->setValue(scale);
        return int(QDialog::Accepted);
    };
    hooks.boxAnswers = { QMessageBox::No };
    view->exportToPdf();
}

} // namespace

// The printed grid is laid out inside the margins that printing the browser's document adds: every
// tile of the first page's first row is whole (3:2, not cut at the page's printable edge), as many
// to the row as the scale gives.
TEST_F(HeatmapTest, PdfTilesAreWholeOnThePageAtEveryScale)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "pdftoppm is missing";
    server->setGroup(redOverGrey);
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    ASSERT_EQ(view->tiles().size(), 24);
    struct Case
    {
        int scale;
        int perRow;
    };
    for (const Case c : { Case { 200, 1 }, Case { 100, 3 }, Case { 50, 6 } }) {
        SCOPED_TRACE(c.scale);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("grid.pdf");
        exportAt(view.get(), hooks, file, c.scale);
        QProcess render;
        render.start("pdftoppm", { "-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", file, dir.filePath("page") });
        ASSERT_TRUE(render.waitForFinished(60000));
        ASSERT_EQ(render.exitCode(), 0);
        const QImage page(dir.filePath("page.png"));
        ASSERT_FALSE(page.isNull());
        const QVector<QRect> tiles = redTiles(page);
        ASSERT_FALSE(tiles.isEmpty());
        int firstRow = 0;
        for (const QRect& tile : tiles) {
            firstRow += std::abs(tile.top() - tiles.first().top()) <= 2 ? 1 : 0;
            EXPECT_NEAR(tile.width() * 2, tile.height() * 3, 9) << tile.width() << "x" << tile.height();
            // A4 at 72 dpi is 595 points wide; the printer's margins are 11 mm (31 points).
            EXPECT_LE(tile.right(), 595 - 31);
        }
        EXPECT_EQ(firstRow, c.perRow);
    }
}

// A page break falls between the grid's tables, never between a row's captions and its tiles: every
// page of the scale-200 export has as many captions as tiles, and the captions run in order.
TEST_F(HeatmapTest, PdfCaptionsStayOnTheirTilesPage)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "poppler's tools are missing";
    server->setGroup(redOverGrey);
    auto view = makeView();
    view->cameraBox()->setSelectedObject(camera("kols.001", 0));
    ASSERT_EQ(view->tiles().size(), 24);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("grid.pdf");
    exportAt(view.get(), hooks, file, 200);
    QProcess render;
    render.start("pdftoppm", { "-r", "72", "-png", file, dir.filePath("page") });
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);
    const QFileInfoList pages = QDir(dir.path()).entryInfoList({ "page*.png" }, QDir::Files, QDir::Name);
    ASSERT_GT(pages.size(), 1);
    QStringList captions;
    int tiles = 0;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(pages[p].fileName().toStdString());
        QProcess text;
        text.start("pdftotext", { "-f", QString::number(p + 1), "-l", QString::number(p + 1), file, "-" });
        ASSERT_TRUE(text.waitForFinished(60000));
        QStringList onPage;
        const QRegularExpression hour("\\b\\d\\d:00\\b");
        for (auto it = hour.globalMatch(QString::fromUtf8(text.readAllStandardOutput())); it.hasNext();)
            onPage << it.next().captured(0);
        const int found = redTiles(QImage(pages[p].filePath())).size();
        EXPECT_EQ(onPage.size(), found) << onPage.join(' ').toStdString();
        captions += onPage;
        tiles += found;
    }
    EXPECT_EQ(tiles, 24);
    QStringList hours;
    for (int h = 0; h < 24; ++h)
        hours << QTime(h, 0).toString("hh:mm");
    EXPECT_EQ(captions, hours);
}

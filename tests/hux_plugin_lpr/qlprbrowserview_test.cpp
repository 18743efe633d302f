#include "lprkit.h"
#include "cmdwaitescaper.h"
#include "dialogs/qcmddialog.h"
#include "fakelog.h"
#include "messageboxcloser.h"
#include "qbinio.h"
#include "qlprbrowserview.h"
#include "qlprdetailswidget.h"
#include "qlprhooks.h"
#include "qlprimagecache.h"
#include "qlprtreewidget.h"
#include "qpdftableprinter.h"
#include "requiretool.h"
#include "smallvolume.h"

#include "interfaces/archiveinterface.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace lprkit;

namespace {

const qint64 T = 1798000000000;

class MarkingPlayer : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        begin = from;
        end = to;
        emit mapRangeChanged(from, to);
    }
    void seek(qint64 time) override { seeks << time; }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks << events; }
    void removeEvents(const void* owner) override
    {
        marks.erase(std::remove_if(marks.begin(), marks.end(),
                        [owner](const ArchivePlayerEvent& e) { return e.owner == owner; }),
            marks.end());
    }
    qint64 begin = 0;
    qint64 end = 0;
    QList<qint64> seeks;
    QList<ArchivePlayerEvent> marks;

signals:
    void mapRangeChanged(qint64 begin, qint64 end);
};

class OnePlayer : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &player0 : nullptr; }
    QObject* playerObject(int index) override { return index == 0 ? &player0 : nullptr; }
    MarkingPlayer player0;
};

QList<QLprEvent> plates(int count, const QString& prefix = QStringLiteral("AB"))
{
    QList<QLprEvent> out;
    for (int i = 0; i < count; ++i) {
        QLprEvent e = plate(QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')), T + i, 1 + i % 2, 0);
        e.status = i % 3;
        out << e;
    }
    return out;
}

struct BrowserFixture : ::testing::Test
{
    LprBench bench;
    OnePlayer archive;
    QTemporaryDir folder;
    std::unique_ptr<QLprImageCache> cache;
    std::unique_ptr<QLprBrowserView> view;
    QStringList boxes;
    QString saveName;
    int dialogAnswer = QDialog::Accepted;
    QString dialogTitle;

    BrowserFixture()
    {
        bench.hux.archiveService = &archive;
        bench.coreCmdLine.set(QStringLiteral("lpr.cache_path"), folder.path());
        cache = std::make_unique<QLprImageCache>(&bench.app);
        QLprHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) {
            boxes << title + QStringLiteral(": ") + text;
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        QLprHooks::setSaveFileChooser([this](QWidget*, const QString&, const QString&) { return saveName; });
        QLprHooks::setDialogRunner([this](QDialog* dialog) {
            if (auto* pdf = qobject_cast<QPdfTablePrinterDialog*>(dialog))
                dialogTitle = pdf->settings().title;
            return dialogAnswer;
        });
        QLprBrowserView::setImageStepMs(0);
        QPdfTablePrinter::setUrlOpener([](const QUrl&) { return true; });
    }
    ~BrowserFixture() override
    {
        view.reset();
        QLprHooks::setMessageBox({});
        QLprHooks::setSaveFileChooser({});
        QLprHooks::setDialogRunner({});
        QLprHooks::setMenuRunner({});
        QLprHooks::setProgressObserver({});
        QLprHooks::setTextPrompt({});
        QLprBrowserView::setClock({});
        QLprBrowserView::setImageStepMs(5);
        QPdfTablePrinter::setUrlOpener({});
    }
    void make(const QString& device = Device)
    {
        bench.hux.current.setDevice(device);
        view = std::make_unique<QLprBrowserView>(cache.get(), &bench.hux, QStringLiteral("LprBrowserView"), nullptr,
            nullptr, QContextData());
        view->show();
    }
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < view->tree()->topLevelItemCount(); ++i)
            out << view->tree()->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
    QList<qint64> startAts()
    {
        QList<qint64> out;
        for (const QLprQueryExReq& r : bench.takeExQueries())
            out << r.startAt;
        return out;
    }
    void waitWalk()
    {
        for (int n = 0; n < 2000 && view->updatingImages(); ++n)
            bench.pump();
    }
};

} // namespace

TEST_F(BrowserFixture, PagesAndStartAt)
{
    bench.exEvents = plates(250);
    make();
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/1"));
    view->licenceEdit()->setText(QStringLiteral("AB"));
    view->searchEvents();
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/3"));
    EXPECT_FALSE(view->prevButton()->isEnabled());
    view->nextPage();
    view->nextPage();
    view->nextPage(); // already on the last page: nothing asked
    const QList<QLprQueryExReq> asked = bench.takeExQueries();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(0).startAt, -1);
    EXPECT_EQ(asked.at(1).startAt, 99);
    EXPECT_EQ(asked.at(2).startAt, 199);
    EXPECT_EQ(asked.at(0).licenceNo, QStringLiteral("AB"));
    EXPECT_EQ(asked.at(0).maxEventCount, 100);
    EXPECT_FALSE(asked.at(0).screenshots);
    EXPECT_TRUE(asked.at(0).plateImg);
    EXPECT_EQ(asked.at(0).sources, (QList<qint32> { 0, 2 })); // the channels that read plates
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("3/3"));
    EXPECT_EQ(shown().size(), 50);
    EXPECT_FALSE(view->nextButton()->isEnabled());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(BrowserFixture, GoToPageClampsBothWays)
{
    bench.exEvents = plates(250);
    make();
    view->searchEvents();
    bench.takeExQueries();
    EXPECT_TRUE(view->goToPage(7, false));
    EXPECT_TRUE(view->goToPage(-3, false));
    EXPECT_EQ(startAts(), (QList<qint64> { 199, -1 }));
    EXPECT_EQ(view->page(), 0);
}

TEST_F(BrowserFixture, EmptyAndFullPageCounts)
{
    make();
    view->searchEvents();
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/1"));
    EXPECT_EQ(boxes, QStringList { QStringLiteral("LPR: No LPR event found matching these criteria!") });
    boxes.clear();
    bench.exEvents = plates(100);
    view->searchEvents();
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/2"));
    EXPECT_TRUE(boxes.isEmpty());
    view->nextPage();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("2/2"));
}

// Counts from the peer: a negative one reads as none, the largest one stays in 64-bit pages.
TEST_F(BrowserFixture, PeerCountsStayInRange)
{
    bench.exEvents = plates(3);
    make();
    const struct
    {
        qint64 total;
        QString label;
    } cases[] = { { -5, QStringLiteral("1/1") }, { std::numeric_limits<qint32>::max(), QStringLiteral("1/21474837") } };
    for (const auto& c : cases) {
        bench.exTotal = c.total;
        view->searchEvents();
        EXPECT_EQ(view->pageLabel()->text(), c.label);
    }
    EXPECT_EQ(QLprBrowserView::startAt(21474836), 2147483599LL);
    EXPECT_EQ(QLprBrowserView::lastPageOf(std::numeric_limits<qint32>::max()), 21474836);
}

TEST_F(BrowserFixture, StayHoursAndSavedSearches)
{
    auto& store = bench.hux.settings.globalStores["lprSearches"];
    QLprQueryExReq saved;
    saved.licenceNo = QStringLiteral("XY%");
    saved.stayedLongerThan = 5400000;
    saved.direction = 1;
    saved.notLeft = true;
    saved.status = 7; // no such entry
    saved.sources = { 2 };
    saved.time1 = 1000;
    saved.time2 = 2000;
    QVariantList requests { QBinIoWriter::toBytes(saved), QBinIoWriter::toBytes(QLprQueryExReq()), QByteArray("x") };
    store.values.insert(QStringLiteral("requestsEx"), requests);
    store.values.insert(QStringLiteral("requestNamesEx"), QStringList { "first", "second" });
    make();
    ASSERT_EQ(view->requests().size(), 2);
    EXPECT_EQ(view->requestBox()->count(), 2);
    // The first one is applied: not the times, and no search.
    EXPECT_EQ(view->licenceEdit()->text(), QStringLiteral("XY%"));
    EXPECT_EQ(view->staySpin()->value(), 1);
    EXPECT_EQ(view->directionBox()->currentIndex(), 1);
    EXPECT_TRUE(view->notLeftBox()->isChecked());
    EXPECT_EQ(view->statusBox()->currentIndex(), -1);
    EXPECT_NE(view->beginEdit()->dateTime().toMSecsSinceEpoch(), 1000);
    EXPECT_TRUE(bench.takeExQueries().isEmpty());
    // Shown, the view lists its sources afresh; applying the search again restores them.
    ASSERT_EQ(view->sourcesList()->count(), 2);
    view->requestActivated(0);
    EXPECT_EQ(view->sourcesList()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(view->sourcesList()->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(view->sourcesList()->item(1)->text(), QStringLiteral("lpr"));

    view->staySpin()->setValue(2);
    EXPECT_EQ(view->requestFromControls().stayedLongerThan, 7200000);
    QLprHooks::setTextPrompt([](QWidget*, const QString&, const QString&, QString& text) {
        text = QStringLiteral("third");
        return true;
    });
    view->addRequest();
    EXPECT_EQ(store.values.value("requestNamesEx").toStringList(), (QStringList { "first", "second", "third" }));
    const QVariantList written = store.values.value("requestsEx").toList();
    ASSERT_EQ(written.size(), 3);
    QLprQueryExReq back;
    QBinIoReader reader(written.at(2).toByteArray());
    ASSERT_TRUE(reader.read(back));
    EXPECT_EQ(back.stayedLongerThan, 7200000);
    EXPECT_EQ(back.licenceNo, QStringLiteral("XY%"));
    EXPECT_EQ(view->requestBox()->currentIndex(), 2) << "the added search is the current one";
    view->requestBox()->setCurrentIndex(0);
    view->delRequest();
    EXPECT_EQ(store.values.value("requestNamesEx").toStringList(), (QStringList { "second", "third" }));
    EXPECT_EQ(boxes, QStringList { "Lpr: Are you sure you want to delete this element?" });
}

TEST_F(BrowserFixture, ThisWeekOnMondayAndSunday)
{
    make();
    const struct
    {
        QDate today;
        QDate monday;
    } cases[] = { { QDate(2026, 12, 28), QDate(2026, 12, 28) }, { QDate(2027, 1, 3), QDate(2026, 12, 28) } };
    for (const auto& c : cases) {
        QLprBrowserView::setClock([c] { return QDateTime(c.today, QTime(14, 30)); });
        QLprHooks::setMenuRunner([](QMenu* menu, const QPoint&) {
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String("This week"))
                    return a;
            return static_cast<QAction*>(nullptr);
        });
        view->showTimeMenu();
        EXPECT_EQ(view->beginEdit()->dateTime(), QDateTime(c.monday, QTime(0, 0)));
        EXPECT_EQ(view->endEdit()->date(), c.today);
        EXPECT_EQ(view->endEdit()->time().hour(), 23);
        EXPECT_EQ(view->endEdit()->time().minute(), 59);
    }
}

// A new view's range is the menu's "Today", to its last millisecond (it ran to the next midnight).
TEST_F(BrowserFixture, TheDefaultRangeIsToday)
{
    QLprBrowserView::setClock([] { return QDateTime(QDate(2026, 12, 28), QTime(14, 30)); });
    make();
    EXPECT_EQ(view->beginEdit()->dateTime(), QDateTime(QDate(2026, 12, 28), QTime(0, 0)));
    EXPECT_EQ(view->endEdit()->dateTime(), QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59, 999)));
}

// The searches button of the top row runs the view's own configuration menu (it has no menu of
// its own), and Tab walks the row in its order, the picture walk's and the paging buttons included.
TEST_F(BrowserFixture, TheSearchesButtonRunsTheConfigurationMenuAndTabWalksTheRow)
{
    make();
    QToolButton* config = view->predefinedButton();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->toolTip(), QStringLiteral("Configure ..."));
    EXPECT_EQ(config->menu(), nullptr);
    QStringList entries;
    int menus = 0;
    QLprHooks::setMenuRunner([&](QMenu* menu, const QPoint&) {
        ++menus;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        return static_cast<QAction*>(nullptr);
    });
    config->click();
    EXPECT_EQ(menus, 1);
    const QStringList expected { "Add predefined search ...", "Delete predefined search ...", "Update list ...",
        "Export to CSV file ...", "Export to PDF file ...", "Show details" };
    EXPECT_EQ(entries.mid(0, expected.size()), expected);

    QStringList chain;
    QWidget* row = view->searchRow();
    QWidget* w = view->hideButton();
    do {
        if (w->parentWidget() == row && (w->focusPolicy() & Qt::TabFocus))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != view->hideButton());
    EXPECT_EQ(chain,
        (QStringList { "hideButton", "predefinedComboBox", "predefinedButton", "beginTimeEdit", "endTimeEdit",
            "timeButton", "refreshImagesButton", "stopRefreshButton", "prevButton", "nextButton", "searchButton" }));
}

TEST_F(BrowserFixture, WantedMarkedDarkRed)
{
    bench.exEvents = plates(3);
    make();
    view->searchEvents();
    ASSERT_EQ(archive.player0.marks.size(), 3);
    for (const ArchivePlayerEvent& m : archive.player0.marks) {
        const bool wanted = m.text.endsWith(QLatin1String("002"));
        EXPECT_EQ(m.color, wanted ? QColor(Qt::darkRed) : QColor(Qt::darkCyan)) << m.text.toStdString();
        EXPECT_EQ(m.startTime, m.endTime);
    }
    EXPECT_EQ(archive.player0.marks.first().channel, QStringLiteral("video..arch..0..srv.1..0"));
    view->doubleClicked(view->tree()->topLevelItem(1), 0);
    EXPECT_EQ(archive.player0.seeks, QList<qint64> { T + 1 });
}

TEST_F(BrowserFixture, KolsHidesTheImageButtons)
{
    make(QStringLiteral("kols"));
    EXPECT_FALSE(view->refreshImagesButton()->isVisibleTo(view.get()));
    view.reset();
    make();
    EXPECT_TRUE(view->refreshImagesButton()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->isEnabled());
    EXPECT_FALSE(view->infoLabel()->isVisibleTo(view.get()));
}

TEST_F(BrowserFixture, NoPlateObjectDisablesTheView)
{
    bench.lpr->unbind();
    bench.settle();
    make();
    EXPECT_FALSE(view->isEnabled());
    EXPECT_TRUE(view->infoLabel()->isVisibleTo(view.get()));
}

// The CSV over every page, read back; the view is back on its page.
TEST_F(BrowserFixture, CsvOfAllPagesBackOnThePage)
{
    bench.exEvents = plates(450);
    make();
    view->searchEvents();
    view->nextPage();
    view->nextPage();
    ASSERT_EQ(view->pageLabel()->text(), QStringLiteral("3/5"));
    saveName = folder.path() + QStringLiteral("/plates.csv");
    view->exportCSV();
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("3/5"));
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Export: Export finished!") });
    QFile f(saveName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_EQ(all.count("\r\n"), 450); // no header, CR LF after each line
    for (int i = 0; i < 450; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("\"AB %1\"").arg(i, 3, 10, QLatin1Char('0')).toUtf8())) << i;

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(folder.path() + "/small", "plates.csv", [&](const QString& path) {
        saveName = path;
        view->exportCSV();
        EXPECT_TRUE(boxes.last().startsWith("Export: "));
        return boxes.last().mid(int(strlen("Export: ")));
    });
}

// The walked CSV export says what the one CSV route says: a folder it cannot write to before any
// page is asked, a disk that fills up while its pages are written with the system's reason (the
// file's own text was gone by then, "Unknown error"); the old file stays.
TEST_F(BrowserFixture, TheCsvExportSaysWhyItCouldNotWrite)
{
    bench.exEvents = plates(3000);
    make();
    view->searchEvents();
    bench.takeExQueries();
    {
        SCOPED_TRACE("a read-only folder");
        SmallVolume volume(folder.filePath(QStringLiteral("ro")), "size=64k");
        ASSERT_TRUE(volume.mounted()) << "no small volume could be mounted (the tests run as root)";
        ASSERT_TRUE(volume.makeReadOnly());
        saveName = volume.filePath(QStringLiteral("plates.csv"));
        boxes.clear();
        view->exportCSV();
        EXPECT_EQ(boxes, QStringList { "Export: Unable to open file: " + saveName + "!: " + QString::fromLocal8Bit(strerror(EROFS)) });
        EXPECT_TRUE(bench.takeExQueries().isEmpty()) << "no page asked";
        EXPECT_FALSE(QFile::exists(saveName));
    }
    {
        SCOPED_TRACE("a disk that fills up during the pages");
        expectFullDiskExportFails(folder.filePath(QStringLiteral("small")), "plates.csv", [&](const QString& path) {
            saveName = path;
            boxes.clear();
            view->exportCSV();
            EXPECT_EQ(bench.takeExQueries().size(), 32) << "the export's 31 pages (total / 100 + 1) and the page shown";
            return boxes.value(0).mid(int(strlen("Export: ")));
        });
    }
}

// Before any Search the export asks for what the view shows, as a Search would: its range, its
// cameras, its licence pattern. One that found rows leaves the view on that search; one that found
// nothing leaves the page label and the request as they were, so that the next export takes the
// criteria shown then.
TEST_F(BrowserFixture, AnExportBeforeAnySearchAsksForTheCriteriaShown)
{
    make();
    const QString label = view->pageLabel()->text();
    view->licenceEdit()->setText(QStringLiteral("XY"));
    saveName = folder.filePath(QStringLiteral("before.csv"));
    view->exportCSV();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("LPR: No LPR event found matching these criteria!") });
    EXPECT_EQ(view->pageLabel()->text(), label) << "nothing written, nothing shown";
    EXPECT_FALSE(QFile::exists(saveName));
    QList<QLprQueryExReq> asked = bench.takeExQueries();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].licenceNo, QStringLiteral("XY"));

    bench.exEvents = plates(300);
    view->licenceEdit()->setText(QStringLiteral("AB"));
    boxes.clear();
    view->exportCSV();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Export: Export finished!") });
    asked = bench.takeExQueries();
    ASSERT_EQ(asked.size(), 5) << "four pages (total / 100 + 1) and the first again";
    for (const QLprQueryExReq& r : asked) {
        EXPECT_EQ(r.licenceNo, QStringLiteral("AB"));
        EXPECT_EQ(r.time1, view->beginEdit()->dateTime().toMSecsSinceEpoch());
        EXPECT_EQ(r.time2, view->endEdit()->dateTime().toMSecsSinceEpoch());
        EXPECT_NE(r.time1, 0);
        EXPECT_EQ(r.sources, (QList<qint32> { 0, 2 })) << "the cameras ticked";
        EXPECT_EQ(r.maxEventCount, 100);
        EXPECT_TRUE(r.plateImg);
    }
    EXPECT_EQ(asked[0].startAt, -1);
    EXPECT_EQ(asked[2].startAt, 199);
    QFile f(saveName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_EQ(all.count("\r\n"), 300);
    EXPECT_TRUE(all.contains("\"AB 299\""));
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/4")) << "the view on the search it made";
}

// An export that finds nothing says so once, under either format, and leaves the old file as it
// was; pages announced but empty open no box of their own.
TEST_F(BrowserFixture, AnExportThatFindsNothingSaysSoOnce)
{
    const struct
    {
        const char* what;
        qint64 announced;
        bool pdf;
    } cases[] = { { "csv, one empty page", -1, false }, { "csv, four empty pages", 350, false },
        { "pdf, four empty pages", 350, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bench.exTotal = c.announced;
        make();
        view->searchEvents();
        boxes.clear();
        saveName = folder.path() + (c.pdf ? QStringLiteral("/empty.pdf") : QStringLiteral("/empty.csv"));
        {
            QFile old(saveName);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // The printer's own closing box, were a report printed.
        BoxCloser closer;
        if (c.pdf)
            view->exportPDF();
        else
            view->exportCSV();
        EXPECT_EQ(boxes, QStringList { QStringLiteral("LPR: No LPR event found matching these criteria!") });
        EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join('\n').toStdString();
        QFile f(saveName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QFileInfo(saveName).fileName()).size(), 1);
    }
}

// A recorder that announces more plates than it holds: the export walks the empty pages without a
// box for each and ends with the one box of a finished export.
TEST_F(BrowserFixture, EmptyPagesOfAnExportOpenNoBox)
{
    bench.exEvents = plates(150);
    bench.exTotal = 1000;
    make();
    view->searchEvents();
    ASSERT_EQ(view->pageLabel()->text(), QStringLiteral("1/11"));
    boxes.clear();
    saveName = folder.path() + QStringLiteral("/announced.csv");
    view->exportCSV();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Export: Export finished!") });
    EXPECT_EQ(startAts().size(), 1 + 11 + 1) << "the search, every page, the page shown again";
    QFile f(saveName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("\r\n"), 150);
    // Paging onto an empty page is a search's page: its box stays.
    boxes.clear();
    view->nextPage();
    view->nextPage();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("LPR: No LPR event found matching these criteria!") });
}

// Abort in the progress of either export after its first page: nothing is written, the user's old
// file stays, the box says the export was cancelled (not finished), and the view is back on its page.
TEST_F(BrowserFixture, ExportsCancelledAfterTheFirstPageKeepTheOldFile)
{
    const struct
    {
        const char* what;
        bool pdf;
        const char* box;
    } cases[] = { { "csv", false, "Export: Export canceled" }, { "pdf", true, "Export to PDF: Export canceled" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bench.exEvents = plates(450);
        make();
        view->searchEvents();
        view->nextPage();
        QList<int> steps;
        QLprHooks::setProgressObserver([&steps](QProgressDialog* dialog, int page) {
            steps << page;
            if (page == 1)
                dialog->cancel();
        });
        saveName = folder.path() + (c.pdf ? QStringLiteral("/kept.pdf") : QStringLiteral("/kept.csv"));
        {
            QFile old(saveName);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        boxes.clear();
        BoxCloser closer;
        if (c.pdf)
            view->exportPDF();
        else
            view->exportCSV();
        QLprHooks::setProgressObserver({});
        EXPECT_EQ(steps, (QList<int> { 0, 1 }));
        EXPECT_EQ(boxes, QStringList { QString::fromLatin1(c.box) });
        EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join('\n').toStdString();
        QFile f(saveName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QFileInfo(saveName).fileName()).size(), 1)
            << "no temporary left";
        EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("2/5"));
    }
}

// Escape in the wait of a slow page's query cancels the export: "Export canceled" and no failure
// box of the query, the old file kept and the view back on its page.
TEST_F(BrowserFixture, AnExportPageCancelledInItsWaitCancelsTheExport)
{
    QCmdDialog::setDelays(5, 2);
    for (const bool pdf : { false, true }) {
        SCOPED_TRACE(pdf ? "pdf" : "csv");
        bench.exEvents = plates(450);
        bench.exCount = 0;
        make();
        view->searchEvents();
        view->nextPage();
        // The search, its second page, the export's first page; its second waits.
        bench.holdExAt = 4;
        saveName = folder.filePath(pdf ? QStringLiteral("waited.pdf") : QStringLiteral("waited.csv"));
        const QByteArray kept = "the user's file";
        QFile before(saveName);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly) && before.write(kept) == kept.size());
        before.close();
        boxes.clear();
        BoxCloser closer;
        {
            CmdWaitEscaper user;
            pdf ? view->exportPDF() : view->exportCSV();
            EXPECT_EQ(user.escaped, QStringList { QStringLiteral("Executing: LprQueryEx") });
        }
        bench.holdExAt = -1;
        EXPECT_EQ(bench.exCount, 4) << "the cancelled walk ends at once, without the shown page asked again";
        EXPECT_EQ(boxes, QStringList { pdf ? QStringLiteral("Export to PDF: Export canceled")
                                           : QStringLiteral("Export: Export canceled") });
        EXPECT_EQ(closer.boxes, QStringList()) << "no failure box of the query";
        QFile after(saveName);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), kept);
        EXPECT_EQ(QDir(folder.path()).entryList({ QFileInfo(saveName).fileName() + '*' }, QDir::Files | QDir::Hidden).size(), 1)
            << "no temporary left";
        EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("2/5")) << "back on the page shown before";
    }
    QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
}

// Each export asks for its file under its own title and of its own kind, through the view's one
// chooser; a cancelled chooser reads no page and says nothing.
TEST_F(BrowserFixture, EachExportAsksForItsFileUnderItsTitleAndOfItsKind)
{
    bench.exEvents = plates(150);
    make();
    view->searchEvents();
    bench.takeExQueries();
    boxes.clear();
    QStringList asked;
    QLprHooks::setSaveFileChooser([&asked](QWidget*, const QString& caption, const QString& filter) {
        asked << caption + QStringLiteral(" | ") + filter;
        return QString();
    });
    view->exportCSV();
    view->exportPDF();
    // The base's CSV export slot is the plates' page walk.
    static_cast<QSearchBrowser*>(view.get())->exportToCSV();
    EXPECT_EQ(asked, (QStringList { "Export table | CSV files (*.csv)", "Export PDF | PDF files (*.pdf)",
                         "Export table | CSV files (*.csv)" }));
    EXPECT_TRUE(bench.takeExQueries().isEmpty());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_TRUE(dialogTitle.isEmpty()) << "no report dialog without a file";
}

// A page that cannot be read ends either export without "Export finished!" and without a file (no
// report printed): the old one stays as it was.
TEST_F(BrowserFixture, CsvFailedPageIsNotReportedFinished)
{
    for (const QString name : { QStringLiteral("partial.csv"), QStringLiteral("partial.pdf") }) {
        SCOPED_TRACE(name.toStdString());
        bench.exEvents = plates(450);
        bench.exCount = 0;
        bench.failExFrom = -1;
        make();
        view->searchEvents();
        BoxCloser closer;
        bench.failExFrom = 3; // search, pages 1 and 2 answer; page 3 fails
        saveName = folder.filePath(name);
        {
            QFile old(saveName);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        boxes.clear();
        name.endsWith(QLatin1String(".pdf")) ? view->exportPDF() : view->exportCSV();
        QFile f(saveName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(folder.path()).entryList({ name + '*' }, QDir::Files | QDir::Hidden), QStringList({ name }));
        EXPECT_FALSE(boxes.contains(QStringLiteral("Export: Export finished!")));
        EXPECT_EQ(boxes, QStringList()) << "a failure is not said again as a cancel";
        // One failure, one box: the shown page comes back without asking the server again.
        ASSERT_EQ(closer.boxes.size(), 1) << closer.boxes.join('\n').toStdString();
        EXPECT_EQ(closer.boxes.first(), QStringLiteral("LprQueryEx: Unable to get LPR events!\r\nUnknown error!"));
        EXPECT_EQ(bench.exCount, 4) << "the search and the export's three pages, no page asked again";
        EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/5")) << "the page shown before";
    }
}

TEST_F(BrowserFixture, PdfTitleAndCancel)
{
    bench.exEvents = plates(3);
    make();
    view->searchEvents();
    view->licenceEdit()->setText(QStringLiteral("abc12"));
    saveName = folder.path() + QStringLiteral("/report.2024.pdf");
    dialogAnswer = QDialog::Rejected;
    view->exportPDF();
    EXPECT_TRUE(dialogTitle.startsWith(QStringLiteral("Licence plate recognition report: report")));
    // On a line of its own, without markup: the report prints the title as plain text.
    EXPECT_TRUE(dialogTitle.endsWith(QStringLiteral("report\nLicence plate number: ABC12"))) << dialogTitle.toStdString();
    EXPECT_FALSE(QFile::exists(saveName));
    EXPECT_FALSE(view->tree()->isColumnHidden(QLprTreeWidget::PhotoStatus));
    EXPECT_TRUE(view->tree()->isColumnHidden(QLprTreeWidget::Snapshot));
}

// The PDF report says why it cannot be written before its configuration and before any page is
// asked (a read-only folder, a temporary folder that cannot keep its rows); rows that stop fitting
// the temporary folder end the walk at that page, and the box says why, below its own text.
TEST_F(BrowserFixture, ThePdfReportSaysWhyItCannotBeWrittenBeforeItsWalk)
{
    bench.exEvents = plates(3000);
    make();
    view->searchEvents();
    bench.takeExQueries();
    SmallVolume readOnly(folder.filePath(QStringLiteral("ro")), "size=64k");
    ASSERT_TRUE(readOnly.mounted() && readOnly.makeReadOnly()) << "no read-only volume (the tests run as root)";
    SmallVolume fullTemp(folder.filePath(QStringLiteral("fulltemp")), "size=256k");
    ASSERT_TRUE(fullTemp.mounted());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const struct {
        const char* name;
        QString file;
        QString temp;
        QString box;
    } cases[] = {
        { "a read-only folder", readOnly.filePath(QStringLiteral("plates.pdf")), QString(),
            "PDF export finished: Error exporting PDF!\nUnable to open file: " + readOnly.filePath(QStringLiteral("plates.pdf")) + "!\n"
                + QString::fromLocal8Bit(strerror(EROFS)) },
        { "a read-only temporary folder", folder.filePath(QStringLiteral("plates.pdf")), readOnly.path(),
            "PDF export finished: Error exporting PDF!\nThe report's rows could not be kept in " + readOnly.path() + ": Read-only file system" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.temp.isEmpty())
            qputenv("TMPDIR", QFile::encodeName(c.temp));
        saveName = c.file;
        boxes.clear();
        dialogTitle.clear();
        view->exportPDF();
        qputenv("TMPDIR", oldTemp);
        EXPECT_EQ(boxes, QStringList { c.box });
        EXPECT_TRUE(dialogTitle.isEmpty()) << "the configuration asked for";
        EXPECT_TRUE(bench.takeExQueries().isEmpty()) << "pages asked";
        EXPECT_FALSE(QFile::exists(saveName));
    }
    // A temporary folder that fills up with the first pages: the walk stops there.
    qputenv("TMPDIR", QFile::encodeName(fullTemp.path()));
    saveName = folder.filePath(QStringLiteral("full.pdf"));
    boxes.clear();
    ASSERT_GT(fullTemp.fill(), 0);
    view->exportPDF();
    qputenv("TMPDIR", oldTemp);
    EXPECT_EQ(boxes, QStringList { "PDF export finished: Error exporting PDF!\nThe report's rows could not be kept in "
                         + fullTemp.path() + ": No space left on device" });
    EXPECT_LT(bench.takeExQueries().size(), 5) << "the walk went on past the rows that could not be kept";
    EXPECT_FALSE(QFile::exists(saveName));
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/31")) << "the view as it was";
}

TEST_F(BrowserFixture, PdfOfAllPagesReadsBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "pdftotext (poppler-utils) is missing";
    bench.exEvents = plates(230, QStringLiteral("PD"));
    make();
    view->searchEvents();
    view->nextPage();
    view->licenceEdit()->setText(QStringLiteral("pd"));
    BoxCloser closer;
    saveName = folder.path() + QStringLiteral("/all.pdf");
    view->exportPDF();
    ASSERT_TRUE(QFile::exists(saveName));
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("2/3"));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { saveName, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    // The plate is drawn in its own font: the extractor may set the number apart from its prefix.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (int i = 0; i < 230; ++i)
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("PD\\s*%1").arg(i, 3, 10, QLatin1Char('0'))))) << i;
    // The title's lines and the date as words, no markup printed.
    EXPECT_TRUE(out.contains(QStringLiteral("Licence plate recognition report: all Licence plate number: PD"))) << out.left(300).toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Document generation date: \\d{4}-\\d\\d-\\d\\d \\d\\d:")))) << out.left(300).toStdString();
    EXPECT_FALSE(out.contains(QLatin1Char('<'))) << out.left(300).toStdString();
}

TEST_F(BrowserFixture, ImageRefreshFillsEveryRowOnEveryPage)
{
    bench.exEvents = plates(150);
    bench.details.plateImg = jpeg(30, 8, Qt::yellow);
    bench.details.screenshots = { jpeg(20, 20, Qt::red) };
    make();
    view->searchEvents();
    // Row 0 is in the cache already: it needs no request.
    IfLprGetDetails* cmd = nullptr;
    bench.messages.create(&cmd);
    cmd->req().time = T;
    cmd->req().licenceNo = QStringLiteral("AB 000");
    cmd->req().source = 0;
    cmd->res().plateImg = jpeg(30, 8, Qt::green);
    cmd->res().screenshots = { jpeg(8, 8, Qt::green) };
    cmd->setResult(true);
    cache->storeDetails(Device, cmd);
    cmd->release();
    view->searchEvents();
    bench.takeDetailRequests();
    view->startUpdatingImages();
    EXPECT_FALSE(view->refreshImagesButton()->isEnabled());
    view->startUpdatingImages(); // a second press does nothing
    waitWalk();
    EXPECT_FALSE(view->updatingImages());
    EXPECT_TRUE(view->refreshImagesButton()->isEnabled());
    EXPECT_EQ(bench.takeDetailRequests().size(), 149);
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("2/2"));
    for (int i = 0; i < view->tree()->topLevelItemCount(); ++i)
        EXPECT_TRUE(view->tree()->hasImages(view->tree()->topLevelItem(i))) << i;
    // The cache folder holds the files under LPRCache/<device>/<yyyy.MM.dd>/.
    EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/LPRCache/srv_1/") + QLprSnapshotsManager::dateFolder(T)).exists());
}

// Pictures the cache cannot keep are said under the list with the file and the system's reason,
// and the line goes once a walk keeps them again.
TEST_F(BrowserFixture, PicturesTheCacheCannotKeepAreSaidUnderTheList)
{
    bench.exEvents = plates(3);
    bench.details.plateImg = jpeg(30, 8, Qt::yellow);
    FakeLog log;
    bench.app.setLog(&log);
    make();
    view->searchEvents();
    const QString store = folder.path() + QStringLiteral("/LPRCache/srv_1");
    ASSERT_TRUE(QDir().mkpath(store));
    const QString day = store + "/" + QLprSnapshotsManager::dateFolder(T);
    {
        QFile blocker(day);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    view->startUpdatingImages();
    waitWalk();
    EXPECT_TRUE(view->storeLabel()->isVisible());
    EXPECT_TRUE(view->storeLabel()->text().startsWith("Plate pictures cannot be saved: \"" + store + "/"))
        << view->storeLabel()->text().toStdString();
    EXPECT_TRUE(view->storeLabel()->text().endsWith(": " + QString::fromLocal8Bit(strerror(EEXIST)) + "."))
        << view->storeLabel()->text().toStdString();
    EXPECT_TRUE(log.contains(view->storeLabel()->text()));
    ASSERT_TRUE(QFile::remove(day));
    view->startUpdatingImages();
    waitWalk();
    EXPECT_FALSE(view->storeLabel()->isVisible());
    EXPECT_TRUE(QDir(day).exists());
}

TEST_F(BrowserFixture, DeviceChangeStopsTheWalk)
{
    bench.exEvents = plates(20);
    bench.holdDetails = true;
    make();
    view->searchEvents();
    view->startUpdatingImages();
    bench.pump();
    EXPECT_TRUE(view->updatingImages());
    bench.hux.current.setDevice(QStringLiteral("other"));
    EXPECT_FALSE(view->updatingImages());
    QList<QIfPtr<IfLprGetDetails>> open;
    {
        std::lock_guard<std::mutex> lock(bench.mutex);
        open = bench.held;
    }
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->state(), int(IfCmdBase::Cancelled));
}

// A next page that cannot be read stops the walk and enables "Refresh images" again.
TEST_F(BrowserFixture, FailedNextPageStopsTheWalk)
{
    bench.exEvents = plates(150);
    bench.details.screenshots = { jpeg(8, 8, Qt::red) };
    make();
    view->searchEvents();
    BoxCloser closer;
    bench.failExFrom = 1;
    view->startUpdatingImages();
    waitWalk();
    EXPECT_FALSE(view->updatingImages());
    EXPECT_TRUE(view->refreshImagesButton()->isEnabled());
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/2"));
    EXPECT_EQ(closer.boxes.size(), 1);
}

TEST_F(BrowserFixture, FailedDetailsMarkTheRow)
{
    bench.exEvents = plates(2);
    make();
    view->searchEvents();
    bench.lpr->setReply([&](IfMsgBase* message) {
        IfLprGetDetails* get = nullptr;
        if (message->queryInterface(IfLprGetDetails::IID, reinterpret_cast<void**>(&get)) && get) {
            get->setError(IfCmdBase::Failed);
            get->release();
        }
    });
    view->startUpdatingImages();
    waitWalk();
    EXPECT_EQ(view->tree()->topLevelItem(0)->text(QLprTreeWidget::PhotoStatus), QStringLiteral("Can't connect do DVR!"));
}

#include "qlprbrowserview_test.moc"

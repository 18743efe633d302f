// The report view against fake reports objects bound in a small engine: the first generation on a
// fresh installation, the stored report across views, the menu, clearing, and the three exports
// with their cancelled dialogs.
#include "qreportview.h"

#include "qreportgeneratedialog.h"
#include "qreportlisteditdialogs.h"
#include "reportstestkit.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qcmddialog.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "interfaces/admininterface.h"
#include "interfaces/settingsinterface.h"
#include "qreportlayout.h"
#include "qreportstore.h"
#include "requiretool.h"
#include "services/settings/qsettingslocal.h"
#include "smallvolume.h"
#include "testtime.h"
#include "wholewrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QMenu>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>
#include <QtWidgets/QTextBrowser>

using namespace ReportsTestKit;

namespace {

// Deleted with the object it is bound to, as the program's local settings are.
class MemoryLocalSettings : public QObject, public LocalSettingsInterface
{
public:
    explicit MemoryLocalSettings(QHash<QString, QVariant>* store)
        : m_store(store)
    {
    }
    void setParent(QObject* parent) override
    {
        QObject::setParent(parent);
        bound = parent != nullptr;
    }
    void removeGroup(const QString&) override { m_store->clear(); }
    void setValue(const QString& key, const QVariant& value) override { m_store->insert(key, value); }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { *m_store = values; }
    QHash<QString, QVariant> values() override { return *m_store; }
    LocalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool bound = false;

private:
    QHash<QString, QVariant>* m_store;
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

class ViewHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AdminManagerInterface* admin() override { return &adminMode; }
    IfApp* coreApp = nullptr;
    Admin adminMode;
};

// Devices that are connected when enabled; a device offers what its schema lists.
class Devices : public FakeDeviceManager
{
public:
    QStringList enabledDevices() const override { return enabled; }
    bool isDeviceEnabled(const QString& id) const override { return enabled.contains(id); }
    void add(const QString& id, const QString& schema)
    {
        IfDeviceInfo* info = nullptr;
        if (device(id, &info) && info) {
            info->loadSchema(schema);
            info->release();
        }
        enabled << id;
    }
    QStringList enabled;
};

QReportGetConfigRes config()
{
    QReportGetConfigRes c;
    c.scale = "hour";
    c.groups.nameDescription = "Zone";
    c.columns = { QReportColumn { 0, "Events", "sum" } };
    return c;
}

// Holds the stores' writes at their gate until let go; the gate goes with it, every write let go
// (a write still at the gate holds the state it waits on).
class HeldWrites
{
public:
    HeldWrites()
    {
        QReportStore::setWriteGate([state = m_state, gui = QThread::currentThread()] {
            state->onGui = state->onGui || QThread::currentThread() == gui;
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->held;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->release; });
        });
    }
    ~HeldWrites()
    {
        letGo();
        QReportStore::setWriteGate({});
    }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;
    // Until that many writes came to the gate; false when they did not in the bound.
    bool waitHeld(int count)
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::milliseconds(hux_test::scaledMsec(60000)),
            [&] { return m_state->held >= count; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->release = true;
        m_state->changed.notify_all();
    }
    int held()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->held;
    }
    // A write came to the gate on the GUI thread.
    bool onGui() const { return m_state->onGui; }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool release = false;
        int held = 0;
        std::atomic<bool> onGui { false };
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class ReportViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stored report's file goes beside the local settings file.
        QSettingsLocal::setDirectory(settingsDir.path());
        QCmdDialog::setDelays(20, 5);
        engine.app.setDevices(&devices);
        hux.coreApp = &engine.app;
        central.setInfos({ QReportInfo { 2, "Motion", true } });
        central.setConfig(2, config());
        central.setDvrs({ QReportDvr { "d1", "Front <b>gate</b>" } });
        central.setCells(2, { cell("d1", -1, -1, "7", 42) });
        ASSERT_TRUE(central.bind());
        QReportView::Prompts p;
        p.generate = [this](QReportGenerateDialog& dialog) {
            ++generateDialogs;
            for (int i = 0; i < dialog.reportComboBox()->count(); ++i)
                offered << dialog.reportComboBox()->itemText(i);
            from = dialog.fromEdit()->dateTime();
            to = dialog.toEdit()->dateTime();
            dialog.reportComboBox()->setCurrentIndex(chosen);
            return generateAnswer;
        };
        p.pdfOptions = [this](QWidget*, QPdfPrintOptions& options) {
            ++optionDialogs;
            options.orientation = 1;
            return optionsAnswer;
        };
        p.information
            = [this](QWidget*, const QString& title, const QString& text) { infos << title + ": " + text; };
        p.critical
            = [this](QWidget*, const QString& title, const QString& text) { errors << title + ": " + text; };
        p.question = [this](QWidget*, const QString& title, const QString& text) {
            questions << title + ": " + text;
            return openAnswer;
        };
        QReportView::setPrompts(p);
        // The list editor adds "edited" and is closed with its window button.
        QReportListEditDialog::Prompts lists;
        lists.reportName = [](QWidget*, QString& name) {
            name = "edited";
            return true;
        };
        lists.run = [this](QDialog& dialog) {
            if (auto* list = qobject_cast<QReportListEditDialog*>(&dialog)) {
                ++listEdits;
                list->addReport();
            }
            dialog.reject();
        };
        QReportListEditDialog::setPrompts(lists);
        QReportView::setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(14, 30), Qt::LocalTime); });
        QHuxFileDialog::Prompts files;
        files.saveFileName = [this](QWidget*, const QString& caption, const QString&, const QString& filter,
                                 QString*, QFileDialog::Options) {
            captions << caption + " " + filter;
            return saveAnswer;
        };
        files.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        QHuxFileDialog::setPrompts(files);
    }
    void TearDown() override
    {
        QReportView::resetPrompts();
        QReportListEditDialog::resetPrompts();
        QReportView::setClock(nullptr);
        QHuxFileDialog::resetPrompts();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        central.unbind();
        queue.waitIdle();
    }
    std::unique_ptr<QReportView> open()
    {
        auto* local = new MemoryLocalSettings(&store);
        auto view
            = std::make_unique<QReportView>(&hux, "ReportView", local, nullptr, QContextData(), nullptr);
        EXPECT_TRUE(local->bound);
        view->setContents();
        return view;
    }
    QString shown(QReportView& view) { return view.browser()->toPlainText(); }
    // The stored report's file, as the view named it in its settings.
    QString storedFile() const
    {
        const QString name = store.value("generatedReportFile").toString();
        return name.isEmpty() ? QString() : settingsDir.filePath("reports/" + name);
    }
    // Read once the stores' writes are done: a generated report is written off the GUI thread.
    QByteArray storedBlob() const
    {
        EXPECT_TRUE(QReportStore::waitForWrites(int(hux_test::scaledMsec(60000))));
        QFile file(storedFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Engine engine;
    Devices devices;
    ViewHux hux;
    QFakeThreadQueue queue;
    FakeReportsObject central { &engine.app, &queue, "centralServer" };
    QTemporaryDir settingsDir;
    QHash<QString, QVariant> store;
    int generateDialogs = 0;
    int optionDialogs = 0;
    int listEdits = 0;
    int chosen = 0;
    int generateAnswer = QDialog::Accepted;
    bool optionsAnswer = true;
    bool openAnswer = false;
    QString saveAnswer;
    QStringList offered;
    QStringList infos;
    QStringList errors;
    QStringList questions;
    QStringList captions;
    QList<QUrl> opened;
    QDateTime from;
    QDateTime to;
};

} // namespace

TEST_F(ReportViewTest, FreshInstallationGeneratesTheSampleReportAndKeepsIt)
{
    auto view = open();
    EXPECT_EQ(view->objectName(), "QReportView");
    EXPECT_TRUE(shown(*view).contains("Generate report..."));
    view->generateReport();
    EXPECT_EQ(offered, QStringList { "Sample report -  - Motion - Events" });
    // Yesterday 00:00:00 to today 23:59:59.999.
    EXPECT_EQ(from, QDateTime(QDate(2026, 3, 9), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(to, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59, 999), Qt::LocalTime));
    EXPECT_EQ(infos, QStringList { "Reports: Report has been created successfully!" });
    const QString text = shown(*view);
    // Rich text folds the two spaces around the empty device name.
    EXPECT_TRUE(text.contains("Sample report - - Motion - Events")) << text.toStdString();
    EXPECT_TRUE(text.contains(": Motion: Events - by hour"));
    EXPECT_TRUE(text.contains("Front <b>gate</b>")) << text.toStdString();
    EXPECT_TRUE(text.contains("42"));
    // In a file of its own, not in the settings.
    ASSERT_FALSE(storedBlob().isEmpty());
    EXPECT_TRUE(store.value("generatedReportData").toByteArray().isEmpty());
    // The query covered the dialog's days: the 9th up to the 11th, exclusive.
    ASSERT_EQ(central.queries().size(), 3);
    EXPECT_EQ(central.queries().at(0).date1.day, 9);
    EXPECT_EQ(central.queries().at(0).date2.day, 11);

    // Another view on the same settings shows the stored report.
    auto again = open();
    EXPECT_TRUE(shown(*again).contains("Front <b>gate</b>"));
    EXPECT_EQ(again->report().tableCount(), 3);
    // "Clear data..." shows the link at once and empties the stored value for every later view.
    again->clearData();
    EXPECT_TRUE(shown(*again).contains("Generate report..."));
    EXPECT_TRUE(storedBlob().isEmpty());
    EXPECT_TRUE(store.value("generatedReportData").toByteArray().isEmpty());
    EXPECT_TRUE(shown(*open()).contains("Generate report..."));
}

TEST_F(ReportViewTest, FailuresLeaveTheStoredReportAndCancelsChangeNothing)
{
    auto view = open();
    view->generateReport();
    const QByteArray stored = storedBlob();
    ASSERT_FALSE(stored.isEmpty());
    infos.clear();
    central.setFailure("ReportQuery", IfCmdBase::Failed);
    view->generateReport();
    EXPECT_EQ(infos, QStringList { "Reports: Report generation failed!" });
    EXPECT_TRUE(shown(*view).trimmed().isEmpty());
    EXPECT_EQ(storedBlob(), stored);
    // A cancelled dialog does nothing; a click on any link opens the dialog too.
    infos.clear();
    generateAnswer = QDialog::Rejected;
    const int dialogs = generateDialogs;
    view->reportAnchorClicked(QUrl("http://elsewhere"));
    EXPECT_EQ(generateDialogs, dialogs + 1);
    EXPECT_TRUE(infos.isEmpty());
    // The definitions were loaded once.
    EXPECT_EQ(central.requests("ReportGetInfo"), 1);
}

TEST_F(ReportViewTest, SampleReportsForTheServerThatOffersReports)
{
    struct Case
    {
        const char* what;
        QStringList devices;
        const char* expected;
    };
    const QString reports = "<device><config object=\"object.reports\"/></device>";
    const QString plain = "<device><config object=\"object.events\"/></device>";
    for (const Case& c : { Case { "central server connected", { "centralServer", "dvr1" }, "centralServer" },
             Case { "a recorder offering reports", { "dvr0", "dvr1" }, "dvr1" },
             Case { "nobody offering reports", { "dvr0" }, "centralServer" } }) {
        SCOPED_TRACE(c.what);
        devices.enabled.clear();
        for (const QString& id : c.devices)
            devices.add(id, id == "dvr1" || id == "centralServer" ? reports : plain);
        auto view = open();
        EXPECT_EQ(view->reportServer(), c.expected);
    }
}

TEST_F(ReportViewTest, MenuOfFiveOrSevenEntriesAndTheListEditorSaves)
{
    auto view = open();
    auto texts = [&] {
        std::unique_ptr<QMenu> menu(view->createMenu());
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QString("-") : a->text());
        return out;
    };
    EXPECT_EQ(texts(),
        (QStringList { "Export to PDF file...", "Export to CSV file...", "Export to XLSX file...", "-",
            "Clear data..." }));
    hux.adminMode.loggedIn = true;
    EXPECT_EQ(texts(),
        (QStringList { "Export to PDF file...", "Export to CSV file...", "Export to XLSX file...", "-",
            "Clear data...", "-", "Edit reports..." }));
    // The list editor closed with its window button: the definitions are still saved.
    view->editReportList();
    EXPECT_EQ(listEdits, 1);
    QSettings ini(engine.reportsFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Reports/reportCount").toInt(), 2);
    EXPECT_EQ(ini.value("Reports.report1/title").toString(), "edited");
}

namespace {

// A report of one table: a header row, then the rows "R<number>" with seven numbers each.
QGeneratedReport largeReport(int rows)
{
    QReportDataTable table;
    table.setTitle("Counts");
    table.setHeaderCounts(1, 1);
    table.setValue(0, 0, QString("Zone"));
    for (int c = 1; c < 8; ++c)
        table.setValue(0, c, QString("Hour %1").arg(c));
    for (int r = 1; r <= rows; ++r) {
        table.setValue(r, 0, QString("R%1").arg(r - 1, 6, 10, QLatin1Char('0')));
        for (int c = 1; c < 8; ++c)
            table.setValue(r, c, double((r * 7 + c) % 1000));
    }
    QGeneratedReport report;
    report.setTitle("Large");
    report.addTable(table);
    return report;
}

} // namespace

// The PDF of a report is laid out and painted on a printing thread: the GUI thread takes its
// events meanwhile (the thread starts its work only once a timer of the GUI thread has ticked,
// within a bound), and the report is written whole, or refused before its layout with the reason
// (a report of 60,000 rows was laid out on the GUI thread for half a minute, then refused with no
// reason said).
TEST_F(ReportViewTest, ThePdfOfALargeReportIsWrittenOffTheGuiThreadOrRefusedWhy)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "pdftotext (poppler-utils)";
    QTemporaryDir dir;
    const struct {
        const char* name;
        int rows;
        bool written;
    } cases[] = { { "3,000 rows, written whole", 3000, true }, { "60,000 rows, refused", 60000, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = open();
        view->setReport(largeReport(c.rows));
        saveAnswer = dir.filePath("large.pdf");
        QFile::remove(saveAnswer);
        errors.clear();
        questions.clear();
        std::atomic<int> ticks { 0 };
        std::atomic<bool> freed { false };
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);
        QPdfTablePrinter::setPrintingHook([&] {
            for (QDeadlineTimer bound(60000); ticks.load() < 5 && !bound.hasExpired();)
                QThread::yieldCurrentThread();
            freed = ticks.load() >= 5;
        });
        view->exportToPdf();
        QPdfTablePrinter::setPrintingHook(nullptr);
        EXPECT_TRUE(freed.load()) << "the GUI thread took no event while the report was written";
        if (c.written) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            EXPECT_EQ(questions, QStringList { "PDF export finished!: Do you want to open report?" });
            QProcess text;
            text.start(QStringLiteral("pdftotext"), { saveAnswer, QStringLiteral("-") });
            ASSERT_TRUE(text.waitForFinished(120000));
            QHash<int, int> seen;
            static const QRegularExpression row(QStringLiteral("\\bR(\\d{6})\\b"));
            for (auto it = row.globalMatch(QString::fromUtf8(text.readAllStandardOutput())); it.hasNext();)
                ++seen[it.next().captured(1).toInt()];
            EXPECT_EQ(seen.size(), c.rows) << "rows missing";
            for (int r = 0; r < c.rows; ++r)
                if (seen.value(r) != 1) {
                    ADD_FAILURE() << "row " << r << " printed " << seen.value(r) << " times";
                    break;
                }
        } else {
            EXPECT_TRUE(questions.isEmpty());
            ASSERT_EQ(errors.size(), 1);
            static const QRegularExpression refused(QStringLiteral(
                "^PDF export: PDF export error!\\nThe report of (\\d+) pages is too long to be written as one "
                "document \\(at most (\\d+) pages\\)\\.$"));
            const QRegularExpressionMatch m = refused.match(errors[0]);
            ASSERT_TRUE(m.hasMatch()) << errors[0].toStdString();
            EXPECT_GT(m.captured(1).toInt(), m.captured(2).toInt());
            EXPECT_FALSE(QFile::exists(saveAnswer));
        }
    }
}

TEST_F(ReportViewTest, ExportsAskForAFileAndOfferToOpenIt)
{
    QTemporaryDir dir;
    auto view = open();
    view->generateReport();
    // A cancelled file dialog writes and shows nothing.
    saveAnswer.clear();
    view->exportToCsv();
    view->exportToPdf();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(optionDialogs, 0);
    EXPECT_EQ(captions, (QStringList { "Export CSV CSV files (*.csv)", "Export PDF PDF files (*.pdf)" }));

    // Cancelled PDF options: an existing file stays as it was, a new one is not left behind.
    const QString existing = dir.filePath("old.pdf");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    optionsAnswer = false;
    saveAnswer = existing;
    view->exportToPdf();
    saveAnswer = dir.filePath("new.pdf");
    view->exportToPdf();
    EXPECT_EQ(optionDialogs, 2);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(dir.filePath("new.pdf")));
    EXPECT_TRUE(questions.isEmpty());
    // A file that cannot be written is found before the options are asked for.
    saveAnswer = dir.filePath("missing/r.pdf");
    view->exportToPdf();
    EXPECT_EQ(errors,
        QStringList { "PDF export: PDF export error!\nUnable to open file: " + dir.filePath("missing/r.pdf") + "!\n"
            + QString::fromLocal8Bit(strerror(ENOENT)) });
    EXPECT_EQ(optionDialogs, 2);

    // The three exports, each offering to open its file.
    optionsAnswer = true;
    openAnswer = true;
    struct Case
    {
        void (QReportView::*slot)();
        const char* file;
        const char* title;
    };
    for (const Case& c : { Case { &QReportView::exportToPdf, "r.pdf", "PDF export finished!" },
             Case { &QReportView::exportToCsv, "r.csv", "CSV export finished!" },
             Case { &QReportView::exportToXlsx, "r.xlsx", "XLSX export finished!" } }) {
        SCOPED_TRACE(c.file);
        saveAnswer = dir.filePath(c.file);
        questions.clear();
        opened.clear();
        (view.get()->*c.slot)();
        EXPECT_EQ(questions, QStringList { QString(c.title) + ": Do you want to open report?" });
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.at(0).toLocalFile(), saveAnswer);
        EXPECT_GT(QFileInfo(saveAnswer).size(), 0);
    }
    // CSV and XLSX writers that fail show their boxes.
    errors.clear();
    saveAnswer = dir.filePath("missing/r.csv");
    view->exportToCsv();
    saveAnswer = dir.filePath("missing/r.xlsx");
    view->exportToXlsx();
    EXPECT_EQ(errors,
        (QStringList {
            "CSV export: CSV export error!\nUnable to open file: " + dir.filePath("missing/r.csv") + "!: "
                + QString::fromLocal8Bit(strerror(ENOENT)),
            "XLSX export: XLSX export error!\n" + QString::fromLocal8Bit(strerror(ENOENT)) }));

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(dir.filePath("small"), "r.csv", [&](const QString& path) {
        saveAnswer = path;
        view->exportToCsv();
        const QString head = "CSV export: CSV export error!\n";
        EXPECT_TRUE(errors.last().startsWith(head));
        return errors.last().mid(head.size());
    });
}

namespace {

QGeneratedReport rowsReport(int rows)
{
    QGeneratedReport report;
    report.setTitle("Many rows");
    QReportDataTable table;
    table.setTitle("Plates");
    table.setValue(0, 0, QString("Row"));
    table.setValue(0, 1, QString("Count"));
    for (int r = 1; r <= rows; ++r) {
        table.setValue(r, 0, QString("row %1").arg(r));
        table.setValue(r, 1, double(r));
    }
    table.setHeaderCounts(1, 1);
    report.addTable(table);
    return report;
}

// The column widths of each of the document's tables, in order.
QList<QVector<QTextLength>> tableWidths(QTextDocument* document)
{
    QList<QVector<QTextLength>> widths;
    for (QTextFrame* frame : document->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            widths << table->format().columnWidthConstraints();
    return widths;
}

// Every cell of the document's tables, a row a line, in order.
QStringList tableRows(QTextDocument* document)
{
    QStringList rows;
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor from = cell.firstCursorPosition();
                from.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << from.selectedText();
            }
            rows << cells.join('|');
        }
    }
    return rows;
}

} // namespace

// A report kept by an older version in the settings (tens of megabytes in hux.ini) is moved into its
// own file once; the view is read off the GUI thread and laid out a part per turn of the loop, and
// every row comes back.
TEST_F(ReportViewTest, AStoredReportOfAHundredThousandRowsIsShownAPartAtATime)
{
    constexpr int Rows = 100000;
    const QGeneratedReport report = rowsReport(Rows);
    const QByteArray blob = report.toByteArray();
    ASSERT_GT(blob.size(), QReportView::SyncReadBytes);
    store.insert("generatedReportData", blob);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "kept in the settings" : "kept in its file");
        auto* local = new MemoryLocalSettings(&store);
        QReportView view(&hux, "ReportView", local, nullptr, QContextData(), nullptr);
        bool loaded = false;
        QObject::connect(&view, &QReportView::contentsLoaded, [&] { loaded = true; });
        view.setContents();
        EXPECT_TRUE(view.isLoading());
        EXPECT_TRUE(shown(view).contains("Loading contents..."));
        EXPECT_EQ(storedBlob(), blob);
        const QDeadlineTimer deadline = hux_test::scaledDeadline(120000);
        while ((!loaded || !store.value("generatedReportData").toByteArray().isEmpty()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(store.value("generatedReportData").toByteArray().isEmpty()) << "moved from the settings once";
        QReportLayout* layout = view.reportLayout();
        // The first part at once, each later one on a turn of its own.
        EXPECT_EQ(layout->rowsLaidOut(), QReportLayout::PartRows);
        EXPECT_TRUE(layout->isRunning());
        EXPECT_EQ(tableRows(view.browser()->document()).size(), QReportLayout::PartRows);
        // Each part is an event of its own; a turn of the loop (which may take a few) stays short.
        qint64 last = layout->rowsLaidOut();
        qint64 largestPart = 0;
        const QMetaObject::Connection parts = QObject::connect(layout, &QReportLayout::partLaidOut, [&] {
            largestPart = std::max(largestPart, layout->rowsLaidOut() - last);
            last = layout->rowsLaidOut();
        });
        int turns = 0;
        qint64 largestTurn = 0;
        while (layout->isRunning() && !deadline.hasExpired()) {
            const qint64 before = layout->rowsLaidOut();
            QCoreApplication::processEvents();
            largestTurn = std::max(largestTurn, layout->rowsLaidOut() - before);
            ++turns;
        }
        QObject::disconnect(parts);
        ASSERT_FALSE(layout->isRunning());
        EXPECT_EQ(largestPart, QReportLayout::PartRows);
        EXPECT_LE(largestTurn, 4 * QReportLayout::PartRows);
        EXPECT_GE(turns, Rows / (4 * QReportLayout::PartRows));
        EXPECT_EQ(layout->rowsLaidOut(), Rows + 1);
        // Every part has the widths of every row: the last row's name is the widest of its column.
        EXPECT_TRUE(layout->hasAllWidths());
        const QList<QVector<QTextLength>> widths = tableWidths(view.browser()->document());
        ASSERT_EQ(widths.size(), (Rows + 1 + QReportLayout::PartRows - 1) / QReportLayout::PartRows);
        for (const QVector<QTextLength>& part : widths)
            ASSERT_EQ(part, widths.first());
        QFont bold = view.browser()->document()->defaultFont();
        bold.setWeight(63);
        EXPECT_GE(widths.first().at(0).rawValue(), QFontMetricsF(bold).horizontalAdvance(QString("row %1").arg(Rows)));
        const QStringList rows = tableRows(view.browser()->document());
        ASSERT_EQ(rows.size(), Rows + 1);
        EXPECT_EQ(rows.first(), "Row|Count");
        for (int r = 1; r <= Rows; ++r)
            ASSERT_EQ(rows.at(r), QString("row %1|%2").arg(r).arg(report.tableAt(0).asString(r, 1))) << r;
        EXPECT_EQ(view.report().tableAt(0).rowCount(), Rows + 1);
    }
}

// A generated report is made and written on the stores' own thread: the view has shown it and said
// it was created while the write is held, and of three generated meanwhile only the newest waits.
// A store of 100,000 rows reads back row by row.
TEST_F(ReportViewTest, AGeneratedReportIsStoredOffTheGuiThreadTheNewestWaiting)
{
    auto gate = std::make_unique<HeldWrites>();
    auto view = open();
    view->generateReport();
    ASSERT_TRUE(gate->waitHeld(1)) << "the write was not held";
    EXPECT_EQ(gate->held(), 1);
    EXPECT_EQ(infos, QStringList { "Reports: Report has been created successfully!" });
    EXPECT_TRUE(shown(*view).contains("Front <b>gate</b>"));
    EXPECT_FALSE(storedFile().isEmpty()) << "named at once";
    EXPECT_FALSE(QFile::exists(storedFile())) << "written only once the write is let go";
    view->generateReport();
    view->generateReport();
    gate->letGo();
    const QByteArray blob = storedBlob();
    EXPECT_FALSE(gate->onGui());
    EXPECT_EQ(gate->held(), 2);
    gate.reset();
    EXPECT_EQ(blob, view->report().toByteArray());

    constexpr int Rows = 100000;
    const QGeneratedReport report = rowsReport(Rows);
    QHash<QString, QVariant> values;
    MemoryLocalSettings local(&values);
    QReportStore reports(&local, settingsDir.filePath("large"));
    reports.writeLater([report] { return report.toByteArray(); });
    ASSERT_TRUE(QReportStore::waitForWrites(int(hux_test::scaledMsec(120000))));
    QGeneratedReport back;
    ASSERT_TRUE(back.fromByteArray(QReportStore::read(reports.storedFile())));
    ASSERT_EQ(back.tableCount(), 1);
    ASSERT_EQ(back.tableAt(0).rowCount(), Rows + 1);
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(back.tableAt(0).asString(r, c), report.tableAt(0).asString(r, c)) << r;
}

// A report of 100,000 rows an older version kept in the settings is moved into its file on the
// stores' thread: the view shows it while that write is held, the key stays until the file is whole,
// and every row reads back from the file; where the file cannot be written the key stays.
TEST_F(ReportViewTest, AReportKeptInTheSettingsIsMovedOffTheGuiThreadTheKeyKeptUntilTheFileIsWhole)
{
    constexpr int Rows = 100000;
    const QGeneratedReport report = rowsReport(Rows);
    const QByteArray blob = report.toByteArray();
    HeldWrites gate;
    store.insert("generatedReportData", blob);
    {
        auto* local = new MemoryLocalSettings(&store);
        QReportView view(&hux, "ReportView", local, nullptr, QContextData(), nullptr);
        bool loaded = false;
        QObject::connect(&view, &QReportView::contentsLoaded, [&] { loaded = true; });
        view.setContents();
        ASSERT_TRUE(gate.waitHeld(1)) << "the move was not written on the stores' thread";
        // While the write is held the GUI thread lays the report out.
        const QDeadlineTimer deadline = hux_test::scaledDeadline(120000);
        while (!loaded && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(loaded);
        EXPECT_GE(view.reportLayout()->rowsLaidOut(), QReportLayout::PartRows);
        EXPECT_EQ(store.value("generatedReportData").toByteArray(), blob) << "emptied before the file is whole";
        EXPECT_FALSE(QFile::exists(storedFile()));
        gate.letGo();
        ASSERT_TRUE(QReportStore::waitForWrites(int(hux_test::scaledMsec(120000))));
        // Laid out to the end, so that no measuring thread outlives the test.
        while ((view.reportLayout()->isRunning() || !store.value("generatedReportData").toByteArray().isEmpty())
            && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(store.value("generatedReportData").toByteArray().isEmpty());
        EXPECT_FALSE(view.reportLayout()->isRunning());
    }
    EXPECT_FALSE(gate.onGui());
    QGeneratedReport back;
    ASSERT_TRUE(back.fromByteArray(QReportStore::read(storedFile())));
    ASSERT_EQ(back.tableCount(), 1);
    ASSERT_EQ(back.tableAt(0).rowCount(), Rows + 1);
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(back.tableAt(0).asString(r, c), report.tableAt(0).asString(r, c)) << r;

    SCOPED_TRACE("the file cannot be written");
    QDir(settingsDir.filePath("reports")).removeRecursively();
    QFile inTheWay(settingsDir.filePath("reports"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    store.clear();
    // A small one, read at once.
    const QByteArray small = rowsReport(2000).toByteArray();
    ASSERT_LE(small.size(), QReportView::SyncReadBytes);
    store.insert("generatedReportData", small);
    {
        auto* local = new MemoryLocalSettings(&store);
        QReportView view(&hux, "ReportView", local, nullptr, QContextData(), nullptr);
        bool loaded = false;
        QObject::connect(&view, &QReportView::contentsLoaded, [&] { loaded = true; });
        view.setContents();
        ASSERT_TRUE(QReportStore::waitForWrites(int(hux_test::scaledMsec(120000))));
        const QDeadlineTimer deadline = hux_test::scaledDeadline(120000);
        while ((!loaded || view.reportLayout()->isRunning()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // What the stores' thread posted has come by now.
        QCoreApplication::processEvents();
        EXPECT_TRUE(loaded);
        EXPECT_FALSE(view.reportLayout()->isRunning());
        EXPECT_EQ(view.report().tableAt(0).rowCount(), 2001);
        EXPECT_EQ(store.value("generatedReportData").toByteArray(), small);
    }
}

// The stored report's file among the program's writers: whole or not there, and the reason said.
TEST_F(ReportViewTest, TheStoredReportIsWrittenWholeOrNotAtAll)
{
    const QByteArray blob = rowsReport(2000).toByteArray();
    ASSERT_GT(blob.size(), 64 * 1024);
    WholeWriteCheck check;
    check.root = settingsDir.filePath("volumes");
    check.name = "last.report";
    check.write = [&](const QString& path) {
        QHash<QString, QVariant> values { { "generatedReportFile", "last.report" } };
        MemoryLocalSettings local(&values);
        QReportStore reports(&local, QFileInfo(path).path());
        QString reason;
        return reports.write(blob, &reason) ? QString() : reason;
    };
    check.check = [&](const QString& path) { EXPECT_EQ(QReportStore::read(path), blob); };
    expectWrittenWholeOrNotAtAll(check);
}

// The event video export dialog against recording servers' export objects that follow the Kols
// plugin's contract, run on an engine thread of their own.

#include "dialogs/qexportvideosequencesdialog.h"

#include "fakehux.h"
#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeaviexportobject.h"
#include "fakedevicemanager.h"
#include "dialogs/qcmddialog.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qcoretaskscheduler3.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/iftask.h"
#include "ifunknown.h"
#include "functiontask.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <functional>
#include <future>
#include <memory>

namespace {

const QString kBase = QStringLiteral("object.kolsAviExport.3");
const QString kGate = QStringLiteral("video..live..0..srv1..0");
const QString kYard = QStringLiteral("video..live..0..srv1..1");

qint64 eventTime() { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 30), Qt::LocalTime).toMSecsSinceEpoch(); }

class ExportHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};

class MemorySettings : public SettingsInterface
{
public:
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { values_.clear(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        values_.insert(key, value);
        keys << key;
    }
    QVariant value(const QString& key, const QVariant& defaultValue) override { return values_.value(key, defaultValue); }
    void setValues(const QHash<QString, QVariant>& values) override { values_ = values; }
    QHash<QString, QVariant> values() override { return values_; }
    QHash<QString, QVariant> values_;
    QStringList keys;
};

// Holds the engine thread (and so every answer of the export object) until released.
class EngineStall
{
public:
    explicit EngineStall(QCoreTaskScheduler3& engine)
    {
        std::promise<void> stalled;
        std::shared_future<void> released = m_release.get_future().share();
        QIfPtr<IfTask> stall(new FunctionTask([&stalled, released] {
            stalled.set_value();
            released.wait();
        }));
        m_queued = engine.queue(stall.get());
        if (m_queued)
            stalled.get_future().wait();
    }
    ~EngineStall() { release(); }
    bool queued() const { return m_queued; }
    void release()
    {
        if (m_queued && !std::exchange(m_released, true))
            m_release.set_value();
    }

private:
    std::promise<void> m_release;
    bool m_queued = false;
    bool m_released = false;
};

// Closes each message box as it opens, keeping its title and text.
class BoxCloser
{
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(0);
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

class ExportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(30000, 100);
        QExportVideoSequencesDialog::setPollInterval(5);
        registerKolsMessages(&io);
        io.init(&app);
        app.setIoManager(&io);
        app.setObjects(&registry);
        app.setDevices(&devices);
        ASSERT_TRUE(registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
        QIfPtr<IfDeviceInfo> device;
        ASSERT_TRUE(devices.device(QStringLiteral("srv1"), device.out()));
        devices.find(QStringLiteral("srv1"))->setChannelName(QStringLiteral("video"), 0, QStringLiteral("Gate"));
        devices.find(QStringLiteral("srv1"))->setChannelName(QStringLiteral("video"), 1, QStringLiteral("Yard/2"));
        engine.start();
        server.reset(new FakeAviExportObject(&app, &engine, kBase + QStringLiteral("..srv1")));
        ASSERT_TRUE(server->bind());
        hux.coreApp = &app;
    }
    void TearDown() override
    {
        server.reset();
        engine.stop();
        io.exit();
        QExportVideoSequencesDialog::setPollInterval(0);
        QExportVideoSequencesDialog::setProgressTimeout(0);
        QExportVideoSequencesDialog::setDirectoryChooser(nullptr);
        QExportVideoSequencesDialog::setColorChooser(nullptr);
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    QPushButton* ok(QExportVideoSequencesDialog& d) { return d.buttonBox->button(QDialogButtonBox::Ok); }
    QPushButton* cancel(QExportVideoSequencesDialog& d) { return d.buttonBox->button(QDialogButtonBox::Cancel); }

    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    FakeDeviceManager devices;
    QCoreTaskScheduler3 engine;
    std::unique_ptr<FakeAviExportObject> server;
    ExportHux hux;
};

} // namespace

TEST(ExportPlaceholders, ExpandedInOrderAndMadeSafe)
{
    const qint64 t = QDateTime(QDate(2025, 3, 7), QTime(9, 5), Qt::LocalTime).toMSecsSinceEpoch();
    const QHash<QString, QString> table { { QStringLiteral("%DB1%"), QStringLiteral("Smith/John") },
        { QStringLiteral("%DB2%"), QString() } };
    const struct {
        const char* pattern;
        const char* camera;
        const char* expected;
    } cases[] = {
        { "%YYYY%_%MM%_%DD%_%hh%_%mm%_%cam%.mp4", "Gate", "2025_03_07_09_05_Gate.mp4" },
        { "%DB3%%x", "Gate", "_DB3__x" },
        { "%cam%_event", "Gate", "Gate_event" },
        { "100%", "Gate", "100_" },
        { "%DB1%-%DB2%-%cam%", "a:b", "Smith_John--a_b" },
        { "/exports/%YYYY%/%cam%", "../up", "/exports/2025/__up" },
        { "%cam%", "", "" },
        { "%mm%%hh%%DD%%MM%", "", "05090703" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QExportVideoSequencesDialog::expandPlaceholders(QString::fromUtf8(c.pattern), t,
                      QString::fromUtf8(c.camera), table),
            QString::fromUtf8(c.expected))
            << c.pattern << " " << c.camera;
}

TEST_F(ExportDialogTest, AnEventWithTwoChannelsChecksTwoCameras)
{
    QExportVideoSequencesDialog d(&hux, nullptr, kBase);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Export video sequences"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.fileNameEdit->text(), QStringLiteral("%YYYY%_%MM%_%DD%_%hh%_%mm%_%cam%.mp4"));
    EXPECT_TRUE(d.dir1RadioButton->isChecked());
    EXPECT_FALSE(d.dir2LineEdit->isEnabled());
    EXPECT_FALSE(d.colorLabel->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(d.colorLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(8, 8), QColor(Qt::green));
    d.showForEvent(eventTime(), { kGate, kYard }, "l", "r", "t", "b");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.exportProgressBar->isHidden());
    const struct {
        const char* text;
        bool checked;
    } boxes[] = { { "Gate", true }, { "Yard/2", true }, { "Camera C", false }, { "Camera D", false } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.camCheckBoxes[i]->text(), QLatin1String(boxes[i].text)) << i;
        EXPECT_EQ(d.camCheckBoxes[i]->isChecked(), boxes[i].checked) << i;
        EXPECT_EQ(d.camCheckBoxes[i]->isEnabled(), boxes[i].checked) << i;
    }

    // Nothing checked: nothing is sent and the dialog closes.
    d.camCheckBoxes[0]->setChecked(false);
    d.camCheckBoxes[1]->setChecked(false);
    ok(d)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(server->starts().isEmpty());
}

TEST_F(ExportDialogTest, TwoCamerasExportOneAfterTheOtherAndCancelEndsOnlyTheRunningFile)
{
    MemorySettings settings;
    settings.values_.insert(QStringLiteral("fileName"), QStringLiteral("%YYYY%_%MM%_%DD%_%hh%_%mm%_%cam%_%DB3%"));
    settings.values_.insert(QStringLiteral("directory1"), QStringLiteral("/exports/%cam%"));
    QExportVideoSequencesDialog d(&hux, &settings, kBase);
    d.setPlaceholders({ { QStringLiteral("%DB3%"), QStringLiteral("a/b") } });
    d.preExportSpinBox->setValue(5);
    d.postExportSpinBox->setValue(20);
    d.showForEvent(eventTime(), { kGate, kYard }, "left", "right", "top", "bottom");
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(ok(d)->isEnabled());
    EXPECT_TRUE(d.paramsWidget->isHidden());
    EXPECT_FALSE(d.exportProgressBar->isHidden());
    ASSERT_EQ(server->starts().size(), 1);
    const QKolsExportAviStartRequest first = server->starts()[0];
    EXPECT_EQ(first.camera, 0);
    EXPECT_EQ(first.cameraName, QStringLiteral("Gate"));
    EXPECT_EQ(first.path, QStringLiteral("/exports/Gate"));
    EXPECT_EQ(first.fileName, QStringLiteral("2025_03_07_09_05_Gate_a_b.mp4"));
    EXPECT_EQ(first.startTime, eventTime() - 5000);
    EXPECT_EQ(first.endTime, eventTime() + 20000);
    EXPECT_TRUE(first.drawText);
    EXPECT_EQ(quint32(first.textOptions.color), 0xff00ff00u);
    EXPECT_FALSE(first.textOptions.drawPOS);
    EXPECT_EQ(first.textOptions.fontFamily, QStringLiteral("Arial"));
    EXPECT_EQ(QStringList({ first.textOptions.textLeft, first.textOptions.textRight, first.textOptions.textTop,
                  first.textOptions.textBottom }),
        QStringList({ "left", "right", "top", "bottom" }));
    EXPECT_EQ(d.exportProgressBar->format(), QStringLiteral("Exporting '2025_03_07_09_05_Gate_a_b.mp4' - %p%"));

    // The progress bar follows the polls.
    server->setProgress(40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.exportProgressBar->value() == 40; }));
    server->setProgress(75);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.exportProgressBar->value() == 75; }));

    // While one runs, the object refuses another start with status 11.
    {
        BoxCloser closer;
        QExportVideoSequencesDialog other(&hux, nullptr, kBase);
        other.showForEvent(eventTime(), { kYard }, {}, {}, {}, {});
        ok(other)->click();
        ASSERT_EQ(closer.boxes.size(), 1);
        EXPECT_TRUE(closer.boxes[0].startsWith(QStringLiteral("KolsExportAviStart: "))) << qPrintable(closer.boxes[0]);
        EXPECT_FALSE(other.isExporting());
        EXPECT_EQ(other.result(), QDialog::Rejected);
    }

    // showForEvent during the export only shows the dialog.
    d.showForEvent(eventTime() + 1000, { kYard }, "x", "x", "x", "x");
    EXPECT_TRUE(d.paramsWidget->isHidden());
    EXPECT_EQ(d.camCheckBoxes[1]->text(), QStringLiteral("Yard/2"));

    // Cancel ends the running file; the next camera starts.
    cancel(d)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->starts().size() == 3; }));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.isExporting());
    EXPECT_EQ(server->cancels(), 1);
    const QKolsExportAviStartRequest second = server->starts()[2];
    EXPECT_EQ(second.camera, 1);
    EXPECT_EQ(second.path, QStringLiteral("/exports/Yard_2")) << "the camera name cannot add a folder";
    EXPECT_EQ(second.fileName, QStringLiteral("2025_03_07_09_05_Yard_2_a_b.mp4"));
    EXPECT_EQ(d.exportProgressBar->value(), 0) << "the next file starts at 0";
    EXPECT_TRUE(d.isPolling());

    // The last file ends: the poll stops, the dialog hides and tells the closing text.
    BoxCloser closer;
    ASSERT_TRUE(server->finish(QStringLiteral("Export finished")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isExporting() && !closer.boxes.isEmpty(); }));
    EXPECT_EQ(closer.boxes, QStringList { QStringLiteral("Export finished: Export finished") });
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isPolling()) << "the poll ends with the export";
}

TEST_F(ExportDialogTest, CancelOfTheLastFileReportsItsText)
{
    QExportVideoSequencesDialog d(&hux, nullptr, kBase);
    d.dir2RadioButton->setChecked(true);
    d.dir2LineEdit->setText(QStringLiteral("/second/%YYYY%"));
    d.fileNameEdit->setText(QStringLiteral("%cam%.avi"));
    d.showForEvent(eventTime(), { kGate }, {}, {}, {}, {});
    ok(d)->click();
    ASSERT_EQ(server->starts().size(), 1);
    EXPECT_EQ(server->starts()[0].path, QStringLiteral("/second/2025"));
    EXPECT_EQ(server->starts()[0].fileName, QStringLiteral("Gate.avi")) << "a name with a dot keeps its extension";
    BoxCloser closer;
    cancel(d)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }));
    EXPECT_EQ(closer.boxes, QStringList { QStringLiteral("Export finished: Export canceled") });
    EXPECT_FALSE(d.isExporting());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The program's closing asks the dialog to close again and again while the first of two cameras
// exports; the peer never answers the cancel. One cancel goes; once its bound passes the dialog
// closes as rejected, starts no next camera and reports nothing (the file was cut short).
TEST_F(ExportDialogTest, OneCancelGoesAndUnansweredTheDialogGivesUpWithinItsBound)
{
    QExportCancel::setBound(50);
    const auto restore = qScopeGuard([] { QExportCancel::setBound(0); });
    server->setCancelUnanswered(true);
    QExportVideoSequencesDialog d(&hux, nullptr, kBase);
    d.showForEvent(eventTime(), { kGate, kYard }, {}, {}, {}, {});
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    BoxCloser closer;
    for (int i = 0; i < 20; ++i)
        d.reject();
    EXPECT_TRUE(d.isCancelling());
    EXPECT_TRUE(d.isVisible()) << "the end is awaited within the bound";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isVisible() && server->cancels() > 0; }));
    EXPECT_EQ(server->cancels(), 1);
    EXPECT_EQ(server->starts().size(), 1) << "no next camera after giving up";
    EXPECT_FALSE(d.isExporting());
    EXPECT_FALSE(d.isPolling());
    EXPECT_TRUE(d.channels().isEmpty());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
}

TEST_F(ExportDialogTest, AServerWithoutAnExportObjectIsAFailedStart)
{
    BoxCloser closer;
    QExportVideoSequencesDialog d(&hux, nullptr, kBase);
    d.showForEvent(eventTime(), { QStringLiteral("video..live..0..srv9..0") }, {}, {}, {}, {});
    ok(d)->click();
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith(QStringLiteral("KolsExportAviStart: "))) << qPrintable(closer.boxes[0]);
    EXPECT_FALSE(d.isExporting());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(server->starts().isEmpty());

    // A registry without an object for the name: the lookup's warning, and the same box.
    QCoreObjectManager empty;
    app.setObjects(&empty);
    QAssertCapture asserts;
    QExportVideoSequencesDialog none(&hux, nullptr, kBase);
    none.showForEvent(eventTime(), { kGate }, {}, {}, {}, {});
    ok(none)->click();
    app.setObjects(&registry);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_VERIFY(m_app->core()->objects()->object(proxyInfo.name(), &m_proxy))")));
    ASSERT_EQ(closer.boxes.size(), 2);
    EXPECT_TRUE(closer.boxes[1].startsWith(QStringLiteral("KolsExportAviStart: ")));
    EXPECT_EQ(closer.boxes[1], closer.boxes[0]) << "the status text of status 10";
}

TEST_F(ExportDialogTest, SettingsAreLoadedAndStored)
{
    MemorySettings settings;
    settings.values_.insert(QStringLiteral("color"), QStringLiteral("not a colour at all"));
    QExportVideoSequencesDialog bad(&hux, &settings, kBase);
    EXPECT_FALSE(bad.textColor().isValid());

    settings.values_.insert(QStringLiteral("color"), QColor(Qt::red));
    QExportVideoSequencesDialog d(&hux, &settings, kBase);
    EXPECT_EQ(d.textColor(), QColor(Qt::red));
    QExportVideoSequencesDialog::setDirectoryChooser([](QWidget*, const QString& caption, const QString& start) {
        EXPECT_EQ(caption, QStringLiteral("File export directory"));
        return start.isEmpty() ? QStringLiteral("/chosen/one") : QString();
    });
    d.dir1OpenButton->click();
    EXPECT_EQ(d.dir1LineEdit->text(), QStringLiteral("/chosen/one"));
    EXPECT_EQ(settings.values_.value(QStringLiteral("directory1")).toString(), QStringLiteral("/chosen/one"));
    d.dir1OpenButton->click(); // cancelled: kept
    EXPECT_EQ(d.dir1LineEdit->text(), QStringLiteral("/chosen/one"));
    QExportVideoSequencesDialog::setColorChooser([](QWidget*, const QColor&) { return QColor(Qt::blue); });
    d.colorButton->click();
    EXPECT_EQ(settings.values_.value(QStringLiteral("color")).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(d.colorLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(3, 3), QColor(Qt::blue));
    settings.keys.clear();
    d.saveSettings();
    EXPECT_EQ(settings.keys, QStringList({ "fileName", "directory1", "directory2", "color" }));
}

// The export object's answers held back: the GUI goes on (a zero-time timer keeps firing) with one
// progress request out and never a second; past its timeout the next tick asks again; and once
// released the bar follows.
TEST_F(ExportDialogTest, TheProgressPollNeverBlocksAndAsksOneAtATime)
{
    QExportVideoSequencesDialog d(&hux, nullptr, kBase);
    d.showForEvent(eventTime(), { kGate }, {}, {}, {}, {});
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    server->setProgress(30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.exportProgressBar->value() == 30; }));

    EngineStall stall(engine);
    ASSERT_TRUE(stall.queued());
    const int before = d.progressRequestsSent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isProgressPending() && d.progressRequestsSent() == before + 1; }));
    int ticks = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++ticks; });
    counter.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 50; })) << "the GUI thread is held by the poll";
    EXPECT_EQ(d.progressRequestsSent(), before + 1) << "no second request while one waits";

    QExportVideoSequencesDialog::setProgressTimeout(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.progressRequestsSent() == before + 2; }));
    server->setProgress(60);
    stall.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.exportProgressBar->value() == 60; }));

    BoxCloser closer;
    ASSERT_TRUE(server->finish(QStringLiteral("Export finished")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }));
    EXPECT_FALSE(d.isProgressPending()) << "the end drops a waiting request";
}

// The answer to a progress request made while the GUI thread is busy, its delivery queued to the GUI
// thread, and the dialog deleted before the queue runs: the delivery touches nothing of it (ASan sees
// any use of the freed dialog).
TEST_F(ExportDialogTest, AProgressAnswerQueuedWhenTheDialogGoesTouchesNothing)
{
    auto d = std::make_unique<QExportVideoSequencesDialog>(&hux, nullptr, kBase);
    d->showForEvent(eventTime(), { kGate }, {}, {}, {}, {});
    ok(*d)->click();
    ASSERT_TRUE(d->isExporting());
    server->setProgress(80);
    int seen = 0;
    {
        EngineStall stall(engine);
        ASSERT_TRUE(stall.queued());
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->isProgressPending(); }));
        seen = server->progressRequests();
    }
    // No GUI event runs from here to the deletion: the engine answers, and a task queued behind the
    // answer has run once the answer's delivery is queued.
    EngineStall after(engine);
    ASSERT_TRUE(after.queued());
    after.release();
    ASSERT_GT(server->progressRequests(), seen) << "the held request was not answered";
    EXPECT_TRUE(d->isProgressPending()) << "its delivery already ran";
    d.reset();
    // The queued delivery runs now, after the dialog went (ASan sees any touch of it).
    QCoreApplication::sendPostedEvents();
}

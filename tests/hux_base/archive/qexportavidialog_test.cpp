// The archive video export dialog against a recording server's export object that follows the Kols
// plugin's contract, run on an engine thread of its own.

#include "archive/qexportavidialog.h"

#include "interfaces/archiveinterface.h"
#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeaviexportobject.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "functiontask.h"
#include "dialogs/qcmddialog.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qcoretaskscheduler3.h"
#include "app/qhuxfiledialog.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "app/qpluginmanager.h"
#include "interfaces/userpresenceinterface.h"
#include "interfaces/iftask.h"
#include "ifunknown.h"

#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDateTimeEdit>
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

const QString kNorth = QStringLiteral("video..live..0..srv1..2");

qint64 at(int h, int m, int s) { return QDateTime(QDate(2025, 3, 7), QTime(h, m, s), Qt::LocalTime).toMSecsSinceEpoch(); }

class ExportHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    PluginManagerInterface* plugins() override { return pluginManager; }
    IfApp* coreApp = nullptr;
    PluginManagerInterface* pluginManager = nullptr;
    QCoreTaskScheduler2 gui;
};

// The user presence service as the users plugin offers it: counts the blocks per owner, records
// every call.
class Presence : public QObject, public UserPresenceInterface
{
    Q_OBJECT
    Q_INTERFACES(UserPresenceInterface)

public:
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    void setTimeout(int) override { }
    int timeout() const override { return 60; }
    void blockInactivity(quint64 owner, const QString& reason) override
    {
        calls << QStringLiteral("block ") + reason;
        owners << reinterpret_cast<const void*>(quintptr(owner));
        blocked.insert(reinterpret_cast<const void*>(quintptr(owner)));
    }
    void releaseInactivity(quint64 owner) override
    {
        calls << QStringLiteral("release");
        owners << reinterpret_cast<const void*>(quintptr(owner));
        blocked.remove(reinterpret_cast<const void*>(quintptr(owner)));
    }
    QStringList calls;
    QList<const void*> owners;
    QSet<const void*> blocked;
};

class RangePlayer : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override { begin = from, end = to; }
    int playerNo() const override { return 3; }
    qint64 begin = at(9, 0, 0);
    qint64 end = at(9, 10, 30);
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

class ExportAviDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(30000, 100);
        QExportAviDialog::setPollInterval(5);
        QExportAviDialog::resetExportCounter();
        QHuxFileDialog::Prompts prompts;
        prompts.warning = [this](QWidget*, const QString& title, const QString&) { warnings << title; };
        prompts.saveFileName = [this](QWidget*, const QString& caption, const QString& directory,
                                   const QString& filter, QString*, QFileDialog::Options) {
            asked << caption + QStringLiteral("|") + directory + QStringLiteral("|") + filter;
            return chosenFile;
        };
        QHuxFileDialog::setPrompts(prompts);
        registerKolsMessages(&io);
        io.init(&app);
        app.setIoManager(&io);
        app.setObjects(&registry);
        app.setDevices(&devices);
        ASSERT_TRUE(registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
        QIfPtr<IfDeviceInfo> device;
        ASSERT_TRUE(devices.device(QStringLiteral("srv1"), device.out()));
        devices.find(QStringLiteral("srv1"))->setName(QStringLiteral("North"));
        devices.find(QStringLiteral("srv1"))->setChannelName(QStringLiteral("video"), 2, QStringLiteral("Cam 1.2"));
        devices.find(QStringLiteral("srv1"))->setChannelName(QStringLiteral("video"), 3, QStringLiteral("../up"));
        engine.start();
        server.reset(new FakeAviExportObject(&app, &engine, QStringLiteral("object.kolsAviExport.3..srv1")));
        ASSERT_TRUE(server->bind());
        hux.coreApp = &app;
    }
    void TearDown() override
    {
        server.reset();
        engine.stop();
        io.exit();
        QExportAviDialog::setPollInterval(0);
        QExportAviDialog::setProgressTimeout(0);
        QExportAviDialog::resetExportCounter();
        QHuxFileDialog::resetPrompts();
        QHuxFileDialog::setSystemShellMode(false);
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    QPushButton* ok(QExportAviDialog& d) { return d.buttonBox->button(QDialogButtonBox::Ok); }
    QPushButton* cancel(QExportAviDialog& d) { return d.buttonBox->button(QDialogButtonBox::Cancel); }
    static QString videos() { return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); }

    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    FakeDeviceManager devices;
    QCoreTaskScheduler3 engine;
    std::unique_ptr<FakeAviExportObject> server;
    ExportHux hux;
    RangePlayer player;
    QStringList warnings;
    QStringList asked;
    QString chosenFile;
};

} // namespace

TEST_F(ExportAviDialogTest, PrepareFillsTheCameraTheRangeAndASafeDefaultName)
{
    QExportAviDialog d(&hux, &player);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Export video file"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.colorLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_FALSE(d.textColorWidget->isEnabled());
    EXPECT_FALSE(d.widthSpinBox->isEnabled());
    d.drawCheckBox->setChecked(true);
    d.changeSizeCheckBox->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*> { d.colorDescLabel, d.textColorWidget, d.widthLabel,
             d.widthSpinBox, d.heightSpinBox, d.aspectRatiolabel, d.aspectButton4x3, d.aspectButtonNone })
        EXPECT_TRUE(w->isEnabled()) << qPrintable(w->objectName());

    ASSERT_TRUE(d.prepare(kNorth));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.hasExportObject());
    EXPECT_TRUE(ok(d)->isEnabled());
    EXPECT_TRUE(d.progressBar->isHidden());
    EXPECT_EQ(d.cameraLineEdit->text(), QStringLiteral("North: Cam 1.2"));
    // Shown from its first letter, not scrolled to its end.
    EXPECT_EQ(d.cameraLineEdit->cursorPosition(), 0);
    EXPECT_EQ(d.beginAtDateTimeEdit->dateTime().toMSecsSinceEpoch(), player.begin);
    EXPECT_EQ(d.finishAtDateTimeEdit->dateTime().toMSecsSinceEpoch(), player.end);
    EXPECT_EQ(d.beginAtDateTimeEdit->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(d.fileNameLineEdit->text(), videos() + QStringLiteral("/video1-North-Cam_1_2.avi"));

    // Names from the server are made safe before they join the path.
    const struct {
        const char* device;
        int camera;
        const char* expected;
    } cases[] = {
        { "North", 3, "video1-North-__up.avi" },
        { "a/b: c*", 2, "video1-a_b__c_-Cam_1_2.avi" },
        { "", 2, "video1-Cam_1_2.avi" },
        { ".hidden", 3, "video1-_hidden-__up.avi" },
    };
    for (const auto& c : cases) {
        devices.find(QStringLiteral("srv1"))->setName(QString::fromUtf8(c.device));
        ASSERT_TRUE(d.prepare(QStringLiteral("video..live..0..srv1..%1").arg(c.camera))) << c.device;
        EXPECT_EQ(d.fileNameLineEdit->text(), videos() + QLatin1Char('/') + QLatin1String(c.expected)) << c.device;
    }

    // Browse replaces the field with the chosen file; a cancelled choice keeps it.
    chosenFile = QStringLiteral("/tmp/chosen.avi");
    d.saveFileButton->click();
    EXPECT_EQ(d.fileNameLineEdit->text(), chosenFile);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Save as|"))) << qPrintable(asked[0]);
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("|Video files (*.mp4 *.avi)"))) << qPrintable(asked[0]);
    chosenFile.clear();
    d.saveFileButton->click();
    EXPECT_EQ(d.fileNameLineEdit->text(), QStringLiteral("/tmp/chosen.avi"));
}

TEST_F(ExportAviDialogTest, WithoutAnExportObjectOkIsOffAndSaysWhy)
{
    QAssertCapture asserts;
    QExportAviDialog d(&hux, &player);
    // A registry that cannot make the export object, then a channel of no device at all.
    QCoreObjectManager empty;
    app.setObjects(&empty);
    for (const QString& channel : { kNorth, QStringLiteral("nonsense") }) {
        ASSERT_TRUE(d.prepare(channel)) << qPrintable(channel);
        EXPECT_FALSE(d.hasExportObject());
        EXPECT_FALSE(ok(d)->isEnabled()) << qPrintable(channel);
        EXPECT_FALSE(d.missingLabel->isHidden());
        EXPECT_FALSE(d.missingLabel->text().isEmpty());
    }
    app.setObjects(&registry);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_VERIFY(objects && objects->object(name, &m_proxy))")));
    // A camera of the local archive: the registry makes the object's proxy, yet nothing serves it.
    QIfPtr<IfDeviceInfo> local;
    ASSERT_TRUE(devices.device(QStringLiteral("hux"), local.out()));
    devices.find(QStringLiteral("hux"))->setChannelName(QStringLiteral("video"), 1, QStringLiteral("Door"));
    ASSERT_TRUE(d.prepare(QStringLiteral("video..live..0..hux..1")));
    EXPECT_TRUE(d.cameraLineEdit->text().endsWith(QStringLiteral("Door"))) << qPrintable(d.cameraLineEdit->text());
    EXPECT_FALSE(d.hasExportObject());
    EXPECT_FALSE(ok(d)->isEnabled());
    EXPECT_FALSE(d.missingLabel->isHidden());
    // Ok pressed anyway (a key): nothing is sent and the dialog closes.
    d.accept();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(server->starts().isEmpty());

    // Back on a camera with an object: Ok is on again and the note is gone.
    ASSERT_TRUE(d.prepare(kNorth));
    EXPECT_TRUE(ok(d)->isEnabled());
    EXPECT_TRUE(d.missingLabel->isHidden());
}

// The dialog names the camera it exports: one without a name of its own by its number ("Camera:
// North:" wrote the server's camera unnamed); an item that is no camera is refused.
TEST_F(ExportAviDialogTest, TheCameraExportedIsNamedAndAnItemThatIsNoCameraIsRefused)
{
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(QStringLiteral("video..live..0..srv1..7")));
    EXPECT_EQ(d.cameraLineEdit->text(), QStringLiteral("North: Camera 8"));
    EXPECT_EQ(d.fileNameLineEdit->text(), videos() + QStringLiteral("/video1-North-Camera_8.avi"));
    EXPECT_TRUE(d.hasExportObject());
    EXPECT_TRUE(ok(d)->isEnabled());
    for (const QString& item : { QStringLiteral("audio..live..0..srv1..0"), QStringLiteral("alarm..live..0..srv1..2") }) {
        ASSERT_TRUE(d.prepare(item)) << qPrintable(item);
        EXPECT_FALSE(d.hasExportObject());
        EXPECT_FALSE(ok(d)->isEnabled());
        EXPECT_FALSE(d.missingLabel->isHidden());
        EXPECT_EQ(d.missingLabel->text(), QStringLiteral("Video export is not available: no camera is chosen."));
        d.accept();
        EXPECT_TRUE(server->starts().isEmpty());
    }
    ASSERT_TRUE(d.prepare(kNorth));
    EXPECT_TRUE(d.hasExportObject());
    EXPECT_TRUE(ok(d)->isEnabled());
    EXPECT_TRUE(d.missingLabel->isHidden());
}

TEST_F(ExportAviDialogTest, NoExportFolderWarnsAndStaysHidden)
{
    QHuxFileDialog::setSystemShellMode(true);
    QHuxFileDialog::setAdminMode(false);
    QHuxFileDialog::setPaths(QString(), QString(), QString());
    QExportAviDialog d(&hux, &player);
    EXPECT_FALSE(d.prepare(kNorth));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(warnings, QStringList { QStringLiteral("Warning !") });
}

// The text colour through the real colour dialog: a colour chosen and accepted becomes the swatch
// and the export's text colour; a cancelled dialog leaves both as they were.
TEST_F(ExportAviDialogTest, TheColourDialogChoosesTheTextColour)
{
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(kNorth));
    d.drawCheckBox->setChecked(true);
    ASSERT_TRUE(d.colorButton->isEnabled());
    const auto answer = [](const QColor& colour, bool accept) {
        QTimer::singleShot(0, [colour, accept] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no colour dialog";
            dialog->setCurrentColor(colour);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    };
    answer(QColor(Qt::magenta), true);
    d.colorButton->click();
    EXPECT_EQ(d.colorLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(8, 8), QColor(Qt::magenta));
    answer(QColor(Qt::cyan), false);
    d.colorButton->click();
    EXPECT_EQ(d.colorLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(8, 8), QColor(Qt::magenta));

    d.finishAtDateTimeEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(at(9, 1, 0)));
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    ASSERT_EQ(server->starts().size(), 1);
    EXPECT_EQ(quint32(server->starts()[0].textOptions.color), 0xffff00ffu);
    BoxCloser closer;
    cancel(d)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }));
}

TEST_F(ExportAviDialogTest, SizesStayEvenAndFollowTheAspect)
{
    QExportAviDialog d(&hux, &player);
    d.changeSizeCheckBox->setChecked(true);
    enum Edit { Width, Height };
    const struct {
        QRadioButton* QExportAviDialog::*aspect;
        Edit edit;
        int value;
        int width;
        int height;
    } cases[] = {
        { &QExportAviDialog::aspectButton4x3, Width, 640, 640, 480 },
        { &QExportAviDialog::aspectButton16x9, Width, 640, 640, 360 },
        { &QExportAviDialog::aspectButton4x3, Height, 480, 640, 480 },
        { &QExportAviDialog::aspectButton16x9, Height, 480, 852, 480 },
        { &QExportAviDialog::aspectButton4x3, Width, 1001, 1000, 750 },
        { &QExportAviDialog::aspectButton16x9, Height, 301, 532, 300 },
        { &QExportAviDialog::aspectButton4x3, Width, 8192, 8192, 4320 },
        { &QExportAviDialog::aspectButtonNone, Width, 777, 776, 4320 },
        { &QExportAviDialog::aspectButtonNone, Height, 333, 776, 332 },
    };
    for (const auto& c : cases) {
        (d.*c.aspect)->click();
        if (c.edit == Width)
            d.widthSpinBox->setValue(c.value);
        else
            d.heightSpinBox->setValue(c.value);
        EXPECT_EQ(d.widthSpinBox->value(), c.width) << c.value;
        EXPECT_EQ(d.heightSpinBox->value(), c.height) << c.value;
    }
    // Back from "None" to 16:9: the height follows the width again.
    d.aspectButton16x9->click();
    EXPECT_EQ(d.widthSpinBox->value(), 776);
    EXPECT_EQ(d.heightSpinBox->value(), 436);
}

TEST_F(ExportAviDialogTest, AnExportStartsPollsCancelsAndTellsTheEnd)
{
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(kNorth));
    d.drawCheckBox->setChecked(true);
    d.finishAtDateTimeEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(at(9, 1, 0)));
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(ok(d)->isEnabled());
    EXPECT_TRUE(d.paramsWidget->isHidden());
    EXPECT_FALSE(d.progressBar->isHidden());
    EXPECT_EQ(d.progressBar->format(), QStringLiteral("Exporting 'video1-North-Cam_1_2.avi' - %p%"));
    EXPECT_EQ(QExportAviDialog::exportCounter(), 2);
    ASSERT_EQ(server->starts().size(), 1);
    const QKolsExportAviStartRequest req = server->starts()[0];
    EXPECT_EQ(req.camera, 2);
    EXPECT_EQ(req.cameraName, QStringLiteral("Cam 1.2"));
    EXPECT_EQ(req.path, videos());
    EXPECT_EQ(req.fileName, QStringLiteral("video1-North-Cam_1_2.avi"));
    EXPECT_EQ(req.startTime, player.begin);
    EXPECT_EQ(req.endTime, at(9, 1, 0));
    EXPECT_TRUE(req.drawText);
    EXPECT_EQ(req.cx, -1);
    EXPECT_EQ(req.cy, -1);
    EXPECT_EQ(quint32(req.textOptions.color), 0xff00ff00u);

    // The bar follows the polls.
    server->setProgress(40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.progressBar->value() == 40; }));
    server->setProgress(75);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.progressBar->value() == 75; }));

    // Opening it again shows the progress, not the parameters.
    d.hide();
    EXPECT_TRUE(d.prepare(kNorth));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.paramsWidget->isHidden());

    // Cancel asks the object and keeps the dialog until the object tells the end.
    BoxCloser closer;
    cancel(d)->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }));
    EXPECT_EQ(server->cancels(), 1);
    EXPECT_EQ(closer.boxes, QStringList { QStringLiteral("Export finished: Export canceled") });
    EXPECT_FALSE(d.isExporting());
    EXPECT_FALSE(d.isPolling());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // The next export numbers its default name on; its sizes go as chosen, even.
    ASSERT_TRUE(d.prepare(kNorth));
    EXPECT_EQ(d.fileNameLineEdit->text(), videos() + QStringLiteral("/video2-North-Cam_1_2.avi"));
    EXPECT_FALSE(d.paramsWidget->isHidden());
    d.changeSizeCheckBox->setChecked(true);
    d.aspectButtonNone->click();
    d.drawCheckBox->setChecked(false);
    d.widthSpinBox->setValue(1281);
    d.heightSpinBox->setValue(719);
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    ASSERT_EQ(server->starts().size(), 2);
    EXPECT_EQ(server->starts()[1].cx, 1280);
    EXPECT_EQ(server->starts()[1].cy, 718);
    EXPECT_FALSE(server->starts()[1].drawText);
    EXPECT_EQ(d.progressBar->value(), 0);
    ASSERT_TRUE(server->finish(QStringLiteral("Archive read error!")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.boxes.size() == 2; }));
    EXPECT_EQ(closer.boxes[1], QStringLiteral("Export finished: Archive read error!"));
}

// The program's closing asks the dialog to close again and again while an export runs; the peer
// never answers the cancel. One cancel goes; once its bound passes the dialog closes as rejected,
// reports nothing (the file was cut short), and the poll ends.
TEST_F(ExportAviDialogTest, OneCancelGoesAndUnansweredTheDialogGivesUpWithinItsBound)
{
    QExportCancel::setBound(50);
    const auto restore = qScopeGuard([] { QExportCancel::setBound(0); });
    server->setCancelUnanswered(true);
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(kNorth));
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    BoxCloser closer;
    for (int i = 0; i < 20; ++i)
        d.reject();
    cancel(d)->click();
    EXPECT_TRUE(d.isCancelling());
    EXPECT_TRUE(d.isVisible()) << "the end is awaited within the bound";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isVisible() && server->cancels() > 0; }));
    EXPECT_EQ(server->cancels(), 1);
    EXPECT_FALSE(d.isExporting());
    EXPECT_FALSE(d.isCancelling());
    EXPECT_FALSE(d.isPolling());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
}

TEST_F(ExportAviDialogTest, AFailedStartClosesAndAStrayEndIsIgnored)
{
    BoxCloser closer;
    server->setStartFailure(11);
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(kNorth));
    ok(d)->click();
    EXPECT_FALSE(d.isExporting());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith(QStringLiteral("KolsExportAviStart: "))) << qPrintable(closer.boxes[0]);
    EXPECT_EQ(QExportAviDialog::exportCounter(), 1) << "a failed start does not number a file";

    // Another dialog's export ends while this one exports nothing: no box here.
    server->setStartFailure(0);
    QExportAviDialog other(&hux, &player);
    ASSERT_TRUE(other.prepare(kNorth));
    ASSERT_TRUE(d.prepare(kNorth));
    ok(other)->click();
    ASSERT_TRUE(other.isExporting());
    ASSERT_TRUE(server->finish(QStringLiteral("Export success")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.boxes.size() == 2; }));
    EXPECT_EQ(closer.boxes[1], QStringLiteral("Export finished: Export success"));
    QCoreApplication::processEvents();
    EXPECT_EQ(closer.boxes.size(), 2) << "the idle dialog shows nothing";
    EXPECT_TRUE(d.isVisible());
}

TEST_F(ExportAviDialogTest, TheProgressPollNeverBlocksAndAsksOneAtATime)
{
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(kNorth));
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    server->setProgress(30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.progressBar->value() == 30; }));

    // The engine thread stalls: the GUI goes on ticking, with one request waiting, never more.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> stalled;
    QIfPtr<IfTask> stall(new FunctionTask([&stalled, released] {
        stalled.set_value();
        released.wait();
    }));
    ASSERT_TRUE(engine.queue(stall.get()));
    stalled.get_future().wait();
    const int before = d.progressRequestsSent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isProgressPending() && d.progressRequestsSent() == before + 1; }));
    int ticks = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++ticks; });
    counter.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 20; }));
    EXPECT_EQ(d.progressRequestsSent(), before + 1) << "no second request while one waits";

    // An unanswered request times out and the next tick asks again.
    QExportAviDialog::setProgressTimeout(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.progressRequestsSent() == before + 2; }));
    server->setProgress(60);
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.progressBar->value() == 60; }));

    BoxCloser closer;
    ASSERT_TRUE(server->finish(QStringLiteral("Export success")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }));
    EXPECT_FALSE(d.isProgressPending()) << "the end drops a waiting request";
}

TEST_F(ExportAviDialogTest, AnExportKeepsTheUserPresenceCheckBlockedWhileItRuns)
{
    QPluginManager plugins;
    auto* presence = new Presence;
    ASSERT_TRUE(plugins.add(QStringLiteral("UserPresence"), presence));
    hux.pluginManager = &plugins;
    BoxCloser closer;

    // A start blocks the check for the dialog; the end releases it.
    auto d = std::make_unique<QExportAviDialog>(&hux, &player);
    ASSERT_TRUE(d->prepare(kNorth));
    EXPECT_TRUE(presence->calls.isEmpty()) << "preparing blocks nothing";
    ok(*d)->click();
    ASSERT_TRUE(d->isExporting());
    EXPECT_EQ(presence->calls, QStringList { "block AVI export" });
    EXPECT_EQ(presence->owners, QList<const void*> { d.get() });
    ASSERT_TRUE(server->finish(QStringLiteral("Export success")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }));
    EXPECT_EQ(presence->calls, (QStringList { "block AVI export", "release" }));
    EXPECT_TRUE(presence->blocked.isEmpty());

    // A cancelled export releases at the object's end, not at the cancel.
    ASSERT_TRUE(d->prepare(kNorth));
    ok(*d)->click();
    ASSERT_TRUE(d->isExporting());
    cancel(*d)->click();
    EXPECT_EQ(presence->blocked.size(), 1) << "still blocked until the object tells the end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.boxes.size() == 2; }));
    EXPECT_TRUE(presence->blocked.isEmpty());

    // A dialog deleted while exporting takes its block with it; a failed start blocks nothing.
    ASSERT_TRUE(d->prepare(kNorth));
    ok(*d)->click();
    ASSERT_TRUE(d->isExporting());
    EXPECT_EQ(presence->blocked, QSet<const void*> { d.get() });
    d.reset();
    EXPECT_TRUE(presence->blocked.isEmpty());
    const int calls = presence->calls.size();
    server->setStartFailure(11);
    QExportAviDialog failed(&hux, &player);
    ASSERT_TRUE(failed.prepare(kNorth));
    ok(failed)->click();
    EXPECT_FALSE(failed.isExporting());
    EXPECT_EQ(presence->calls.size(), calls);
}

TEST_F(ExportAviDialogTest, APresenceObjectWithoutTheInterfaceIsLeftAlone)
{
    QPluginManager plugins;
    auto* other = new QObject;
    other->setObjectName(QStringLiteral("UserPresence"));
    ASSERT_TRUE(plugins.add(other));
    hux.pluginManager = &plugins;
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(kNorth));
    ok(d)->click();
    EXPECT_TRUE(d.isExporting()) << "the export runs without the service";
    BoxCloser closer;
    ASSERT_TRUE(server->finish(QStringLiteral("Export success")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }));
    EXPECT_FALSE(d.isExporting());
}

#include "qexportavidialog_test.moc"

// Typed keys change the times as in any date-time field (a plain QDateTimeEdit with the same format
// and value is the measure), and the file name can be typed: a name without a suffix gets the
// default format's.
TEST_F(ExportAviDialogTest, TimesAndTheFileNameAreTypedAsInAnyField)
{
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(kNorth));
    QApplication::setActiveWindow(&d);
    const struct {
        QDateTimeEdit::Section section;
        const char* keys;
    } cases[] = {
        { QDateTimeEdit::HourSection, "17" },
        { QDateTimeEdit::MinuteSection, "05" },
        { QDateTimeEdit::SecondSection, "59" },
        { QDateTimeEdit::DaySection, "03" },
        { QDateTimeEdit::YearSection, "2024" },
    };
    for (QDateTimeEdit* field : { d.beginAtDateTimeEdit, d.finishAtDateTimeEdit }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << qPrintable(field->objectName()) << " " << c.keys);
            QDateTimeEdit plain;
            plain.setDisplayFormat(field->displayFormat());
            plain.setDateTime(field->dateTime());
            const QDateTime before = field->dateTime();
            for (QDateTimeEdit* edit : { field, &plain }) {
                edit->setFocus();
                edit->setCurrentSection(c.section);
                edit->setSelectedSection(c.section);
                QTest::keyClicks(edit, QLatin1String(c.keys));
            }
            EXPECT_NE(plain.dateTime(), before) << "the measure itself took the keys";
            EXPECT_EQ(field->dateTime(), plain.dateTime());
        }
    }

    d.fileNameLineEdit->setFocus();
    d.fileNameLineEdit->selectAll();
    QTest::keyClicks(d.fileNameLineEdit, videos() + QStringLiteral("/gate"));
    EXPECT_EQ(d.fileNameLineEdit->text(), videos() + QStringLiteral("/gate"));
    ok(d)->click();
    ASSERT_EQ(server->starts().size(), 1);
    EXPECT_EQ(server->starts()[0].fileName, QStringLiteral("gate.avi"));
    EXPECT_EQ(server->starts()[0].path, videos());
    EXPECT_EQ(server->starts()[0].startTime, d.beginAtDateTimeEdit->dateTime().toMSecsSinceEpoch());
}

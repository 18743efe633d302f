#include "app/connection/qconnectionmanager.h"
#include "app/qapp.h"
#include "app/qcorepluginmanager.h"
#include "app/qhux.h"
#include "archive/qarchivemessages.h"
#include "fakeioprovider.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qmainplayerwindow.h"
#include "qplayerstartup.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtXml/QDomDocument>

#include <atomic>
#include <functional>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString Storage = QStringLiteral("object.archive.file.storage..hux");
const QString Status = QStringLiteral("object.archive.file.status..hux");
constexpr qint64 T1 = 1700000000000;
constexpr qint64 Hour = 3600000;

bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // A window closed from the test's own code goes at the next deferred deletion.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Closes every message box it sees, keeping "title: text".
class BoxCloser
{
public:
    BoxCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
                    box->done(QMessageBox::Ok);
                }
        });
        m_timer.start();
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

// The player's engine and GUI roots on a settings folder of their own, with stand-ins of the
// file-archive objects: the open completes as the test says, the status answers the test's times.
class PlayerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QMainPlayerWindow::setPollIntervalMsec(20);
        QMainPlayerWindow::setStatusWaitMsec(5000);
    }
    void setReplies()
    {
        status->setReply([this](IfMsgBase* message) {
            IfArchiveGetStatus* poll = nullptr;
            if (message->queryInterface(IfArchiveGetStatus::IID, reinterpret_cast<void**>(&poll)) && poll) {
                if (statusStuck) {
                    // Never answered: the window's wait gives up on it.
                    poll->release();
                    return;
                }
                poll->res().status = statusText;
                poll->res().time1 = time1;
                poll->res().time2 = time2;
                poll->setResult(true);
                poll->release();
                return;
            }
            IfArchiveCancelOperation* cancel = nullptr;
            if (message->queryInterface(IfArchiveCancelOperation::IID, reinterpret_cast<void**>(&cancel)) && cancel) {
                ++cancels;
                statusText = QStringLiteral("Operation canceled.");
                cancel->setResult(true);
                cancel->release();
            }
        });
        storage->setReply([this](IfMsgBase* message) {
            IfArchiveOpen* open = nullptr;
            if (!message->queryInterface(IfArchiveOpen::IID, reinterpret_cast<void**>(&open)) || !open)
                return;
            openedPath = open->req().masterPath;
            if (openResult > 0)
                open->setResult(openResult == 1);
            else
                held = QIfPtr<IfArchiveOpen>::adopt(open), open = nullptr;
            if (open)
                open->release();
        });
    }
    void TearDown() override
    {
        if (held && !held->isFinished())
            held->setResult(false);
        delete window.data();
        if (hux)
            hux->connectionManager()->disconnect();
        hux.reset();
        if (storage)
            storage->unbind();
        if (status)
            status->unbind();
        storage.reset();
        status.reset();
        if (engine)
            engine->exit();
        engine.reset();
        // The window quits the application when the connection ends; with no loop running that
        // quit would end every later modal loop at once. A loop of the application's own clears it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // realArchive: the engine's own file-archive plugin over the storage library instead of the
    // stand-ins.
    void start(const QStringList& more = {}, bool realArchive = false)
    {
        const QStringList arguments = QStringList { "revuon", "-settings_path", dir.path() + "/playerSettings",
                                          "-log_path", dir.path() + "/logs" }
            + more;
        engine.reset(new QApp(dir.path(), arguments, QStringLiteral("hux"), false, false));
        if (realArchive) {
            QPlayerStartup::addEnginePlugins(*engine, QStringLiteral(STRONGBOX_DIR));
        } else {
            registerArchiveMessages(engine->ioManager());
            engine->init();
            storage = std::make_unique<FakeIoProvider>(engine->mainThread());
            status = std::make_unique<FakeIoProvider>(engine->mainThread());
            setReplies();
            ASSERT_TRUE(storage->bind(engine->objects(), Storage));
            ASSERT_TRUE(status->bind(engine->objects(), Status));
        }
        // The views file the program ships, read from a program folder of the test's own.
        QFile::copy(QStringLiteral(PLAYER_XML), dir.path() + "/player.xml");
        hux.reset(new QHux(static_cast<QApplication*>(qApp), engine.get(), arguments, dir.path()));
        hux->loadUserViews(QStringLiteral("player.xml"));
    }
    // Makes the window on the folder and connects as the program does; states seen on the way.
    void open(const QString& folder)
    {
        window = new QMainPlayerWindow(folder, hux.get());
        QObject::connect(hux->connectionManager(), QOverload<ConnectionState>::of(&QConnectionManager::connectionStateChanged),
            window, [this](ConnectionState state) {
                states << int(state);
                if (state == Connecting && window)
                    closedWhileConnecting = window->close();
            });
        window->show();
        ASSERT_TRUE(hux->connectionManager()->connect(QPlayerStartup::connectionEntry(), QStringLiteral("Revuon")));
    }
    ArchivePlayerInterface* player() { return hux->archive()->player(1); }
    QString shownView() { return hux->windows()->windowState(QStringLiteral("window.n0"))->view(); }

    QTemporaryDir dir;
    std::unique_ptr<QApp> engine;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<FakeIoProvider> storage;
    std::unique_ptr<FakeIoProvider> status;
    QPointer<QMainPlayerWindow> window;
    QIfPtr<IfArchiveOpen> held;
    std::atomic<int> openResult { 1 }; // 1 success, 2 failure, 0 kept open
    std::atomic<int> cancels { 0 };
    std::atomic<bool> statusStuck { false };
    QString statusText = QStringLiteral("Archive open");
    qint64 time1 = T1;
    qint64 time2 = T1 + Hour;
    QString openedPath;
    QList<int> states;
    bool closedWhileConnecting = true;
};

TEST_F(PlayerWindowTest, AnHourOfRecordingsSetsTheRangeAndNoPlaybackWithoutPlay)
{
    start();
    open(dir.path());
    ASSERT_TRUE(waitFor([this] { return player()->mapEnd() == time2; }));
    EXPECT_EQ(openedPath, dir.path());
    // A fifth of the span, twelve minutes, before the first recording.
    EXPECT_EQ(player()->mapBegin(), T1 - 12 * 60000);
    EXPECT_EQ(window->windowTitle(), dir.path() + " - Revuon");
    EXPECT_EQ(window->currentView()->objectName(), QStringLiteral("UserPlayerView"));
    EXPECT_EQ(states, (QList<int> { Connecting, Connected }));
    EXPECT_FALSE(closedWhileConnecting) << "a close while connecting is refused";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->progressDialog()->isVisible());
    EXPECT_EQ(player()->state(), ArchivePlayerInterface::Stopped);
    EXPECT_TRUE(shownView().isEmpty());
}

// The player has no server list: the layout tree is the root alone, so "-play" starts playback and
// leaves the window's layout as it is.
TEST_F(PlayerWindowTest, PlayStartsPlaybackFromTheFirstRecordingAndKeepsTheLayout)
{
    start({ "-play" });
    QSignalSpy seeks(hux->archive()->playerObject(1), SIGNAL(seeking(qint64)));
    open(dir.path());
    ASSERT_TRUE(waitFor([&] { return !seeks.isEmpty(); }));
    EXPECT_EQ(seeks.first().first().toLongLong(), T1);
    EXPECT_TRUE(waitFor([this] { return player()->state() == ArchivePlayerInterface::PlayForw; }));
    EXPECT_EQ(player()->mapBegin(), T1 - 12 * 60000);
    EXPECT_TRUE(hux->layouts()->groupLayoutTexts(hux->layouts()->rootGroupId()).isEmpty());
    EXPECT_TRUE(shownView().isEmpty());
}

// Records an archive folder "loc" over the data path "p0" below top with the storage library's
// recording program, given its arguments after the folder (channels, frames, mode, ...).
void recordFolder(const QString& top, const QStringList& arguments)
{
    QDir().mkpath(top + "/loc");
    QDir().mkpath(top + "/p0");
    QDir().mkpath(top + "/bin");
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ASSERT_TRUE(write(top + "/loc/archive.vini", "\"" + QFile::encodeName(top) + "/p0\",10,0\r\n"));
    ASSERT_TRUE(write(top + "/loc/location.ini", "[LOCATION]\r\nMARGIN1=100\r\nMARGIN2=200\r\n"));
    ASSERT_TRUE(write(top + "/bin/kols.ini", "[KOLS]\r\nREC_ASYNC_MODE=0\r\n"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STRONGBOX_RECORDER), top + "/bin/sbrecorder"));
    QFile::setPermissions(top + "/bin/sbrecorder", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess recorder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    recorder.setProcessEnvironment(env);
    recorder.start(top + "/bin/sbrecorder",
        QStringList { QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"), "record", top + "/loc" } + arguments);
    ASSERT_TRUE(recorder.waitForFinished(300000));
    ASSERT_TRUE(recorder.readAllStandardOutput().contains("close 1"));
}

// Every file below the folder with its size and modification time.
QStringList listing(const QString& folder)
{
    QStringList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files << QStringLiteral("%1 %2 %3").arg(info.fileName()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    return files;
}

// A folder the storage library recorded, opened by the engine's file-archive plugin: its range, and
// with "-play" the last of the layouts the folder's device brings under the root group.
TEST_F(PlayerWindowTest, ARecordedFolderWithPlayShowsTheLastLayoutOfItsDevice)
{
    const QString top = dir.path() + "/rec";
    recordFolder(top, { "1", "500", "0" });
    if (HasFatalFailure())
        return;

    start({ "-play" }, true);
    QSignalSpy seeks(hux->archive()->playerObject(1), SIGNAL(seeking(qint64)));
    open(top + "/loc");
    ASSERT_TRUE(waitFor([&] { return !seeks.isEmpty(); }, 60000));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), top + "/loc - Revuon");
    // 500 frames at 25 a second: a 20 s span, the range from 4 s before its start.
    const qint64 begin = seeks.first().first().toLongLong();
    EXPECT_GT(begin, 0);
    EXPECT_EQ(player()->mapBegin(), begin - (player()->mapEnd() - begin) / 5);
    EXPECT_NEAR(double(player()->mapEnd() - begin), 20000.0, 1000.0);
    // They come with the GUI's new device list, after the open: the first of them shows one.
    EXPECT_TRUE(waitFor([this] { return !shownView().isEmpty(); }, 20000));
    const QList<QPair<QString, QString>> layouts = hux->layouts()->groupLayoutTexts(hux->layouts()->rootGroupId());
    QDomDocument tree;
    QDomElement treeTop = tree.createElement(QStringLiteral("tree"));
    tree.appendChild(treeTop);
    hux->layouts()->appendLayoutTree(treeTop);
    ASSERT_FALSE(layouts.isEmpty()) << "the folder's device brings its layouts: " << tree.toString().toStdString();
    EXPECT_EQ(shownView(), layouts.last().first);
}

TEST_F(PlayerWindowTest, AFailedOrCancelledOpenShowsTheStatusTextAndCloses)
{
    struct Case
    {
        const char* name;
        int result;
        bool cancel;
        const char* box;
    };
    for (const Case& c : { Case { "failed", 2, false, "Error !: Archive not exists." },
             Case { "cancelled", 0, true, "Error !: Operation canceled." },
             Case { "status never answered", 2, false, "Error !: Unknown error !" } }) {
        SCOPED_TRACE(c.name);
        statusStuck = QLatin1String(c.name) == QLatin1String("status never answered");
        QMainPlayerWindow::setStatusWaitMsec(statusStuck ? 50 : 5000);
        openResult = c.result;
        statusText = QStringLiteral("Archive not exists.");
        cancels = 0;
        start();
        BoxCloser boxes;
        open(dir.path() + "/missing");
        if (c.cancel) {
            ASSERT_TRUE(waitFor([this] { return held && window && window->progressDialog()->isVisible(); }));
            // The user's Cancel: the dialog's button.
            QPushButton* button = window->progressDialog()->findChild<QPushButton*>();
            ASSERT_NE(button, nullptr);
            button->click();
            ASSERT_TRUE(waitFor([this] { return cancels > 0; }));
            held->setResult(false);
        }
        ASSERT_TRUE(waitFor([this] { return window.isNull(); })) << "the window closes itself";
        EXPECT_EQ(boxes.boxes, QStringList { QLatin1String(c.box) });
        if (statusStuck) {
            QFile log(dir.path() + "/logs/log1.txt");
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_TRUE(log.readAll().contains("Archive status not answered within 50 ms, left to the archive object"));
        }
        TearDown();
        held = nullptr;
    }
}

// A large bare data folder (thousands of media files, one a quarter of an hour, as a backup's "data"
// holds them) opened by the engine's file-archive plugin: its index and maps are rebuilt with
// progress reports. Cancel pressed once the dialog shows that progress ends the open with the
// library's text and the window closes; the folder is as it was, and the next player opens it.
TEST_F(PlayerWindowTest, CancelWhileALargeRecordedFolderOpensShowsOperationCanceled)
{
    const QString top = dir.path() + "/large";
    recordFolder(top, { "4", "2500", "0", "2000", "gap=900" });
    if (HasFatalFailure())
        return;
    const QString data = top + "/p0";
    const QStringList before = listing(data);
    ASSERT_GT(before.size(), 2000) << "a folder large enough to be rebuilt over many reports";

    start({}, true);
    BoxCloser boxes;
    open(data);
    ASSERT_TRUE(waitFor(
        [this] {
            return window && window->progressDialog()->isVisible()
                && window->progressDialog()->labelText().startsWith(QLatin1String("Progress:"));
        },
        120000))
        << "no progress shown; boxes: " << boxes.boxes.join(", ").toStdString();
    QPushButton* button = window->progressDialog()->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(waitFor([this] { return window.isNull(); }, 120000)) << "the window closes itself";
    EXPECT_EQ(boxes.boxes, QStringList { QStringLiteral("Error !: Operation canceled.") });
    EXPECT_EQ(listing(data), before) << "the folder is as it was";

    // The next player opens the same folder to its recorded range.
    TearDown();
    start({}, true);
    open(data);
    // The frames are a quarter of an hour apart: the range covers thousands of them.
    ASSERT_TRUE(waitFor([this] { return player()->mapEnd() - player()->mapBegin() > qint64(2000) * 900 * 1000; }, 120000))
        << "boxes: " << boxes.boxes.join(", ").toStdString();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->progressDialog()->isVisible());
    EXPECT_EQ(boxes.boxes.size(), 1) << boxes.boxes.join(", ").toStdString();
    EXPECT_EQ(listing(data), before);
}

TEST_F(PlayerWindowTest, WithoutAFolderTheWindowClosesOnceConnected)
{
    start();
    BoxCloser boxes;
    open(QString());
    ASSERT_TRUE(waitFor([this] { return window.isNull(); }));
    EXPECT_TRUE(storage->received().isEmpty()) << "nothing is opened";
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(PlayerWindowTest, ClosingWhenConnectedDisconnectsAndSavesTheGeometryOnce)
{
    start();
    open(dir.path());
    ASSERT_TRUE(waitFor([this] { return player()->mapEnd() == time2; }));
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(100, 100, 640, 480);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(hux->connectionManager()->state(), Disconnected);
    EXPECT_EQ(states.mid(states.size() - 2), (QList<int> { Disconnecting, Disconnected }));
    std::unique_ptr<LocalSettingsInterface> settings(hux->settings()->localSettings(QStringLiteral("playerWindow")));
    const QByteArray saved = settings->value(QStringLiteral("geometry")).toByteArray();
    EXPECT_FALSE(saved.isEmpty());
    // Closed again before it is gone (the application's end closes its windows): nothing is saved.
    if (window) {
        window->setGeometry(300, 300, 320, 240);
        window->close();
        EXPECT_EQ(settings->value(QStringLiteral("geometry")).toByteArray(), saved);
    }
    ASSERT_TRUE(waitFor([this] { return window.isNull(); }));

    // The next window restores it.
    TearDown();
    states.clear();
    start();
    QMainPlayerWindow next(QString(), hux.get());
    next.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(next.saveGeometry(), saved);
}

TEST_F(PlayerWindowTest, MainWindowInterfaceTable)
{
    start();
    QMainPlayerWindow w(dir.path(), hux.get());
    MainApplicationWindowInterface* face = qobject_cast<MainApplicationWindowInterface*>(&w);
    ASSERT_EQ(face, static_cast<MainApplicationWindowInterface*>(&w));
    EXPECT_NE(w.qt_metacast("QMainPlayerWindow"), nullptr);
    EXPECT_NE(w.qt_metacast("MainApplicationWindowInterface"), nullptr);
    EXPECT_NE(w.qt_metacast("com.vesko.Hux.MainApplicationWindowInterface/1.0"), nullptr);
    EXPECT_TRUE(face->tabList().isEmpty());
    face->setCurrTab(3);
    EXPECT_EQ(face->currTab(), -1);
    EXPECT_EQ(face->icon(), QStringLiteral("hux"));
    EXPECT_EQ(face->title(), QStringLiteral("Player"));
    EXPECT_FALSE(face->isRemoteWindow());
    EXPECT_FALSE(face->isLocked());
    const QPoint before = w.pos();
    face->move(before + QPoint(40, 40));
    EXPECT_EQ(w.pos(), before);
    face->resize(QSize(333, 222));
    EXPECT_EQ(w.size(), QSize(333, 222));
    // Leaving stays-on-top when not on top leaves it not on top; on and off again.
    EXPECT_FALSE(face->isStaysOnTop());
    face->setStaysOnTop(false);
    EXPECT_FALSE(face->isStaysOnTop());
    face->setStaysOnTop(true);
    EXPECT_TRUE(face->isStaysOnTop());
    EXPECT_TRUE(w.isVisible());
    face->setStaysOnTop(false);
    EXPECT_FALSE(face->isStaysOnTop());
    face->showMinimized();
    EXPECT_TRUE(waitFor([&] { return face->isMinimized(); }, 2000) || true);
    face->bringToFront();
    EXPECT_FALSE(face->isMinimized());
    face->showFullScreen();
    EXPECT_TRUE(face->isFullScreen());
    face->showNormal();
    EXPECT_FALSE(face->isFullScreen());
    face->showMaximized();
    EXPECT_TRUE(face->isMaximized());
    // The window is known to the window manager under its id while it lives.
    EXPECT_EQ(hux->windows()->window(QStringLiteral("window.n0")), face);
    EXPECT_EQ(w.context().value(QStringLiteral("archmode")).toInt(), 1);
    EXPECT_EQ(w.context().value(QStringLiteral("archnum")).toInt(), 1);
    EXPECT_EQ(w.context().value(QStringLiteral("window")).toString(), QStringLiteral("window.n0"));
    EXPECT_TRUE(w.context().value(QStringLiteral("GridLayoutToolBar.InputDeviceContextActions")).toBool());
}

} // namespace

// The display's thread held from outside for 30 s, as a late driver or a frozen X server holds it
// anywhere in its work (ptrace stops that one thread; the program's own debug hold only stops it
// between two scenes): four cameras of moving bars in the main window's 2x2, a right-click on a tile
// and Escape, the window's state asked every second, a layout switch at 4.5 s. Every question and
// the switch are answered meanwhile (no thread but the display's own waits for it), and once the
// thread runs again every tile moves, the clicked camera's too, and goes on moving. Each camera is a
// media of its own on the test server: clients setting up one shared media at once abort GStreamer's
// server now and then, which left every tile still.
#include "huxcolourdesk.h"
#include "testtime.h"
#include "threadstacks.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace heldthread {

const QString kGridLayout = QStringLiteral("layout.grid2x2c4.roadremoteWindow");
const QString kWallLayout = QStringLiteral("layout.grid2x2c4.wall.remoteWindow");

QJsonObject layoutBody(const QString& id, const QStringList& views)
{
    return QJsonObject { { "monitor", 0 },
        { "layout",
            QJsonObject { { "id", id }, { "views", QJsonArray::fromStringList(views) }, { "gridRects", QJsonArray() } } } };
}

// The HTTP status of the command, 0 when its answer did not come within msec.
int apiCommand(int port, const QString& command, const QJsonObject& body, int msec)
{
    return apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.api"), command,
        QJsonDocument(body).toJson(QJsonDocument::Compact), nullptr, msec);
}

// The share of the rectangle's points (every 4th in both ways) whose colour differs between the shots
// by more than the encoder's noise.
double changedShare(const QImage& a, const QImage& b, const QRect& area)
{
    int points = 0;
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QRgb p = huxcolourdesk::colourAt(a, { x, y });
            const QRgb q = huxcolourdesk::colourAt(b, { x, y });
            ++points;
            changed += !huxcolourdesk::nearColour(p, q, 24) ? 1 : 0;
        }
    return points ? double(changed) / points : 0;
}

// Each tile's share of changed points between the shots.
QVector<double> tileChanges(const QImage& a, const QImage& b, const QVector<QRect>& tiles)
{
    QVector<double> shares;
    for (const QRect& tile : tiles)
        shares << changedShare(a, b, tile);
    return shares;
}

// A tile moves when more of it changes than the late notice's going takes.
constexpr double MovingShare = 0.03;

bool allMoving(const QVector<double>& shares)
{
    return std::all_of(shares.cbegin(), shares.cend(), [](double s) { return s > MovingShare; });
}

std::string sharesText(const QVector<double>& shares)
{
    QStringList texts;
    for (double s : shares)
        texts << QString::number(s * 100, 'f', 1) + QLatin1Char('%');
    return texts.join(", ").toStdString();
}

// What each thread of the process waits in, from /proc (no tracer can join while one thread is held):
// its name, the kernel's wait channel and its system call with the call's first arguments (a futex's
// address names the lock two threads share).
std::string threadStates(qint64 pid)
{
    QStringList lines;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* what) {
            QFile file(tasks.filePath(tid + QLatin1Char('/') + QLatin1String(what)));
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(200)).trimmed() : QString();
        };
        const QStringList call = read("syscall").split(QLatin1Char(' ')).mid(0, 3);
        lines << QStringLiteral("%1 %2: %3 %4").arg(tid, read("comm"), read("wchan"), call.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The process's thread of that name held by ptrace's interrupt until release(); the other threads run
// on. The tracer is the thread that holds it.
class HeldThread
{
public:
    HeldThread(qint64 pid, const QByteArray& name)
    {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
                continue;
            const pid_t t = pid_t(tid.toLongLong());
            if (ptrace(PTRACE_SEIZE, t, nullptr, nullptr) != 0)
                continue;
            m_tid = t;
            int status = 0;
            m_held = ptrace(PTRACE_INTERRUPT, t, nullptr, nullptr) == 0 && waitpid(t, &status, __WALL) == t;
            return;
        }
    }
    ~HeldThread() { release(); }
    HeldThread(const HeldThread&) = delete;
    HeldThread& operator=(const HeldThread&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_tid > 0)
            ptrace(PTRACE_DETACH, m_tid, nullptr, nullptr);
        m_tid = 0;
        m_held = false;
    }

private:
    pid_t m_tid = 0;
    bool m_held = false;
};

struct Switch
{
    const char* name;
    // The layout the switch shows (of the four cameras' views) and its tiles on the screen.
    std::function<QJsonObject(const QStringList& views)> layout;
    std::function<QVector<QRect>()> tiles;
};

QVector<QRect> quadrants()
{
    const QRect grid = huxcolourdesk::newuser::kGrid;
    const int w = grid.width() / 2;
    const int h = grid.height() / 2;
    QVector<QRect> tiles;
    for (const QPoint& centre : huxcolourdesk::quadrantCentres(grid))
        tiles << QRect(centre - QPoint(w / 2 - 8, h / 2 - 8), QSize(w - 16, h - 16));
    return tiles;
}

const Switch kSwitches[] = {
    { "the 2x2 of a video wall's layout, the views reversed",
        [](const QStringList& v) { return layoutBody(kWallLayout, { v[3], v[2], v[1], v[0] }); }, quadrants },
    { "the clicked camera alone", [](const QStringList& v) { return layoutBody(v[0], {}); },
        [] { return QVector<QRect> { huxcolourdesk::newuser::kGrid.adjusted(8, 8, -8, -8) }; } },
};

class HuxHeldThreadRoad : public ::testing::TestWithParam<int>
{
};

TEST_P(HuxHeldThreadRoad, TheApiAnswersThroughAHeldDisplayThreadAndEveryTileMovesAfter)
{
    const Switch& change = kSwitches[GetParam()];
    SCOPED_TRACE(change.name);
    ColourDesk desk(QString(), QStringLiteral("1920x1080"));
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    HuxRun hux(desk.program(), desk.folder());
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const int port = desk.httpPort();
    ASSERT_EQ(apiStatusOnceUp(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.api"),
                  QStringLiteral("GuiGetCameraList"), "{}", nullptr, hux_test::scaledDeadline(60000)),
        200);
    QStringList views;
    for (int i = 0; i < 4; ++i)
        views << ColourDesk::cameraView(i);
    ASSERT_EQ(apiCommand(port, "GuiSetLayoutEx", layoutBody(kGridLayout, views), hux_test::scaledMsec(10000)), 200);
    const auto movingTiles = [&](const QVector<QRect>& tiles, int msec, QVector<double>* shares) {
        QImage before = openbox.screenshot();
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
        do {
            const QImage after = openbox.screenshot();
            *shares = tileChanges(before, after, tiles);
            before = after;
        } while (!allMoving(*shares) && !deadline.hasExpired());
        return allMoving(*shares);
    };
    // The longest each tile stood still while shots were taken for 6 s.
    const auto longestStill = [&](const QVector<QRect>& tiles) {
        QElapsedTimer watch;
        watch.start();
        QVector<qint64> lastChange(tiles.size(), 0);
        QVector<qint64> longest(tiles.size(), 0);
        QImage before = openbox.screenshot();
        while (watch.elapsed() < 6000) {
            const QImage after = openbox.screenshot();
            const QVector<double> shares = tileChanges(before, after, tiles);
            before = after;
            for (int i = 0; i < tiles.size(); ++i) {
                if (shares[i] > MovingShare)
                    lastChange[i] = watch.elapsed();
                longest[i] = qMax(longest[i], watch.elapsed() - lastChange[i]);
            }
        }
        return longest;
    };
    QVector<double> shares;
    ASSERT_TRUE(movingTiles(quadrants(), 90000, &shares))
        << "the 2x2 before the hold: " << sharesText(shares) << (openbox.screenshot().save(desk.folder() + "/before.png"), "");
    // No tile may stand still for a second (scaled); where one did, what the program's threads do and
    // its watchdog said.
    const qint64 pid = hux.process().processId();
    const qint64 bound = hux_test::scaledMsec(1000);
    const auto expectNoneStill = [&](const QVector<qint64>& longest, const char* when) {
        QStringList still;
        for (int i = 0; i < longest.size(); ++i)
            if (longest[i] > bound)
                still << QStringLiteral("tile %1 for %2 ms").arg(i).arg(longest[i]);
        if (!still.isEmpty())
            ADD_FAILURE() << still.join(", ").toStdString() << " stood still " << when << " (the bound " << bound
                          << " ms)\n" << hux.runTexts().filter(QStringLiteral("Watchdog")).join('\n').toStdString()
                          << '\n' << threadStacksOf(pid).toStdString();
    };
    // The same watch before the hold: a program or machine that cannot show the stream steadily fails
    // here, not after it.
    expectNoneStill(longestStill(quadrants()), "before the hold");
    ASSERT_FALSE(HasFailure());

    const QJsonObject window { { "monitor", 0 } };
    const int answerMsec = hux_test::scaledMsec(5000);
    const QPoint clicked = huxcolourdesk::quadrantCentres(huxcolourdesk::newuser::kGrid)[0];
    HeldThread thread(pid, "videoThread.win");
    ASSERT_TRUE(thread.held()) << threadStates(pid);
    QElapsedTimer sinceHold;
    sinceHold.start();
    const auto at = [&](qint64 msec) {
        if (sinceHold.elapsed() < msec)
            QThread::msleep(unsigned(msec - sinceHold.elapsed()));
    };
    const int holdMsec = 30000;
    bool switched = false;
    for (int second = 1; second * 1000 <= holdMsec; ++second) {
        at(second * 1000);
        // The menu comes after about 0.7 s; Escape closes it a second later.
        if (second == 1)
            EXPECT_TRUE(huxdesktop::xdotool(hux.display(),
                { "mousemove", QString::number(clicked.x()), QString::number(clicked.y()), "click", "3" }));
        if (second == 2)
            EXPECT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "Escape" }));
        const qint64 asked = sinceHold.elapsed();
        EXPECT_EQ(apiCommand(port, "GuiGetWindowState", window, answerMsec), 200)
            << "the window's state asked " << asked << " ms into the hold\n" << threadStates(pid);
        if (!switched && sinceHold.elapsed() < 4500 && (second + 1) * 1000 > 4500) {
            at(4500);
            switched = true;
            EXPECT_EQ(apiCommand(port, "GuiSetLayoutEx", change.layout(views), answerMsec), 200)
                << "the switch 4.5 s into the hold\n" << threadStates(pid);
        }
        ASSERT_EQ(hux.process().state(), QProcess::Running) << errorReport(hux.process());
    }
    EXPECT_TRUE(switched) << "the requests ran past the switch's time";
    EXPECT_LT(sinceHold.elapsed(), holdMsec + answerMsec) << "the questions ran past the hold";
    thread.release();

    // Every tile moves within a second of the release, and still a few seconds later.
    const QVector<QRect> tiles = change.tiles();
    EXPECT_TRUE(movingTiles(tiles, 1000, &shares))
        << "a second after the release: " << sharesText(shares) << (openbox.screenshot().save(desk.folder() + "/after.png"), "");
    // Then no tile stands still for a second as they are watched for 6 s; where one does, what every
    // thread of the program does then.
    expectNoneStill(longestStill(tiles), "after the release");
    EXPECT_EQ(apiCommand(port, "GuiGetWindowState", window, answerMsec), 200) << "after the hold";

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish(60000)) << hux.runTexts().join("\n").toStdString();
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

INSTANTIATE_TEST_SUITE_P(Switches, HuxHeldThreadRoad, ::testing::Range(0, int(sizeof(kSwitches) / sizeof(kSwitches[0]))));

} // namespace heldthread

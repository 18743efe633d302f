// The real hux program's video views under Xvfb with Mesa's llvmpipe at its default thread count,
// next to ffplay showing the same stream in windows of the same size AT THE SAME TIME, each side on its
// own X server, so that both share the machine's cores as they would on one desk. The stream is one of
// the local GStreamer server's shared H.264 streams at 25 a second: /bench1080 (a small ball on black,
// the default), /bars1080 (moving colour bars: more to decode), /bench2160 and /bars2160 (the same at
// 3840x2160). Rows, each measured over the given seconds once the pictures came (CPU of the whole
// process from /proc, its GUI thread and Mesa's threads by name, the load average at both ends,
// pictures shown a second per view, the resident memory of each side):
//   a  one RTSP camera (added through the program's HTTP API) in the main view at its default size,
//      against one ffplay window of that size;
//   b  the same view after the camera's server stopped (its status on the screen), ours only;
//   c  the 2x2 layout of a recording server's four cameras (the fake Kols server, added through the
//      HTTP API, serving a clip recorded from the same stream as each camera's live H.264 frames at
//      25 a second, flagged as a recorder flags the frames of the RTSP cameras it records: parsed from
//      their stream, which "keep aspect ratio" needs to fit them), against four ffplay windows of the
//      tiles' size on the RTSP stream; each camera's frames are paced from when the program asked
//      for them, so the four come apart as four cameras' do ("phases=together": at the same
//      moments, as row d's four cameras of one encoder);
//   d  the 2x2 layout of four RTSP cameras on the stream, against four ffplay windows;
//   e  the 4x4 layout of the fake Kols server's sixteen cameras, each fed a 1080p25 clip of its own
//      (made with ffmpeg: a box of its own colour moving over dark noise), against sixteen ffplay
//      windows of the tiles' size playing the same sixteen clips (the same H.264 in Matroska), looped
//      (not in the default rows);
//   f  row e on the cameras' second streams (each camera's clip at 768x432, 1 Mbit/s, as a camera
//      has a smaller stream for small views), chosen by the program's layouts' stream of a tile (its
//      default "layouts.defaultStream" 1: the program has no choice of a stream by a tile's size),
//      against sixteen ffplay windows playing the same second streams (not in the default rows).
// Both sides' pictures are counted the same way, by a library preloaded into each: ours
// (huxview_pictures.cpp) counts the program's texture uploads of camera pictures, ffplay's
// (ffplay_pictures.cpp) its SDL texture updates, each of at least 320x180. A row's ratio (ours ÷
// ffplay) is given only when both sides showed the same pictures, each within 5 % of the stream's
// rate over the same seconds; otherwise the row says "unequal". Beside the counts: each side's most
// pictures a second over any 5 s of the row (a burst of late pictures shows there above the stream's
// 25), and ffplay's own account, the stream's 25 a second less the drops its status line counts
// ("fd="), which misses the pictures it does not show when its clock falls behind the wall clock.
//
// ffplay decodes with "-flags2 +chunks": the server's key pictures are 15 slices (x264's sliced threads),
// which the RTSP demuxer hands over as packets of their own; without the flag the frame-threaded decoder
// makes a picture of each packet, 15 pictures of one time a second, and ffplay drops 14 of them as late,
// which its drop count then holds: about half of the stream's 25 pictures "dropped" that were never
// pictures, and its CPU that of decoding and showing partial ones. With the flag each picture of the
// stream is one decoded picture, as in our program, and the drops counted are real. ffplay keeps the
// packets it read while it probed the stream (about a second of pictures) for showing: a backlog that
// its clock (run up to 1 % fast while its packet queue holds more than ten) works off at a picture
// every 4 s for about a minute, so that its count over the measured seconds is 25.25 a window for a
// stream of 25.00, every picture shown once. "ffplay=nobuffer" starts it with "-fflags nobuffer",
// which keeps none of them: it then shows the stream's 25 from its fourth second on. The default is
// the anchor as its figures were first measured.
//
//   huxview_bench <label=hux program>[,<label=hux program>...] [measured seconds, default 30]
//       [rows, default "abdc"] [path of tests/support/rtsptestserver.py] [load=N]
//       [stream=mount[,mount...]] [screen=WxH] [hold=S] [profile=wizard] [aspect=keep]
//       [phases=together] [ffplay=nobuffer]
//
// "load=N" starts N busy processes at nice 0 for each row's measured seconds, from 3 s before them
// (both sides then share the cores with them, as on a machine under load; the machine is not loaded
// longer than the rows); their count goes into every row's program label, the load average at both
// ends of a row into its load column. Each ends with the bench (its parent's death
// signal) and after an hour at the latest. "stream=" names the mounts measured one after the other
// (the view's rectangle is found on the screen on a ball stream, so one goes first; another stream
// takes the rectangle found there for as many cameras; a run whose rectangle is not a view of the
// cameras asked, or with no ball stream before, is refused, and so is a row's ratio where fewer ffplay
// windows played than asked); "screen=" both X servers' size (default
// 1920x1080); "hold=S" holds our display's video thread S seconds after each row of both sides (the
// rest of the program runs on, as when that thread is late) and gives our memory before and after.
// "profile=wizard" starts our program as on a first start and answers its first-run wizard with its
// defaults (Enter on each page, through xdotool), so that the profile is the one the wizard makes;
// "aspect=keep" turns the displays' "keep aspect ratio" on (ffplay keeps the aspect; our default
// stretches the picture over the view).
//
// Several programs (the program before and after a change) are measured one after the other in the
// same run. bench/huxview_bench.sh builds the release program and this bench and runs it with the
// 16-tile display bench after it.

#include "benchutil.h"
#include "../tests/hux/huxtestkit.h"
#include "interfaces/ifframe.h"
#include "threadstacks.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QImage>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using benchutil::loadAverage;

// A preloaded counter's file, zeroed: the library maps it shared and adds to it.
bool zeroCounter(const QString& path, int bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(bytes, '\0')) == bytes;
}

// Its bytes as they are now; empty when they cannot be read.
QByteArray readCounter(const QString& path, int bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.read(bytes);
    return data.size() == bytes ? data : QByteArray();
}

// The CPU seconds of a process's threads whose name starts with the prefix ("llvmpipe").
double threadsCpuSeconds(qint64 pid, const QByteArray& prefix)
{
    double sum = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(prefix))
            sum += qMax(0.0, cpuSecondsOf(pid, tid.toLongLong()));
    }
    return sum;
}

// The processes' resident memory in MB as /proc/<pid>/status's field ("VmRSS:", "VmHWM:") tells.
double residentMegabytes(const std::vector<qint64>& pids, const QByteArray& field)
{
    double kb = 0;
    for (qint64 pid : pids) {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(field))
                kb += line.mid(field.size()).trimmed().split(' ').value(0).toDouble();
    }
    return kb / 1024.0;
}

// Runs while a side waits or is measured (the recorder row feeds the cameras that ask meanwhile).
std::function<void()> g_between;

void spin(int msec)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msec) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (g_between)
            g_between();
        QThread::msleep(20);
    }
}

// A side's processes and how many pictures they have shown so far (-1 when not counted).
struct Side
{
    std::vector<qint64> pids;
    std::function<double()> pictures;
    // ffplay's own account of its pictures (the stream's less its drops); unset for ours.
    std::function<double()> account;
    int views = 1;
};

struct Figures
{
    bool ok = false;
    double seconds = 0, cpu = 0, gui = 0, mesa = 0, loadBefore = 0, loadAfter = 0;
    // Pictures shown a second per view, counted, and as the side's own account tells; -1 when none.
    double pictures = -1;
    double account = -1;
    // The most pictures a second per view over any 5 s of the row (-1 when not counted).
    double most5s = -1;
    // Resident memory of the side's processes at the row's end, and their peaks, in MB.
    double rss = 0, peak = 0;
};

// Measures the sides over the same seconds (their whole CPU; each side's first process's GUI thread
// and Mesa threads; their pictures shown).
std::vector<Figures> measure(const std::vector<Side>& sides, int seconds)
{
    const auto total = [](const Side& side) {
        double sum = 0;
        for (qint64 pid : side.pids)
            sum += qMax(0.0, cpuSecondsOf(pid));
        return sum;
    };
    struct Start
    {
        double cpu, gui, mesa, pictures, account;
    };
    std::vector<Figures> figures(sides.size());
    std::vector<Start> starts;
    const double load = loadAverage();
    for (const Side& side : sides) {
        const qint64 first = side.pids.front();
        starts.push_back({ total(side), cpuSecondsOf(first, first), threadsCpuSeconds(first, "llvmpipe"),
            side.pictures ? side.pictures() : -1, side.account ? side.account() : -1 });
    }
    // Each side's count every second, for its most pictures over any 5 s of the row.
    std::vector<std::vector<double>> samples(sides.size());
    const auto sample = [&] {
        for (size_t i = 0; i < sides.size(); ++i)
            samples[i].push_back(sides[i].pictures ? sides[i].pictures() : -1);
    };
    QElapsedTimer timer;
    timer.start();
    sample();
    for (int second = 1; second <= seconds; ++second) {
        spin(int(qMax<qint64>(0, second * 1000 - timer.elapsed())));
        sample();
    }
    const double elapsed = double(timer.elapsed()) / 1000.0;
    const double loadAfter = loadAverage();
    for (size_t i = 0; i < sides.size(); ++i) {
        const std::vector<double>& s = samples[i];
        for (size_t k = 0; k + 5 < s.size(); ++k)
            if (s[k] >= 0 && s[k + 5] >= 0)
                figures[i].most5s = qMax(figures[i].most5s, (s[k + 5] - s[k]) / 5.0 / sides[i].views);
    }
    for (size_t i = 0; i < sides.size(); ++i) {
        const Side& side = sides[i];
        const qint64 first = side.pids.front();
        Figures& f = figures[i];
        f.seconds = elapsed;
        f.cpu = (total(side) - starts[i].cpu) / elapsed;
        f.gui = (cpuSecondsOf(first, first) - starts[i].gui) / elapsed;
        f.mesa = (threadsCpuSeconds(first, "llvmpipe") - starts[i].mesa) / elapsed;
        if (side.pictures && starts[i].pictures >= 0)
            f.pictures = (side.pictures() - starts[i].pictures) / elapsed / side.views;
        if (side.account && starts[i].account >= 0)
            f.account = (side.account() - starts[i].account) / elapsed / side.views;
        f.loadBefore = load;
        f.loadAfter = loadAfter;
        f.rss = residentMegabytes(side.pids, "VmRSS:");
        f.peak = residentMegabytes(side.pids, "VmHWM:");
        f.ok = f.cpu >= 0;
    }
    return figures;
}

// Holds the process's threads whose name starts with the prefix for the seconds (ptrace's interrupt
// of each; the other threads run on), as a display thread that is late; false when none was held.
bool holdThreads(qint64 pid, const QByteArray& prefix, int seconds)
{
    std::vector<pid_t> held;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(prefix))
            continue;
        const pid_t t = pid_t(tid.toLongLong());
        if (ptrace(PTRACE_SEIZE, t, nullptr, nullptr) != 0)
            continue;
        if (ptrace(PTRACE_INTERRUPT, t, nullptr, nullptr) == 0)
            waitpid(t, nullptr, __WALL);
        held.push_back(t);
    }
    spin(seconds * 1000);
    for (pid_t t : held)
        ptrace(PTRACE_DETACH, t, nullptr, nullptr);
    return !held.empty();
}

QString g_label;

// N processes that spin at nice 0 from start until stopped, the bench ends, or an hour has passed.
class Burners
{
public:
    explicit Burners(int count)
        : m_count(count)
    {
    }
    void start()
    {
        const pid_t parent = getpid();
        for (int i = int(m_pids.size()); i < m_count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                alarm(3600);
                setpriority(PRIO_PROCESS, 0, 0);
                volatile unsigned long spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    // An early return of the bench: killed; the bench's own end reaps them.
    ~Burners()
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
    }
    Burners(const Burners&) = delete;
    Burners& operator=(const Burners&) = delete;
    void stop()
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
        m_pids.clear();
    }
    int count() const { return m_count; }

private:
    int m_count;
    std::vector<pid_t> m_pids;
};

// Seconds the busy processes run before a row's measured seconds, so that both sides have met them.
constexpr int LoadLeadSeconds = 3;

// The stream's pictures a second, and how far a side's may be from it for a ratio to count.
constexpr double StreamRate = 25.0;
constexpr double EqualWithin = 0.05;

bool showsTheStream(const Figures& f)
{
    return f.ok && f.pictures >= 0 && qAbs(f.pictures - StreamRate) <= EqualWithin * StreamRate;
}

// Ours ÷ ffplay when both sides showed the stream's pictures over the same seconds, else "unequal" with
// both rates.
QString ratio(const Figures& ours, const Figures& theirs)
{
    if (!ours.ok || !theirs.ok || theirs.cpu <= 0)
        return QStringLiteral("—");
    if (!showsTheStream(ours) || !showsTheStream(theirs))
        return QStringLiteral("unequal (%1 / %2 a second)")
            .arg(ours.pictures, 0, 'f', 1)
            .arg(theirs.pictures, 0, 'f', 1);
    return QString::number(ours.cpu / theirs.cpu, 'f', 2);
}

void row(const char* name, const char* side, const Figures& f, const QString& size, const QString& ratioText = {})
{
    if (!f.ok) {
        printf("| %s | %s | %s | — | no figures | | | | | | | | |\n", qPrintable(g_label), name, side);
        return;
    }
    const QString pictures = f.pictures >= 0 ? QString::number(f.pictures, 'f', 1) : QStringLiteral("—");
    const QString account = f.account >= 0 ? QString::number(f.account, 'f', 1) : QString();
    const QString most = f.most5s >= 0 ? QString::number(f.most5s, 'f', 1) : QStringLiteral("—");
    printf("| %s | %s | %s | %.1f → %.1f | %.1f | %.1f | %.1f | %s | %s | %s | %.0f (%.0f) | %s | %s |\n",
        qPrintable(g_label), name, side, f.loadBefore, f.loadAfter, 100 * f.cpu, 100 * f.gui, 100 * f.mesa,
        qPrintable(pictures), qPrintable(most), qPrintable(account), f.rss, f.peak, qPrintable(size),
        qPrintable(ratioText));
    fflush(stdout);
}

// A screenshot of the X display (ImageMagick's import); null when it failed.
QImage screenshot(const QString& display)
{
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    import.setProcessEnvironment(env);
    import.start(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-") });
    if (!import.waitForFinished(30000))
        import.kill();
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

// The main view's rectangle (of a layout, its largest tile): the longest dark run across the
// screen's middle rows and columns (the test stream is a small ball on black).
QRect viewRect(const QImage& shot)
{
    if (shot.isNull())
        return QRect();
    const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 24; };
    const auto longest = [](int n, auto isDark, int* from) {
        int best = 0, run = 0;
        for (int i = 0; i < n; ++i) {
            run = isDark(i) ? run + 1 : 0;
            if (run > best) {
                best = run;
                *from = i - run + 1;
            }
        }
        return best;
    };
    int x = 0, w = 0;
    for (int y : { shot.height() / 3, shot.height() / 2, 2 * shot.height() / 3 }) {
        int from = 0;
        const int run = longest(
            shot.width(), [&](int i) { return dark(i, y); }, &from);
        if (run > w) {
            w = run;
            x = from;
        }
    }
    int y = 0, h = 0;
    for (int c : { x + w / 3, x + w / 2, x + 2 * w / 3 }) {
        int from = 0;
        const int run = longest(
            shot.height(), [&](int i) { return dark(c, i); }, &from);
        if (run > h) {
            h = run;
            y = from;
        }
    }
    return QRect(x, y, w, h);
}

class Bench
{
public:
    Bench(const QString& program, const QString& script, int seconds)
        : m_program(program)
        , m_script(script)
        , m_seconds(seconds)
    {
    }

    bool startServer()
    {
        m_port = quint16(freePort());
        m_server = std::make_unique<QProcess>();
        // In a session of its own, so that the busy processes of "load=N" (in the bench's session,
        // where the kernel's autogroups weigh them against both sides thread by thread) leave the
        // encoder its share: both sides are then fed the stream's 25 pictures a second.
        m_server->start(QStringLiteral("setsid"),
            { QStringLiteral("/usr/bin/python3"), m_script, QString::number(m_port), QStringLiteral("--bench") });
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20000 && !m_server->readAllStandardOutput().contains("READY"))
            m_server->waitForReadyRead(200);
        // One client keeps the server's shared encoder running between the sides.
        m_keeper = std::make_unique<QProcess>();
        m_keeper->start(QStringLiteral("ffmpeg"),
            { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-rtsp_transport"),
                QStringLiteral("tcp"), QStringLiteral("-i"), url(), QStringLiteral("-c"),
                QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") });
        spin(3000);
        return m_keeper->state() == QProcess::Running;
    }
    void stopServer()
    {
        for (auto* p : { m_keeper.get(), m_server.get() }) {
            if (!p)
                continue;
            p->kill();
            p->waitForFinished(10000);
        }
    }
    QString url() const { return QStringLiteral("rtsp://127.0.0.1:%1/%2").arg(m_port).arg(m_mount); }
    // The server's mount both sides show, and the screens' size; set before the server starts.
    void setStream(const QString& mount, const QString& screen)
    {
        m_mount = mount;
        m_screen = screen;
        m_clip.clear();
        m_ffplayX.reset();
    }
    // The bench's own streams are a small ball on black, where the view is found on the screen.
    bool darkStream() const { return m_mount.startsWith(QLatin1String("bench")); }

    // The program with `cameras` RTSP cameras of the stream, shown in its main view (one camera
    // alone, else a 2x2 layout); the view's rectangle once the pictures came.
    bool startOurs(int cameras, QRect* view)
    {
        if (!startProgram())
            return false;
        const int http = m_http;
        QStringList views;
        QDeadlineTimer deadline(120000);
        for (int i = 0; i < cameras; ++i) {
            const QJsonObject stream1 { { "uri", QLatin1Char('/') + m_mount }, { "port", m_port }, { "transport", 1 } };
            const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
            const QJsonObject config { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
                { "stream1", stream1 }, { "stream2", none }, { "stream3", none }, { "enabled", true },
                { "checkVisibility", false }, { "debugTrace", false }, { "keepAlive", 0 },
                { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
            const QByteArray body
                = QJsonDocument(QJsonObject { { "config", config } }).toJson(QJsonDocument::Compact);
            QString id;
            while (id.isEmpty() && !deadline.hasExpired()) {
                id = QJsonDocument::fromJson(post(http, "RtspAddCamera", body))
                         .object()
                         .value("hardwareId")
                         .toString();
                if (id.isEmpty())
                    spin(200);
            }
            int channel = -1;
            while (!id.isEmpty() && channel < 0 && !deadline.hasExpired()) {
                channel = rtspVideoChannels(http).value(id, -1);
                if (channel < 0)
                    spin(100);
            }
            if (channel < 0)
                return false;
            views << QStringLiteral("video..live..0..hux..%1").arg(channel);
        }
        if (cameras == 1)
            showLayout(views[0], QStringList());
        else
            showLayout(QStringLiteral("layout.grid2x2c4.benchremoteWindow"), views);
        if (!m_hux->waitFor(QStringLiteral("Connected to network camera."), 60000, cameras))
            return false;
        // The first pictures decoded and on the screen, the areas faded in.
        spin(5000);
        *view = foundView(cameras);
        return !view->isEmpty();
    }
    // The view's rectangle on the screen (of a layout, a tile), found on the bench's own stream; on
    // another stream the one found there for as many cameras (the same layout on the same screen),
    // so that the bench's own stream goes first. Null when none was found there, or when what was
    // found is not the view asked (a ball-less stream's screen gives any dark run, e.g. 2x1080).
    QRect foundView(int cameras)
    {
        if (darkStream())
            m_found[cameras] = viewRect(screenshot(m_hux->display()));
        const QRect found = m_found.value(cameras);
        if (!fitsLayout(found, cameras)) {
            fprintf(stderr, "refused: the view found for %s is %dx%d, not a view of %d camera(s) on %s%s\n",
                qPrintable(m_mount), found.width(), found.height(), cameras, qPrintable(m_screen),
                darkStream() ? "" : " (a ball stream, e.g. bench1080, goes before it in stream=)");
            return QRect();
        }
        return found;
    }
    // A view of one camera takes at least half of the screen's each side; a 2x2's tile between a
    // quarter and a half of them.
    bool fitsLayout(const QRect& view, int cameras) const
    {
        const QStringList sides = m_screen.split(QLatin1Char('x'));
        const int w = sides.value(0).toInt(), h = sides.value(1).toInt();
        if (view.isEmpty() || w <= 0 || h <= 0 || !QRect(0, 0, w, h).contains(view))
            return false;
        const auto within = [](int side, int of, int lowDivisor, int highDivisor) {
            return side * lowDivisor >= of && side * highDivisor <= of;
        };
        const int low = cameras == 1 ? 2 : cameras == 4 ? 4 : 8, high = low / 2;
        return within(view.width(), w, low, high) && within(view.height(), h, low, high);
    }
    // Ten seconds of 1080p25 H.264 for each of count cameras, each its own: a box of its own colour
    // moving its own way over dark noise (dark, so that the tiles are found on the screen; the noise
    // gives the encoder 2 to 3 Mbit/s to spend), a key picture a second with its parameter sets, as
    // the server's stream; and the camera's second stream, as a camera has one for small views: the
    // same pictures at 768x432 and 1 Mbit/s (a size the recorder's format code, in 16-pixel units,
    // carries as it is). Made once, four cameras at a time.
    bool makeClips(int count)
    {
        static const char* const colours[] = { "0xff4040", "0x40ff40", "0x4040ff", "0xffff40", "0x40ffff", "0xff40ff",
            "0xffa040", "0xffffff", "0xa040ff", "0x40a0ff", "0xa0ff40", "0xff40a0", "0x40ffa0", "0xc0c0c0", "0xff8080",
            "0x80ff80" };
        for (int from = int(m_playerClips.size()); from < count; from += 4) {
            std::vector<std::unique_ptr<QProcess>> running;
            for (int i = from; i < qMin(count, from + 4); ++i) {
                const QString file = m_folder.filePath(QStringLiteral("camera%1.mkv").arg(i));
                const QString graph = QStringLiteral("color=c=black:s=1920x1080:r=25:d=10,noise=alls=12:allf=t,"
                                                     "drawbox=x='mod(%1*t+%2\\,1800)':y='mod(%3*t+%4\\,960)':w=120:"
                                                     "h=120:color=%5:t=fill")
                                          .arg(150 + 20 * i)
                                          .arg(113 * i)
                                          .arg(90 + 13 * i)
                                          .arg(61 * i)
                                          .arg(QLatin1String(colours[i % 16]));
                const QString second = QString(file).replace(QStringLiteral(".mkv"), QStringLiteral("-second.mkv"));
                for (const bool small : { false, true }) {
                    const QString rate = small ? QStringLiteral("1M") : QStringLiteral("4M");
                    auto ffmpeg = std::make_unique<QProcess>();
                    ffmpeg->start(QStringLiteral("ffmpeg"),
                        { "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            small ? graph + QStringLiteral(",scale=768:432") : graph, "-c:v", "libx264", "-preset",
                            "veryfast", "-b:v", rate, "-maxrate", rate, "-bufsize", rate, "-g", "25", "-keyint_min",
                            "25", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-x264-params", "repeat-headers=1",
                            small ? second : file });
                    running.push_back(std::move(ffmpeg));
                }
                m_playerClips << file;
                m_secondPlayerClips << second;
            }
            for (auto& ffmpeg : running)
                if (!ffmpeg->waitForFinished(180000) || ffmpeg->exitCode() != 0)
                    return false;
        }
        // ffplay plays the Matroska files (raw H.264 carries no times, and ffplay then showed about
        // two of its 25 pictures a second); the recorder sends the same pictures, as raw H.264.
        for (int i = int(m_clips.size()); i < int(m_playerClips.size()); ++i) {
            for (const bool small : { false, true }) {
                const QString mkv = small ? m_secondPlayerClips[i] : m_playerClips[i];
                const QString raw = QString(mkv).replace(QStringLiteral(".mkv"), QStringLiteral(".h264"));
                QProcess ffmpeg;
                ffmpeg.start(QStringLiteral("ffmpeg"), { "-loglevel", "error", "-y", "-i", mkv, "-c", "copy", "-f", "h264", raw });
                if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
                    return false;
                (small ? m_secondClips : m_clips) << raw;
            }
        }
        for (const QString& clip : m_clips + m_secondClips)
            if (QFileInfo(clip).size() < 100000)
                return false;
        return true;
    }
    // The players' clips of the cameras' first or second streams.
    const QStringList& playerClips(int stream = 0) const { return stream == 1 ? m_secondPlayerClips : m_playerClips; }
    // The program with the fake recording server's four cameras in its 2x2 layout, each live
    // session that asks for video fed the clip as the camera's H.264 frames; with sixteen, its
    // sixteen cameras in the 4x4 layout, each fed a clip of its own (makeClips); the view's
    // rectangle (a tile) once the pictures came. With stream 1 every tile of the program's layouts
    // shows its camera's second stream (the layouts' stream of a tile, here their default for every
    // tile: the option "layouts.defaultStream"), and a session that asks for a camera's second
    // stream is fed that camera's second clip; a run where any camera is fed another stream than
    // the one asked is refused.
    bool startRecorder(QRect* view, int cameras = 4, int stream = 0)
    {
        if (cameras == 16 ? !makeClips(16) : !recordClip())
            return false;
        m_fake = std::make_unique<FakeKolsServer>();
        if (!m_fake->start())
            return false;
        m_fake->configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", (1 << cameras) - 1 } });
        if (!startProgram(stream == 1 ? QStringList { "-layouts.defaultStream", "1" } : QStringList()))
            return false;
        if (!addFakeKolsServer(m_http, *m_fake, QStringLiteral("Bench"), QDeadlineTimer(60000)))
            return false;
        QStringList views;
        for (int camera = 0; camera < cameras; ++camera)
            views << QStringLiteral("video..live..0..kols.001..%1").arg(camera);
        showLayout(cameras == 16 ? QStringLiteral("layout.grid4x4c16.benchremoteWindow")
                                 : QStringLiteral("layout.grid2x2c4.benchremoteWindow"),
            views);
        const QStringList clips = cameras == 16 ? m_clips : QStringList();
        const QStringList seconds = cameras == 16 ? m_secondClips : QStringList();
        // A camera stream's session names its camera and stream by the records it sends after its
        // login (FakeKolsServer::liveStream) and is fed that stream; a second-stream record that
        // comes after the feed began switches it to the second stream, as a recorder does. The
        // server's own main socket (the cameras' previews) is not fed: nothing shows it once a
        // tile's stream has its first picture. A socket is looked at until it is fed its second
        // stream or has been fed its first for two seconds.
        QHash<int, int> fedWith;
        QHash<int, qint64> fedAt;
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        g_between = [this, fedWith, fedAt, clock, clips, seconds]() mutable {
            m_fake->poll();
            for (int socket : m_fake->sockets(QStringLiteral("main"))) {
                const int was = fedWith.value(socket, -1);
                if (was == 1 || (was == 0 && clock->elapsed() - fedAt.value(socket) > 2000))
                    continue;
                int camera = 0, asked = 0;
                if (!m_fake->liveStream(socket, &camera, &asked) || asked == was)
                    continue;
                fedWith[socket] = asked;
                fedAt[socket] = clock->elapsed();
                m_fedCameras[camera] = asked;
                const bool second = asked == 1 && !seconds.isEmpty();
                const QSize size = second ? QSize(768, 432) : QSize(1920, 1080);
                m_fake->command({ { "cmd", "frames" }, { "sock", socket },
                    { "file", second ? seconds.value(camera) : clips.isEmpty() ? m_clip : clips.value(camera) },
                    { "format", "h264" }, { "camera", camera },
                    { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoH264, size.width(), size.height())) },
                    { "interval_ms", 40 }, { "count", 1000000 }, { "flags", IfFrameMeta::Parsed },
                    { "align_ms", m_inPhase ? 40 : 0 } });
            }
        };
        QElapsedTimer wait;
        wait.start();
        while (m_fedCameras.size() < cameras && wait.elapsed() < 60000)
            spin(200);
        if (m_fedCameras.size() < cameras)
            return false;
        // Any late second-stream record in, then every camera on the stream asked.
        spin(2500);
        for (auto it = m_fedCameras.cbegin(); it != m_fedCameras.cend(); ++it)
            if (it.value() != stream) {
                fprintf(stderr, "refused: camera %d asked for its stream %d, not %d\n", it.key() + 1, it.value() + 1,
                    stream + 1);
                return false;
            }
        // The first pictures decoded and on the screen, the areas faded in.
        spin(5000);
        if (cameras == 16) {
            // The clips are dark: the tile is found on them whatever the stream.
            m_found[16] = viewRect(screenshot(m_hux->display()));
            *view = fitsLayout(m_found[16], 16) ? m_found[16] : QRect();
            if (view->isEmpty())
                fprintf(stderr, "refused: the tile found is %dx%d, not one of a 4x4\n", m_found[16].width(),
                    m_found[16].height());
            return !view->isEmpty();
        }
        *view = foundView(4);
        return !view->isEmpty();
    }
    int fedCameras() const { return m_fedCameras.size(); }
    // The program under its own Xvfb with the HTTP API on, llvmpipe at Mesa's default thread count
    // (as on a user's machine without a graphics driver), with options of its command line after
    // the bench's own.
    bool startProgram(const QStringList& options = QStringList())
    {
        m_hux = std::make_unique<HuxRun>(m_program, QString(), QStringList { m_screen });
        m_http = freePort();
        enableHttpApi(m_hux->path(), m_http);
        withoutAdministratorTip(m_hux->settingsPath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_glx"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.remove(QStringLiteral("LP_NUM_THREADS"));
        // The picture counter, zeroed for this run.
        m_counts = m_folder.filePath(QStringLiteral("pictures"));
        if (!zeroCounter(m_counts, 16))
            return false;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HUXVIEW_PICTURES_LIB));
        env.insert(QStringLiteral("HUX_BENCH_PICTURES"), m_counts);
        {
            QSettings ini(m_hux->settingsPath() + QStringLiteral("/hux.ini"), QSettings::IniFormat);
            if (m_keepAspect)
                ini.setValue(QStringLiteral("videoSettings/keepAspectRatio"), true);
            // A first start: the wizard comes before the main window.
            if (m_wizard)
                ini.remove(QStringLiteral("wizardSettings/showWizard"));
        }
        if (!m_hux->start(QStringList { "-s", "1", "-debug.Hux.testConfig", "1" } + options, env))
            return false;
        return !m_wizard || throughWizard();
    }
    // The first-run wizard answered as a new user would, with its defaults: Enter on each page
    // until it closes (its profile then saved as it saves one).
    bool throughWizard()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_hux->display());
        const auto xdotool = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("xdotool"), args);
            if (!p.waitForFinished(10000))
                p.kill();
            return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        };
        bool seen = false;
        for (int i = 0; i < 90; ++i) {
            const QString window = xdotool({ "search", "--name", "Hux wizard" }).split('\n').value(0);
            if (window.isEmpty()) {
                if (seen)
                    return true;
                spin(1000);
                continue;
            }
            seen = true;
            xdotool({ "windowfocus", "--sync", window });
            xdotool({ "key", "--window", window, "Return" });
            spin(1000);
        }
        return false;
    }
    void setProfile(bool wizard, bool keepAspect, bool inPhase)
    {
        m_wizard = wizard;
        m_keepAspect = keepAspect;
        m_inPhase = inPhase;
    }
    void setFfplayNoBuffer(bool noBuffer) { m_ffplayNoBuffer = noBuffer; }
    // The main window shows a view alone (no views) or a layout with its views. A layout id of the
    // program's 2x2 grid as a remote controller names one (a made-up id of the catalogue's form is
    // refused).
    void showLayout(const QString& id, const QStringList& views)
    {
        const QJsonObject layout { { "monitor", 0 },
            { "layout",
                QJsonObject { { "id", id }, { "views", QJsonArray::fromStringList(views) },
                    { "gridRects", QJsonArray() } } } };
        apiCall(m_http, QStringLiteral("object.api"), QStringLiteral("GuiSetLayoutEx"),
            QJsonDocument(layout).toJson(QJsonDocument::Compact));
    }
    // Ten seconds of the RTSP stream as a raw H.264 file, made once. Its parameter sets come again
    // before every slice of a key picture, as the server's payloader sends them.
    bool recordClip()
    {
        if (!m_clip.isEmpty())
            return true;
        const QString file = m_folder.filePath(m_mount + QStringLiteral(".h264"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), { "-loglevel", "error", "-y", "-rtsp_transport", "tcp", "-i", url(),
            "-t", "10", "-an", "-c:v", "copy", "-f", "h264", file });
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || QFileInfo(file).size() < 100000)
            return false;
        m_clip = file;
        return true;
    }
    // Our side: the program's process and the pictures the preloaded counter saw (a picture is one
    // RGBA upload or three plane uploads).
    Side ours(int views) const
    {
        Side side;
        side.pids = { m_hux->process().processId() };
        side.views = views;
        const QString file = m_counts;
        side.pictures = [file] {
            const QByteArray bytes = readCounter(file, 16);
            if (bytes.isEmpty())
                return -1.0;
            const double rgba = double(qFromLittleEndian<quint64>(bytes.constData()));
            const double planes = double(qFromLittleEndian<quint64>(bytes.constData() + 8));
            return rgba + planes / 3;
        };
        return side;
    }
    void stopOurs()
    {
        g_between = nullptr;
        m_hux->signal(SIGTERM);
        if (!m_hux->finish(30000))
            m_hux->process().kill();
        m_hux->finish(10000);
        m_hux.reset();
        m_fake.reset();
        m_fedCameras.clear();
    }

    // ffplay windows of the size tiling the screen from the top left, on an X server of their own;
    // their side once they play. Its pictures are counted as ours are, by a library preloaded into
    // every player (ffplay_pictures.cpp: its texture updates of at least 320x180); the stream's 25 a
    // second less the drops each window's status line counts is kept beside them as ffplay's own
    // account (it misses the pictures not shown when its clock falls behind the wall clock).
    Side startFfplay(int windows, const QSize& size, const QStringList& files = QStringList())
    {
        if (!m_ffplayX)
            m_ffplayX = std::make_unique<XvfbServer>(QStringList { m_screen });
        QProcessEnvironment env = m_ffplayX->environment();
        env.remove(QStringLiteral("LP_NUM_THREADS"));
        m_ffplayCounts = m_folder.filePath(QStringLiteral("ffplay-pictures"));
        Side side;
        if (!zeroCounter(m_ffplayCounts, 8))
            return side;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FFPLAY_PICTURES_LIB));
        env.insert(QStringLiteral("FFPLAY_BENCH_PICTURES"), m_ffplayCounts);
        const int columns = windows == 1 ? 1 : windows == 16 ? 4 : 2;
        side.views = windows;
        for (int i = 0; i < windows; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            // A file (a camera's clip) is looped.
            QStringList args { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-stats"),
                QStringLiteral("-an"), QStringLiteral("-flags2"), QStringLiteral("+chunks") };
            if (files.isEmpty())
                args << QStringLiteral("-rtsp_transport") << QStringLiteral("tcp");
            else
                args << QStringLiteral("-loop") << QStringLiteral("0");
            if (m_ffplayNoBuffer)
                args << QStringLiteral("-fflags") << QStringLiteral("nobuffer");
            args << QStringLiteral("-x") << QString::number(size.width()) << QStringLiteral("-y")
                 << QString::number(size.height()) << QStringLiteral("-left") << QString::number((i % columns) * size.width())
                 << QStringLiteral("-top") << QString::number((i / columns) * size.height()) << QStringLiteral("-noborder")
                 << (files.isEmpty() ? url() : files.value(i));
            p->start(QStringLiteral("ffplay"), args);
            p->waitForStarted(10000);
            side.pids.push_back(p->processId());
            m_players.push_back(std::move(p));
        }
        const QString file = m_ffplayCounts;
        side.pictures = [file] {
            const QByteArray bytes = readCounter(file, 8);
            return bytes.isEmpty() ? -1.0 : double(qFromLittleEndian<quint64>(bytes.constData()));
        };
        m_drops.assign(size_t(windows), 0);
        QElapsedTimer* clock = &m_ffplayClock;
        clock->start();
        side.account = [this, windows, clock] {
            double drops = 0;
            for (size_t i = 0; i < m_players.size(); ++i) {
                const QByteArray text = m_players[i]->readAllStandardError();
                const int at = text.lastIndexOf("fd=");
                if (at >= 0)
                    m_drops[i] = text.mid(at + 3, 8).trimmed().split(' ').value(0).toLongLong();
                drops += double(m_drops[i]);
            }
            return StreamRate * windows * double(clock->elapsed()) / 1000.0 - drops;
        };
        // Connected, probed and playing.
        spin(10000);
        return side;
    }
    int ffplayPlaying() const
    {
        return int(std::count_if(m_players.cbegin(), m_players.cend(),
            [](const std::unique_ptr<QProcess>& p) { return p->state() == QProcess::Running; }));
    }
    void stopFfplay()
    {
        for (auto& p : m_players) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
        m_players.clear();
    }

    int seconds() const { return m_seconds; }
    void setProgram(const QString& program) { m_program = program; }

private:
    QString m_program;
    QString m_script;
    int m_seconds;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_keeper;
    std::unique_ptr<HuxRun> m_hux;
    int m_http = 0;
    QTemporaryDir m_folder;
    QString m_clip;
    QStringList m_clips;
    QStringList m_playerClips;
    QStringList m_secondClips;
    QStringList m_secondPlayerClips;
    std::unique_ptr<FakeKolsServer> m_fake;
    // The stream each camera's session was fed (0 its first, 1 its second).
    QMap<int, int> m_fedCameras;
    // The preloaded counters' files of the program's run and of the players.
    QString m_counts;
    QString m_ffplayCounts;
    std::unique_ptr<XvfbServer> m_ffplayX;
    QString m_mount = QStringLiteral("bench1080");
    QMap<int, QRect> m_found;
    bool m_wizard = false;
    bool m_keepAspect = false;
    bool m_inPhase = false;
    bool m_ffplayNoBuffer = false;
    QString m_screen = QStringLiteral("1920x1080");
    std::vector<std::unique_ptr<QProcess>> m_players;
    std::vector<qint64> m_drops;
    QElapsedTimer m_ffplayClock;
};

QString sizeText(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: huxview_bench <label=hux program>[,...] [seconds] [rows] [rtsptestserver.py] "
                        "[load=N] [stream=mount[,mount...]] [screen=WxH] [hold=S] [profile=wizard] [aspect=keep] "
                        "[phases=together] [ffplay=nobuffer]\n");
        return 2;
    }
    // "load=N", "stream=", "screen=" and "hold=" may stand anywhere after the programs; the other
    // arguments keep their places.
    int burners = 0, hold = 0;
    bool wizard = false, keepAspect = false, inPhase = false, ffplayNoBuffer = false;
    QStringList streams { QStringLiteral("bench1080") };
    QString screen = QStringLiteral("1920x1080");
    std::vector<char*> args { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (i > 1 && arg.startsWith(QLatin1String("load=")))
            burners = qBound(0, arg.mid(5).toInt(), 256);
        else if (i > 1 && arg.startsWith(QLatin1String("hold=")))
            hold = qBound(0, arg.mid(5).toInt(), 60);
        else if (i > 1 && arg.startsWith(QLatin1String("stream=")))
            streams = arg.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (i > 1 && arg.startsWith(QLatin1String("screen=")))
            screen = arg.mid(7);
        else if (i > 1 && arg == QLatin1String("profile=wizard"))
            wizard = true;
        else if (i > 1 && arg == QLatin1String("aspect=keep"))
            keepAspect = true;
        else if (i > 1 && arg == QLatin1String("phases=together"))
            inPhase = true;
        else if (i > 1 && arg == QLatin1String("ffplay=nobuffer"))
            ffplayNoBuffer = true;
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();
    QList<QPair<QString, QString>> programs;
    for (const QString& entry : QString::fromLocal8Bit(argv[1]).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int equals = entry.indexOf(QLatin1Char('='));
        programs.append(equals > 0 ? qMakePair(entry.left(equals), entry.mid(equals + 1))
                                   : qMakePair(QStringLiteral("ours"), entry));
    }
    const int seconds = argc > 2 ? qMax(5, atoi(argv[2])) : 30;
    const QByteArray rows = argc > 3 ? QByteArray(argv[3]) : QByteArray("abdc");
    const QString script = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral(RTSP_SERVER_SCRIPT);
    if (streams.isEmpty() || !QRegularExpression(QStringLiteral("^[0-9]{3,5}x[0-9]{3,5}$")).match(screen).hasMatch()) {
        fprintf(stderr, "no stream, or a screen not of the form WxH\n");
        return 2;
    }
    Burners load(burners);
    Bench bench(programs.value(0).second, script, seconds);
    bench.setProfile(wizard, keepAspect, inPhase);
    bench.setFfplayNoBuffer(ffplayNoBuffer);
    printf("The real program and ffplay at the same time, each on its own Xvfb %sx24, on the test server's "
           "H.264 streams (%s) at 25 fps over TCP, %d s measured, %ld cores, llvmpipe at its default thread "
           "count. CPU in %% of a core; pictures shown a second per view (the stream has 25), counted on both "
           "sides by preloaded counters of the texture uploads, their most over any 5 s, and ffplay's own "
           "account (the stream's 25 less its drops); resident memory of each side at the row's end (its "
           "peak); a ratio only where both sides showed within 5 %% of the stream's 25 a second. %d busy "
           "processes at nice 0 for each row's measured seconds, from %d s before them.\n\n",
        qPrintable(screen), qPrintable(streams.join(QStringLiteral(", "))), seconds, sysconf(_SC_NPROCESSORS_ONLN),
        load.count(), LoadLeadSeconds);
    printf("| Program | Row | Side | Load (start → end) | Process | GUI thread | llvmpipe threads | Pictures a second "
           "| Most in 5 s | ffplay's own account | RSS MB (peak) | Size | Ours ÷ ffplay |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    fflush(stdout);
    bool ok = true;
    // A row's measurement with the busy processes of "load=N" beside it, from a few seconds before.
    const auto loaded = [&](const std::function<std::vector<Figures>()>& measured) {
        if (load.count() == 0)
            return measured();
        load.start();
        spin(LoadLeadSeconds * 1000);
        const std::vector<Figures> figures = measured();
        load.stop();
        return figures;
    };
    // Ours and the ffplay side measured over the same seconds; then, with "hold=S", our video
    // thread held that long (the rest of the program runs on) and our memory after it.
    const auto both = [&](const char* name, int views, const QSize& size, const QString& sizeText,
                          const QStringList& files = QStringList()) {
        const Side theirs = bench.startFfplay(views, size, files);
        const std::vector<Figures> f = loaded([&] { return measure({ bench.ours(views), theirs }, seconds); });
        // Each window asked still playing: a player that ended leaves fewer pictures than counted for.
        const int playing = bench.ffplayPlaying();
        bench.stopFfplay();
        row(name, "ours", f[0], sizeText,
            playing == views ? ratio(f[0], f[1])
                             : QStringLiteral("refused: %1 of %2 ffplay windows played").arg(playing).arg(views));
        row(name, views == 1 ? "ffplay, one window" : views == 4 ? "ffplay, four windows" : "ffplay, sixteen windows",
            f[1], sizeText);
        ok = ok && f[0].ok && f[1].ok;
        if (hold > 0) {
            const std::vector<qint64> pids = bench.ours(views).pids;
            const double before = residentMegabytes(pids, "VmRSS:");
            const bool held = holdThreads(pids.front(), "videoThread", hold);
            printf("| %s | %s, the video thread held %d s | ours | | | | | | | | %s%.0f → %.0f (%.0f) | %s | |\n",
                qPrintable(g_label), name, hold, held ? "" : "not held: ", before, residentMegabytes(pids, "VmRSS:"),
                residentMegabytes(pids, "VmHWM:"), qPrintable(sizeText));
            fflush(stdout);
            // Caught up again before the next row.
            spin(5000);
        }
    };
    for (const QString& stream : streams) {
        bench.setStream(stream, screen);
        if (!bench.startServer()) {
            fprintf(stderr, "the RTSP test server did not start\n");
            return 1;
        }
        for (const auto& program : programs) {
            g_label = program.first;
            if (streams.size() > 1 || stream != QLatin1String("bench1080"))
                g_label += QStringLiteral(", ") + stream;
            if (wizard)
                g_label += QStringLiteral(", the wizard's profile");
            if (keepAspect)
                g_label += QStringLiteral(", keep aspect");
            if (inPhase)
                g_label += QStringLiteral(", the recorder's four in phase");
            if (ffplayNoBuffer)
                g_label += QStringLiteral(", ffplay without its probe's backlog");
            if (load.count())
                g_label += QStringLiteral(", load=%1").arg(load.count());
            bench.setProgram(program.second);
            if (rows.contains('a') || rows.contains('b')) {
                QRect view;
                if (!bench.startOurs(1, &view)) {
                    fprintf(stderr, "%s did not show the camera\n", qPrintable(program.first));
                    return 1;
                }
                const QSize size = view.size();
                if (rows.contains('a'))
                    both("a: one camera, main view", 1, size, sizeText(size));
                if (rows.contains('b')) {
                    // The camera's server goes: its statuses on the screen, nothing else moving.
                    bench.stopServer();
                    spin(10000);
                    const std::vector<Figures> f = loaded([&] { return measure({ bench.ours(1) }, seconds); });
                    row("b: the camera's server stopped", "ours", f[0], sizeText(size));
                    ok = ok && f[0].ok;
                    if (!bench.startServer())
                        return 1;
                }
                bench.stopOurs();
            }
            if (rows.contains('d')) {
                QRect view;
                if (!bench.startOurs(4, &view)) {
                    fprintf(stderr, "%s did not show the four cameras\n", qPrintable(program.first));
                    return 1;
                }
                both("d: four RTSP cameras, 2x2 layout", 4, view.size(), QStringLiteral("4 x ") + sizeText(view.size()));
                bench.stopOurs();
            }
            if (rows.contains('c')) {
                QRect view;
                if (!bench.startRecorder(&view)) {
                    fprintf(stderr, "%s did not show the recorder's four cameras (%d of them fed)\n",
                        qPrintable(program.first), bench.fedCameras());
                    return 1;
                }
                // The dark run found is one tile: the tiles are apart by the display's spacing.
                both("c: a recorder's four cameras, 2x2 layout", 4, view.size(),
                    QStringLiteral("4 x ") + sizeText(view.size()));
                bench.stopOurs();
            }
            // e on the cameras' first streams, f on their second.
            for (const int stream : { 0, 1 }) {
                if (!rows.contains(stream == 0 ? 'e' : 'f'))
                    continue;
                QRect view;
                if (!bench.startRecorder(&view, 16, stream)) {
                    fprintf(stderr, "%s did not show the recorder's sixteen cameras on their stream %d (%d of them fed)\n",
                        qPrintable(program.first), stream + 1, bench.fedCameras());
                    return 1;
                }
                both(stream == 0 ? "e: a recorder's sixteen cameras, 4x4 layout"
                                 : "f: a recorder's sixteen cameras on their second streams (768x432), 4x4 layout",
                    16, view.size(), QStringLiteral("16 x ") + sizeText(view.size()), bench.playerClips(stream));
                bench.stopOurs();
            }
        }
        bench.stopServer();
    }
    load.stop();
    return ok ? 0 : 1;
}

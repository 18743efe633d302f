// The grid's desk for the real program: a program folder of its own, a fresh HOME with settings that
// name four solid-colour RTSP cameras of GStreamer's test server (red, green, blue, yellow) on the
// local device and the fake Kols recording server, and the screen-colour checks of the roads that
// show them.
//
//     ColourDesk desk;
//     if (!desk.skipReason().isEmpty())
//         HUX_SKIP_WITHOUT_TOOL() << desk.skipReason();
//     ASSERT_TRUE(desk.start()) << desk.error();
//     desk.showInWindow(ColourDesk::cameraView(0)); // before a start: window.n0 shows red
//     HuxRun hux(desk.program(), desk.folder());
//     WindowManagerProcess openbox(hux.display());
//     hux.start(desk.arguments(), glEnvironment());
//     desk.addKolsServer(); // while it runs: the fake server joins the server list, kept for later runs
#pragma once

#include "huxdesktop.h"
#include "huxtestkit.h"
#include "placedprogram.h"
#include "testtime.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QHash>
#include <QtGui/QColor>

#include <csignal>
#include <cstdio>
#include <functional>

namespace huxcolourdesk {

struct Camera
{
    const char* name;
    const char* rgb; // the server's mount: "/colour/<rgb>/0"
    QRgb colour;
};

// Hardware "rtspcamera.<i + 1>" is camera i, pinned to device channel i ("video..live..0..hux..i").
inline const std::vector<Camera>& cameras()
{
    static const std::vector<Camera> list { { "red", "ff0000", qRgb(0xff, 0, 0) },
        { "green", "00ff00", qRgb(0, 0xff, 0) }, { "blue", "0000ff", qRgb(0, 0, 0xff) },
        { "yellow", "ffff00", qRgb(0xff, 0xff, 0) } };
    return list;
}

// Each channel within tolerance (the decoder's and the scaler's rounding of a solid colour).
inline bool nearColour(QRgb seen, QRgb wanted, int tolerance = 8)
{
    return std::abs(qRed(seen) - qRed(wanted)) <= tolerance && std::abs(qGreen(seen) - qGreen(wanted)) <= tolerance
        && std::abs(qBlue(seen) - qBlue(wanted)) <= tolerance;
}

// The colour at a point of a screenshot; black outside it.
inline QRgb colourAt(const QImage& shot, QPoint at)
{
    return shot.valid(at) ? shot.pixel(at) : qRgb(0, 0, 0);
}

inline std::string colourName(QRgb colour) { return QColor(colour).name().toStdString(); }

// Screenshots until one meets the condition (true) or the time is up (false); the last in *last.
template <typename Condition>
bool waitForShot(const huxdesktop::WindowManagerProcess& wm, int msec, QImage* last, Condition condition)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    do {
        *last = wm.screenshot();
        if (condition(*last))
            return true;
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return false;
}

// Takes screenshots until every point has its colour (±tolerance) or the time is up; the last shot in
// *last. Whether all points matched.
inline bool waitForColours(const huxdesktop::WindowManagerProcess& desk, const QVector<QPair<QPoint, QRgb>>& points,
    int msec = 60000, QImage* last = nullptr, int tolerance = 8)
{
    QImage shot;
    const auto matched = [&] {
        for (const auto& point : points) {
            if (!nearColour(colourAt(shot, point.first), point.second, tolerance))
                return false;
        }
        return true;
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    do {
        shot = desk.screenshot();
    } while (!matched() && !deadline.hasExpired() && (QThread::msleep(200), true));
    if (last)
        *last = shot;
    return matched();
}

// The centres of the four quadrants of a rectangle, row by row (camera i of a 2x2 layout in order).
inline QVector<QPoint> quadrantCentres(const QRect& area)
{
    const int w = area.width() / 2;
    const int h = area.height() / 2;
    return { area.topLeft() + QPoint(w / 2, h / 2), area.topLeft() + QPoint(w + w / 2, h / 2),
        area.topLeft() + QPoint(w / 2, h + h / 2), area.topLeft() + QPoint(w + w / 2, h + h / 2) };
}

class ColourDesk
{
public:
    // The cameras' pictures are 320x240, or of colourSize ("1920x1080"). With a size of moving bars
    // ("1920x1080") every camera shows the test server's bars of that size instead of its colour.
    explicit ColourDesk(const QString& colourSize = QString(), const QString& barsSize = QString())
        : m_colourSize(colourSize)
        , m_barsSize(barsSize)
    {
        if (!RtspTestServer::available())
            m_skip = "GStreamer's RTSP server is not installed";
        else if (QStandardPaths::findExecutable("openbox").isEmpty()
            || QStandardPaths::findExecutable("import").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            m_skip = "openbox, imagemagick and xdotool are needed";
    }
    // A failed road leaves its folder (settings, logs, screenshots) behind and names it.
    ~ColourDesk()
    {
        if (::testing::Test::HasFailure()) {
            m_home.setAutoRemove(false);
            std::fprintf(stderr, "the road's folder is kept: %s\n", qPrintable(m_home.path()));
        }
    }
    ColourDesk(const ColourDesk&) = delete;
    ColourDesk& operator=(const ColourDesk&) = delete;

    // Why the desk cannot be built on this machine; empty when it can.
    QString skipReason() const { return m_skip; }
    QString error() const { return m_error; }

    // Copies the program, starts the RTSP server and the fake Kols server and writes the settings.
    bool start()
    {
        if (!m_skip.isEmpty())
            return fail(m_skip);
        if (!m_program.isValid() || !m_home.isValid())
            return fail("no temporary folder");
        if (!copyProgram())
            return fail("the program could not be copied");
        if (!startRtsp())
            return fail("the RTSP server did not start");
        if (!m_kols.start())
            return fail("the fake Kols server did not start");
        m_kols.configure(kolsUser(), kolsPassword(), 0,
            QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 15 } });
        m_httpPort = freePort();
        if (m_httpPort <= 0)
            return fail("no free port");
        writeSettings();
        return true;
    }

    // The copied program (with its "styles" folder) and the folder of settings and logs, which is HOME
    // too: HuxRun(program(), folder()).
    QString program() const { return m_program.filePath("hux"); }
    QString programFolder() const { return m_program.path(); }
    QString folder() const { return m_home.path(); }
    QString settingsPath() const { return m_home.path() + "/settings"; }
    // The command line of a run: the local profile connected at start, the RTSP camera plugins.
    static QStringList arguments() { return { "-s", "1", "-debug.Hux.testConfig", "1" }; }

    int httpPort() const { return m_httpPort; }
    int rtspPort() const { return m_rtspPort; }
    FakeKolsServer& kols() { return m_kols; }
    static QString kolsId() { return QStringLiteral("kols.001"); }
    static QString kolsUser() { return QStringLiteral("operator"); }
    static QString kolsPassword() { return QStringLiteral("secret"); }

    // The live view of camera i on the local device.
    static QString cameraView(int i) { return QStringLiteral("video..live..0..hux..%1").arg(i); }

    // What a window shows at the next start (its state is read when the profile connects).
    void showInWindow(const QString& view, const QString& window = QStringLiteral("window.n0"))
    {
        QSettings ini(settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue(QStringLiteral("windowslocal.%1/currView").arg(window), view);
    }

    // Adds the fake Kols server ("kols.001", "Gate") to the server list of the running program through
    // its HTTP API; the list is kept in the settings for later runs. Whether the list took it.
    bool addKolsServer(int msec = 60000)
    {
        // The test kit's server is this desk's: "kols.001" with kolsUser() and kolsPassword().
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
        if (!addFakeKolsServer(m_httpPort, m_kols, QStringLiteral("Gate"), deadline))
            return fail("the server list did not answer");
        while (!deadline.hasExpired()) {
            const QJsonObject got = QJsonDocument::fromJson(
                dvrs(m_httpPort, "DvrGet", QStringLiteral(R"({"dvrId":"%1"})").arg(kolsId()).toUtf8()))
                                        .object()
                                        .value("dvr")
                                        .toObject();
            if (got.value("dvrId").toString() == kolsId())
                return true;
            QThread::msleep(50);
        }
        return fail("the server list did not take the fake Kols server");
    }

    // Adds the four cameras to the connection the running program has open, through its HTTP API: the
    // way for a profile made at run time, whose connection folder has a name of its own. The live
    // views of the cameras in their order; empty when a camera was not taken.
    QStringList addCameras(int msec = 60000)
    {
        QStringList views;
        QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
        for (const Camera& camera : cameras()) {
            const QJsonObject stream1 { { "uri", QStringLiteral("/colour/%1/0").arg(QLatin1String(camera.rgb)) },
                { "port", m_rtspPort }, { "transport", 1 } };
            const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
            const QJsonObject config { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
                { "stream1", stream1 }, { "stream2", none }, { "stream3", none }, { "enabled", true },
                { "checkVisibility", false }, { "debugTrace", false }, { "keepAlive", 0 }, { "keepAliveCmd", 0 },
                { "videoDumpFile", "" } };
            const QByteArray body = QJsonDocument(QJsonObject { { "config", config } }).toJson(QJsonDocument::Compact);
            QString id;
            while (id.isEmpty() && !deadline.hasExpired()) {
                id = QJsonDocument::fromJson(post(m_httpPort, "RtspAddCamera", body)).object().value("hardwareId").toString();
                if (id.isEmpty())
                    QThread::msleep(100);
            }
            int channel = -1;
            while (!id.isEmpty() && channel < 0 && !deadline.hasExpired()) {
                channel = rtspVideoChannels(m_httpPort).value(id, -1);
                if (channel < 0)
                    QThread::msleep(50);
            }
            if (channel < 0) {
                fail(QStringLiteral("camera %1 was not taken").arg(QLatin1String(camera.name)));
                return {};
            }
            views << QStringLiteral("video..live..0..hux..%1").arg(channel);
        }
        return views;
    }

private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    bool copyProgram()
    {
        if (!placeProgram(QStringLiteral(HUX_BINARY), program()))
            return false;
        // The style a fresh settings folder asks for, as an installation ships it.
        QDir().mkpath(m_program.filePath("styles"));
        QFile qss(m_program.filePath("styles/hux_style.qss"));
        if (!qss.open(QIODevice::WriteOnly))
            return false;
        qss.write("QToolTip { color: #ffffff; }\n");
        return true;
    }

    bool startRtsp()
    {
        QStringList options;
        for (const Camera& camera : cameras())
            options << QStringLiteral("--colour=") + QLatin1String(camera.rgb);
        if (!m_colourSize.isEmpty())
            options << QStringLiteral("--colour-size=") + m_colourSize;
        if (!m_barsSize.isEmpty())
            options << QStringLiteral("--bars=") + m_barsSize;
        if (!m_rtsp.start(options))
            return false;
        m_rtspPort = m_rtsp.port();
        return true;
    }

    void writeSettings()
    {
        enableHttpApi(folder(), m_httpPort);
        // HuxRun's local profile has the connection id "local".
        const QString local = settingsPath() + "/core/local/local/";
        QSettings rtsp(local + "rtspHardwareManager.ini", QSettings::IniFormat);
        QSettings map(local + "hardwareManager.ini", QSettings::IniFormat);
        for (size_t i = 0; i < cameras().size(); ++i) {
            const QString id = QStringLiteral("rtspcamera.%1").arg(i + 1);
            const QString s = QStringLiteral("rtspHardwareManager.%1/").arg(id);
            rtsp.setValue(s + "address", "127.0.0.1");
            rtsp.setValue(s + "enabled", true);
            rtsp.setValue(s + "stream1.uri",
                m_barsSize.isEmpty() ? QStringLiteral("/colour/%1/0").arg(QLatin1String(cameras()[i].rgb))
                                     : QStringLiteral("/bars/") + m_barsSize);
            rtsp.setValue(s + "stream1.port", m_rtspPort);
            rtsp.setValue(s + "stream1.transport", 1);
            // Camera i is channel i whatever order the cameras come up in.
            map.setValue(QStringLiteral("hardwareManager.HardwareChannelMap/video@%1@0").arg(id), int(i));
        }
        // Not a first start, and no administrator tip holding the input.
        withoutAdministratorTip(settingsPath());
    }

    QString m_colourSize;
    QString m_barsSize;
    QString m_skip;
    QString m_error;
    QTemporaryDir m_program;
    QTemporaryDir m_home;
    RtspTestServer m_rtsp;
    int m_rtspPort = 0;
    int m_httpPort = 0;
    FakeKolsServer m_kols;
};

// The desk's recorder ("kols.001") put in the server list of the running program through its
// connection manager object (asked again until the list holds it).
inline ::testing::AssertionResult listRecorder(ColourDesk& desk)
{
    const QJsonObject server { { "address", "127.0.0.1" }, { "port", desk.kols().port() },
        { "login", ColourDesk::kolsUser() }, { "password", ColourDesk::kolsPassword() } };
    QByteArray listed;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (!listed.contains("kols.001") && !deadline.hasExpired()) {
        listed = apiCall(desk.httpPort(), QStringLiteral("object.KolsConnectionManager"), QStringLiteral("KolsSetServer"),
            QJsonDocument(QJsonObject { { "id", "kols.001" }, { "server", server } }).toJson(QJsonDocument::Compact));
        if (!listed.contains("kols.001"))
            QThread::msleep(200);
    }
    if (!listed.contains("kols.001"))
        return ::testing::AssertionFailure() << "the server list did not take the recorder: " << listed.toStdString();
    return ::testing::AssertionSuccess();
}

// A first run adds the fake server to the server list (the settings keep it for the runs after);
// the event socket of its login in *socket.
inline ::testing::AssertionResult addServerInAFirstRun(ColourDesk& desk, int* socket)
{
    HuxRun first(desk.program(), desk.folder());
    const auto texts = [&first] { return first.runTexts().join("\n").right(6000).toStdString(); };
    if (!first.start(ColourDesk::arguments()) || !first.waitFor("> load"))
        return ::testing::AssertionFailure() << "the first run did not load " << texts();
    if (!desk.addKolsServer())
        return ::testing::AssertionFailure() << desk.error().toStdString() << texts();
    *socket = waitForEventLogin(desk.kols(), 30000);
    first.signal(SIGTERM);
    if (!first.finish())
        return ::testing::AssertionFailure() << "the first run did not end";
    return ::testing::AssertionSuccess();
}

// The desk's recorder listed (listRecorder), and `schema` sent on the program's event socket of
// this run (one that is not among `before`, the sockets of earlier runs).
inline ::testing::AssertionResult joinRecorder(
    ColourDesk& desk, QIoManager* io, const QVector<int>& before, const QString& schemaText)
{
    const ::testing::AssertionResult listed = listRecorder(desk);
    if (!listed)
        return listed;
    int events = 0;
    desk.kols().waitFor([&] {
        events = waitForEventLogin(desk.kols(), 500);
        return events != 0 && !before.contains(events);
    }, 60000);
    if (events == 0 || before.contains(events))
        return ::testing::AssertionFailure() << "no event socket of this run";
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(io);
    if (!schema)
        return ::testing::AssertionFailure() << "no schema message";
    schema->data().schema = schemaText;
    QByteArray payload;
    if (!QCmdSerializer(io).writeMessage(QString(), schema.get(), &payload))
        return ::testing::AssertionFailure() << "schema not written";
    desk.kols().send(events, quint32(1501), payload);
    return ::testing::AssertionSuccess();
}

// The menu of a camera's tile on the desk, top to bottom, separators left out. Outside the
// administrator's mode it holds only "Make snapshot", an operator's action; in it the camera's own
// entries follow (one per stream), then those of the tile's layers (the overlay picture's, the point
// of sale's) and the tile's advanced ones: on a stored layout's tile also the choices of the shown
// stream and the archive player.
inline QStringList cameraTileMenu(bool administrator, int streams = 1, bool viewChoices = false)
{
    if (!administrator)
        return { "Make snapshot" };
    const QStringList streamNames { "Stream 1 - highest quality", "Stream 2 - medium quality", "Stream 3 - low bandwidth" };
    QStringList entries { "Make snapshot", "Remove this camera" };
    entries += streamNames.mid(0, streams);
    entries += QStringList { "No fisheye lens", "Fisheye lens", "Inverted fisheye lens", "Audio playback configuration",
        "Set overlay image", "Delete overlay image", "POS video text overlay" };
    if (viewChoices)
        entries += QStringList { "Show default stream", "Show live view", "Show archive view", "Use default archive player",
            "Remote archives", "Local archives" };
    entries << "Configuration tools ...";
    return entries;
}

// The hand of the roads on the desk: xdotool's mouse and keys on the program's display, and what a
// screenshot shows of them.
namespace hand {

inline bool click(const QString& display, QPoint at, int button = 1)
{
    return huxdesktop::xdotool(display, { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep",
                                            "0.3", "click", QString::number(button) });
}

// Rests on each point in turn, as a hand that opens submenus does.
inline bool hover(const QString& display, QPoint at)
{
    return huxdesktop::xdotool(display, { "mousemove", QString::number(at.x() - 10), QString::number(at.y()), "sleep",
                                            "0.4", "mousemove", QString::number(at.x()), QString::number(at.y()),
                                            "sleep", "0.8" });
}

// Press, a few steps past the drag distance, the way over, the release.
inline bool drag(const QString& display, QPoint from, QPoint to)
{
    QStringList steps { "mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3", "mousedown",
        "1", "sleep", "0.3" };
    const QPoint path[] = { from + QPoint(10, 5), from + QPoint(30, 12), (from + to) / 2, to - QPoint(20, 8), to };
    for (QPoint p : path)
        steps << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.3";
    steps << "mouseup" << "1";
    return huxdesktop::xdotool(display, steps);
}

// The desk's window helpers, by the names the roads call them here.
using huxdesktop::activateWindow;
using huxdesktop::waitForWindow;
using huxdesktop::waitForWindowGone;
using huxdesktop::windowShown;

// The places of the windows xdotool's search finds, in the order it lists them (the search's
// arguments, its getwindowgeometry given the window stack it names).
inline QVector<QRect> searchedWindowPlaces(const QString& display, const QStringList& search)
{
    QByteArray text;
    if (!huxdesktop::xdotool(display, search, &text))
        return {};
    QVector<QRect> windows;
    QPoint position;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray item = line.trimmed();
        if (item.startsWith("Position:")) {
            const QList<QByteArray> xy = item.mid(9).trimmed().split(' ').value(0).split(',');
            position = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        } else if (item.startsWith("Geometry:")) {
            const QList<QByteArray> wh = item.mid(9).trimmed().split('x');
            windows << QRect(position, QSize(wh.value(0).toInt(), wh.value(1).toInt()));
        }
    }
    return windows;
}

// The places of the program's mapped windows (its main window, dialogs, open menus), as xdotool
// finds them by the program's window class.
inline QVector<QRect> programWindows(const QString& display)
{
    return searchedWindowPlaces(display, { "search", "--onlyvisible", "--class", "hux", "getwindowgeometry", "%@" });
}

// The place of the first shown window of that title (empty when there is none).
inline QRect windowPlace(const QString& display, const QString& title)
{
    return searchedWindowPlaces(display, { "search", "--onlyvisible", "--name", title, "getwindowgeometry", "%1" })
        .value(0);
}

// The place of the shown window of that title (empty when there is none), once it has stopped
// moving: a dialog may be shown first where the window manager puts it and then moved over its
// window's centre.
inline QRect settledWindowPlace(const QString& display, const QString& title, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QRect last = windowPlace(display, title);
    while (!deadline.hasExpired()) {
        QThread::msleep(300);
        const QRect now = windowPlace(display, title);
        if (now == last && !now.isEmpty())
            return now;
        last = now;
    }
    return last;
}

// How many of the program's mapped windows lie over the point.
inline int windowsOver(const QString& display, QPoint at)
{
    int count = 0;
    for (const QRect& w : programWindows(display))
        count += w.contains(at) ? 1 : 0;
    return count;
}

// Waits until more than under of the program's windows lie over the point: a menu or a list the last
// click opened is mapped over the entry the next click is for, so that the click does not land on
// the window beneath a menu still being made.
inline bool waitForPopupAt(const QString& display, QPoint entry, int under, int msec = 30000)
{
    // A popup seen once counts (as for waitForWindow): looking again could miss it for a moment.
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    do {
        if (windowsOver(display, entry) > under)
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

// Waits until no more than under of the program's windows lie over the point (a chosen entry closes
// its menu).
inline bool waitForPopupGone(const QString& display, QPoint at, int under, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (windowsOver(display, at) > under && !deadline.hasExpired())
        QThread::msleep(100);
    return windowsOver(display, at) <= under;
}

// Opens a popup (a menu, a combo box's list) with open() and waits until shown() sees it, up to msec
// (the build's wait factor applied): a program under load takes a click late, and a second click
// while its popup is on its way would close it again. So open() is given again only after a long
// wait (30 s) without the popup and once the program shows no new window: one that opened without
// being what shown() waits for (a list too short yet to reach its row) is closed with Escape first.
// A click that only took a window away (the start tip) is given again at once. recount() runs before
// each open(), for a shown() that compares with what lay there before.
inline bool openUntil(const QString& display, const std::function<bool()>& open,
    const std::function<bool()>& shown, const std::function<void()>& recount = {}, int msec = 120000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!deadline.hasExpired()) {
        if (recount)
            recount();
        const int before = programWindows(display).size();
        if (!open())
            return false;
        QDeadlineTimer wait = hux_test::scaledDeadline(30000);
        int now = before;
        do {
            // A popup seen once counts (as for waitForWindow): looking again could miss it for a moment.
            if (shown())
                return true;
            QThread::msleep(100);
            now = programWindows(display).size();
        } while (now >= before && !wait.hasExpired() && !deadline.hasExpired());
        if (now > before) {
            huxdesktop::xdotool(display, { "key", "Escape" });
            QDeadlineTimer closed = hux_test::scaledDeadline(10000);
            while (programWindows(display).size() > before && !closed.hasExpired())
                QThread::msleep(100);
        }
    }
    return false;
}

// The same for a popup that lies over entry once it is there (more of the program's windows than
// before the click).
inline bool openPopupAt(
    const QString& display, QPoint entry, const std::function<bool()>& open, int msec = 120000)
{
    int under = 0;
    return openUntil(
        display, open, [&] { return windowsOver(display, entry) > under; },
        [&] { under = windowsOver(display, entry); }, msec);
}

// A click that opens a menu (or a combo box's list), and a click on its entry once the list lies over
// it (see openUntil); true once it has closed again.
inline bool chooseFromMenu(const QString& display, QPoint opener, QPoint entry, int button = 1)
{
    const int under = windowsOver(display, entry);
    return openPopupAt(display, entry, [&] { return click(display, opener, button); })
        && click(display, entry) && waitForPopupGone(display, entry, under);
}

// Takes a row of a combo box's popup by its text: the combo is opened, typing the beginning of the
// text makes the first row that begins so current (the popup view's own search), and Return takes it.
// The rows' places on the screen change with every view a plugin adds to the list; their texts do
// not. A text a category's header shares ("Alarms", "Reports") takes the header, which is no choice.
inline bool chooseByText(const QString& display, QPoint combo, const QString& text)
{
    // The list is a window of its own: text typed before it is mapped goes to the window beneath (on a
    // loaded machine a fixed wait was not always enough).
    const int before = programWindows(display).size();
    if (!click(display, combo))
        return false;
    QDeadlineTimer opened = hux_test::scaledDeadline(10000);
    while (programWindows(display).size() <= before && !opened.hasExpired())
        QThread::msleep(100);
    QThread::msleep(500);
    if (!huxdesktop::xdotool(display, { "type", "--delay", "40", text }))
        return false;
    return huxdesktop::xdotool(display, { "key", "Return" });
}

// The bounds of the pixels of the rectangle whose colour matches; empty when none does.
inline QRect colourBounds(const QImage& shot, const std::function<bool(const QColor&)>& match, const QRect& within)
{
    QRect found;
    const QRect in = within & shot.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (match(shot.pixelColor(x, y)))
                found |= QRect(x, y, 1, 1);
    return found;
}

// How many pixels of the rectangle have a matching colour.
inline int colourCount(const QImage& shot, const QRect& r, const std::function<bool(const QColor&)>& match)
{
    int n = 0;
    const QRect in = r & shot.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            n += match(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A screenshot, taken again (up to five times) while the window manager gives none.
inline QImage screenshotOf(const huxdesktop::WindowManagerProcess& wm)
{
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = wm.screenshot();
    return shot;
}

// A dark pixel (text) in the rectangle: a row of a tree has been written there.
inline bool hasText(const QImage& shot, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (shot.valid(x, y) && QColor(shot.pixel(x, y)).value() < 100)
                return true;
        }
    }
    return false;
}

// The rows of text in the rectangle, top to bottom: bands of lines with dark pixels, at least 6 px
// high, apart by at least one clear line.
inline QVector<QRect> textRows(const QImage& shot, const QRect& rect)
{
    QVector<QRect> rows;
    int top = -1;
    for (int y = rect.top(); y <= rect.bottom() + 1; ++y) {
        const bool dark = y <= rect.bottom() && huxcolourdesk::hand::hasText(shot, QRect(rect.left(), y, rect.width(), 1));
        if (dark && top < 0)
            top = y;
        if (!dark && top >= 0) {
            if (y - top >= 6)
                rows << QRect(rect.left(), top, rect.width(), y - top);
            top = -1;
        }
    }
    return rows;
}

inline bool waitForText(const huxdesktop::WindowManagerProcess& desk, const QRect& rect, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QImage shot;
    do {
        shot = desk.screenshot();
    } while (!hasText(shot, rect) && !deadline.hasExpired() && (QThread::msleep(200), true));
    return hasText(shot, rect);
}

// The rows of the entries of a menu in the rectangle `menu` of a screenshot, top to bottom, each as the
// height of its text's middle. Ink is what differs clearly from the menu's background (its most
// common colour); a line of ink across most of the width is a separator, not an entry; bands of ink a
// few pixels apart are one row (the dot of an "i" over its stem).
inline QVector<int> menuEntryRows(const QImage& shot, const QRect& menu)
{
    const QRect inner = menu.adjusted(3, 3, -3, -3).intersected(shot.rect());
    if (inner.isEmpty())
        return {};
    QHash<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); y += 2)
        for (int x = inner.left(); x <= inner.right(); x += 2)
            ++counts[shot.pixel(x, y) & 0xffffff];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const auto ink = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background))
            + std::abs(qBlue(c) - qBlue(background)) > 150;
    };
    QVector<int> rows;
    int first = -1;
    int last = -1;
    for (int y = inner.top(); y <= inner.bottom() + 4; ++y) {
        int inked = 0;
        if (y <= inner.bottom())
            for (int x = inner.left(); x <= inner.right(); ++x)
                inked += ink(shot.pixel(x, y)) ? 1 : 0;
        const bool text = inked > 0 && inked < inner.width() * 7 / 10;
        if (text) {
            if (first < 0)
                first = y;
            last = y;
        } else if (first >= 0 && y - last > 3) {
            rows << (first + last) / 2;
            first = -1;
        }
    }
    return rows;
}

// A menu opened by a click: its place on the screen, its entries' rows (menuEntryRows) and the
// screenshot they were measured on.
struct OpenMenu
{
    QRect place;
    QVector<int> rows;
    QImage shot;
};

// Opens the menu with a click of the button at `opener` and measures its rows once it is painted the
// same twice. The pointer leaves the menu's corner first, so that no row is highlighted.
inline ::testing::AssertionResult openMenu(const QString& display, const huxdesktop::WindowManagerProcess& desk,
    QPoint opener, OpenMenu* menu, int button = 3)
{
    const QVector<QRect> before = programWindows(display);
    if (!click(display, opener, button))
        return ::testing::AssertionFailure() << "xdotool failed";
    // The new window at the opener. A context menu opens with a corner at the pointer (moved up, or
    // to the pointer's left, to stay on the screen), so the pointer is at its left or right edge; a
    // window merely over the pointer is not it: the wait box of a command the click started, which a
    // slow program shows before the menu. A button's popup may lie over the button.
    const auto atSide = [&](const QRect& w) {
        return button != 3 || qAbs(w.left() - opener.x()) <= 6 || qAbs(w.right() - opener.x()) <= 6;
    };
    QRect place;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (place.isEmpty() && !deadline.hasExpired()) {
        for (const QRect& w : programWindows(display)) {
            const QRect near = w.adjusted(-4, -4, 4, 4);
            if (!before.contains(w) && w.width() < 1000 && w.height() < 1000 && near.contains(opener) && atSide(w))
                place = w;
        }
        if (place.isEmpty())
            QThread::msleep(100);
    }
    if (place.isEmpty())
        return ::testing::AssertionFailure() << "no menu opened at " << opener.x() << "," << opener.y();
    const QPoint away = opener + QPoint(opener.x() >= place.center().x() ? 8 : -8, opener.y() >= place.center().y() ? 8 : -8);
    if (!huxdesktop::xdotool(display, { "mousemove", QString::number(away.x()), QString::number(away.y()) }))
        return ::testing::AssertionFailure() << "xdotool failed";
    QVector<int> rows;
    QImage shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QThread::msleep(300);
        shot = desk.screenshot();
        const QVector<int> now = menuEntryRows(shot, place);
        const bool same = !now.isEmpty() && now == rows;
        rows = now;
        if (same)
            break;
    }
    menu->place = place;
    menu->rows = rows;
    menu->shot = shot;
    return ::testing::AssertionSuccess();
}

// Closes the open menu with Escape and waits for its window to go.
inline bool closeMenu(const QString& display, const OpenMenu& menu, int msec = 10000)
{
    if (!huxdesktop::xdotool(display, { "key", "Escape" }))
        return false;
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (programWindows(display).contains(menu.place) && !deadline.hasExpired())
        QThread::msleep(100);
    return !programWindows(display).contains(menu.place);
}

// Takes an entry of the menu that a click with the button at `opener` opens, by its text. A menu does
// not search what is typed, so the entry's row is found from the menu's picture: `entries` are its
// entries' texts top to bottom as the program builds them (separators left out), and the menu must
// show as many rows, so that a menu that has changed fails here with what was expected instead of
// taking another entry (its picture is kept at shotPath).
inline ::testing::AssertionResult chooseMenuEntry(const QString& display, const huxdesktop::WindowManagerProcess& desk,
    QPoint opener, const QStringList& entries, const QString& text, const QString& shotPath, int button = 3)
{
    const int index = entries.indexOf(text);
    if (index < 0)
        return ::testing::AssertionFailure() << text.toStdString() << " is not among the entries";
    OpenMenu menu;
    const ::testing::AssertionResult opened = openMenu(display, desk, opener, &menu, button);
    if (!opened)
        return opened;
    if (menu.rows.size() != entries.size()) {
        menu.shot.save(shotPath);
        closeMenu(display, menu);
        return ::testing::AssertionFailure() << "the menu shows " << menu.rows.size() << " rows, expected "
                                             << entries.join(" | ").toStdString() << " (" << shotPath.toStdString() << ")";
    }
    const QPoint entry(menu.place.left() + qMin(60, menu.place.width() / 2), menu.rows[index]);
    if (!click(display, entry))
        return ::testing::AssertionFailure() << "xdotool failed";
    // The menu's window goes (what the entry opens may lie over its place).
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (programWindows(display).contains(menu.place) && !deadline.hasExpired())
        QThread::msleep(100);
    if (programWindows(display).contains(menu.place))
        return ::testing::AssertionFailure() << "the menu stayed open after " << text.toStdString();
    return ::testing::AssertionSuccess();
}

// Where an icon file's picture, drawn `side` pixels square as a tool button draws it (smoothly
// scaled), shows in the rectangle of a screenshot: the centre of the place that differs least from
// it over its opaque pixels, or a null point when no place is close. Tool buttons have no text to
// find them by; their icons are what a user tells them apart by.
inline QPoint findIcon(const QImage& shot, const QRect& area, const QString& iconFile, int side)
{
    const QImage icon = QImage(iconFile).convertToFormat(QImage::Format_ARGB32).scaled(side, side,
        Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (icon.isNull())
        return {};
    QVector<QPoint> opaque;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) >= 250)
                opaque << QPoint(x, y);
    if (opaque.size() < 10)
        return {};
    const QRect within = area.intersected(shot.rect());
    long best = -1;
    QPoint place;
    for (int y = within.top(); y + icon.height() <= within.bottom() + 1; ++y) {
        for (int x = within.left(); x + icon.width() <= within.right() + 1; ++x) {
            long difference = 0;
            for (const QPoint& p : opaque) {
                const QRgb a = icon.pixel(p);
                const QRgb b = shot.pixel(x + p.x(), y + p.y());
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                if (best >= 0 && difference >= best)
                    break;
            }
            if (best < 0 || difference < best) {
                best = difference;
                place = QPoint(x, y) + QPoint(icon.width() / 2, icon.height() / 2);
            }
        }
    }
    // Close: on average within 24 of 765 per opaque pixel.
    return best >= 0 && best <= 24L * opaque.size() ? place : QPoint();
}

} // namespace hand

// The first steps of a new user on the desk, with the places they click on the 1920 x 1080 screen of
// the maximised window (its 2-px border, the 48-px header, the left panel with the layout tree) and
// of the toolbox, which its window manager puts at the top left.
namespace newuser {

const QPoint kAddTile(960, (2 + 53 + 1080 - 2 - 150) / 2);
const QPoint kServerItem(52, 174); // "Gate", the tree's first server under "DVRs"
const QPoint kServerPage(140, 193); // the server's first layout: the page made of its cameras
const QPoint kAddLayoutEntry(115, 238); // its menu's "Add layout"
const QPoint kStandardLayouts(373, 239); // "Standard layouts", the first grid-type group
const QPoint kGrid2x2(690, 238); // "2x2 grid, 4 cameras", the group's first type
const QPoint kNewLayoutItem(140, 211); // the server's second layout: the one just added
const QPoint kApplicationMenu(1775, 26);
const QPoint kConfigurationTools(1690, 65); // the menu's second entry
const QPoint kServerChooser(320, 117);
const QPoint kLocalDevice(180, 132); // "Hux Client", the chooser's second row
const int kCameraRowY[] = { 162, 179, 197, 214 }; // C1 .. C4 under "Video"
const QRect kGrid(324, 52, 1594, 1025); // the grid view right of the left panel

// Settings of a workstation nobody has used: no profile yet, the administrator's mode behind a
// password. Call before the program starts.
inline void clearProfiles(const HuxRun& hux, const QString& password)
{
    QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
    ini.setValue("connectionAddressBook/addressList", QVariantList());
    ini.setValue("loginInfo/enabled", true);
    ini.setValue("loginInfo/password", QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5));
}

// The start page's add tile, the administrator's password (a wrong one first, which keeps the
// question up), and the local profile the profile dialog proposes, saved: the program connects it.
// The desk's cameras and its recording server are then added to the new connection.
inline ::testing::AssertionResult makeProfile(ColourDesk& desk, HuxRun& hux, const QString& password)
{
    const QString display = hux.display();
    // The window may still be settling into its maximised place: the click is repeated until the
    // question is there.
    bool asked = false;
    for (int attempt = 0; attempt < 20 && !asked; ++attempt) {
        if (!hand::click(display, kAddTile))
            return ::testing::AssertionFailure() << "xdotool failed";
        asked = hand::waitForWindow(display, "Administrator verification", 2000);
    }
    if (!asked)
        return ::testing::AssertionFailure() << "no administrator question\n" << hux.texts().join("\n").toStdString();
    const auto typeInDialog = [&](const QString& text) {
        return huxdesktop::xdotool(display, { "search", "--sync", "--onlyvisible", "--name",
                                                "Administrator verification", "windowactivate", "--sync" })
            && huxdesktop::xdotool(display, { "type", "--delay", "50", text })
            && huxdesktop::xdotool(display, { "key", "Return" });
    };
    if (!typeInDialog("wrong"))
        return ::testing::AssertionFailure() << "typing failed";
    QThread::msleep(500);
    if (!hand::windowShown(display, "Administrator verification") || hand::windowShown(display, "Editing"))
        return ::testing::AssertionFailure() << "a wrong password was taken";
    // The field is emptied by hand, as a user would.
    if (!huxdesktop::xdotool(display, { "key", "ctrl+a", "BackSpace" }) || !typeInDialog(password))
        return ::testing::AssertionFailure() << "typing failed";
    if (!hand::waitForWindow(display, "Editing"))
        return ::testing::AssertionFailure() << "no profile dialog\n" << hux.texts().join("\n").toStdString();
    if (!huxdesktop::activateWindow(display, "Editing")
        || !huxdesktop::xdotool(display, { "key", "--delay", "100", "Tab", "Tab", "Tab", "Tab", "space" }))
        return ::testing::AssertionFailure() << "xdotool failed";
    if (!hux.waitFor("> load"))
        return ::testing::AssertionFailure() << "the profile did not connect\n" << hux.texts().join("\n").toStdString();
    // The profile's connection is new: its cameras and its recording server are added to it.
    if (desk.addCameras().size() != 4 || !desk.addKolsServer())
        return ::testing::AssertionFailure() << desk.error().toStdString();
    return ::testing::AssertionSuccess();
}

// The layout tree: the server's menu, "Add layout", "Standard layouts", "2x2 grid, 4 cameras"; the new
// layout chosen, and the four cameras dragged onto its cells from the toolbox (the application
// menu's tools, its "Servers" tab on this workstation's cameras).
inline ::testing::AssertionResult addLayoutOfTheCameras(const QString& display, const huxdesktop::WindowManagerProcess& wm)
{
    if (!hand::waitForText(wm, QRect(kServerItem - QPoint(16, 6), QSize(60, 12))))
        return ::testing::AssertionFailure() << "no server in the layout tree";
    // Each menu is waited for before the pointer moves on to it: on a loaded machine a submenu opens
    // late, and a pointer that moved past its place meanwhile closes it. A menu that did not open is
    // closed and the whole way taken again.
    const auto opensOver = [&](QPoint entry, const std::function<bool()>& open) {
        const int under = hand::windowsOver(display, entry);
        return open() && hand::waitForPopupAt(display, entry, under, 10000);
    };
    bool added = false;
    // Which step each attempt stopped at, for the failure's message.
    std::string stops;
    const QRect newLayoutText(kNewLayoutItem - QPoint(60, 6), QSize(120, 12));
    for (int attempt = 0; attempt < 3 && !added; ++attempt) {
        const char* step = "the server's menu";
        added = opensOver(kAddLayoutEntry, [&] { return hand::click(display, kServerItem, 3); })
            && (step = "the layout types", opensOver(kStandardLayouts, [&] { return hand::hover(display, kAddLayoutEntry); }))
            && (step = "the standard layouts", opensOver(kGrid2x2, [&] { return hand::hover(display, kStandardLayouts); }))
            && (step = "the click on the grid type", hand::hover(display, kGrid2x2) && hand::click(display, kGrid2x2))
            && (step = "the new layout's row", hand::waitForText(wm, newLayoutText));
        if (!added) {
            stops += std::string(stops.empty() ? "" : ", ") + step;
            huxdesktop::xdotool(display, { "key", "Escape", "Escape", "Escape" });
            // A layout made late is not made again.
            added = hand::waitForText(wm, newLayoutText, 2000);
        }
    }
    if (!added)
        return ::testing::AssertionFailure() << "no new layout in the tree (attempts stopped at: " << stops << ")";
    // The click on the new layout's row shows it in place of the start page; on a loaded machine a
    // click that comes while the last menu is still closing is lost, so the start page's tile is
    // watched and the click repeated while it stays.
    const QRgb startPage = colourAt(wm.screenshot(), kAddTile);
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        if (!hand::click(display, kNewLayoutItem))
            return ::testing::AssertionFailure() << "xdotool failed";
        QDeadlineTimer deadline = hux_test::scaledDeadline(10000);
        do {
            shown = !nearColour(colourAt(wm.screenshot(), kAddTile), startPage);
        } while (!shown && !deadline.hasExpired() && (QThread::msleep(200), true));
    }
    if (!shown)
        return ::testing::AssertionFailure() << "the new layout was not shown in place of the start page";
    // The toolbox may open over the menu's place, so only the menu's opening is waited for.
    if (!opensOver(kConfigurationTools, [&] { return hand::click(display, kApplicationMenu); })
        || !hand::click(display, kConfigurationTools)
        || !hand::waitForWindow(display, "User Interface Toolbox", 30000))
        return ::testing::AssertionFailure() << "no toolbox";
    if (!hand::chooseFromMenu(display, kServerChooser, kLocalDevice))
        return ::testing::AssertionFailure() << "no device list in the toolbox";
    if (!hand::waitForText(wm, QRect(QPoint(40, kCameraRowY[3] - 5), QSize(120, 10))))
        return ::testing::AssertionFailure() << "no cameras in the toolbox";
    const QVector<QPoint> cells = quadrantCentres(kGrid);
    for (int i = 0; i < 4; ++i) {
        if (!hand::drag(display, QPoint(100, kCameraRowY[i]), cells[i]))
            return ::testing::AssertionFailure() << "drag " << i << " failed";
    }
    return ::testing::AssertionSuccess();
}

// The grid's cell centres and the colours of the cameras dragged onto them.
inline QVector<QPair<QPoint, QRgb>> quadrantColours()
{
    QVector<QPair<QPoint, QRgb>> points;
    const QVector<QPoint> centres = quadrantCentres(kGrid);
    for (int i = 0; i < 4; ++i)
        points.append({ centres[i], cameras()[size_t(i)].colour });
    return points;
}

// Waits until the grid shows the four cameras in their cells; a cell still dark after a while gets
// its camera dragged onto it again from the open toolbox (a drag now and then does not take on a
// loaded machine). The last shot in *last.
inline bool waitForTheCameras(
    const QString& display, const huxdesktop::WindowManagerProcess& wm, QImage* last, int attempts = 3)
{
    const QVector<QPair<QPoint, QRgb>> points = quadrantColours();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (waitForColours(wm, points, 20000, last))
            return true;
        for (int i = 0; i < points.size(); ++i) {
            if (!nearColour(colourAt(*last, points[i].first), points[i].second))
                hand::drag(display, QPoint(100, kCameraRowY[i]), points[i].first);
        }
    }
    return waitForColours(wm, points, 30000, last);
}

inline std::string describe(const QImage& shot)
{
    std::string text;
    for (const auto& point : quadrantColours())
        text += colourName(colourAt(shot, point.first)) + " ";
    return text;
}

// A new user's first run up to the desk's cameras shown live: the program started on the window
// manager's display, its profile made by hand, the four cameras dragged onto a 2x2 layout and seen
// in their cells (the last screenshot in *shot, kept as "live.png" in the folder when they are not).
inline ::testing::AssertionResult startWithTheCameras(ColourDesk& desk, HuxRun& hux,
    huxdesktop::WindowManagerProcess& wm, const QString& password, QImage* shot, const QString& folder)
{
    if (!wm.waitReady())
        return ::testing::AssertionFailure() << wm.report();
    if (!hux.start({ "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()))
        return ::testing::AssertionFailure() << "the program did not start";
    if (::testing::AssertionResult made = makeProfile(desk, hux, password); !made)
        return made;
    if (::testing::AssertionResult added = addLayoutOfTheCameras(hux.display(), wm); !added)
        return added;
    if (!waitForTheCameras(hux.display(), wm, shot))
        return ::testing::AssertionFailure() << describe(*shot) << (shot->save(folder + "/live.png"), "");
    return ::testing::AssertionSuccess();
}

} // namespace newuser

} // namespace huxcolourdesk

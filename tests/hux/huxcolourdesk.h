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

#include <QtGui/QColor>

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
    QDeadlineTimer deadline(msec);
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
    ColourDesk()
    {
        if (!RtspTestServer::available())
            m_skip = "GStreamer's RTSP server is not installed";
        else if (QStandardPaths::findExecutable("openbox").isEmpty()
            || QStandardPaths::findExecutable("import").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            m_skip = "openbox, imagemagick and xdotool are needed";
    }
    ~ColourDesk() = default;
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
        QDeadlineTimer deadline(msec);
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
        QDeadlineTimer deadline(msec);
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
        if (!QFile::copy(QStringLiteral(HUX_BINARY), program()))
            return false;
        QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
            rtsp.setValue(s + "stream1.uri", QStringLiteral("/colour/%1/0").arg(QLatin1String(cameras()[i].rgb)));
            rtsp.setValue(s + "stream1.port", m_rtspPort);
            rtsp.setValue(s + "stream1.transport", 1);
            // Camera i is channel i whatever order the cameras come up in.
            map.setValue(QStringLiteral("hardwareManager.HardwareChannelMap/video@%1@0").arg(id), int(i));
        }
        // Not a first start, and no administrator tip holding the input.
        QSettings core(settingsPath() + "/core/core.ini", QSettings::IniFormat);
        core.setValue("core/showAdministratorToolTip", false);
    }

    QString m_skip;
    QString m_error;
    QTemporaryDir m_program;
    QTemporaryDir m_home;
    RtspTestServer m_rtsp;
    int m_rtspPort = 0;
    int m_httpPort = 0;
    FakeKolsServer m_kols;
};

} // namespace huxcolourdesk

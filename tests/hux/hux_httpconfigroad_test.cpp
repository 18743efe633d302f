// The "Http server" entry of the workstation's configuration tree in a real hux: the view enables
// the engine's HTTP server on a free port and applies, curl gets an answer there; a busy port and
// one beyond 65535 are refused with a box, stored nowhere, and the server answers on; disabled
// again, the port refuses connections. The template plugin shows in the log alone.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxpluginlog.h"
#include "huxtestkit.h"

#include "freeport.h"

#include <QtCore/QDirIterator>
#include <QtCore/QSettings>
#include <QtNetwork/QTcpServer>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// In the view of the workstation's "Http server" the "HTTP server enabled" box, the port and
// interface fields and "Enable HTTP API".
const QPoint kEnabled(372, 136);
const QPoint kPort(615, 162);
const QPoint kHost(615, 194);
const QPoint kApi(372, 313);

// curl's exit code for a request to the port: 0 answered, 7 refused.
int curlExit(quint16 port)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "-o", "/dev/null", "--max-time", "5", QStringLiteral("http://127.0.0.1:%1/").arg(port) });
    if (!curl.waitForFinished(10000)) {
        curl.kill();
        return -1;
    }
    return curl.exitCode();
}

int waitForCurl(quint16 port, int wanted)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(15000);
    int got = curlExit(port);
    while (got != wanted && !deadline.hasExpired()) {
        QThread::msleep(200);
        got = curlExit(port);
    }
    return got;
}

} // namespace

TEST(HuxHttpConfigRoad, TheViewSwitchesTheEnginesServerOnAndOff)
{
    for (const char* tool : { "xdotool", "openbox", "curl" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool, openbox and curl are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    withoutAdministratorTip(hux.settingsPath());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const bool administrator = enterAdministrator(display);
    ASSERT_TRUE(administrator) << "no application menu";
    ASSERT_TRUE(click(display, kConfiguration));
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    QPoint httpRow;
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Http server", &httpRow))
        << (screen(openbox).save(keep + "/tree.png"), "");
    // The entry is selected (the tree's orange row) once its view is built.
    const QPoint rowPixel(200, httpRow.y());
    QDeadlineTimer shown = hux_test::scaledDeadline(10000);
    QImage shot = screen(openbox);
    while (!(shot.valid(rowPixel) && QColor(shot.pixel(rowPixel)).hsvSaturation() > 80) && !shown.hasExpired()) {
        QThread::msleep(200);
        shot = screen(openbox);
    }
    ASSERT_TRUE(shot.valid(rowPixel) && QColor(shot.pixel(rowPixel)).hsvSaturation() > 80)
        << (shot.save(keep + "/tree.png"), "");
    const quint16 port = freeLoopbackPort();
    ASSERT_EQ(curlExit(port), 7) << "nobody listens there yet";

    // On, bound to the loopback interface at the free port, with the API.
    ASSERT_TRUE(click(display, kEnabled));
    ASSERT_TRUE(click(display, kPort));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", QString::number(port) }));
    ASSERT_TRUE(click(display, kHost));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", "127.0.0.1" }));
    ASSERT_TRUE(click(display, kApi));
    ASSERT_TRUE(click(display, kApply));
    ASSERT_TRUE(hand::waitForWindow(display, "Http")) << (screen(openbox).save(keep + "/apply.png"), "");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Http"));
    EXPECT_EQ(waitForCurl(port, 0), 0) << "the server answers";
    screen(openbox).save(keep + "/on.png");

    // A port another program holds: the box of the refused command, nothing stored, and the server
    // that ran answers on. A port beyond 65535 is refused by the view itself.
    const auto storedPort = [&] {
        QDirIterator it(hux.settingsPath(), { "HttpConfig.ini" }, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return -1;
        const QSettings ini(it.next(), QSettings::IniFormat);
        return ini.value(ini.contains("httpPort") ? "httpPort" : "HttpConfig/httpPort", -1).toInt();
    };
    EXPECT_EQ(storedPort(), int(port));
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    struct Refused
    {
        QString port;
        const char* box;
    };
    for (const Refused& r : { Refused { QString::number(blocker.serverPort()), "HttpSetConfiguration" },
             Refused { QStringLiteral("106536"), "Http" } }) {
        SCOPED_TRACE(r.port.toStdString());
        ASSERT_TRUE(click(display, kPort));
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", r.port }));
        ASSERT_TRUE(click(display, kApply));
        ASSERT_TRUE(hand::waitForWindow(display, r.box)) << (screen(openbox).save(keep + "/refused.png"), "");
        screen(openbox).save(keep + "/refused-" + r.port + ".png");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, r.box));
        EXPECT_EQ(curlExit(port), 0) << "the server that ran goes on";
        EXPECT_EQ(storedPort(), int(port)) << "the refused configuration is not stored";
    }
    ASSERT_TRUE(click(display, kPort));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", QString::number(port) }));

    // Off again: the port refuses connections.
    ASSERT_TRUE(click(display, kEnabled));
    ASSERT_TRUE(click(display, kApply));
    ASSERT_TRUE(hand::waitForWindow(display, "Http"));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Http"));
    EXPECT_EQ(waitForCurl(port, 7), 7) << "the server is gone";
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    // The template plugin is seen only in the plugin manager's lines (the name is the source column).
    const QStringList lines = logLines(hux.logFile());
    const auto logged = [&lines](const QString& source, const QString& text) {
        return huxpluginlog::lineOf(lines, source, text) >= 0;
    };
    EXPECT_TRUE(logged("Template", "Plugin was successfully loaded")) << lines.join("\n").toStdString();
    EXPECT_TRUE(logged("Template", "Plugin exited"));
    EXPECT_TRUE(logged("Http", "Plugin was successfully loaded"));
}

// The "Grovant integration" entry of the workstation's configuration tree in a real hux: the layout
// HTTP server is off at first; its view switches it on at a free port and applies, the reconnect
// question is answered with Yes and the program disconnects; at the next start the server listens
// there and curl gets the index page (the build's "http/index.htm" beside the program).

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "freeport.h"

#include <QtCore/QSaveFile>
#include <QtNetwork/QTcpSocket>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// In the view of the workstation's "Grovant integration" the switch, the port's spin box and "Apply
// changes".
const QPoint kEnabled(350, 116);
const QPoint kPort(470, 143);
const QPoint kApplyChanges(430, 175);

// curl's answer for a target on the port (status line and headers too); empty when refused.
QByteArray curlAll(quint16 port, const QString& target)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "-i", "--max-time", "5", QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target) });
    if (!curl.waitForFinished(10000)) {
        curl.kill();
        return {};
    }
    return curl.readAllStandardOutput();
}

} // namespace

TEST(HuxGrovantConfigRoad, TheViewSwitchesTheLayoutServerOn)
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
    ASSERT_TRUE(hux.waitFor("HTTP server - disabled")) << hux.runTexts().join("\n").toStdString();
    ASSERT_TRUE(enterAdministrator(display)) << "no application menu";
    ASSERT_TRUE(click(display, kConfiguration));
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    QPoint grovantRow;
    ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Grovant integration", &grovantRow))
        << (screen(openbox).save(keep + "/tree.png"), "");
    // The view is built once the row is the tree's orange one.
    const QPoint rowPixel(200, grovantRow.y());
    QDeadlineTimer shown = hux_test::scaledDeadline(10000);
    QImage shot = screen(openbox);
    while (
        !(shot.valid(rowPixel) && QColor(shot.pixel(rowPixel)).hsvSaturation() > 80) && !shown.hasExpired()) {
        QThread::msleep(200);
        shot = screen(openbox);
    }
    ASSERT_TRUE(shot.valid(rowPixel) && QColor(shot.pixel(rowPixel)).hsvSaturation() > 80)
        << (shot.save(keep + "/tree.png"), "");
    QThread::msleep(500);
    const quint16 port = freeLoopbackPort();
    ASSERT_NE(port, 0);

    ASSERT_TRUE(click(display, kEnabled));
    ASSERT_TRUE(click(display, kPort));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", QString::number(port) }));
    ASSERT_TRUE(click(display, kApplyChanges));
    ASSERT_TRUE(hand::waitForWindow(display, "Information"))
        << (screen(openbox).save(keep + "/apply.png"), "");
    ASSERT_TRUE(xdotool(display, { "key", "alt+y" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Information"));
    EXPECT_TRUE(hux.waitFor("Disconnecting ``")) << hux.runTexts().join("\n").toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
    EXPECT_TRUE(ini.value("grovant/enabled").toBool());
    EXPECT_EQ(ini.value("grovant/httpPort").toInt(), int(port));

    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(hux.waitFor(QStringLiteral("HTTP server - listening on port %1...").arg(port)))
        << hux.runTexts().join("\n").toStdString();
    QFile page(QFileInfo(QStringLiteral(HUX_BINARY)).absolutePath() + "/http/index.htm");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    const QByteArray index = curlAll(port, "/hux4");
    EXPECT_TRUE(index.startsWith("HTTP/1.0 200 OK\r\n")) << index.left(200).constData();
    EXPECT_TRUE(index.endsWith(bytes));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    EXPECT_TRUE(hux.runTexts().contains(QStringLiteral("Stopping HTTP server...")));
    EXPECT_TRUE(curlAll(port, "/hux4").isEmpty()) << "nothing listens once the program has ended";
}

namespace {

// The bodies of the kept index answers in bytes, in order; empty where an answer is not one.
QList<QByteArray> indexBodies(const QByteArray& bytes)
{
    QList<QByteArray> bodies;
    int at = 0;
    while (at < bytes.size()) {
        const int head = bytes.indexOf("\r\n\r\n", at);
        const int length = bytes.indexOf("Content-Length:", at);
        if (head < 0 || length < 0 || length > head || bytes.indexOf("HTTP/1.0 200 OK\r\n", at) != at)
            return {};
        const int lineEnd = bytes.indexOf("\r\n", length);
        const int size = bytes.mid(length + 15, lineEnd - length - 15).trimmed().toInt();
        bodies << bytes.mid(head + 4, size);
        at = head + 4 + size;
    }
    return bodies;
}

} // namespace

// A client that sends 5000 keep-alive requests for the index page in one go gets each answer as it
// is made, not the batch's answers at its end: the page changed on disk once the first answer is in
// shows in the later answers. Another client is served meanwhile. The test has the program take two
// requests of a client a turn and serve a page of the test's own.
TEST(HuxGrovantConfigRoad, APipelinedBatchIsAnsweredAsItRuns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pagePath = folder.filePath("page.htm");
    const QByteArray first = "<html>first</html>\n";
    const QByteArray second = "<html>second, longer</html>\n";
    // The page is replaced whole (a rename), as the server may read it at any moment: a truncated file
    // read between the truncation and the write answered an empty page.
    const auto writePage = [&](const QByteArray& text) {
        QSaveFile page(pagePath);
        return page.open(QIODevice::WriteOnly) && page.write(text) == text.size() && page.commit();
    };
    ASSERT_TRUE(writePage(first));
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    const quint16 port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("grovant/enabled", true);
        ini.setValue("grovant/httpPort", port);
    }
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1", "-debug.grovant.requestsPerRead", "2",
        "-debug.grovant.pageFile", pagePath }));
    ASSERT_TRUE(hux.waitFor(QStringLiteral("HTTP server - listening on port %1...").arg(port), 60000))
        << hux.runTexts().join("\n").toStdString();
    const int batch = 5000;
    QTcpSocket a;
    a.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(a.waitForConnected(10000));
    a.write(QByteArray("GET /hux4 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").repeated(batch));
    QByteArray toA;
    QDeadlineTimer deadline = hux_test::scaledDeadline(120000);
    while (!toA.contains(first) && !deadline.hasExpired() && a.waitForReadyRead(1000))
        toA += a.readAll();
    ASSERT_TRUE(toA.contains(first)) << toA.left(300).constData();
    ASSERT_TRUE(writePage(second));
    QTcpSocket b;
    b.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(b.waitForConnected(10000));
    b.write("GET /hux4 HTTP/1.0\r\n\r\n");
    QByteArray toB;
    while (b.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired() && b.waitForReadyRead(1000))
        toB += b.readAll();
    toB += b.readAll();
    EXPECT_TRUE(toB.startsWith("HTTP/1.0 200 OK\r\n") && toB.endsWith(second)) << toB.left(300).constData();
    // Both pages end alike: the answers in so far are counted by that end, over the new bytes only.
    int ends = 0;
    int scanned = 0;
    const auto count = [&] {
        for (int at = toA.indexOf("</html>\n", scanned); at >= 0; at = toA.indexOf("</html>\n", at + 1)) {
            ++ends;
            scanned = at + 1;
        }
        scanned = qMax(scanned, toA.size() - 7);
    };
    count();
    while (ends < batch && !deadline.hasExpired() && a.waitForReadyRead(1000)) {
        toA += a.readAll();
        count();
    }
    const QList<QByteArray> bodies = indexBodies(toA);
    ASSERT_EQ(bodies.size(), batch);
    EXPECT_EQ(bodies.first(), first);
    EXPECT_EQ(bodies.last(), second) << "all answers were made before the first went out";
    const int changed = int(bodies.indexOf(second));
    ASSERT_GT(changed, 0);
    EXPECT_EQ(bodies.mid(changed).count(second), batch - changed) << "the page changed back";
    EXPECT_EQ(bodies.mid(0, changed).count(first), changed);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

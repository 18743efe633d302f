// The GUI remote control of the real program on the colour desk: the "GuiApi" object driven with
// curl through the HTTP API (a 2x2 layout of the catalogue given the four cameras, made-up layout
// ids that store nothing, the lists read back with jq, the window state, a window size far beyond
// the screen, hostile commands), the start options, and the layout HTTP server switched on in the
// local settings (a camera put in the first cell by its title, the index page, hostile requests,
// nothing listening once the program has disconnected).

#include "huxcolourdesk.h"
#include "testtime.h"

#include <QtCore/QDirIterator>
#include <QtCore/QJsonArray>
#include <QtNetwork/QTcpSocket>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

// The HTTP API names the local device's configuration object; it serves "object.api..hux".
const char ApiObject[] = "object.api";

// The status and body of a JSON command to the API object.
int gui(int port, const QString& command, const QJsonObject& body, QByteArray* answer = nullptr)
{
    return apiStatus(QStringLiteral("127.0.0.1"), port, QLatin1String(ApiObject), command,
        QJsonDocument(body).toJson(QJsonDocument::Compact), answer);
}

int guiRaw(int port, const QString& command, const QByteArray& body)
{
    return apiStatus(QStringLiteral("127.0.0.1"), port, QLatin1String(ApiObject), command, body, nullptr);
}

// A body too long for a command line, from a file; the HTTP status.
int guiFromFile(int port, const QString& command, const QByteArray& body, const QString& folder)
{
    const QString path = folder + "/body.json";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
        return 0;
    file.close();
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "--max-time", "20", "-o", "/dev/null", "-w", "%{http_code}", "--data-binary", "@" + path,
            "-H", "Accept: application/json",
            QStringLiteral("http://127.0.0.1:%1/api/%2?object=%3")
                .arg(port)
                .arg(command, QLatin1String(ApiObject)) });
    if (!curl.waitForFinished(30000))
        curl.kill();
    return curl.readAllStandardOutput().toInt();
}

// jq's output for a filter over a JSON text.
QString jq(const QByteArray& json, const QString& filter)
{
    QProcess p;
    p.start(QStringLiteral("jq"), { "-r", "-c", filter });
    p.waitForStarted(5000);
    p.write(json);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// curl's whole answer (status line and headers too), empty when it could not connect.
QByteArray curlAll(const QString& url)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), { "-s", "-i", "--max-time", "10", "-g", url });
    if (!curl.waitForFinished(20000))
        curl.kill();
    return curl.exitCode() == 0 ? curl.readAllStandardOutput() : QByteArray();
}

// Raw bytes to the layout server, the answer until it closes.
QByteArray rawHttp(int port, const QByteArray& bytes, bool* connected = nullptr)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    const bool up = socket.waitForConnected(5000);
    if (connected)
        *connected = up;
    if (!up)
        return {};
    socket.write(bytes);
    QByteArray answer;
    QDeadlineTimer deadline = hux_test::scaledDeadline(20000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(100);
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

QJsonObject layoutOf(const QString& id, const QStringList& views)
{
    return QJsonObject { { "monitor", 0 },
        { "layout",
            QJsonObject { { "id", id }, { "views", QJsonArray::fromStringList(views) },
                { "gridRects", QJsonArray() } } } };
}

QString shotText(const QImage& shot, const QVector<QPoint>& points)
{
    QString text;
    for (QPoint p : points)
        text += QString::fromStdString(huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, p))) + " ";
    return text;
}

} // namespace

TEST(HuxGuiRemoteRoad, TheApiAndTheLayoutServerDriveTheWindow)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("curl").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl, jq";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The index page beside the copied program, as the build puts it beside the built one.
    ASSERT_TRUE(QDir().mkpath(desk.programFolder() + "/http"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HUX_INDEX_PAGE), desk.programFolder() + "/http/index.htm"));
    {
        // The fake recording server's cameras give the catalogue its generated layouts, one of them
        // a 2x2 grid; a run that starts with the server in its list reaches it at once.
        HuxRun first(desk.program(), desk.folder());
        ASSERT_FALSE(first.display().isEmpty());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << first.texts().join("\n").toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    const int layoutPort = freePort();
    HuxRun hux(desk.program(), desk.folder());
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("grovant/enabled", true);
        ini.setValue("grovant/httpPort", layoutPort);
    }
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    const int port = desk.httpPort();
    ASSERT_TRUE(hux.waitFor(QStringLiteral("HTTP server - listening on port %1...").arg(layoutPort)))
        << hux.runTexts().join("\n").toStdString();
    EXPECT_TRUE(hux.runTexts().join("\n").contains(
        QStringLiteral("Warning: the layout HTTP server accepts requests without a login on port %1")
            .arg(layoutPort)));

    // The cameras, by jq over the list; the four live views in the desk's order.
    QByteArray cameras;
    ASSERT_EQ(apiStatusOnceUp(QStringLiteral("127.0.0.1"), port, QLatin1String(ApiObject), "GuiGetCameraList",
                  "{}", &cameras, hux_test::scaledDeadline(60000)),
        200);
    QStringList views;
    for (int i = 0; i < 4; ++i)
        views << ColourDesk::cameraView(i);
    const QString ids = jq(cameras, "[.cameraList[].id | select(contains(\"..hux..\"))] | sort | join(\",\")");
    EXPECT_EQ(ids, views.join(",")) << cameras.constData();
    const QString greenTitle
        = jq(cameras, QStringLiteral(".cameraList[] | select(.id == \"%1\") | .name").arg(views[1]));
    ASSERT_FALSE(greenTitle.isEmpty()) << cameras.constData();

    // A made-up layout id is refused and stores nothing: only the catalogue's layouts change.
    const QString settingsFolder = hux.settingsPath();
    const auto storedLayouts = [&] {
        QStringList found;
        QDirIterator it(settingsFolder, { "*layout_grid2x2c4_hux_made*" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(gui(port, "GuiSetLayoutEx", layoutOf(QStringLiteral("layout.grid2x2c4.hux.made%1").arg(i), views)),
            400);
    EXPECT_TRUE(storedLayouts().isEmpty()) << storedLayouts().join(",").toStdString();

    // A 2x2 layout of the catalogue given the four cameras on window 0: each quadrant shows its camera.
    QByteArray catalogue;
    QString layoutId;
    QDeadlineTimer listed = hux_test::scaledDeadline(90000);
    do {
        gui(port, "GuiGetLayoutList", QJsonObject { { "groupId", "" } }, &catalogue);
        layoutId = jq(catalogue, "[.layouts[].id | select(startswith(\"layout.grid2x2c4.\"))] | first // empty");
    } while (layoutId.isEmpty() && !listed.hasExpired() && (QThread::msleep(300), true));
    ASSERT_FALSE(layoutId.isEmpty()) << catalogue.constData();
    ASSERT_EQ(gui(port, "GuiSetLayoutEx", layoutOf(layoutId, views)), 200);
    const QRect grid = huxcolourdesk::newuser::kGrid;
    const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(grid);
    QVector<QPair<QPoint, QRgb>> colours;
    for (int i = 0; i < 4; ++i)
        colours.append({ cells[i], huxcolourdesk::cameras()[size_t(i)].colour });
    QImage shot;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, colours, 60000, &shot))
        << shotText(shot, cells).toStdString() << (shot.save(desk.folder() + "/layout.png"), "");

    // The layout list and the window state read back.
    QByteArray layouts;
    EXPECT_EQ(gui(port, "GuiGetLayoutList", QJsonObject { { "groupId", "" } }, &layouts), 200);
    EXPECT_EQ(jq(layouts, ".layouts | type"), "array") << layouts.constData();
    EXPECT_EQ(gui(port, "GuiSetWindowState",
                  QJsonObject { { "monitor", 0 }, { "minimized", false }, { "maximized", true },
                      { "fullScreen", false } }),
        200);
    QByteArray state;
    QDeadlineTimer maximised = hux_test::scaledDeadline(20000);
    do {
        EXPECT_EQ(gui(port, "GuiGetWindowState", QJsonObject { { "monitor", 0 } }, &state), 200);
    } while (jq(state, ".maximized") != "true" && !maximised.hasExpired() && (QThread::msleep(200), true));
    EXPECT_EQ(
        jq(state, "[.minimized, .maximized, .fullScreen] | map(tostring) | join(\",\")"), "false,true,false")
        << state.constData();

    // A size far beyond the screen is cut to it (the program goes on drawing); an empty one is refused.
    EXPECT_EQ(gui(port, "GuiSetWindowState",
                  QJsonObject { { "monitor", 0 }, { "minimized", false }, { "maximized", false },
                      { "fullScreen", false } }),
        200);
    EXPECT_EQ(gui(port, "GuiResizeWindow", QJsonObject { { "monitor", 0 }, { "width", 100000 }, { "height", 100000 } }),
        200);
    EXPECT_EQ(gui(port, "GuiResizeWindow", QJsonObject { { "monitor", 0 }, { "width", 0 }, { "height", 600 } }), 400);
    EXPECT_EQ(gui(port, "GuiResizeWindow", QJsonObject { { "monitor", 0 }, { "width", -5 }, { "height", -5 } }), 400);
    EXPECT_EQ(gui(port, "GuiSetWindowState",
                  QJsonObject { { "monitor", 0 }, { "minimized", false }, { "maximized", true },
                      { "fullScreen", false } }),
        200);
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, colours, 30000, &shot))
        << "drawn again after the huge size " << shotText(shot, cells).toStdString();

    // Hostile commands: wrong shapes are refused, 10^4 views set only the layout's four areas.
    EXPECT_EQ(guiRaw(port, "GuiSetLayoutEx", "{"), 400);
    EXPECT_NE(guiRaw(port, "GuiSetLayoutEx", R"({"monitor":"zero","layout":7})"), 200);
    EXPECT_NE(guiRaw(port, "GuiSetWindowState", QByteArray("\x00\x01\xff\xfe", 4)), 200);
    EXPECT_NE(
        gui(port, "GuiSetLayout", QJsonObject { { "layoutId", "layout.none" }, { "monitor", 7 } }), 200);
    // The API takes bodies of up to 16000 bytes: 10^4 views are refused whole, 400 set the four areas.
    QStringList many = views;
    for (int i = 0; i < 10000; ++i)
        many << views[i % 4];
    EXPECT_EQ(guiFromFile(port, "GuiSetLayoutEx",
                  QJsonDocument(layoutOf(layoutId, many)).toJson(QJsonDocument::Compact), desk.folder()),
        413);
    many = many.mid(0, 400);
    EXPECT_EQ(guiFromFile(port, "GuiSetLayoutEx",
                  QJsonDocument(layoutOf(layoutId, many)).toJson(QJsonDocument::Compact), desk.folder()),
        200);
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, colours, 30000, &shot))
        << shotText(shot, cells).toStdString();

    // The layout server: the green camera by its title in the first cell of the device's layout, on
    // the playback tab; the answer is the page of the started playback.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(layoutPort);
    const QByteArray started
        = curlAll(base + "/hux4?cam1=" + QUrl::toPercentEncoding(greenTitle) + "&tp=5&p=2");
    EXPECT_TRUE(started.startsWith("HTTP/1.0 200 OK\r\n")) << started.constData();
    EXPECT_TRUE(started.contains("<h3>Archive playback started.</h3>")) << started.constData();
    QByteArray tab;
    EXPECT_EQ(gui(port, "GuiGetCurrentTab", QJsonObject { { "monitor", 0 } }, &tab), 200);
    QByteArray tabs;
    EXPECT_EQ(gui(port, "GuiGetTabList", QJsonObject { { "monitor", 0 } }, &tabs), 200);
    EXPECT_EQ(jq(tabs, QStringLiteral(".tabs[%1]").arg(jq(tab, ".tabNumber"))), "ArchView")
        << tabs.constData();
    // On the playback tab the first cell is the camera's (black, its title in green over it: the
    // text layer's (0, 176, 0) at the title's alpha of 196 is about (0, 135, 0) on black); the other
    // three are the empty cells' grey.
    const QPoint cameraCell(720, 400);
    const QPoint emptyCell(1518, 400);
    const QRect title(330, 54, 260, 24);
    const auto playbackShown = [&](const QImage& s) {
        bool green = false;
        for (int y = title.top(); y <= title.bottom() && !green; ++y)
            for (int x = title.left(); x <= title.right() && !green; ++x)
                green = s.valid(x, y) && qGreen(s.pixel(x, y)) > 100 && qRed(s.pixel(x, y)) < 60
                    && qBlue(s.pixel(x, y)) < 60;
        return green && QColor(huxcolourdesk::colourAt(s, cameraCell)).value() < 40
            && QColor(huxcolourdesk::colourAt(s, emptyCell)).value() > 150;
    };
    QDeadlineTimer playback = hux_test::scaledDeadline(30000);
    do {
        shot = openbox.screenshot();
    } while (!playbackShown(shot) && !playback.hasExpired() && (QThread::msleep(200), true));
    EXPECT_TRUE(playbackShown(shot)) << (shot.save(desk.folder() + "/playback.png"), "");

    // The index page with its length; hostile requests answered, the window still answering.
    QFile page(QStringLiteral(HUX_INDEX_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray pageBytes = page.readAll();
    const QByteArray index = curlAll(base + "/hux4");
    EXPECT_TRUE(index.startsWith("HTTP/1.0 200 OK\r\n")) << index.left(300).constData();
    EXPECT_TRUE(index.contains("\r\nContent-Length:" + QByteArray::number(pageBytes.size()) + "\r\n"));
    EXPECT_TRUE(index.endsWith(pageBytes));
    EXPECT_TRUE(curlAll(base + "/index.htm").contains("<h3>Invalid argument provided!</h3>"));
    EXPECT_TRUE(curlAll(base + "/hux4?m=3&cam1=x").contains("<h3>Bad request!</h3>"));
    EXPECT_TRUE(rawHttp(layoutPort, QByteArray(1 << 20, 'x')).startsWith("HTTP/1.0 400 Bad request\r\n"));
    EXPECT_TRUE(
        rawHttp(layoutPort, QByteArray("GET /hux4\0?m=0 HTTP/1.0\r\n\r\n", 27)).startsWith("HTTP/1.0 400"));
    QByteArray items = "GET /hux4?";
    for (int i = 0; i < 10000; ++i)
        items += "a&";
    EXPECT_TRUE(rawHttp(layoutPort, items + " HTTP/1.0\r\n\r\n").startsWith("HTTP/1.0 400 Bad request\r\n"));
    QTcpSocket slow;
    slow.connectToHost(QStringLiteral("127.0.0.1"), quint16(layoutPort));
    ASSERT_TRUE(slow.waitForConnected(5000));
    slow.write("GET /hux4?cam1=");
    slow.waitForBytesWritten(1000);
    EXPECT_EQ(gui(port, "GuiGetWindowState", QJsonObject { { "monitor", 0 } }), 200);
    EXPECT_TRUE(curlAll(base + "/hux4?p=0").contains("<h3>Archive playback started.</h3>"));
    slow.abort();

    // The end of the run disconnects: the server stops and nothing listens on its port any more.
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    EXPECT_TRUE(hux.runTexts().contains(QStringLiteral("Stopping HTTP server...")))
        << hux.runTexts().join("\n").toStdString();
    bool connected = true;
    rawHttp(layoutPort, "GET /hux4 HTTP/1.0\r\n\r\n", &connected);
    EXPECT_FALSE(connected);
}

// The start options "-l <name prefix> -o 1" show a layout of the catalogue on tab 1 of the main
// window once the profile has connected. A first run adds the fake recording server, whose cameras
// give the catalogue its generated layouts, the second reads them, the third starts with the options.
TEST(HuxGuiRemoteRoad, TheStartOptionsOpenALayoutOnATab)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("curl").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl, jq";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    {
        // A server added while the program runs is reached at the next round of the recorder
        // connections, a minute on; a run that starts with it reaches it at once.
        HuxRun first(desk.program(), desk.folder());
        ASSERT_FALSE(first.display().isEmpty());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << first.texts().join("\n").toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    QString layoutId;
    QString prefix;
    {
        HuxRun second(desk.program(), desk.folder());
        ASSERT_FALSE(second.display().isEmpty());
        ASSERT_TRUE(second.start(ColourDesk::arguments()));
        ASSERT_TRUE(second.waitFor("> load")) << second.texts().join("\n").toStdString();
        // The server's pages come once the program has its camera list. Stored pages only: the
        // generated "All cameras" is not stored, so the next start need not have it in time.
        const QString pages
            = "[.layouts[] | select(.name != \"\" and (.id | contains(\".allCameras\") | not))]";
        QByteArray layouts;
        QDeadlineTimer listed = hux_test::scaledDeadline(180000);
        do {
            apiStatusOnceUp(QStringLiteral("127.0.0.1"), desk.httpPort(), QLatin1String(ApiObject),
                "GuiGetLayoutList", R"({"groupId":""})", &layouts, hux_test::scaledDeadline(30000));
        } while (jq(layouts, pages + " | length").toInt() < 1 && !listed.hasExpired()
            && (QThread::msleep(300), true));
        // The prefix of the last page's name, minus its last letter; the first layout whose name starts
        // with it is the one to show (the list's order is the catalogue's).
        const QString last = jq(layouts, pages + " | last | .name");
        ASSERT_GT(last.size(), 1) << layouts.constData();
        prefix = last.left(last.size() - 1);
        layoutId = jq(layouts,
            QStringLiteral("[.layouts[] | select(.name | startswith(%1))] | first | .id")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray { prefix }).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1)));
        ASSERT_FALSE(layoutId.isEmpty()) << layouts.constData();
        second.signal(SIGTERM);
        ASSERT_TRUE(second.finish());
    }
    HuxRun hux(desk.program(), desk.folder());
    ASSERT_FALSE(hux.display().isEmpty());
    ASSERT_TRUE(hux.start(ColourDesk::arguments() + QStringList { "-l", prefix, "-o", "1" }));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    QByteArray tab;
    QByteArray tabs;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    do {
        apiStatusOnceUp(QStringLiteral("127.0.0.1"), desk.httpPort(), QLatin1String(ApiObject),
            "GuiGetCurrentTab", R"({"monitor":0})", &tab, hux_test::scaledDeadline(30000));
    } while (jq(tab, ".tabNumber") != "1" && !deadline.hasExpired() && (QThread::msleep(200), true));
    EXPECT_EQ(jq(tab, ".tabNumber"), "1") << tab.constData();
    EXPECT_EQ(gui(desk.httpPort(), "GuiGetTabList", QJsonObject { { "monitor", 0 } }, &tabs), 200);
    EXPECT_EQ(jq(tabs, ".tabs[1]"), "ArchView") << tabs.constData();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    // What the main window showed is what its state kept at the end of the run.
    QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("windowslocal.window.n0/currView").toString().toStdString(), layoutId.toStdString())
        << prefix.toStdString() << " " << hux.runTexts().join("\n").toStdString();
}

// The barcode-scanner road: Tillsetup in the tray of a desk (openbox, trayer) beside the real hux,
// which reaches the fake recording server "kols" whose schema lists points of sale 0 to 3. The
// scanner's keys are typed by xdotool through the XTEST keyboard.

#include "huxdesktop.h"
#include "huxtestkit.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

namespace {

using huxdesktop::xdotool;

const QString XtestKeyboard = QStringLiteral("Virtual core XTEST keyboard");
const QString ConfigurationTitle = QStringLiteral("Barcode Scanner Configuration");

QString scannerTool(const char* name)
{
    return QStringLiteral(HUX_SCANNER_TOOLS_DIR "/") + QLatin1String(name);
}

// The running processes of this user whose executable is path, with their parents.
QMap<qint64, qint64> running(const QString& path)
{
    QMap<qint64, qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry)) != path)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(0) != "Z")
            found.insert(entry.toLongLong(), fields.value(1).toLongLong());
    }
    return found;
}

bool waitUntil(const std::function<bool()>& done, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The schema of a recording server with its four points of sale as channels.
QString posSchema()
{
    QString items;
    for (int n = 0; n < 4; ++n)
        items += QStringLiteral("<item number=\"%1\" name=\"Till %2\"/>").arg(n).arg(n + 1);
    return QStringLiteral(
        "<device><config/><types><type id=\"pos\" name=\"POS\" liveMask=\"1\">%1</type></types>"
        "</device>")
        .arg(items);
}

class ScannerRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : { "Xvfb", "openbox", "trayer", "xdotool", "xwininfo", "xclip", "python3" })
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                HUX_SKIP_WITHOUT_TOOL() << tool;
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
        ASSERT_TRUE(m_dir.isValid() && m_home.isValid());
    }
    void TearDown() override
    {
        if (m_tillsetup.state() != QProcess::NotRunning) {
            m_tillsetup.terminate();
            if (!m_tillsetup.waitForFinished(10000))
                m_tillsetup.kill();
        }
        for (QProcess* p : { &m_first, &m_second }) {
            p->kill();
            p->waitForFinished(5000);
        }
        if (m_trayer.state() != QProcess::NotRunning) {
            m_trayer.kill();
            m_trayer.waitForFinished(5000);
        }
        if (m_hux) {
            m_hux->signal(SIGTERM);
            m_hux->finish();
        }
    }

    // hux with its HTTP API on a free port, the fake server added as "kols" and its schema sent.
    void startHux(bool anonymous)
    {
        ASSERT_TRUE(m_fake.start()) << "python3 or the fake server is missing";
        m_fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 0 } });
        m_fake.reply(IfPackageScan::IID, 1);
        m_port = freePort();
        ASSERT_GT(m_port, 0);
        enableHttpApi(m_dir.path(), m_port);
        // No first-run hint balloon: it is a popup holding the pointer, and a loaded machine may show
        // it late enough to take every click meant for the tray icon.
        withoutAdministratorTip(m_dir.path() + "/settings");
        m_hux = std::make_unique<HuxRun>(QStringLiteral(HUX_BINARY), m_dir.path());
        // The desk is up before the program, as in a session, so that openbox maximises the main
        // window it maps. Started after hux, openbox took over a window that had been shown while
        // no window manager ran, unmaximised; on a loaded machine that window came to fill the
        // whole screen without decorations, which openbox stacks as full screen above the tray
        // while it has the focus, and every click meant for the tray icon went to hux.
        m_wm = std::make_unique<huxdesktop::WindowManagerProcess>(m_hux->display());
        ASSERT_TRUE(m_wm->waitReady()) << m_wm->report();
        ASSERT_NO_FATAL_FAILURE(startTray());
        ASSERT_TRUE(m_hux->start({ "-s", "1" }));
        QJsonObject info;
        QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
        while (info.isEmpty() && !deadline.hasExpired()) {
            info = QJsonDocument::fromJson(dvrs(m_port, "DvrGet", R"({"dvrId":"none"})"))
                       .object()
                       .value("dvr")
                       .toObject();
            if (info.isEmpty())
                QThread::msleep(50);
        }
        ASSERT_FALSE(info.isEmpty()) << m_hux->texts().join('\n').toStdString();
        // Recording servers are "kols.<number>"; the client mirrors their objects under that device.
        info.insert("dvrId", "kols.001");
        info.insert("name", "Shop");
        info.insert("type", 1);
        info.insert("address", "127.0.0.1");
        info.insert("port", m_fake.port());
        info.insert("adminLogin", "operator");
        info.insert("adminPassword", "secret");
        dvrs(m_port, "DvrAdd",
            QJsonDocument(QJsonObject { { "groupId", "group.root" }, { "dvr", info } })
                .toJson(QJsonDocument::Compact));
        sendSchema();
        if (!anonymous) {
            QSettings http(m_dir.path() + "/settings/core/HttpConfig.ini", QSettings::IniFormat);
            http.setValue("HttpConfig/httpAllowAnonymous", false);
        }
    }
    void sendSchema()
    {
        const int socket = waitForEventLogin(m_fake, 60000);
        ASSERT_NE(socket, 0) << m_hux->texts().join('\n').toStdString();
        // Channel states every few seconds, as a recorder sends them, so that the program keeps this
        // connection and what is told on it.
        keepChannelStates(m_fake, socket);
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&m_io);
        ASSERT_TRUE(schema);
        schema->data().schema = posSchema();
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&m_io).writeMessage(QString(), schema.get(), &payload));
        m_fake.send(socket, quint32(1501), payload);
    }
    // The package scans the fake server received, with the objects they were for.
    QList<QPair<QString, QString>> scans()
    {
        QList<QPair<QString, QString>> out;
        const QString iid = QString::fromLatin1(IfPackageScan::IID.toBytes().toHex());
        for (const QJsonObject& e : m_fake.events("request")) {
            if (e.value("iid").toString() != iid)
                continue;
            const QString name = e.value("object").toString();
            QByteArray raw = QByteArray::fromHex(e.value("id").toString().toLatin1())
                + QByteArray::fromHex(e.value("iid").toString().toLatin1());
            const QByteArray wide(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
            const quint32 size = quint32(wide.size());
            raw.append(reinterpret_cast<const char*>(&size), 4);
            raw += wide + QByteArray::fromHex(e.value("body").toString().toLatin1());
            QByteArray id;
            QString object;
            IfCmd* cmd = nullptr;
            if (QCmdSerializer(&m_io).readCommand(raw.constData(), raw.size(), &id, &object, &cmd)
                != QCmdSerializer::Success)
                continue;
            const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(cmd);
            auto* scan = dynamic_cast<IfPackageScan*>(cmd);
            if (scan && scan->req().time == 0 && scan->req().message.isEmpty())
                out << qMakePair(object, scan->req().id);
        }
        return out;
    }

    QProcessEnvironment scannerEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_hux->display());
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.path());
        // Tillgrab's lock of its display in a runtime folder of the road's own.
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        env.remove("QT_QPA_PLATFORM");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
        // The programs' messages on their output, which the test reads, rather than in the journal.
        env.insert("QT_FORCE_STDERR_LOGGING", "1");
        // The tools draw nothing with OpenGL: without the GLX integration no GL driver is loaded, and
        // unloaded again at exit (Mesa's software driver leaves an allocation behind that the leak
        // check can no longer name once its library is gone).
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        return env;
    }
    void startTray()
    {
        QProcessEnvironment env = scannerEnvironment();
        m_trayer.setProcessEnvironment(env);
        m_trayer.setProcessChannelMode(QProcess::MergedChannels);
        m_trayer.setStandardOutputFile(m_home.filePath("trayer.log"));
        m_trayer.start("trayer",
            { "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100", "--heighttype",
                "pixel", "--height", "32" });
        ASSERT_TRUE(m_trayer.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return windowTree().contains("\"panel\": (\"panel\" \"trayer\")"); }));
    }
    void startTillsetup()
    {
        m_tillsetup.setProcessEnvironment(scannerEnvironment());
        m_tillsetup.setProcessChannelMode(QProcess::MergedChannels);
        m_tillsetup.setStandardOutputFile(m_home.filePath("tillsetup.log"));
        m_tillsetup.start(scannerTool("tillsetup"), QStringList());
        ASSERT_TRUE(m_tillsetup.waitForStarted());
    }
    QByteArray output() const
    {
        QFile log(m_home.filePath("tillsetup.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    QByteArray windowTree() const
    {
        QByteArray out;
        xdotool(m_hux->display(), { "getmouselocation" }); // the server answers
        QProcess tree;
        QProcessEnvironment env = scannerEnvironment();
        tree.setProcessEnvironment(env);
        tree.start("xwininfo", { "-root", "-tree" });
        tree.waitForFinished(20000);
        return tree.readAllStandardOutput();
    }
    // The centre of Tillsetup's icon in the tray; null before it is docked: the icon counts only once
    // it is a window inside the tray's panel in the window tree (xwininfo indents a window's
    // children under it). Before that, the program's own icon window may stand elsewhere at its
    // size, and a click there opens nothing (a loaded machine docks it late).
    QPoint trayIconCentre() const
    {
        const QRegularExpression icon(QStringLiteral(
            "\\(\"tillsetup\" \"tillsetup\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(\\d+)\\+(\\d+)"));
        const QByteArray panel("(\"panel\" \"trayer\")");
        const auto indent = [](const QByteArray& line) {
            int n = 0;
            while (n < line.size() && line.at(n) == ' ')
                ++n;
            return n;
        };
        int panelIndent = -1;
        for (const QByteArray& line : windowTree().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            if (panelIndent >= 0 && indent(line) <= panelIndent)
                panelIndent = -1;
            if (line.contains(panel)) {
                panelIndent = indent(line);
                continue;
            }
            if (panelIndent < 0)
                continue;
            // The configuration window has the same class; the icon is the small one.
            const QRegularExpressionMatch m = icon.match(QString::fromUtf8(line));
            if (!m.hasMatch())
                continue;
            const int width = m.captured(1).toInt();
            const int height = m.captured(2).toInt();
            if (width >= 8 && height >= 8 && width <= 64)
                return QPoint(m.captured(3).toInt() + width / 2, m.captured(4).toInt() + height / 2);
        }
        return QPoint();
    }
    // Whether the top-level window under the pointer holds the tray's panel; report: that window
    // and its tree.
    bool trayUnderPointer(QByteArray* report) const
    {
        QByteArray where;
        xdotool(m_hux->display(), { "getmouselocation", "--shell" }, &where);
        QString window;
        for (const QByteArray& line : where.split('\n'))
            if (line.startsWith("WINDOW="))
                window = QString::fromLatin1(line.mid(7));
        const QByteArray tree
            = hux_test::runSpawned("xwininfo", { "-id", window, "-tree" }, 20000, scannerEnvironment())
                  .output;
        *report = where + tree;
        return !window.isEmpty() && tree.contains("\"panel\"");
    }
    QString visibleWindow(const QString& name) const
    {
        QByteArray out;
        xdotool(m_hux->display(), { "search", "--onlyvisible", "--name", name }, &out);
        return QString::fromLatin1(out.trimmed()).section('\n', 0, 0);
    }
    // Right-click on the tray icon, then a click on the menu's entry (0: "Open configuration", 1:
    // "Quit"), found as the program's visible window wider than the icon.
    void trayMenu(int entry)
    {
        QRect menu;
        const auto findMenu = [&] {
            QByteArray ids;
            xdotool(m_hux->display(), { "search", "--onlyvisible", "--class", "tillsetup" }, &ids);
            for (const QByteArray& id : ids.trimmed().split('\n')) {
                QByteArray shell;
                if (id.isEmpty()
                    || !xdotool(m_hux->display(), { "getwindowgeometry", "--shell", QString::fromLatin1(id) },
                        &shell))
                    continue;
                QMap<QByteArray, int> g;
                for (const QByteArray& line : shell.split('\n'))
                    g.insert(line.left(line.indexOf('=')), line.mid(line.indexOf('=') + 1).toInt());
                if (g.value("WIDTH") > 100 && g.value("HEIGHT") < 120)
                    menu = QRect(g.value("X"), g.value("Y"), g.value("WIDTH"), g.value("HEIGHT"));
            }
            return !menu.isNull();
        };
        // One right-click on the docked icon, then the menu is waited for: a second click while it
        // is still on its way would close it again. Only a click that brought no menu in a long
        // while is made again, on the icon as it is docked then.
        for (int attempt = 0; attempt < 3 && menu.isNull(); ++attempt) {
            QPoint centre;
            ASSERT_TRUE(waitUntil([&] { return !(centre = trayIconCentre()).isNull(); }))
                << windowTree().constData();
            ASSERT_TRUE(xdotool(
                m_hux->display(), { "mousemove", QString::number(centre.x()), QString::number(centre.y()) }));
            // A click where another window covers the icon goes to that window, however often it is made.
            QByteArray under;
            ASSERT_TRUE(trayUnderPointer(&under))
                << "the tray icon is covered: " << under.constData() << windowTree().constData();
            ASSERT_TRUE(xdotool(m_hux->display(), { "click", "3" }));
            waitUntil(findMenu, 60000);
        }
        ASSERT_FALSE(menu.isNull()) << output().constData() << windowTree().constData();
        const int y = menu.top() + (entry == 0 ? menu.height() / 4 : menu.height() * 3 / 4);
        ASSERT_TRUE(xdotool(
            m_hux->display(), { "mousemove", QString::number(menu.left() + 40), QString::number(y) }));
        ASSERT_TRUE(xdotool(m_hux->display(), { "click", "1" }));
    }
    void keys(const QStringList& sequence)
    {
        for (const QString& key : sequence)
            ASSERT_TRUE(xdotool(m_hux->display(), { "key", "--delay", "20", key })) << key.toStdString();
    }
    void type(const QString& text)
    {
        ASSERT_TRUE(xdotool(m_hux->display(), { "type", "--delay", "20", text }));
    }
    // What a text field holds, through the clipboard.
    QString fieldText()
    {
        keys({ "ctrl+a", "ctrl+c" });
        QProcess clip;
        clip.setProcessEnvironment(scannerEnvironment());
        clip.start("xclip", { "-selection", "clipboard", "-o" });
        clip.waitForFinished(10000);
        return QString::fromUtf8(clip.readAllStandardOutput());
    }
    int redPixels(const QString& window)
    {
        QProcess shot;
        shot.setProcessEnvironment(scannerEnvironment());
        shot.start("import", { "-window", window, "-depth", "8", "ppm:-" });
        shot.waitForFinished(20000);
        const QImage image = QImage::fromData(shot.readAllStandardOutput(), "PPM");
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0))
                    ++red;
        if (!m_shots.isEmpty())
            image.save(m_shots + QStringLiteral("/tillsetup-%1.png").arg(m_shot++));
        return red;
    }
    // Waits until the scanner program runs as Tillsetup's child and reads keys: the starts-th
    // program Tillsetup started has written that its registration took effect (keys themselves are
    // not written).
    void waitForCapture(int starts)
    {
        ASSERT_TRUE(waitUntil([&] {
            const QMap<qint64, qint64> grabs = running(scannerTool("tillgrab"));
            return grabs.size() == 1 && grabs.first() == m_tillsetup.processId();
        })) << output().constData();
        const qint64 grab = running(scannerTool("tillgrab")).firstKey();
        ASSERT_TRUE(waitUntil([&] { return output().count("Keyboard input registered") >= starts; }))
            << output().constData()
            << " stderr: " << QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/2").arg(grab)).toStdString()
            << " display " << m_hux->display().toStdString();
    }

    FakeApp m_app;
    QIoManager m_io;
    FakeKolsServer m_fake;
    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    std::unique_ptr<HuxRun> m_hux;
    // Ends before the program's X server, which goes with m_hux.
    std::unique_ptr<huxdesktop::WindowManagerProcess> m_wm;
    int m_port = 0;
    QProcess m_trayer;
    QProcess m_tillsetup;
    QProcess m_first;
    QProcess m_second;
    QString m_shots = qEnvironmentVariable("HUX_SCANNER_SHOTS");
    int m_shot = 0;
};

TEST_F(ScannerRoad, ConfiguredFromTheTrayItPostsTheScansOfTheLearnedKeyboardToHux)
{
    ASSERT_NO_FATAL_FAILURE(startHux(true));

    // Two scanner programs already run, on two displays (a display keeps one: a second there ends at
    // once); Tillsetup ends both and starts exactly one of its own.
    XvfbServer other;
    ASSERT_FALSE(other.display().isEmpty());
    for (QProcess* p : { &m_first, &m_second }) {
        QProcessEnvironment env = scannerEnvironment();
        if (p == &m_second)
            env.insert("DISPLAY", other.display());
        p->setProcessEnvironment(env);
        p->start(scannerTool("tillgrab"), QStringList());
        ASSERT_TRUE(p->waitForStarted());
    }
    ASSERT_TRUE(waitUntil([&] { return running(scannerTool("tillgrab")).size() == 2; }));
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_EQ(m_second.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(startTillsetup());
    EXPECT_TRUE(m_first.waitForFinished(20000));
    EXPECT_TRUE(m_second.waitForFinished(20000));
    ASSERT_NO_FATAL_FAILURE(waitForCapture(1));
    ASSERT_TRUE(waitUntil([&] { return !trayIconCentre().isNull(); })) << windowTree().constData();

    // "Open configuration" ends the scanner program and shows the window.
    ASSERT_NO_FATAL_FAILURE(trayMenu(0));
    const bool shown = waitUntil([&] { return !visibleWindow(ConfigurationTitle).isEmpty(); });
    if (!m_shots.isEmpty())
        m_wm->screenshot().save(m_shots + "/tillsetup-opened.png");
    ASSERT_TRUE(shown) << output().constData() << windowTree().constData();
    ASSERT_TRUE(waitUntil([&] { return running(scannerTool("tillgrab")).isEmpty(); }));
    const QString window = visibleWindow(ConfigurationTitle);
    ASSERT_TRUE(xdotool(m_hux->display(), { "windowactivate", "--sync", window }));
    ASSERT_TRUE(xdotool(m_hux->display(), { "windowfocus", "--sync", window }));
    EXPECT_EQ(redPixels(window), 0) << "no filter yet, no warning";

    // Host, port, login, password, POS 3, the filter, then a sample code in the sample field.
    keys({ "ctrl+a" });
    type(QStringLiteral("127.0.0.1"));
    keys({ "Tab", "ctrl+a" });
    type(QString::number(m_port));
    keys({ "Tab", "ctrl+a" });
    type(QStringLiteral("cashier"));
    keys({ "Tab" });
    type(QStringLiteral("s3cret"));
    keys({ "Tab", "ctrl+a" });
    type(QStringLiteral("3"));
    keys({ "Tab", "space" });
    EXPECT_GT(redPixels(window), 0) << "the filter on and no device learned: the warning shows";
    keys({ "Tab" });
    type(QStringLiteral("4006381333931"));
    EXPECT_EQ(fieldText(), QStringLiteral("4006381333931"));
    EXPECT_EQ(redPixels(window), 0) << "a device learned: the warning is gone";

    // OK stores the six keys and starts the scanner program again. The button box ends the window
    // at its bottom right, OK left of Cancel (as the screenshot shows).
    {
        QByteArray shell;
        ASSERT_TRUE(xdotool(m_hux->display(), { "getwindowgeometry", "--shell", window }, &shell));
        QMap<QByteArray, int> g;
        for (const QByteArray& line : shell.split('\n'))
            g.insert(line.left(line.indexOf('=')), line.mid(line.indexOf('=') + 1).toInt());
        ASSERT_TRUE(xdotool(m_hux->display(),
            { "mousemove", "--window", window, QString::number(g.value("WIDTH") - 138),
                QString::number(g.value("HEIGHT") - 24) }));
        ASSERT_TRUE(xdotool(m_hux->display(), { "click", "1" }));
    }
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(ConfigurationTitle).isEmpty(); }));
    QSettings stored(m_home.filePath("ZuvidAvovuzi/BarcodeScanner.ini"), QSettings::IniFormat);
    const QVariantMap map = stored.value("configuration").toMap();
    EXPECT_EQ(map.keys(), (QStringList { "deviceName", "host", "login", "password", "port", "pos" }));
    EXPECT_EQ(map.value("host").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(map.value("port").toInt(), m_port);
    EXPECT_EQ(map.value("login").toString(), QStringLiteral("cashier"));
    EXPECT_EQ(map.value("pos").toInt(), 2);
    EXPECT_EQ(map.value("deviceName").toString(), XtestKeyboard);
    EXPECT_TRUE(map.value("password").toByteArray().startsWith("HXS1"));
    QFile file(m_home.filePath("ZuvidAvovuzi/BarcodeScanner.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));
    ASSERT_NO_FATAL_FAILURE(waitForCapture(2));

    // The scanner types while hux has the focus: the scan reaches hux's HTTP API for point of sale 2
    // of the device "kols". hux mirrors the recording server as "kols.001" ("pos..live..0..kols.001..2"),
    // so the API finds no "pos..live..0..kols..2" and answers 404; the scanner program warns once with
    // the network layer's text and nothing reaches the server.
    xdotool(m_hux->display(), { "search", "--onlyvisible", "--class", "hux", "windowactivate" });
    type(QStringLiteral("5901234123457"));
    keys({ "Return" });
    ASSERT_TRUE(
        m_hux->waitFor(QStringLiteral("POST /api/PackageScan?device=kols&object=pos&number=2 HTTP/1.1")))
        << output().constData();
    ASSERT_TRUE(waitUntil([&] { return output().contains("Scanned code not accepted:"); }))
        << output().constData();
    // The scan's delivery is written, never its code.
    EXPECT_EQ(output().count("Sending a scanned code of 13 characters"), 1);
    EXPECT_FALSE(output().contains("5901234123457")) << output().constData();
    EXPECT_TRUE(output().contains("server replied: Not found")) << output().constData();
    m_fake.poll();
    EXPECT_TRUE(scans().isEmpty());
    // "Quit" ends both programs.
    ASSERT_NO_FATAL_FAILURE(trayMenu(1));
    ASSERT_TRUE(m_tillsetup.waitForFinished(20000)) << output().constData();
    EXPECT_EQ(m_tillsetup.exitCode(), 0) << output().right(4000).constData();
    EXPECT_TRUE(running(scannerTool("tillgrab")).isEmpty());
}

TEST_F(ScannerRoad, WithoutAnonymousAccessEachPostGetsOneWarningAndTheNextStillGoesOut)
{
    ASSERT_NO_FATAL_FAILURE(startHux(false));
    // The API closes at the next start. That start listens on a port chosen afresh: while no hux
    // listened, the old one may have become the local end of another program's connection.
    m_hux->signal(SIGTERM);
    ASSERT_TRUE(m_hux->finish());
    m_port = freePort();
    ASSERT_GT(m_port, 0);
    {
        QSettings http(m_dir.path() + "/settings/core/HttpConfig.ini", QSettings::IniFormat);
        http.setValue("HttpConfig/httpPort", m_port);
    }
    ASSERT_TRUE(m_hux->start({ "-s", "1" }));
    ASSERT_NO_FATAL_FAILURE(sendSchema());
    // A restart under a full machine (every road at once) may take well over half a minute.
    ASSERT_TRUE(waitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            return probe.waitForConnected(1000);
        },
        120000))
        << "the HTTP API does not listen again: "
        << m_hux->texts()
               .filter(QRegularExpression("isten|bind|HTTP", QRegularExpression::CaseInsensitiveOption))
               .join('\n')
               .toStdString();
    {
        QSettings settings(m_home.filePath("ZuvidAvovuzi/BarcodeScanner.ini"), QSettings::IniFormat);
        settings.setValue("configuration",
            QVariantMap {
                { "host", "127.0.0.1" }, { "port", m_port }, { "login", "cashier" }, { "pos", 2 } });
    }
    ASSERT_NO_FATAL_FAILURE(startTillsetup());
    ASSERT_NO_FATAL_FAILURE(waitForCapture(1));
    // Each code and its Return as the keys of one xdotool run: Tillgrab also ends a code after a second
    // without keys, which a loaded machine could otherwise put between two programs' keys. The answers of a
    // restarted hux under load may take long.
    ASSERT_TRUE(xdotool(m_hux->display(), { "key", "--delay", "20", "1", "1", "1", "Return" }));
    ASSERT_TRUE(waitUntil([&] { return output().count("Scanned code not accepted:") >= 1; }, 90000))
        << output().constData();
    ASSERT_TRUE(xdotool(m_hux->display(), { "key", "--delay", "20", "2", "2", "2", "Return" }));
    ASSERT_TRUE(waitUntil([&] { return output().count("Scanned code not accepted:") >= 2; }, 90000))
        << output().constData();
    const QByteArray text = output();
    EXPECT_EQ(text.count("Scanned code not accepted:"), 2) << text.constData();
    EXPECT_EQ(text.count("Sending a scanned code of 3 characters"), 2) << text.constData();
    EXPECT_TRUE(text.contains("authentication")) << text.constData();
    EXPECT_TRUE(scans().isEmpty());
}

TEST_F(ScannerRoad, WithoutATrayItSaysSoAndExitsOne)
{
    XvfbServer x;
    ASSERT_FALSE(x.display().isEmpty());
    QProcessEnvironment env = x.environment();
    env.insert("XDG_CONFIG_HOME", m_home.path());
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    QProcess tillsetup;
    tillsetup.setProcessEnvironment(env);
    tillsetup.setProcessChannelMode(QProcess::MergedChannels);
    tillsetup.start(scannerTool("tillsetup"), QStringList());
    ASSERT_TRUE(tillsetup.waitForStarted());
    QByteArray found;
    ASSERT_TRUE(waitUntil([&] {
        found.clear();
        return xdotool(x.display(), { "search", "--onlyvisible", "--name", "^Systray$" }, &found)
            && !found.isEmpty();
    })) << "tillsetup "
        << (tillsetup.state() == QProcess::NotRunning ? "ended" : "runs") << ": "
        << tillsetup.readAll().constData()
        << hux_test::runSpawned("xwininfo", { "-root", "-tree" }, 20000, env).output.constData();
    const QString box = QString::fromLatin1(found.trimmed()).section('\n', 0, 0);
    // The box's text is looked at on its screenshot (HUX_SCANNER_SHOTS); here, that it is the critical
    // box of that title with its one button, which Return presses.
    if (!m_shots.isEmpty()) {
        QProcess shot;
        shot.setProcessEnvironment(env);
        shot.start("import", { "-window", "root", m_shots + "/tillsetup-notray.png" });
        shot.waitForFinished(20000);
    }
    EXPECT_EQ(tillsetup.state(), QProcess::Running);
    xdotool(x.display(), { "key", "Return" });
    ASSERT_TRUE(tillsetup.waitForFinished(20000));
    EXPECT_EQ(tillsetup.exitCode(), 1);
    EXPECT_TRUE(running(scannerTool("tillgrab")).isEmpty());
}

} // namespace

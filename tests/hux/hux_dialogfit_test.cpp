// The real program's first-run wizard on screens of 1366 x 768 and 1920 x 1080 under openbox: each
// page shown, its screenshot kept (HUX_ROAD_SHOTS), and the wizard's window with openbox's frame
// around it lying wholly on the screen. That the texts inside fit is checked by the dialogs' fit test
// (hux_base_tests, DialogFitOnX), which builds the same dialogs on the X platform of such a screen.

#include "huxdesktop.h"
#include "huxtestkit.h"
#include "xvfbserver.h"

using huxdesktop::glEnvironment;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

QByteArray toolOutput(const QString& display, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    tool.waitForFinished(30000);
    return tool.readAllStandardOutput();
}

// The window of that title with openbox's frame around it (its _NET_FRAME_EXTENTS); empty when
// there is no such window.
QRect framedWindow(const QString& display, const QString& title)
{
    const QByteArray id
        = toolOutput(display, "xdotool", { "search", "--onlyvisible", "--name", title }).split('\n').value(0);
    if (id.trimmed().isEmpty())
        return QRect();
    QHash<QString, int> values;
    for (const QByteArray& line :
        toolOutput(display, "xdotool", { "getwindowgeometry", "--shell", QString::fromLatin1(id) })
            .split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toInt());
    }
    if (!values.contains("WIDTH"))
        return QRect();
    const QRect client(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString extents = QString::fromLatin1(
        toolOutput(display, "xprop", { "-id", QString::fromLatin1(id), "_NET_FRAME_EXTENTS" }))
                                .section('=', 1)
                                .trimmed();
    const QStringList parts = extents.split(',');
    if (parts.size() != 4)
        return client;
    return client.adjusted(-parts.at(0).trimmed().toInt(), -parts.at(2).trimmed().toInt(),
        parts.at(1).trimmed().toInt(), parts.at(3).trimmed().toInt());
}

void keepShot(const QImage& shot, const QString& name)
{
    const QString folder = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!folder.isEmpty())
        shot.save(folder + "/" + name + ".png");
}

// The wizard from an empty HOME on a screen of that size: pages 1 to lastPage (1: language, 2:
// protection password, 3: style, 4: start-up windows, 5: finish), each on the screen whole.
void walkTheWizard(const QString& size, int lastPage)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("xprop").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, xdotool, xprop and imagemagick are needed";
    XvfbServer xvfb({ size });
    ASSERT_FALSE(xvfb.display().isEmpty());
    WindowManagerProcess openbox(xvfb.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    QTemporaryDir home;
    QProcessEnvironment env = glEnvironment();
    env.insert("HOME", home.path());
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        env.remove(name);
    env.insert("DISPLAY", xvfb.display());
    env.remove("QT_QPA_PLATFORM");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    ChildProcess hux;
    hux.setProcessEnvironment(env);
    hux.start(HUX_BINARY, QStringList());
    ASSERT_TRUE(hux.waitForStarted(10000));

    const QRect screen(QPoint(0, 0), QSize(size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt()));
    for (int page = 1; page <= lastPage; ++page) {
        SCOPED_TRACE(page);
        QRect frame;
        QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
        while ((frame = framedWindow(xvfb.display(), "Hux wizard")).isEmpty() && !deadline.hasExpired()
            && hux.state() == QProcess::Running)
            QThread::msleep(100);
        ASSERT_FALSE(frame.isEmpty()) << "no wizard";
        // The page laid out and painted; the frame as openbox placed it then.
        QThread::msleep(1000);
        frame = framedWindow(xvfb.display(), "Hux wizard");
        const QImage shot = openbox.screenshot();
        ASSERT_EQ(shot.size(), screen.size());
        keepShot(shot, QStringLiteral("wizard-%1-page%2").arg(size).arg(page));
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height() << " on " << size.toStdString();
        // Painted: the wizard's middle is not one flat colour.
        QSet<QRgb> colours;
        const QRect inside = frame.adjusted(8, 30, -8, -8) & shot.rect();
        for (int y = inside.top(); y <= inside.bottom(); y += 4)
            for (int x = inside.left(); x <= inside.right(); x += 4)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << "the page is not painted";
        if (page < lastPage) {
            ASSERT_TRUE(xdotool(xvfb.display(),
                { "search", "--sync", "--onlyvisible", "--name", "Hux wizard", "windowactivate", "--sync" }));
            ASSERT_TRUE(xdotool(xvfb.display(), { "key", "Return" }));
        }
    }
    ::kill(static_cast<pid_t>(hux.processId()), SIGTERM);
    const bool ended = hux.waitForFinished(30000);
    if (!ended)
        hux.kill();
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    EXPECT_EQ(hux.exitCode(), 0) << hux.readAllStandardError().right(4000).toStdString();
}

} // namespace

TEST(HuxDialogFit, EveryWizardPageLiesOnAScreenOf1366x768) { walkTheWizard("1366x768", 5); }

TEST(HuxDialogFit, TheWindowsPageLiesOnAScreenOf1920x1080) { walkTheWizard("1920x1080", 4); }

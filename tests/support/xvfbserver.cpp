#include "xvfbserver.h"

#include <QtCore/QDeadlineTimer>

#include <signal.h>

XvfbServer::XvfbServer(const QStringList& screens)
{
    QStringList arguments = { QStringLiteral("-displayfd"), QStringLiteral("1") };
    for (int i = 0; i < screens.size(); ++i)
        arguments << QStringLiteral("-screen") << QString::number(i) << screens[i] + QStringLiteral("x24");
    // No reset when the last client goes: a program started again on the display connected during
    // the reset now and then and waited in XOpenDisplay for a setup reply that never came.
    arguments << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
    // No key repeat: xdotool presses and releases each key it types, and on a loaded machine the
    // release can come after the server's repeat delay, which typed the key twice ("/tmmp/...").
    arguments << QStringLiteral("-r");
    m_process.start(QStringLiteral("Xvfb"), arguments);
    if (!m_process.waitForStarted(10000))
        return;
    QByteArray out;
    QDeadlineTimer deadline(20000);
    while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    const QByteArray number = out.trimmed();
    if (!number.isEmpty())
        m_display = QLatin1Char(':') + QString::fromLatin1(number);
}

XvfbServer::~XvfbServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void XvfbServer::signal(int number)
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(m_process.processId()), number);
}

void XvfbServer::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

QProcessEnvironment XvfbServer::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_display);
    base.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Without Qt's GLX integration no GL driver is loaded; a caller that draws with OpenGL asks
    // for it.
    if (!base.contains(QStringLiteral("QT_XCB_GL_INTEGRATION")))
        base.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    // Without a session bus, the X platform's accessibility bridge makes libdbus fork its bus
    // launcher; that fork of a many-threaded sanitized program can deadlock in malloc and hang
    // the first show(). An address that fails at once keeps it from forking.
    if (!base.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/dev/null/no-session-bus"));
    return base;
}

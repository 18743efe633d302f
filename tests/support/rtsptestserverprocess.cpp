#include "rtsptestserverprocess.h"

#include "freeport.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>

namespace {

int runCheck(const QString& option)
{
    QProcess check;
    check.start(QString::fromLatin1(RtspTestServer::Python), { RtspTestServer::script(), option });
    if (!check.waitForFinished(60000)) {
        check.kill();
        check.waitForFinished(10000);
        return -1;
    }
    return check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
}

} // namespace

QString RtspTestServer::script() { return QStringLiteral(HUX_RTSP_SERVER_SCRIPT); }

bool RtspTestServer::available()
{
    return QFileInfo::exists(QString::fromLatin1(Python)) && runCheck(QStringLiteral("--check")) == 0;
}

bool RtspTestServer::haveH265() { return runCheck(QStringLiteral("--check-h265")) == 0; }

RtspTestServer::RtspTestServer(const QStringList& options, quint16 port)
    : m_port(port ? port : freeLoopbackPort())
    , m_fixedPort(port != 0)
    , m_options(options)
{
}

RtspTestServer::~RtspTestServer() { stop(); }

bool RtspTestServer::start(const QStringList& options)
{
    m_options = options;
    return start();
}

bool RtspTestServer::start()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        // RTSP_SERVER_LOG=file keeps the server's diagnostics (GST_DEBUG) for a failing run.
        if (qEnvironmentVariableIsSet("RTSP_SERVER_LOG"))
            m_process.setStandardErrorFile(
                qEnvironmentVariable("RTSP_SERVER_LOG") + QString::number(m_port), QIODevice::Append);
        m_process.start(QString::fromLatin1(Python), QStringList { script(), QString::number(m_port) } + m_options);
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray output;
        QDeadlineTimer deadline(20000);
        while (!output.contains("READY") && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
        }
        if (output.contains("READY"))
            return true;
        m_output = output;
        stop();
        if (m_fixedPort)
            return false;
        m_port = freeLoopbackPort();
    }
    return false;
}

void RtspTestServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

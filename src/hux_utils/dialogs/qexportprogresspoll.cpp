#include "dialogs/qexportprogresspoll.h"

#include "callbacks/qcorecallbackqueued.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"

QExportProgressPoll::QExportProgressPoll(IfTaskScheduler* guiThread, std::function<void(int percent)> progressed)
    : m_callbacks(new QCoreCallback(guiThread))
    , m_progressed(std::move(progressed))
{
}

QExportProgressPoll::~QExportProgressPoll()
{
    drop();
    m_callbacks->disconnectAll();
}

void QExportProgressPoll::tick(IfIoManager* messages, IfObjectProxy* proxy, int intervalMs, int timeoutMs)
{
    if (m_request) {
        if (qint64(++m_ticks) * intervalMs < timeoutMs)
            return;
        drop();
    }
    IfKolsExportAviProgress* cmd = nullptr;
    if (!messages || !proxy || !messages->create(&cmd) || !cmd)
        return;
    m_request = cmd;
    m_ticks = 0;
    ++m_sent;
    m_callbacks->connectEmpty(cmd->notifier(), this, &QExportProgressPoll::answered);
    proxy->send(cmd);
}

void QExportProgressPoll::answered()
{
    if (!m_request || !m_request->isFinished())
        return;
    const bool success = m_request->isSuccess();
    const int percent = success ? int(m_request->res().progress) : 0;
    // Dropped before it is told: the dialog may start the next request, or go, from progressed.
    drop();
    if (success && m_progressed)
        m_progressed(percent);
}

void QExportProgressPoll::drop()
{
    if (!m_request)
        return;
    m_callbacks->disconnect(m_request->notifier());
    m_request->cancel();
    m_request->release();
    m_request = nullptr;
    m_ticks = 0;
}

#include "dialogs/qexportcancel.h"

#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"

#include <atomic>

namespace {
std::atomic<int> g_bound { QExportCancel::DefaultBound };
} // namespace

QExportCancel::QExportCancel(QObject* owner)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, owner, [this] {
        if (!m_pending)
            return;
        m_pending = false;
        // Taken first: giving up may end the export, which clears this.
        const std::function<void()> giveUp = std::move(m_giveUp);
        m_giveUp = nullptr;
        if (giveUp)
            giveUp();
    });
}

bool QExportCancel::send(IfIoManager* messages, IfObjectProxy* proxy, std::function<void()> giveUp)
{
    IfKolsExportAviCancel* cancel = nullptr;
    if (!messages || !proxy || !messages->create(&cancel) || !cancel)
        return false;
    proxy->send(cancel);
    cancel->release();
    m_pending = true;
    m_giveUp = std::move(giveUp);
    m_timer.start(g_bound.load());
    return true;
}

void QExportCancel::clear()
{
    m_pending = false;
    m_giveUp = nullptr;
    m_timer.stop();
}

void QExportCancel::setBound(int msec) { g_bound = msec > 0 ? msec : DefaultBound; }

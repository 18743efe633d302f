#include "fakeaviexportobject.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxyservice.h"

FakeAviExportObject::FakeAviExportObject(IfApp* app, IfTaskQueue* queue, const QString& objectName)
    : m_app(app)
    , m_name(objectName)
    , observer(queue, QString())
{
    observer.registerHandler<IfKolsExportAviStart>(this, &FakeAviExportObject::onStart);
    observer.registerHandler<IfKolsExportAviProgress>(this, &FakeAviExportObject::onProgress);
    observer.registerHandler<IfKolsExportAviCancel>(this, &FakeAviExportObject::onCancel);
}

FakeAviExportObject::~FakeAviExportObject()
{
    observer.disconnect();
    if (m_service)
        m_service->release();
}

bool FakeAviExportObject::bind()
{
    IfObjectManager* objects = m_app->objects();
    if (!objects || !observer.connectEx(objects, m_name))
        return false;
    IfObjectProxyService* service = nullptr;
    if (objects->object(m_name, &service) && service)
        m_service = service;
    return true;
}

void FakeAviExportObject::post(const QString& text)
{
    IfKolsExportAviFinished* finished = nullptr;
    if (!m_service || !m_app->ioManager()->create(&finished) || !finished)
        return;
    finished->data().message = text;
    m_service->post(finished);
    finished->release();
}

bool FakeAviExportObject::finish(const QString& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return false;
        m_running = false;
    }
    post(text);
    return true;
}

void FakeAviExportObject::setProgress(int percent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress = percent;
}

void FakeAviExportObject::setStartFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startFailure = status;
}

bool FakeAviExportObject::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

QList<QKolsExportAviStartRequest> FakeAviExportObject::starts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

int FakeAviExportObject::progressRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progressRequests;
}

int FakeAviExportObject::cancels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancels;
}

void FakeAviExportObject::onStart(int, IfKolsExportAviStart* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_starts << cmd->req();
    if (m_running) {
        cmd->setError(11);
        return;
    }
    if (m_startFailure > 1) {
        cmd->setError(m_startFailure);
        return;
    }
    m_running = true;
    m_progress = 0;
    cmd->setResult(true);
}

void FakeAviExportObject::onProgress(int, IfKolsExportAviProgress* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_progressRequests;
    cmd->res().progress = m_progress;
    cmd->setResult(true);
}

void FakeAviExportObject::setCancelUnanswered(bool unanswered)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelUnanswered = unanswered;
}

void FakeAviExportObject::onCancel(int, IfKolsExportAviCancel*)
{
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_cancels;
        if (m_cancelUnanswered)
            return;
        wasRunning = m_running;
        m_running = false;
    }
    if (wasRunning)
        post(QStringLiteral("Export canceled"));
}

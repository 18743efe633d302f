#include "fakesnapshotobject.h"

#include "ifapp.h"

FakeSnapshotObject::FakeSnapshotObject(IfApp* app, IfTaskQueue* queue, const QString& objectName, Answer answer)
    : m_app(app)
    , m_name(objectName)
    , m_answer(std::move(answer))
    , observer(queue, QString())
{
    observer.registerHandler<IfSnapshotGet>(this, &FakeSnapshotObject::onSnapshot);
}

FakeSnapshotObject::~FakeSnapshotObject()
{
    observer.disconnect();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IfSnapshotGet* cmd : m_waiting) {
        cmd->setError(10);
        cmd->release();
    }
    m_waiting.clear();
}

bool FakeSnapshotObject::bind() { return m_app->objects() && observer.connectEx(m_app->objects(), m_name); }

void FakeSnapshotObject::setHeld(bool held)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = held;
}

int FakeSnapshotObject::answerHeld()
{
    QList<IfSnapshotGet*> waiting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        waiting.swap(m_waiting);
    }
    for (IfSnapshotGet* cmd : waiting) {
        cmd->res() = m_answer(cmd->req());
        cmd->setResult(true);
        cmd->release();
    }
    return int(waiting.size());
}

QList<QSnapshotGetRequest> FakeSnapshotObject::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int FakeSnapshotObject::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_waiting.size());
}

void FakeSnapshotObject::onSnapshot(int, IfSnapshotGet* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << cmd->req();
        if (m_held) {
            cmd->addRef();
            m_waiting << cmd;
            return;
        }
    }
    cmd->res() = m_answer(cmd->req());
    cmd->setResult(true);
}

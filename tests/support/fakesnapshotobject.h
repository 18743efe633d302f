#pragma once

#include "general/qiomessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QList>

#include <functional>
#include <mutex>

class IfApp;

// A camera's channel object as far as snapshots go: SnapshotGet is answered with what the answer
// function gives for the request (the picture's time and data), on the given queue. While held,
// requests wait unanswered until answerHeld().
class FakeSnapshotObject
{
public:
    using Answer = std::function<QSnapshotGetResponse(const QSnapshotGetRequest&)>;

    FakeSnapshotObject(IfApp* app, IfTaskQueue* queue, const QString& objectName, Answer answer);
    ~FakeSnapshotObject();
    FakeSnapshotObject(const FakeSnapshotObject&) = delete;
    FakeSnapshotObject& operator=(const FakeSnapshotObject&) = delete;

    bool bind();
    void setHeld(bool held);
    // Answers every waiting request; the number answered.
    int answerHeld();
    QList<QSnapshotGetRequest> requests() const;
    int waiting() const;

private:
    void onSnapshot(int, IfSnapshotGet* cmd);

    IfApp* m_app;
    QString m_name;
    Answer m_answer;
    mutable std::mutex m_mutex;
    bool m_held = false;
    QList<IfSnapshotGet*> m_waiting;
    QList<QSnapshotGetRequest> m_requests;

public:
    QObjectProxyObserver observer;
};

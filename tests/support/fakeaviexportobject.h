#pragma once

#include "kols/qkolsmessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QList>

#include <mutex>

class IfApp;
class IfObjectProxyService;

// A recording server's export object ("object.kolsAviExport.<n>..<device>") as the Kols plugin
// serves it: KolsExportAviStart starts one file (status 11 while one runs), KolsExportAviProgress
// answers the running file's percent, KolsExportAviCancel ends the running file with "Export
// canceled", and every end of a running file posts one KolsExportAviFinished with its closing text.
// The test ends a file with finish(). Handled on the given queue.
class FakeAviExportObject
{
public:
    FakeAviExportObject(IfApp* app, IfTaskQueue* queue, const QString& objectName);
    ~FakeAviExportObject();
    FakeAviExportObject(const FakeAviExportObject&) = delete;
    FakeAviExportObject& operator=(const FakeAviExportObject&) = delete;

    bool bind();
    // Ends the running file with the text; false when none runs.
    bool finish(const QString& text);
    void setProgress(int percent);
    // A status other than 0 or 1 makes the next starts fail with it.
    void setStartFailure(int status);
    // A peer that never answers a cancel: cancels are counted, the file goes on, nothing is posted.
    void setCancelUnanswered(bool unanswered);

    bool isRunning() const;
    QList<QKolsExportAviStartRequest> starts() const;
    int progressRequests() const;
    int cancels() const;

private:
    void onStart(int, IfKolsExportAviStart* cmd);
    void onProgress(int, IfKolsExportAviProgress* cmd);
    void onCancel(int, IfKolsExportAviCancel* msg);
    void post(const QString& text);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    bool m_running = false;
    int m_progress = 0;
    int m_startFailure = 0;
    int m_progressRequests = 0;
    int m_cancels = 0;
    bool m_cancelUnanswered = false;
    QList<QKolsExportAviStartRequest> m_starts;
    IfObjectProxyService* m_service = nullptr;

public:
    QObjectProxyObserver observer;
};

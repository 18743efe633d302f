#pragma once

#include "ifunknown.h"
#include "interfaces/iftask.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "qframeresizer.h"

#include <QtCore/QString>

#include <atomic>

class IfApp;
class IfArchiveStorage;
class IfArchiveStorageReader;
class IfFrame;
class IfMediaObject;
class QMotionSearchState;

// One motion search over the recording of one camera, run once on a thread of the engine's task pool.
// A fast search reads the motion levels stored with the recorded key frames; a full search decodes
// every frame and runs the block-difference detector. Both turn the levels into events by the
// request's detection mask, sensitivity and minimum interval, and report through the shared state.
class QMotionSearchTask final : public QRefCounted<IfTaskCancellable>
{
public:
    static constexpr const char* MaxResultsOption = "motion.search.maxResultCount";

    // Resets the state for this search (new id, range from the later of the request's start and the
    // oldest recording).
    QMotionSearchTask(IfApp* app, IfArchiveStorage* storage, const QMotionSearchStartReq& request,
        QMotionSearchState* state, const QString& user);
    ~QMotionSearchTask() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void run() override;
    bool cancel() override { return m_cancelled.exchange(true); }

    // Frames of these codecs are looked at: MPEG-4, MJPEG, H.264, H.265.
    static bool isSearchedCodec(int codec);

private:
    IfArchiveStorageReader* openReader() const;
    void scanMetadata();
    void scanDecoded();
    // False when the search must stop (too many results, or nobody polls any more).
    bool checkLimits();
    void processLevels(IfFrame* frame, qint64 eventTime, qint64 time, const QMotionLevels& levels);
    void flushEvent();
    QByteArray makeThumbnail(IfFrame* frame);
    void logSearchEvent(bool begin);

    IfApp* m_app;
    IfArchiveStorage* m_storage;
    IfArchiveStorageReader* m_reader = nullptr;
    IfMediaObject* m_decoder = nullptr;
    QMotionSearchState* m_state;
    QMotionSearchStartReq m_request;
    std::atomic<bool> m_cancelled { false };
    QFrameResizer m_resizer;
    QMotionSearchResult m_event;
    qint64 m_lastMotion = 0;
    int m_maxResultCount = 1000;
};

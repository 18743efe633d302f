#pragma once

#include "ifunknown.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "qframeresizer.h"

class IfFrame;
class IfFrameAllocator;

// Motion levels of a camera's pictures: each picture is scaled to 64 x 64 and compared with the last
// analysed one, cell by cell (32 x 32 cells of 2 x 2 pixels). At most one picture per 250 ms of frame
// time is analysed, so the cost is the same at any resolution. One thread at a time.
class QMotionDetector
{
public:
    static constexpr int Side = 64;
    static constexpr int Cells = 32;

    explicit QMotionDetector(IfFrameAllocator* allocator);
    ~QMotionDetector();
    QMotionDetector(const QMotionDetector&) = delete;
    QMotionDetector& operator=(const QMotionDetector&) = delete;

    // True when the raw picture was analysed (the levels may have changed).
    bool process(IfFrame* frame);
    QMotionLevels levels() const { return m_levels; }
    // The time of the last analysed picture (UTC ms); 0 before the first.
    qint64 referenceTime() const;
    // Whether a picture at frameTime is far enough after the reference to be analysed.
    static bool isDue(qint64 referenceTime, qint64 frameTime) { return frameTime - referenceTime > 249; }

private:
    bool compute(IfFrame* frame);
    void compare(IfFrame* current);

    IfFrameAllocator* m_allocator;
    QIfPtr<IfFrame> m_reference;
    QFrameResizer m_resizer;
    QMotionLevels m_levels = qMotionLevelsZero();
};

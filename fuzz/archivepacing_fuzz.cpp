#include "tasks/qarchivetask.h"
#include "archive/qarchmapscalewidget.h"
#include "archive/qhuxarchiveplayerevents.h"

#include <QtCore/QList>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Stepper
{
    void step() { }
};

// Reads the next value of the input, zero past its end.
template <class T> T take(const uint8_t*& data, size_t& size)
{
    T value {};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

// Frame times, clocks and rates as a peer could send them: the pacing never overflows and keeps its
// waits within the cap; the playlist's lookups stay within the list; the time bar's mapping stays defined.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Stepper stepper;
    QArchiveTask task(&stepper, &Stepper::step, nullptr, take<int32_t>(data, size));
    QList<ArchivePlayerEvent> events;
    while (size >= 3 * sizeof(qint64)) {
        const qint64 frame = take<qint64>(data, size);
        const qint64 now = take<qint64>(data, size);
        const qint64 d = task.delayFor(frame, now);
        const qint64 rate = task.rate() < 0 ? -qint64(task.rate()) : qint64(task.rate());
        if (rate != 0 && (d > 24000 / rate || (rate > 128 && d > 100)))
            __builtin_trap();
        ArchivePlayerEvent event;
        event.startTime = frame;
        event.endTime = now;
        events.append(event);
        const qint64 p = take<qint64>(data, size);
        // The time bar's mapping of the same hostile times: defined, and inside the line for times
        // inside the range.
        QArchMapTimeLine line { frame, now, int(p), int(p >> 32) };
        const int x = line.timeToX(p);
        const qint64 t = line.xToTime(x);
        if (line.end > line.start && line.width > 0 && p >= line.start && p <= line.end
            && (x < line.left || qint64(x) > qint64(line.left) + line.width))
            __builtin_trap();
        (void)t;
        const int index = QHuxArchivePlayerEvents::indexOf(events, p);
        if (index < -1 || index >= events.size())
            __builtin_trap();
        if (index >= 0 && events.at(index).startTime <= p
            && p > QHuxArchivePlayerEvents::effectiveEnd(events.at(index))
            && QHuxArchivePlayerEvents::effectiveEnd(events.at(index)) >= events.at(index).startTime)
            __builtin_trap();
    }
    return 0;
}

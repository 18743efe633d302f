// The readers behind the time table and activation time dialogs, fed from replies as the scheduler
// object sends them (binary or XML, the first byte chooses) and from raw week bytes of any length.

#include "core_messages/scheduler/qschedulerrecords.h"
#include "qbinio.h"
#include "scheduler/qschedulertimeeventviews.h"
#include "qxmlio.h"

#include <QtCore/QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void week(const bool* bytes, int count)
{
    const QBitArray table = schedulerWeekTable(bytes, count);
    check(table.size() == QSchedulerWeekSlots);
    for (int i = 0; i < table.size(); ++i)
        check(table.testBit(i) == (i < count && bytes[i]));
}

void weekdays(const QList<qint32>& days)
{
    int skipped = -1;
    const QVector<bool> checks = schedulerWeekdayChecks(days, &skipped);
    check(checks.size() == 7);
    int bad = 0;
    for (const qint32 day : days)
        bad += day < 1 || day > 7;
    check(skipped == bad);
    for (int d = 1; d <= 7; ++d)
        check(checks[d - 1] == days.contains(d));
}

template <class T> bool read(const QByteArray& input, bool binary, T* record)
{
    if (binary) {
        QBinIoReader reader(input);
        return reader.read(*record);
    }
    QXmlStreamReader stream(input);
    QXmlIoReader reader(&stream);
    return reader.read(*record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (mode == 2) {
        std::vector<char> bytes(input.begin(), input.end());
        bool table[QSchedulerWeekSlots + 64] = {};
        const int count = std::min(int(bytes.size()), int(sizeof table));
        for (int i = 0; i < count; ++i)
            table[i] = bytes[size_t(i)] & 1;
        week(table, count);
        week(table, -count);
        return 0;
    }
    QSchedulerGetTimeTableRes reply;
    if (read(input, mode == 0, &reply))
        week(reply.week, QSchedulerWeekSlots);
    QSchedulerGetTimeEventRes time;
    if (read(input, mode == 0, &time))
        weekdays(time.weekdays);
    return 0;
}

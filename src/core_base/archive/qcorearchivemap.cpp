#include "archive/qcorearchivemap.h"

#include "qassert.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <limits>

namespace {

// Products of times and bin counts overflow 64 bits for hostile times, so they are formed in 128.
qint64 scaled(qint64 value, qint64 times, qint64 by)
{
    if (by == 0)
        return 0;
    const __int128 r = __int128(value) * times / by;
    if (r > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (r < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

qint64 span(qint64 from, qint64 to)
{
    const __int128 d = __int128(to) - from;
    if (d > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (d < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

} // namespace

QCoreArchiveMap::QCoreArchiveMap(IfApp* app, const QString& name)
    : m_name(name)
    , m_data(DefaultBins, 0u)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    Q_UNUSED(app)
}

QCoreArchiveMap::~QCoreArchiveMap() = default;

bool QCoreArchiveMap::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfArchiveMapEx, IfArchiveMap, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

void QCoreArchiveMap::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (clock)
        m_clock = std::move(clock);
}

int QCoreArchiveMap::binCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data.size();
}

quint32 QCoreArchiveMap::flagColour(quint8 f)
{
    if (f & 0x20)
        return 0xFF80A400u;
    if (f & 0x80)
        return 0xFFFF0000u;
    if (f & 0x40)
        return 0xFFFFFF00u;
    if (f & 0x0F)
        return 0xFF00FF00u;
    return 0xFF0000FFu;
}

void QCoreArchiveMap::getData(quint32* destination, int count)
{
    if (!destination || count <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int bins = m_data.size();
    if (count == bins) {
        std::copy(m_data.constBegin(), m_data.constEnd(), destination);
        return;
    }
    const int size = count;
    Q_ASSERTL(size == m_data.size());
    const qint64 length = span(m_begin, m_end);
    for (int i = 0; i < count; ++i) {
        const qint64 offset = scaled(length, i, count);
        const qint64 index = length == 0 ? 0 : scaled(offset, bins, length);
        if (index >= 0 && index < bins)
            destination[i] = m_data.at(int(index));
    }
}

QList<QArchiveMapRecord> QCoreArchiveMap::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

bool QCoreArchiveMap::containsRange(qint64 from, qint64 to) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return from >= m_recordedBegin && to <= m_recordedEnd;
}

qint64 QCoreArchiveMap::begin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_begin;
}

qint64 QCoreArchiveMap::end() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_end;
}

qint64 QCoreArchiveMap::recordedBegin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recordedBegin;
}

qint64 QCoreArchiveMap::recordedEnd() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recordedEnd;
}

void QCoreArchiveMap::activate()
{
    bool fire = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fire = m_activationCount++ == 0;
    }
    if (fire)
        m_activationNotifier.notify(nullptr, 0);
}

void QCoreArchiveMap::deactivate()
{
    bool fire = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Q_ASSERTL(m_activationCount > 0);
        fire = m_activationCount-- == 1;
    }
    if (fire)
        m_activationNotifier.notify(nullptr, 0);
}

bool QCoreArchiveMap::isActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activationCount > 0;
}

bool QCoreArchiveMap::isComplete(qint64 from, qint64 to) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_complete && m_begin == from && m_end == to;
}

bool QCoreArchiveMap::isComplete() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_complete;
}

void QCoreArchiveMap::setFlags(
    qint64 from, qint64 to, qint64 segmentFrom, qint64 segmentTo, const quint8* bytes, int count)
{
    if (!bytes || count < 0)
        count = 0;
    QVector<quint32> colours(count);
    for (int i = 0; i < count; ++i)
        colours[i] = flagColour(bytes[i]);
    setData(from, to, segmentFrom, segmentTo, colours.constData(), count);
}

void QCoreArchiveMap::mergeLocked(qint64 segmentFrom, qint64 segmentTo, const quint32* colours, int count)
{
    const qint64 bins = m_data.size();
    const qint64 length = span(m_begin, m_end);
    const qint64 i0 = scaled(span(m_begin, segmentFrom), bins, length);
    const qint64 i1 = scaled(span(m_begin, segmentTo), bins, length);
    const qint64 first = std::max<qint64>(i0, 0);
    const qint64 last = std::min<qint64>(i1 < bins ? i1 + 1 : bins, bins);
    const qint64 segment = span(segmentFrom, segmentTo);
    for (qint64 j = first; j < last; ++j) {
        const qint64 t = bins == 0 ? m_begin : m_begin + scaled(length, j, bins);
        const qint64 k = segment == 0 ? 0 : scaled(span(segmentFrom, t), count, segment);
        if (k >= 0 && k < count)
            m_data[int(j)] = colours[k];
    }
    if (segmentTo == m_end)
        m_complete = true;
}

void QCoreArchiveMap::setData(
    qint64 from, qint64 to, qint64 segmentFrom, qint64 segmentTo, const quint32* colours, int count)
{
    if (!colours || count < 0)
        count = 0;
    bool fire = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (from != m_begin || to != m_end) {
            const QVector<quint32> old = m_data;
            const qint64 oldBegin = m_begin;
            const qint64 oldEnd = m_end;
            m_data.fill(0u);
            m_begin = from;
            m_end = to;
            mergeLocked(oldBegin, oldEnd, old.constData(), old.size());
            m_complete = false;
        }
        mergeLocked(segmentFrom, segmentTo, colours, count);
        const qint64 now = m_clock();
        fire = to == segmentTo || now - m_updateTime > NotifyIntervalMsec;
        m_updateTime = now;
    }
    if (fire)
        m_dataNotifier.notify(nullptr, 0);
}

void QCoreArchiveMap::setRecordedInfo(qint64 begin, qint64 end, const QList<QArchiveMapRecord>& records)
{
    bool fire = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recordedBegin = begin;
        m_recordedEnd = end;
        if (!m_records.isEmpty() || !records.isEmpty()) {
            m_records = records;
            fire = true;
        }
    }
    if (fire)
        m_recordsNotifier.notify(nullptr, 0);
}

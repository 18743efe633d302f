#pragma once

#include "core_utils/interfaces/ifarchivemap.h"
#include "qnotify.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <functional>
#include <mutex>

class IfApp;

// The recorded-time map of one camera and archive, a named engine object of the type "map": a strip of
// ARGB colours (1500 bins at first) over a time range, filled segment by segment by the archive
// provider while a viewer has the map activated. Notifiers fire after the lock is released.
class QCoreArchiveMap : public QRefCounted<IfArchiveMapEx>
{
public:
    static constexpr int DefaultBins = 1500;
    // While a range fills up, data notifications come at most this often.
    static constexpr qint64 NotifyIntervalMsec = 2000;

    // Milliseconds since 1970; the default reads the wall clock.
    using Clock = std::function<qint64()>;

    QCoreArchiveMap(IfApp* app, const QString& name);
    ~QCoreArchiveMap() override;
    QCoreArchiveMap(const QCoreArchiveMap&) = delete;
    QCoreArchiveMap& operator=(const QCoreArchiveMap&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;

    void getData(quint32* destination, int count) override;
    QList<QArchiveMapRecord> records() const override;
    bool containsRange(qint64 from, qint64 to) const override;
    qint64 begin() const override;
    qint64 end() const override;
    qint64 recordedBegin() const override;
    qint64 recordedEnd() const override;
    IfNotify* dataNotifier() override { return &m_dataNotifier; }
    void activate() override;
    void deactivate() override;
    IfNotify* recordsNotifier() override { return &m_recordsNotifier; }

    void setFlags(qint64 from, qint64 to, qint64 segmentFrom, qint64 segmentTo, const quint8* bytes,
        int count) override;
    void setData(qint64 from, qint64 to, qint64 segmentFrom, qint64 segmentTo, const quint32* colours,
        int count) override;
    void setRecordedInfo(qint64 begin, qint64 end, const QList<QArchiveMapRecord>& records) override;
    bool isComplete(qint64 from, qint64 to) const override;
    bool isComplete() const override;
    bool isActive() const override;
    IfNotify* activationNotifier() override { return &m_activationNotifier; }

    QString name() const { return m_name; }
    int binCount() const;
    void setClock(Clock clock);

    // The strip colour of one recorder flag byte.
    static quint32 flagColour(quint8 flags);

private:
    void mergeLocked(qint64 segmentFrom, qint64 segmentTo, const quint32* colours, int count);

    const QString m_name;
    mutable std::mutex m_mutex;
    QVector<quint32> m_data;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    qint64 m_updateTime = 0;
    bool m_complete = false;
    int m_activationCount = 0;
    qint64 m_recordedBegin = 0;
    qint64 m_recordedEnd = 0;
    QList<QArchiveMapRecord> m_records;
    Clock m_clock;
    QNotify m_dataNotifier;
    QNotify m_recordsNotifier;
    QNotify m_activationNotifier;
};

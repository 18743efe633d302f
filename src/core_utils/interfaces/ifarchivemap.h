#pragma once

#include "ifunknown.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

class IfNotify;

// One entry of the list a provider hands to a map with the recorded range (a bookmark). The map
// stores and copies it without looking into it.
struct QArchiveMapRecord
{
    qint64 time = 0;
    qint64 value = 0;
    QString text1;
    QString text2;
    QString text3;

    bool operator==(const QArchiveMapRecord& o) const
    {
        return time == o.time && value == o.value && text1 == o.text1 && text2 == o.text2 && text3 == o.text3;
    }
};

// What a timeline viewer reads of the recorded-time map of one camera and archive: a strip of ARGB
// colours (one per time bin) over a time range, the overall recorded range and its records.
class IfArchiveMap : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{8701CBC4-8B20-4A40-B8B1-1D84F47BE56A}")

    // The strip resampled to count entries; entries that fall outside the strip are left untouched.
    virtual void getData(quint32* destination, int count) = 0;
    virtual QList<QArchiveMapRecord> records() const = 0;
    virtual bool containsRange(qint64 from, qint64 to) const = 0;
    // The range the strip covers.
    virtual qint64 begin() const = 0;
    virtual qint64 end() const = 0;
    virtual qint64 recordedBegin() const = 0;
    virtual qint64 recordedEnd() const = 0;
    // Fired (argument 0) after the strip changed, at most once per 2000 ms while a range fills up.
    virtual IfNotify* dataNotifier() = 0;
    // A viewer activates the map while its timeline is visible.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    // Fired after the recorded range information changed.
    virtual IfNotify* recordsNotifier() = 0;
};

// What the archive provider of a map uses to fill it while a viewer has it activated.
class IfArchiveMapEx : public IfArchiveMap
{
public:
    Q_INTERFACE_ID("{8EF8B563-BDAB-4248-BC3D-B392465A42C0}")

    // count recorder flag bytes for the segment [segmentFrom, segmentTo] of the range [from, to].
    virtual void setFlags(
        qint64 from, qint64 to, qint64 segmentFrom, qint64 segmentTo, const quint8* bytes, int count)
        = 0;
    virtual void setData(
        qint64 from, qint64 to, qint64 segmentFrom, qint64 segmentTo, const quint32* colours, int count)
        = 0;
    virtual void setRecordedInfo(qint64 begin, qint64 end, const QList<QArchiveMapRecord>& records) = 0;
    // Whether a segment reaching the range's end has been delivered and the range is [from, to].
    virtual bool isComplete(qint64 from, qint64 to) const = 0;
    virtual bool isComplete() const = 0;
    virtual bool isActive() const = 0;
    // Fired when the map becomes active or inactive.
    virtual IfNotify* activationNotifier() = 0;
};

#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// One archive player of the GUI archive service. Its map range is signalled as
// mapRangeChanged(qint64 begin, qint64 end) by the player's object.
class ArchivePlayerInterface
{
public:
    virtual ~ArchivePlayerInterface() = default;
    virtual QString name() const = 0;
    virtual qint64 mapBegin() const = 0;
    virtual qint64 mapEnd() const = 0;
    // Ignored unless from < to and the range is shorter than 90 days.
    virtual void setMapRange(qint64 from, qint64 to) = 0;
};

// The GUI archive service (archive() of the GUI root).
class ArchiveInterface
{
public:
    virtual ~ArchiveInterface() = default;
    virtual int playerCount() const = 0;
    // Null outside 0 .. playerCount() - 1.
    virtual ArchivePlayerInterface* player(int index) = 0;
};

#define ArchiveInterface_iid "com.vesko.Hux.ArchiveInterface/1.0"
Q_DECLARE_INTERFACE(ArchiveInterface, ArchiveInterface_iid)
#define ArchivePlayerInterface_iid "com.vesko.Hux.ArchivePlayerInterface/1.0"
Q_DECLARE_INTERFACE(ArchivePlayerInterface, ArchivePlayerInterface_iid)

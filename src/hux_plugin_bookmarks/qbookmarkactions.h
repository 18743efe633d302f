#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QAction>

class HuxInterface;

// The three bookmark actions. Their name is the factory's, a "." and a video channel name, whose
// device names the recording server ("object.bookmarks..<device>") and whose number is the camera;
// the properties are those of QBookmarkActionRequest. A name without "." has no channel.
class QBookmarkActionBase : public QAction
{
    Q_OBJECT

public:
    QBookmarkActionBase(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

    QString channel() const { return m_channel; }
    qint64 bookmarkTime() const { return m_time; }

    // "object.bookmarks..<device>" of a channel name; empty for a name that is no channel.
    static QString bookmarkObject(const QString& channel);

protected:
    // Creates nothing: the caller made the command; runs it on the channel's bookmark object.
    void run(const QString& channel, class IfCmd* cmd);

    HuxInterface* m_app = nullptr;
    QString m_channel;
    qint64 m_time = 0;
};

class QBookmarkAddAction : public QBookmarkActionBase
{
    Q_OBJECT

public:
    QBookmarkAddAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

    // The time of the picture the channel shows now, else the clock's; tests set the clock.
    qint64 currentTime(const QString& channel) const;
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

public slots:
    void addBookmark();
};

class QBookmarkEditAction : public QBookmarkActionBase
{
    Q_OBJECT

public:
    QBookmarkEditAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

    QString description() const { return m_description; }
    bool isPrivate() const { return m_private; }

public slots:
    void editBookmark();

private:
    QString m_description;
    bool m_private = false;
};

class QBookmarkRemoveAction : public QBookmarkActionBase
{
    Q_OBJECT

public:
    QBookmarkRemoveAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void removeBookmark();
};

#pragma once

#include "qcontextdata.h"

#include <QtCore/QString>

// What the time bar asks of the bookmarks plugin's actions, and how those actions read it back.
// The plugin registers the factories "BookmarkAdd", "BookmarkEdit" and "BookmarkRemove" with the
// action manager; an action's name is the factory's, a dot and the channel object name, and its
// context holds "bookmarkTime" (ms since 1970), "bookmarkDescription" and "bookmarkPrivate". Without
// those factories the bar's bookmark menu stays closed.
class QBookmarkActionRequest
{
public:
    enum Kind { Add, Edit, Remove };

    static QString factoryName(Kind kind);
    // "BookmarkAdd." + channel, and so on.
    static QString actionName(Kind kind, const QString& channel);
    // The kind and channel of an action name; false for a name of no bookmark factory or without
    // a channel.
    static bool parse(const QString& name, Kind* kind, QString* channel);

    // An add carries the time alone; an edit or a removal also the bookmark's text and privacy.
    QContextData toContext(Kind kind) const;
    // Missing values read as 0, empty and false; a time that is no integer reads as 0.
    static QBookmarkActionRequest fromContext(const QContextData& context);

    qint64 time = 0;
    QString description;
    bool isPrivate = false;
};

#pragma once

// The recorder's bookmark object on the fake Kols server, as the tests of its map and time bar
// drive it: the schema that names the object, a bookmark, and the fake's canned answer to every
// bookmark query. Header only: its users link core_messages, where the family lives.

#include "bookmark/qbookmarkmessages.h"
#include "fakekolsrequests.h"
#include "ifiomanager.h"

#include <gtest/gtest.h>

namespace FakeKolsBookmarks {

// The object's name at the recorder and a schema that names only it.
inline QString objectName() { return QStringLiteral("object.bookmarks"); }
inline QString schema() { return QStringLiteral("<device><config><item object=\"object.bookmarks\"/></config></device>"); }

inline QBookmark bookmark(qint64 time, int camera, const QString& text)
{
    QBookmark b;
    b.time = time;
    b.camera = camera;
    b.description = text;
    return b;
}

// The fake's answer to every bookmark query from now on: the list as the server's object sends it.
inline void answerQueries(FakeKolsServer& fake, IfIoManager* io, const QList<QBookmark>& list)
{
    IfBookmarkQuery* created = nullptr;
    ASSERT_TRUE(io->create(&created));
    const QIfPtr<IfBookmarkQuery> answer = QIfPtr<IfBookmarkQuery>::adopt(created);
    answer->res().bookmarks = list;
    answer->setResult(true);
    fake.reply(IfBookmarkQuery::IID, 1, kolsResponseBody(io, answer.get()));
}

} // namespace FakeKolsBookmarks

// The names and parameters between the time bar's bookmark menu and the bookmarks plugin's actions.
#include "qbookmarkactionrequest.h"

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    const char* name;
    bool valid;
    QBookmarkActionRequest::Kind kind;
    const char* channel;
};

} // namespace

TEST(BookmarkActionRequest, NamesCarryTheKindAndTheWholeChannel)
{
    const NameCase cases[] = {
        { "BookmarkAdd.video..arch..0..dev1..1", true, QBookmarkActionRequest::Add,
            "video..arch..0..dev1..1" },
        { "BookmarkEdit.video..arch..2..kols.1..7", true, QBookmarkActionRequest::Edit,
            "video..arch..2..kols.1..7" },
        { "BookmarkRemove.a.b", true, QBookmarkActionRequest::Remove, "a.b" },
        { "BookmarkAdd.", false, QBookmarkActionRequest::Add, "" },
        { "BookmarkAdd", false, QBookmarkActionRequest::Add, "" },
        { "bookmarkadd.x", false, QBookmarkActionRequest::Add, "" },
        { "BookmarkAddx.y", false, QBookmarkActionRequest::Add, "" },
        { "Bookmark.x", false, QBookmarkActionRequest::Add, "" },
        { ".x", false, QBookmarkActionRequest::Add, "" },
        { "", false, QBookmarkActionRequest::Add, "" },
    };
    for (const NameCase& c : cases) {
        QBookmarkActionRequest::Kind kind = QBookmarkActionRequest::Kind(-1);
        QString channel = QStringLiteral("untouched");
        EXPECT_EQ(QBookmarkActionRequest::parse(QLatin1String(c.name), &kind, &channel), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(channel, QStringLiteral("untouched")) << c.name;
            continue;
        }
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(channel, QLatin1String(c.channel)) << c.name;
        EXPECT_EQ(QBookmarkActionRequest::actionName(kind, channel), QLatin1String(c.name));
    }
}

TEST(BookmarkActionRequest, AnAddCarriesTheTimeAloneAndTheOthersTheBookmark)
{
    QBookmarkActionRequest request;
    request.time = 1700000000123LL;
    request.description = QStringLiteral("door <b>open</b>");
    request.isPrivate = true;
    const QContextData add = request.toContext(QBookmarkActionRequest::Add);
    EXPECT_EQ(add.keys(), QStringList { "bookmarkTime" });
    EXPECT_EQ(add.value("bookmarkTime").toLongLong(), 1700000000123LL);
    for (QBookmarkActionRequest::Kind kind :
        { QBookmarkActionRequest::Edit, QBookmarkActionRequest::Remove }) {
        const QBookmarkActionRequest back = QBookmarkActionRequest::fromContext(request.toContext(kind));
        EXPECT_EQ(back.time, request.time);
        EXPECT_EQ(back.description, request.description);
        EXPECT_TRUE(back.isPrivate);
    }

    // What an action finds in a context that some other caller filled.
    const QBookmarkActionRequest empty = QBookmarkActionRequest::fromContext({});
    EXPECT_EQ(empty.time, 0);
    EXPECT_TRUE(empty.description.isEmpty());
    EXPECT_FALSE(empty.isPrivate);
    const QBookmarkActionRequest text
        = QBookmarkActionRequest::fromContext({ { QStringLiteral("bookmarkTime"), QStringLiteral("soon") } });
    EXPECT_EQ(text.time, 0);
}

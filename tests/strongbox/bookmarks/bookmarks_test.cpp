// Bookmarks and the event log, kept in the registry store across restarts.
#include <cstdlib>

#include <gtest/gtest.h>

#include "bookmarks/cbookmarks.h"
#include "settings/cregstorage.h"
#include "settings/modulesettings.h"
#include "testutil.h"

using namespace strongbox;

namespace {
const int64_t S = 10000000; // one second in archive time units
const int64_t T = 130000000000000000LL;

class BookmarkFixture : public ::testing::Test {
protected:
    BookmarkFixture()
    {
        setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
        selectRegistryBaseKeyFor(m_dir.path());
    }
    ~BookmarkFixture() override { unsetenv("XDG_CONFIG_HOME"); }
    std::string text(CBookmarks& b, int64_t t)
    {
        char buffer[127];
        EXPECT_EQ(b.GetText(t, buffer), 1);
        return buffer;
    }
    sbtest::TempDir m_dir;
};
} // namespace

TEST_F(BookmarkFixture, AddReplaceRemoveAndKeepAcrossARestart)
{
    {
        CBookmarks b;
        EXPECT_EQ(b.Count(), 0);
        b.Add(T + 20 * S, "second");
        b.Add(T + 10 * S, "first");
        b.Add(T + 20 * S, "second, renamed");
        b.Add(0, "zero");
        b.Add(-5, "negative");
        EXPECT_EQ(b.Count(), 2) << "a time that exists keeps one entry; 0 and negative change nothing";
        EXPECT_EQ(b.At(0), T + 10 * S);
        EXPECT_EQ(b.At(1), T + 20 * S);
        EXPECT_EQ(text(b, T + 20 * S), "second, renamed");
        EXPECT_EQ(text(b, T + 99 * S), "") << "no bookmark there";
        b.Add(T + 30 * S, "third");
        EXPECT_EQ(b.Remove(T + 30 * S), 1);
        EXPECT_EQ(b.Remove(T + 30 * S), 0);
        EXPECT_EQ(b.Remove(T + 31 * S), 0);
    }
    CBookmarks restarted;
    ASSERT_EQ(restarted.Count(), 2);
    EXPECT_EQ(restarted.At(0), T + 10 * S);
    EXPECT_EQ(text(restarted, T + 10 * S), "first");
    EXPECT_EQ(text(restarted, T + 20 * S), "second, renamed");
    CRegStorage reg("bookmarks");
    char value[64];
    ASSERT_TRUE(reg.ReadStringA(std::to_string(T + 10 * S).c_str(), value, sizeof value));
    EXPECT_STREQ(value, "first") << "one string value per bookmark, named by its time";
}

TEST_F(BookmarkFixture, NextAndPrev)
{
    CBookmarks b;
    b.Add(T + 10 * S, "a");
    b.Add(T + 20 * S, "b");
    b.Add(T + 30 * S, "c");
    EXPECT_EQ(b.Next(T + 10 * S), T + 20 * S) << "skips the bookmark itself";
    EXPECT_EQ(b.Next(T + 15 * S), T + 20 * S);
    EXPECT_EQ(b.Next(T + 30 * S), 0);
    EXPECT_EQ(b.Next(T + 31 * S), 0);
    EXPECT_EQ(b.Next(0), T + 10 * S);
    EXPECT_EQ(b.Prev(T + 20 * S), T + 10 * S) << "never the time itself";
    EXPECT_EQ(b.Prev(T + 25 * S), T + 20 * S);
    EXPECT_EQ(b.Prev(T + 10 * S), 0);
    EXPECT_EQ(b.Prev(T + 99 * S), T + 30 * S);
}

TEST_F(BookmarkFixture, RangeTakesTheEarliestOfEachBucket)
{
    CBookmarks b;
    const int64_t hour = 3600 * S;
    b.Add(T + 10 * S, "a");
    b.Add(T + 20 * S, "b");
    int32_t count = 60;
    int64_t out[60] = {};
    int64_t* end = b.GetRange(T, T + hour, &count, out);
    EXPECT_EQ(count, 1) << "both lie in the first minute";
    EXPECT_EQ(out[0], T + 10 * S);
    EXPECT_EQ(end, out + 1);

    for (int i = 0; i < 180; ++i)
        b.Add(T + hour + i * 20 * S, "x"); // three per minute over the next hour
    count = 60;
    b.GetRange(T + hour, T + 2 * hour, &count, out);
    EXPECT_EQ(count, 60);
    EXPECT_EQ(out[1], T + hour + 60 * S);
    count = 10;
    EXPECT_EQ(b.GetRange(T + hour, T + 2 * hour, &count, nullptr), nullptr);
    EXPECT_EQ(count, 10) << "count only";
    count = 5;
    b.GetRange(T + 2 * hour, T + hour, &count, out);
    EXPECT_EQ(count, 0) << "from must be before to";
    count = 0;
    b.GetRange(T, T + 2 * hour, &count, out);
    EXPECT_EQ(count, 0);
}

TEST_F(BookmarkFixture, LongTextIsCutOnACharacterBoundary)
{
    CBookmarks b;
    std::string text(125, 'a');
    text += "\xC5\x81"; // a two-byte character over the 126th byte
    text += "tail";
    b.Add(T, text.c_str());
    char buffer[127];
    b.GetText(T, buffer);
    EXPECT_EQ(std::string(buffer), std::string(125, 'a'));
    std::string exact(124, 'b');
    exact += "\xC5\x81";
    b.Add(T + S, exact.c_str());
    b.GetText(T + S, buffer);
    EXPECT_EQ(std::string(buffer), exact);
}

TEST_F(BookmarkFixture, TheBookmarkPastTheLimitRemovesTheOldest)
{
    {
        CBookmarks b;
        for (size_t i = 1; i <= CBookmarks::Limit + 1; ++i)
            b.Add(T + int64_t(i) * S, "m");
        EXPECT_EQ(b.Count(), int32_t(CBookmarks::Limit));
        EXPECT_EQ(b.At(0), T + 2 * S);
    }
    CRegStorage reg("bookmarks");
    char value[8];
    EXPECT_FALSE(reg.ReadStringA(std::to_string(T + S).c_str(), value, sizeof value)) << "gone from the registry";
    CBookmarks restarted;
    EXPECT_EQ(restarted.Count(), int32_t(CBookmarks::Limit));
    EXPECT_EQ(restarted.At(0), T + 2 * S);
}

TEST_F(BookmarkFixture, EventLogHandsOutItsBookmarks)
{
    auto* log = new CImplArchiveEvLog;
    log->m_base.m_owned = 1;
    log->AddRef();
    IArchiveEvBookmarks* b = log->Bookmarks();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(log->Bookmarks(), b);
    b->Add(T, "x");
    EXPECT_EQ(b->Count(), 1);
    void* out = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IArchiveEvBookmarks, &out), S_OK);
    EXPECT_EQ(log->QueryInterface(IID_IArchiveEvLog, &out), S_OK);
    log->Release();
    EXPECT_EQ(log->QueryInterface(IID_IArchiveEvBookmarks, &out), E_NOINTERFACE);
    EXPECT_EQ(log->Release(), 0u);
}

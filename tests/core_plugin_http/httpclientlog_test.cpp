#include "httpclientlog.h"

#include "fakelog.h"

#include <gtest/gtest.h>

namespace {

QStringList texts(const FakeLog& log)
{
    QStringList out;
    for (const FakeLog::Line& line : log.lines())
        out << line.text;
    return out;
}

} // namespace

// A client past its count is counted, not written; the count is one line before its first line of
// a later window, and other clients write on meanwhile.
TEST(HttpClientLog, AClientsFloodIsCountedAndOthersWriteOn)
{
    qint64 now = 0;
    HttpClientLog count([&] { return now; });
    FakeLog log;
    const QString a = QStringLiteral("10.0.0.1");
    for (int i = 0; i < HttpClientLog::LinesPerWindow + 1000; ++i)
        HttpClientLog::info(
            &count, &log, a, QStringLiteral("GET /%1").arg(i), QStringLiteral("S"), QStringLiteral("C"));
    HttpClientLog::warning(&count, &log, QStringLiteral("10.0.0.2"), QStringLiteral("other"),
        QStringLiteral("S"), QStringLiteral("C"));
    QStringList written = texts(log);
    ASSERT_EQ(written.size(), HttpClientLog::LinesPerWindow + 1);
    EXPECT_EQ(written.first(), QStringLiteral("GET /0"));
    EXPECT_EQ(written.at(HttpClientLog::LinesPerWindow - 1),
        QStringLiteral("GET /%1").arg(HttpClientLog::LinesPerWindow - 1));
    EXPECT_EQ(written.last(), QStringLiteral("other"));
    EXPECT_TRUE(log.lines().last().warning);

    // Not before the window is over.
    now += HttpClientLog::WindowMsec - 1;
    HttpClientLog::info(&count, &log, a, QStringLiteral("late"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(texts(log).size(), written.size());
    now += 1;
    log.clear();
    HttpClientLog::info(&count, &log, a, QStringLiteral("next"), QStringLiteral("S"), QStringLiteral("C"));
    written = texts(log);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.at(0),
        QStringLiteral("1001 lines of the client 10.0.0.1 were not written: more than 300 lines or 65536 "
                       "characters in 60 seconds"));
    EXPECT_EQ(written.at(1), QStringLiteral("next"));
}

// Long lines use the count up sooner: the characters of a window are bounded as well as its lines.
TEST(HttpClientLog, CharactersAreCountedToo)
{
    qint64 now = 0;
    HttpClientLog count([&] { return now; });
    FakeLog log;
    const QString line(8000, QLatin1Char('x'));
    for (int i = 0; i < 20; ++i)
        HttpClientLog::info(
            &count, &log, QStringLiteral("::1"), line, QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(log.lines().size(), HttpClientLog::CharsPerWindow / 8000);
}

// Many addresses cannot grow the table: past its bound the new ones share one count.
TEST(HttpClientLog, ManyClientsShareACountPastTheBound)
{
    qint64 now = 0;
    HttpClientLog count([&] { return now; });
    FakeLog log;
    for (int i = 0; i < HttpClientLog::MaxClients; ++i)
        HttpClientLog::info(&count, &log, QStringLiteral("c%1").arg(i), QStringLiteral("x"),
            QStringLiteral("S"), QStringLiteral("C"));
    log.clear();
    for (int i = 0; i < 5000; ++i)
        HttpClientLog::info(&count, &log, QStringLiteral("n%1").arg(i), QStringLiteral("x"),
            QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(log.lines().size(), HttpClientLog::LinesPerWindow);
    // Once the window is over the quiet ones make room.
    now += HttpClientLog::WindowMsec;
    log.clear();
    HttpClientLog::info(
        &count, &log, QStringLiteral("fresh"), QStringLiteral("x"), QStringLiteral("S"), QStringLiteral("C"));
    EXPECT_EQ(texts(log), QStringList { QStringLiteral("x") });
}

// Without a count every line is written.
TEST(HttpClientLog, WithoutACountEveryLineIsWritten)
{
    FakeLog log;
    for (int i = 0; i < HttpClientLog::LinesPerWindow + 10; ++i)
        HttpClientLog::info(nullptr, &log, QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("S"),
            QStringLiteral("C"));
    EXPECT_EQ(log.lines().size(), HttpClientLog::LinesPerWindow + 10);
}

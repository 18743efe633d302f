// What the reply boxes show: bounded in lines, line length and characters with the rest counted,
// cuts at whole characters, and XML nested past the bound refused before a document is built.

#include "qwirebenchreply.h"

#include <QtCore/QJsonDocument>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

QString lines(int count, const QString& line)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += line + QLatin1Char('\n');
    return text;
}

WirebenchReply::Received received(const QByteArray& body, qint64 expected = -1)
{
    WirebenchReply::Received r;
    r.body = body;
    r.size = body.size();
    r.status = 200;
    r.expected = expected;
    return r;
}

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

} // namespace

TEST(WirebenchReply, WhatIsShownIsBoundedAndTheRestCounted)
{
    using namespace WirebenchReply;
    const QString wide(ShownLineChars + 10, QLatin1Char('w'));
    // A pair of UTF-16 units that the line's cut must not split: its high half at the last place kept.
    const QString pair = QString(ShownLineChars - 1, QLatin1Char('p')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail";
    const struct
    {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        { "short text unchanged", QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n") },
        { "no last newline unchanged", QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb") },
        { "empty", QString(), QString() },
        { "the lines' bound", lines(ShownLines + 3, QStringLiteral("x")),
            lines(ShownLines, QStringLiteral("x")) + QStringLiteral("... (3 lines, 6 characters more)") },
        { "the lines' bound, no last newline", lines(ShownLines, QStringLiteral("x")) + QStringLiteral("yy"),
            lines(ShownLines, QStringLiteral("x")) + QStringLiteral("... (1 lines, 2 characters more)") },
        { "a line past its bound", wide + QStringLiteral("\nnext"),
            wide.left(ShownLineChars) + QStringLiteral(" ... (10 characters more in this line)\nnext") },
        { "a cut inside a surrogate pair", pair,
            pair.left(ShownLineChars - 1) + QStringLiteral(" ... (6 characters more in this line)") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bounded(c.text), c.expected);
    }

    // The characters' bound, over lines that each fit.
    const QString many = lines(200, QString(ShownLineChars - 1, QLatin1Char('c')));
    const QString shown = bounded(many);
    EXPECT_LE(shown.size(), ShownChars + 100);
    const int kept = ShownChars / ShownLineChars;
    EXPECT_TRUE(shown.endsWith(QStringLiteral("... (%1 lines, %2 characters more)")
                                   .arg(200 - kept)
                                   .arg((200 - kept) * ShownLineChars)))
        << shown.right(80).toStdString();
}

TEST(WirebenchReply, XmlNestedPastTheBoundIsRefusedWithItsPlace)
{
    using namespace WirebenchReply;
    QDomDocument document;
    QString reason;
    EXPECT_TRUE(parseXml(nested(MaxXmlDepth), &document, &reason)) << reason.toStdString();
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("a"));
    for (int depth : { MaxXmlDepth + 1, 20000, 300000 }) {
        SCOPED_TRACE(depth);
        reason.clear();
        EXPECT_FALSE(parseXml(nested(depth), &document, &reason));
        EXPECT_EQ(reason, QStringLiteral("nested more than 1024 deep at line 1, column %1").arg(3 * (MaxXmlDepth + 1)));
    }
    // Deep but not past the bound, many times over: siblings do not add up.
    QByteArray wide = "<r>";
    for (int i = 0; i < 1000; ++i)
        wide += nested(100);
    wide += "</r>";
    EXPECT_TRUE(parseXml(wide, &document, &reason)) << reason.toStdString();
    // A syntax error keeps the parser's own reason and place.
    EXPECT_FALSE(parseXml("<a><b></a>", &document, &reason));
    EXPECT_TRUE(reason.endsWith(QStringLiteral("at line 1, column 10"))) << reason.toStdString();
}

TEST(WirebenchReply, TheBoxesSayWhyAReplyIsNotShownWhole)
{
    using namespace WirebenchReply;
    const QByteArray deep = nested(20000);
    const QString shownDeep = shown(received(deep), false);
    EXPECT_TRUE(shownDeep.startsWith(QStringLiteral(
        "The reply of 140000 bytes is not XML (nested more than 1024 deep at line 1, column 3075). Its start:\n<a><a>")))
        << shownDeep.left(200).toStdString();

    const QByteArray cut = "{\"a\": [1, 2";
    EXPECT_EQ(shown(received(cut, 40), true),
        QStringLiteral("The reply was cut short: 11 of its 40 bytes arrived. Its start:\n{\"a\": [1, 2"));
    // A whole reply of its announced size is shown as it parses.
    EXPECT_EQ(shown(received("{\"a\":1}", 7), true), QStringLiteral("{\n    \"a\": 1\n}\n"));

    // 1.5 million items parse, and what is shown is bounded.
    QByteArray items = "{\"a\":[";
    for (int i = 0; i < 1500000; ++i)
        items += i ? ",\"0000000\"" : "\"0000000\"";
    items += "]}";
    const QString shownItems = shown(received(items), true);
    EXPECT_EQ(shownItems.count(QLatin1Char('\n')), ShownLines);
    EXPECT_TRUE(shownItems.endsWith(QStringLiteral("... (%1 lines, %2 characters more)")
                                        .arg(1500000 + 4 - ShownLines)
                                        .arg(QString::fromUtf8(QJsonDocument::fromJson(items).toJson()).size()
                                            - shownItems.lastIndexOf(QLatin1Char('\n')) - 1)))
        << shownItems.right(80).toStdString();
}

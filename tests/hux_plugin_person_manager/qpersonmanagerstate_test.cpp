// The plain state of the person manager's views: the rows and flags of a report list, one report's
// details, the PDF heading with the operator's number kept as text, and the synchronisation rows.

#include "qpersonmanagerstate.h"

#include "texts/qtimestamp.h"

#include <gtest/gtest.h>

namespace {

QNotAcceptedPersonItem item(qint64 id, int decision, int type = 0)
{
    QNotAcceptedPersonItem i;
    i.report.dbId = id;
    i.report.number = QStringLiteral("N%1").arg(id);
    i.report.time = 1767600000000 + id;
    i.report.type = type;
    i.decision = decision;
    i.decisionTime = decision ? 1767600000000 : 0;
    return i;
}

} // namespace

TEST(PersonManagerState, AListKeepsItsOrderFlagsPersonReportsAndIsCutAtTheLimit)
{
    const QList<QNotAcceptedPersonItem> items = { item(3, 0), item(1, 1), item(2, 2), item(4, 7) };
    const QNotAcceptedPersons::List list = QNotAcceptedPersons::listFrom(items, 250);
    ASSERT_EQ(list.rows.size(), 4);
    EXPECT_EQ(list.rows[0].dbId, 3);
    EXPECT_EQ(list.rows[0].icon, "question");
    EXPECT_EQ(list.rows[1].icon, "ok");
    EXPECT_EQ(list.rows[2].icon, "error");
    EXPECT_EQ(list.rows[3].icon, "question") << "an unknown decision";
    EXPECT_TRUE(list.rows[0].decisionTime.isEmpty());
    EXPECT_EQ(list.rows[1].decisionTime, QTimestamp::toYmdHmsString(1767600000000));
    EXPECT_TRUE(list.plateReports);
    EXPECT_FALSE(list.limitReached);
    EXPECT_TRUE(QNotAcceptedPersons::listFrom({}, 250).plateReports);
    EXPECT_FALSE(QNotAcceptedPersons::listFrom({ item(1, 0), item(2, 0, 1) }, 250).plateReports);

    const struct
    {
        int count, limit, rows;
        bool reached;
    } limits[] = { { 249, 250, 249, false }, { 250, 250, 250, true }, { 300, 250, 250, true }, { 5, 0, 5, false },
        { 5, -3, 5, false } };
    for (const auto& l : limits) {
        QList<QNotAcceptedPersonItem> many;
        for (int i = 0; i < l.count; ++i)
            many << item(i + 1, 0);
        const QNotAcceptedPersons::List cut = QNotAcceptedPersons::listFrom(many, l.limit);
        EXPECT_EQ(cut.rows.size(), l.rows) << l.count << "/" << l.limit;
        EXPECT_EQ(cut.limitReached, l.reached) << l.count << "/" << l.limit;
    }
}

TEST(PersonManagerState, DetailsComeFromTheFirstItemOrTheEmptyRecord)
{
    QNotAcceptedPersonItem waiting = item(9, 0);
    waiting.report.reason = QStringLiteral("r");
    waiting.report.photo = QByteArray("bytes");
    const QNotAcceptedPersons::Details details = QNotAcceptedPersons::detailsFrom({ waiting, item(10, 1) });
    EXPECT_EQ(details.number, "N9");
    EXPECT_EQ(details.reason, "r");
    EXPECT_EQ(details.photo, QByteArray("bytes"));
    EXPECT_TRUE(details.editable);
    EXPECT_FALSE(QNotAcceptedPersons::detailsFrom({ item(1, 2) }).editable);
    const QNotAcceptedPersons::Details none = QNotAcceptedPersons::detailsFrom({});
    EXPECT_TRUE(none.number.isEmpty());
    EXPECT_TRUE(none.editable) << "the empty record counts as waiting";
}

TEST(PersonManagerState, TheHeadingEscapesTheSearchNumber)
{
    EXPECT_EQ(QNotAcceptedPersons::pdfHeading(true, "2026-01-05 09:00:00", QString()),
        "<h3>Car incidents report</h3>Document generation date: <b>2026-01-05 09:00:00</b><br/><br/>");
    EXPECT_EQ(QNotAcceptedPersons::pdfHeading(true, "d", "wx1"),
        "<h3>Car incidents report</h3>Document generation date: <b>d</b><br/>Licence plate number: <b>WX1</b><br/><br/>");
    EXPECT_EQ(QNotAcceptedPersons::pdfHeading(false, "d", "ab"),
        "<h3>Person list synchronization</h3>Document generation date: <b>d</b><br/>Person ID: <b>AB</b><br/><br/>");
    EXPECT_EQ(QNotAcceptedPersons::pdfHeading(true, "d", "<i>a&b</i>"),
        "<h3>Car incidents report</h3>Document generation date: <b>d</b><br/>Licence plate number: "
        "<b>&lt;I&gt;A&amp;B&lt;/I&gt;</b><br/><br/>");
}

TEST(PersonManagerState, SyncRowsFollowTheControllersOrderWithTheLaterTime)
{
    QGetPersonsSyncConfigRes res;
    res.hour.h = 7;
    res.hour.m = 30;
    QPersonSyncTime a;
    a.dvrId = QStringLiteral("s.1");
    a.lastSyncTime = 100;
    QPersonSyncTime b = a;
    b.lastSyncTime = 200;
    QPersonSyncTime negative;
    negative.dvrId = QStringLiteral("s.2");
    negative.lastSyncTime = -5;
    QPersonSyncTime stray;
    stray.dvrId = QStringLiteral("s.9");
    stray.lastSyncTime = 300;
    res.lastSyncTimes = { a, negative, b, stray };
    const QPersonSync::State state = QPersonSync::stateFrom(res, { "s.2", "s.1", "s.3" },
        [](const QString& id) { return id == QLatin1String("s.1") ? QStringLiteral("North") : QString(); });
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.time, QTime(7, 30));
    ASSERT_EQ(state.rows.size(), 3);
    EXPECT_EQ(state.rows[0].dvrId, "s.2");
    EXPECT_EQ(state.rows[0].lastSyncTime, 0);
    EXPECT_EQ(state.rows[1].name, "North");
    EXPECT_EQ(state.rows[1].lastSyncTime, 200);
    EXPECT_EQ(state.rows[2].lastSyncTime, 0);

    res.hour.h = -1;
    res.hour.m = -1;
    EXPECT_FALSE(QPersonSync::stateFrom(res, {}, nullptr).enabled);
    res.hour.h = -1;
    res.hour.m = 5;
    const QPersonSync::State odd = QPersonSync::stateFrom(res, {}, nullptr);
    EXPECT_TRUE(odd.enabled);
    EXPECT_FALSE(odd.time.isValid()) << "the edit keeps what it shows";
    EXPECT_TRUE(QPersonSync::syncTimeText(0).isEmpty());
    EXPECT_FALSE(QPersonSync::syncTimeText(200).isEmpty());
}

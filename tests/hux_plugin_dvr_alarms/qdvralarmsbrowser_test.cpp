// The alarms browser on the real manager, the fake alarm engine and a fake server controller: the
// request from the form, the result rows and their history, status edits, archive marks, the server
// tree, stored searches, the time menu with its coupling to the archive map, and the CSV export.

#include "browser/qdvralarmsbrowser.h"

#include "app/qhuxfiledialog.h"
#include "handle/qdvralarmstatusdialog.h"
#include "handlingkit.h"
#include "messageboxcloser.h"
#include "qcmdutils.h"
#include "qhuxutils.h"
#include "requiretool.h"
#include "smallvolume.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QProcess>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <cerrno>
#include <cstring>

using namespace HandlingKit;
using C = QDvrAlarmsBrowser::Column;

namespace {

const char* const TwoServers = R"(<item text="All" icon="group" object="group.all" group="1">
  <item text="North" icon="kols" object="kols.a"/><item text="South" icon="kols" object="kols.b"/></item>)";
const char* const ThreeServers = R"(<item text="All" icon="group" object="group.all" group="1">
  <item text="North" icon="kols" object="kols.a"/><item text="South" icon="kols" object="kols.b"/>
  <item text="East" icon="kols" object="kols.c"/></item>)";

class BrowserTest : public HandlingFixture
{
protected:
    void beforeInit() override
    {
        controller = new ControllerPlugin;
        controller->m_tree = QString::fromLatin1(TwoServers);
        ASSERT_TRUE(app->pluginManager()->addObject(controller));
    }
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        QDvrAlarmsBrowser::setClock([this] { return now; });
        HandlingFixture::SetUp();
    }
    void TearDown() override
    {
        QDvrAlarmsBrowser::setClock(nullptr);
        QHuxFileDialog::resetPrompts();
        QLocale::setDefault(QLocale::c());
        HandlingFixture::TearDown();
    }
    std::unique_ptr<QDvrAlarmsBrowser> makeBrowser(const QContextData& context = QContextData())
    {
        return std::make_unique<QDvrAlarmsBrowser>(
            manager.get(), &hux, QStringLiteral("DvrAlarmsBrowser"), nullptr, nullptr, context);
    }
    QDvrEvent occurrence(qint64 id, qint64 time, int severity = 3, qint64 status = 3)
    {
        QDvrEvent e;
        e.id = id;
        e.type = 100;
        e.time1 = time;
        e.time2 = time + 60000;
        e.localTime1 = time;
        e.localTime2 = time + 60000;
        e.dvrId = QStringLiteral("kols.a");
        e.sourceType = QStringLiteral("video");
        e.source = 3;
        e.sourceName = QStringLiteral("Gate");
        e.user = QStringLiteral("op");
        e.severity = severity;
        e.value = status;
        e.data = QStringLiteral("a1");
        e.message = QStringLiteral("m%1").arg(id);
        return e;
    }
    qint64 at(int hour, int minute = 0, int second = 0) const
    {
        return QDateTime(now.date(), QTime(hour, minute, second)).toMSecsSinceEpoch();
    }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(c);
        return texts;
    }
    MemoryGlobalGroup::Store& searches()
    {
        return hux.memorySettings.stores[QStringLiteral("dvrAlarmsSearches")];
    }
    // Answers the status dialog with the status (none: accepted without a choice, as a hook may).
    void answerStatus(int status, const QString& comment)
    {
        hooks.dialogs = [status, comment](QDialog* d) {
            auto* dialog = qobject_cast<QDvrAlarmStatusDialog*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            if (status < 0)
                return int(QDialog::Accepted);
            dialog->statusBox()->setCurrentIndex(dialog->statusBox()->findData(status));
            dialog->messageEdit()->setPlainText(comment);
            dialog->accept();
            return dialog->result();
        };
    }

    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0));
    ControllerPlugin* controller = nullptr;
};

} // namespace

TEST_F(BrowserTest, FormDefaultsAndTheRequestItBuilds)
{
    auto browser = makeBrowser();
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Alarms browser"));
    EXPECT_TRUE(browser->results()->isColumnHidden(C::Id));
    EXPECT_EQ(browser->results()->headerItem()->text(C::ConfirmedAt), QStringLiteral("Confrimed at"));
    EXPECT_EQ(browser->beginEdit()->dateTime(), QDateTime(now.date(), QTime(0, 0)));
    EXPECT_EQ(browser->endEdit()->dateTime(), QDateTime(now.date(), QTime(23, 59, 59, 999)));
    EXPECT_FALSE(browser->headerWidget()->isHidden());
    EXPECT_EQ(controller->m_flags, 15) << "the default selection is read last";
    QStringList statuses;
    for (int i = 0; i < browser->statusBox()->count(); ++i)
        statuses << browser->statusBox()->itemText(i);
    EXPECT_EQ(
        statuses, (QStringList { "All", "New", "Taken", "Expired", "False alarm", "Real alarm", "Test" }));

    QDvrAlarmBrowseReq req = browser->currentRequest();
    EXPECT_EQ(req.severities, (QList<qint32> { 0, 1, 2, 3 }));
    EXPECT_EQ(req.dvrIds, (QStringList { "kols.a", "kols.b" }));
    EXPECT_EQ(req.status, -1);
    EXPECT_EQ(req.limit, 500);
    EXPECT_EQ(req.begin, at(0));

    // Every severity and server unchecked: empty lists; the status is the row, not the id.
    for (int i = 0; i < 4; ++i)
        browser->severityList()->item(i)->setCheckState(Qt::Unchecked);
    browser->severityList()->item(2)->setCheckState(Qt::Checked);
    browser->dvrTree()->setCheckedObjects({}, QStringLiteral("group."));
    browser->statusBox()->setCurrentIndex(5);
    browser->userEdit()->setText(QStringLiteral("op"));
    req = browser->currentRequest();
    EXPECT_EQ(req.severities, QList<qint32> { 2 });
    EXPECT_TRUE(req.dvrIds.isEmpty());
    EXPECT_EQ(req.status, 4) << "Real alarm is id 5 in the fifth row";
    EXPECT_EQ(req.user, QStringLiteral("op"));
    for (int i = 0; i < 4; ++i)
        browser->severityList()->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(browser->currentRequest().severities.isEmpty());

    // Hiding the filter panel and showing it again.
    browser->hideButton()->click();
    EXPECT_TRUE(browser->headerWidget()->isHidden());
    browser->hideButton()->click();
    EXPECT_FALSE(browser->headerWidget()->isHidden());
}

TEST_F(BrowserTest, ResultRowsTheirColoursAndTheArchiveMarks)
{
    QDvrEvent fresh = occurrence(1, at(9), 2, 0);
    fresh.localTime2 = fresh.localTime1; // not confirmed yet
    QDvrEvent closed = occurrence(2, at(10), 3, 9);
    closed.dvrId = QStringLiteral("kols.b");
    closed.sourceType = QStringLiteral("input");
    closed.message = QStringLiteral("<b>bold</b>");
    QDvrEvent odd = occurrence(3, at(11), 1, 2);
    odd.data = QStringLiteral("no such alarm");
    for (const QDvrEvent& e : { fresh, closed, odd })
        engine->addUnhandled(e);
    auto browser = makeBrowser();
    browser->searchButton()->click();
    QTreeWidget* tree = browser->results();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    browser->results()->sortItems(C::SentAt, Qt::AscendingOrder);
    QTreeWidgetItem* rows[] = { tree->topLevelItem(0), tree->topLevelItem(1), tree->topLevelItem(2) };
    EXPECT_EQ(rows[0]->text(C::Id), QStringLiteral("1"));
    EXPECT_EQ(rows[0]->text(C::ConfirmedAt), QStringLiteral("-"));
    EXPECT_EQ(rows[0]->data(C::ConfirmedAt, Qt::UserRole).toLongLong(), fresh.time2);
    EXPECT_EQ(rows[1]->data(C::ConfirmedAt, Qt::DisplayRole).toLongLong(), closed.time2);
    EXPECT_EQ(rows[0]->text(C::Alarm), QStringLiteral("Fire"));
    EXPECT_TRUE(rows[2]->text(C::Alarm).isEmpty()) << "an unknown configuration";
    EXPECT_EQ(rows[0]->text(C::Status), QStringLiteral("New"));
    EXPECT_EQ(rows[1]->text(C::Status), QStringLiteral("Test"));
    EXPECT_EQ(rows[1]->text(C::Dvr), QStringLiteral("...")) << "a device the engine does not know";
    EXPECT_EQ(rows[1]->data(C::Dvr, Qt::UserRole).toString(), QStringLiteral("kols.b"));
    EXPECT_EQ(rows[0]->text(C::Source), QStringLiteral("Gate"));
    EXPECT_EQ(rows[0]->text(C::Severity), QStringLiteral("Warning"));
    EXPECT_EQ(rows[1]->text(C::Message), QStringLiteral("<b>bold</b>"));
    EXPECT_TRUE(rows[1]->toolTip(C::Message).contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")))
        << "the server's text stays plain: " << rows[1]->toolTip(C::Message).toStdString();
    EXPECT_EQ(rows[0]->foreground(C::Message).color(), QColor(Qt::red));
    EXPECT_EQ(rows[2]->foreground(C::User).color(), QColor(200, 0, 0));
    EXPECT_EQ(rows[1]->foreground(C::User).style(), Qt::NoBrush) << "status 9 keeps the default";
    // Only a status of 3 or more can be unfolded.
    EXPECT_EQ(rows[0]->childCount(), 0);
    EXPECT_EQ(rows[2]->childCount(), 0);
    ASSERT_EQ(rows[1]->childCount(), 1);
    EXPECT_EQ(rows[1]->child(0)->type(), int(QDvrAlarmsBrowser::PlaceholderItem));
    EXPECT_EQ(rows[1]->child(0)->text(0), QStringLiteral("Loading data..."));

    // The columns take their texts' widths and 10 px more, as the view's own measure gives them.
    for (int c = 0; c < C::ColumnCount; ++c) {
        if (c == C::Id)
            continue;
        const int ours = tree->columnWidth(c);
        tree->resizeColumnToContents(c);
        EXPECT_NEAR(ours - 10, tree->columnWidth(c), 2) << "column " << c;
    }

    // One mark per alarm, coloured by severity; a non-video source has no channel.
    const QList<ArchivePlayerEvent>& marks = hux.playerArchive.player0.marks;
    ASSERT_EQ(marks.size(), 3);
    QHash<QString, ArchivePlayerEvent> byText;
    for (const ArchivePlayerEvent& m : marks)
        byText.insert(m.text, m);
    EXPECT_EQ(byText["m1"].color, QColor(255, 255, 0, 96));
    EXPECT_EQ(byText["m1"].channel, QStringLiteral("video..arch..0..kols.a..3"));
    EXPECT_EQ(byText["m1"].startTime, fresh.time1);
    EXPECT_EQ(byText["m1"].endTime, fresh.time2);
    EXPECT_EQ(byText["<b>bold</b>"].color, QColor(255, 0, 0, 96));
    EXPECT_TRUE(byText["<b>bold</b>"].channel.isEmpty());
    EXPECT_EQ(byText["m3"].color, QColor(160, 160, 164, 96));
    EXPECT_EQ(byText["m1"].owner, browser.get());
}

// The marks go to the context's player, or to player 0 when the context names none or one that is
// not there, and name that player's recorded channel: the time bar of that player draws a mark on
// the row of that channel only.
TEST_F(BrowserTest, TheMarksNameTheRecordedChannelOfThePlayerTheyGoTo)
{
    struct Case
    {
        const char* what;
        QVariant archnum;
        int players;
        int marked;
    };
    const Case cases[] = {
        { "no number", QVariant(), 1, 0 },
        { "player 0", 0, 2, 0 },
        { "player 1", 1, 2, 1 },
        { "a number past the players", 5, 2, 0 },
        { "a negative number", -3, 2, 0 },
    };
    engine->addUnhandled(occurrence(1, at(9)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hux.playerArchive.players = c.players;
        QContextData context;
        if (c.archnum.isValid())
            context.insert(QStringLiteral("archnum"), c.archnum);
        auto browser = makeBrowser(context);
        browser->searchButton()->click();
        ASSERT_EQ(browser->results()->topLevelItemCount(), 1);
        const PlayerObject& other = c.marked == 0 ? hux.playerArchive.player1 : hux.playerArchive.player0;
        EXPECT_TRUE(other.marks.isEmpty());
        const QList<ArchivePlayerEvent>& marks = hux.playerArchive.object(c.marked)->marks;
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0].channel, QStringLiteral("video..arch..%1..kols.a..3").arg(c.marked));
        browser.reset();
        hux.playerArchive.player0.marks.clear();
        hux.playerArchive.player1.marks.clear();
    }
}

// A mark spans the alarm's moment to its confirmation; one not confirmed (no end, 0) or with an end
// before its moment is marked at its moment, since the bar draws only marks that end after they
// begin.
TEST_F(BrowserTest, AnAlarmWithoutItsConfirmationIsMarkedAtItsMoment)
{
    struct Case
    {
        const char* what;
        qint64 time2;
        qint64 end;
    };
    const qint64 moment = at(9);
    const Case cases[] = {
        { "confirmed a minute later", moment + 60000, moment + 60000 },
        { "not confirmed", 0, moment },
        { "confirmed at its moment", moment, moment },
        { "an end before the moment", moment - 1000, moment },
    };
    for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); ++i) {
        QDvrEvent e = occurrence(i + 1, moment);
        e.time2 = cases[i].time2;
        e.message = QString::fromLatin1(cases[i].what);
        engine->addUnhandled(e);
    }
    auto browser = makeBrowser();
    browser->searchButton()->click();
    QHash<QString, ArchivePlayerEvent> byText;
    for (const ArchivePlayerEvent& m : hux.playerArchive.player0.marks)
        byText.insert(m.text, m);
    ASSERT_EQ(byText.size(), int(sizeof(cases) / sizeof(cases[0])));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(byText[c.what].startTime, moment);
        EXPECT_EQ(byText[c.what].endTime, c.end);
    }
}

TEST_F(BrowserTest, FullAnswersOverflowEmptyAnswersAndFailures)
{
    for (int i = 0; i < 501; ++i)
        engine->addUnhandled(occurrence(i + 1, at(8) + i * 1000, 1, 1));
    auto browser = makeBrowser();
    browser->searchButton()->click();
    EXPECT_EQ(browser->results()->topLevelItemCount(), 500);
    EXPECT_EQ(hooks.boxes, QStringList { "Alarm limit exceeded|Only 500 alarms can be displayed." });
    EXPECT_EQ(hux.playerArchive.player0.marks.size(), 500);

    // Exactly 500 rows without overflow: no box.
    hooks.boxes.clear();
    QDvrAlarmBrowseRes full;
    for (int i = 0; i < 500; ++i)
        full.events << occurrence(i + 1, at(8) + i * 1000, 1, 1);
    browser->showResponse(full);
    EXPECT_EQ(browser->results()->topLevelItemCount(), 500);
    EXPECT_TRUE(hooks.boxes.isEmpty());

    // A failed search keeps the table and reports the status text.
    {
        BoxCloser closer;
        engine->setFailure("DvrAlarmBrowse", 5);
        browser->searchButton()->click();
        ASSERT_EQ(closer.boxes.size(), 1);
        EXPECT_EQ(closer.boxes[0],
            QStringLiteral("DvrAlarmBrowse: Cannot retrieve requested data!\r\n") + QCmdUtils::statusText(5));
        EXPECT_EQ(browser->results()->topLevelItemCount(), 500);
        engine->setFailure("DvrAlarmBrowse", 0);
    }

    // Nothing found: the table is emptied, it says so, and this view's marks go.
    ArchivePlayerEvent foreign;
    foreign.owner = &hooks;
    hux.playerArchive.player0.marks << foreign;
    browser->userEdit()->setText(QStringLiteral("nobody"));
    browser->searchButton()->click();
    EXPECT_EQ(browser->results()->topLevelItemCount(), 0);
    EXPECT_EQ(hooks.boxes.last(), QStringLiteral("Browse alarms|No alarms found matching these criteria!"));
    ASSERT_EQ(hux.playerArchive.player0.marks.size(), 1);
    EXPECT_EQ(hux.playerArchive.player0.marks[0].owner, &hooks);
}

// The widths are measured once per text (time texts once per digit pattern) and kept between
// answers: they must still be the view's own measure after another answer and a font change, and
// the rows' own sort on the time sent must give the order a plain sort gives.
TEST_F(BrowserTest, WidthsAndOrderHoldOverAnswersAndAFontChange)
{
    auto browser = makeBrowser();
    QTreeWidget* tree = browser->results();
    auto answer = [this](int count, qint64 step, const QString& text) {
        QDvrAlarmBrowseRes res;
        for (int i = 0; i < count; ++i) {
            QDvrEvent e = occurrence(i + 1, at(0) + i * step, i % 4, 3 + i % 3);
            e.sourceName = text.repeated(1 + i % 5);
            e.message = QStringLiteral("%1 %2").arg(text).arg(i * 7919);
            e.dvrId = i % 2 ? QStringLiteral("kols.b") : QStringLiteral("kols.a");
            if (i % 3 == 0)
                e.localTime2 = e.localTime1;
            res.events << e;
        }
        return res;
    };
    auto expectViewWidths = [&](const char* when) {
        for (int c = 0; c < C::ColumnCount; ++c) {
            if (c == C::Id)
                continue;
            const int ours = tree->columnWidth(c);
            tree->resizeColumnToContents(c);
            EXPECT_NEAR(ours - 10, tree->columnWidth(c), 2) << when << ", column " << c;
        }
    };
    auto expectOrder = [&](Qt::SortOrder order) {
        for (int i = 1; i < tree->topLevelItemCount(); ++i) {
            const qint64 a = tree->topLevelItem(i - 1)->data(C::SentAt, Qt::DisplayRole).toLongLong();
            const qint64 b = tree->topLevelItem(i)->data(C::SentAt, Qt::DisplayRole).toLongLong();
            ASSERT_TRUE(order == Qt::AscendingOrder ? a <= b : a >= b) << "row " << i;
        }
    };
    const struct
    {
        const char* when;
        int count;
        qint64 step;
        const char* text;
        int pointSize;
    } answers[] = { { "a full day", 500, 172001, "Wide W", 0 }, { "the next answer", 40, 61001, "i", 0 },
        { "a larger font", 500, 3001, "Mm", 19 }, { "a smaller font", 3, 1, "WWWW", 6 } };
    for (const auto& a : answers) {
        if (a.pointSize > 0) {
            QFont font = tree->font();
            font.setPointSize(a.pointSize);
            tree->setFont(font);
        }
        browser->showResponse(answer(a.count, a.step, QString::fromLatin1(a.text)));
        ASSERT_EQ(tree->topLevelItemCount(), a.count) << a.when;
        expectOrder(tree->header()->sortIndicatorOrder());
        expectViewWidths(a.when);
    }

    // Only texts that can be the widest are shaped, widest sum of advances first: a kerned text
    // whose sum is the largest must not hide a narrower-summed but wider plain one.
    const QFontMetrics metrics(tree->font());
    const QFontMetricsF exact(tree->font());
    auto sum = [&](const QString& text) {
        qreal total = 0;
        for (QChar ch : text)
            total += exact.horizontalAdvance(ch);
        return total;
    };
    const QString kerned = QStringLiteral("AVAV").repeated(12);
    QString plain;
    while (sum(plain + QLatin1Char('i')) < sum(kerned) - 1)
        plain += QLatin1Char('i');
    if (metrics.horizontalAdvance(plain) < metrics.horizontalAdvance(kerned) + 4) {
        ADD_FAILURE() << "the font kerns too little for this case: " << tree->font().toString().toStdString();
    } else {
        QDvrAlarmBrowseRes res;
        for (const QString& text : { kerned, plain }) {
            res.events << occurrence(res.events.size() + 1, at(1));
            res.events.last().sourceName = text;
        }
        browser->showResponse(res);
        expectViewWidths("a kerned text with the largest sum");
    }

    // A row whose time was set afterwards sorts by that time, the others by their alarm's.
    tree->topLevelItem(0)->setData(C::SentAt, Qt::DisplayRole, qlonglong(at(23)));
    tree->sortItems(C::SentAt, Qt::AscendingOrder);
    expectOrder(Qt::AscendingOrder);
    EXPECT_EQ(
        tree->topLevelItem(tree->topLevelItemCount() - 1)->data(C::SentAt, Qt::DisplayRole).toLongLong(),
        at(23));
}

TEST_F(BrowserTest, UnfoldingLoadsTheHistoryOnceAndStatusEditsGoToTheServer)
{
    const qint64 id = 7;
    engine->addUnhandled(occurrence(id, at(9), 3, 3));
    ASSERT_TRUE(manager->commentAlarm(id, QStringLiteral("first look"), nullptr));
    auto browser = makeBrowser();
    browser->searchButton()->click();
    QTreeWidgetItem* row = browser->results()->topLevelItem(0);
    ASSERT_TRUE(row);

    // The menu of a result row with a status of 3 offers the history; choosing it unfolds the row.
    const QPoint pos = browser->results()->visualItemRect(row).center();
    hooks.menuChoice = QStringLiteral("Editon history...");
    browser->showAlarmContextMenu(pos);
    EXPECT_EQ(hooks.menuOffered, (QStringList { "Edit alarm status...", "Editon history..." }));
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(engine->calls("DvrAlarmModifiedBrowse"), 1);
    ASSERT_EQ(row->childCount(), 1);
    QTreeWidgetItem* history = row->child(0);
    EXPECT_EQ(history->type(), int(QDvrAlarmsBrowser::ResultItem));
    EXPECT_EQ(history->text(C::Message), QStringLiteral("first look"));
    QColor dimmed = browser->palette().brush(browser->foregroundRole()).color();
    dimmed.setAlpha(int(dimmed.alpha() * 0.6));
    EXPECT_EQ(history->foreground(C::Message).color(), dimmed);
    row->setExpanded(false);
    row->setExpanded(true);
    EXPECT_EQ(engine->calls("DvrAlarmModifiedBrowse"), 1) << "loaded once";

    // A history row has no menu; an unfolded row no history entry.
    hooks.menuOffered.clear();
    browser->showAlarmContextMenu(browser->results()->visualItemRect(history).center());
    EXPECT_TRUE(hooks.menuOffered.isEmpty());
    hooks.menuChoice.clear();
    browser->showAlarmContextMenu(pos);
    EXPECT_EQ(hooks.menuOffered, QStringList { "Edit alarm status..." });

    // A status edit at 3 and above: sent, the row folded with a fresh placeholder, colour reset.
    answerStatus(5, QStringLiteral("was real"));
    browser->editStatus(row);
    ASSERT_EQ(engine->handles().size(), 1);
    EXPECT_EQ(engine->handles()[0].eventId, id);
    EXPECT_EQ(engine->handles()[0].alarmStatus, 5);
    EXPECT_EQ(engine->handles()[0].comment, QStringLiteral("was real"));
    EXPECT_EQ(row->text(C::Status), QStringLiteral("Real alarm"));
    EXPECT_EQ(row->data(C::Status, Qt::UserRole).toInt(), 5);
    EXPECT_EQ(row->text(C::Message), QStringLiteral("was real"));
    EXPECT_FALSE(row->isExpanded());
    ASSERT_EQ(row->childCount(), 1);
    EXPECT_EQ(row->child(0)->type(), int(QDvrAlarmsBrowser::PlaceholderItem));
    EXPECT_EQ(row->foreground(C::User).color(), browser->palette().brush(browser->foregroundRole()).color());

    // Below 3 (the dialog offers none; only an accepted dialog without a choice keeps one): no
    // children and no unfold arrow.
    row->setData(C::Status, Qt::UserRole, 1);
    answerStatus(-1, QString());
    browser->editStatus(row);
    ASSERT_EQ(engine->handles().size(), 2);
    EXPECT_EQ(engine->handles()[1].alarmStatus, 1);
    EXPECT_EQ(row->childCount(), 0);

    // A refused handling leaves the row as it was; a rejected dialog sends nothing.
    BoxCloser closer;
    engine->setFailure("DvrAlarmHandle", 5);
    answerStatus(9, QStringLiteral("no"));
    browser->editStatus(row);
    EXPECT_EQ(row->data(C::Status, Qt::UserRole).toInt(), 1);
    hooks.dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    browser->editStatus(row);
    EXPECT_EQ(engine->handles().size(), 3);
}

TEST_F(BrowserTest, AServerAddedLaterComesUnchecked)
{
    auto browser = makeBrowser();
    browser->dvrTree()->setCheckedObjects({ QStringLiteral("kols.b") }, QStringLiteral("group."));
    controller->m_tree = QString::fromLatin1(ThreeServers);
    controller->m_listNotify.notify(nullptr, 0);
    ASSERT_TRUE(waitFor([&] { return browser->dvrTree()->findItem(QStringLiteral("kols.c")) != nullptr; }));
    EXPECT_EQ(controller->m_flags, 11);
    EXPECT_EQ(browser->dvrTree()->checkedObjects(QStringLiteral("group.")), QStringList { "kols.b" });
}

TEST_F(BrowserTest, StoredSearchesAreReadOnShowAndWrittenUnderTheLock)
{
    QDvrAlarmBrowseReq stored;
    stored.user = QStringLiteral("night");
    stored.status = 3;
    stored.severities = { 3 };
    stored.dvrIds = QStringList { "kols.a" };
    QDvrAlarmBrowseReq shortOne;
    shortOne.begin = 77;
    const QByteArray shortBytes = QDvrAlarmsBrowser::encodeRequest(shortOne).left(8);
    searches().values.insert("requestNames", QStringList { "Nights", "Short", "Empty", "Unpaired" });
    searches().values.insert(
        "requests", QVariantList { QDvrAlarmsBrowser::encodeRequest(stored), shortBytes, QByteArray() });
    auto browser = makeBrowser();
    browser->dvrTree()->setCheckedObjects({ QStringLiteral("kols.b") }, QStringLiteral("group."));
    browser->show();
    // Three of the unequal lists; the first applied, the status filter refilled to "All".
    ASSERT_EQ(browser->predefinedBox()->count(), 3);
    EXPECT_EQ(browser->predefinedBox()->itemText(1), QStringLiteral("Short"));
    EXPECT_EQ(browser->userEdit()->text(), QStringLiteral("night"));
    EXPECT_EQ(browser->statusBox()->currentIndex(), 0);
    EXPECT_EQ(browser->currentRequest().severities, QList<qint32> { 3 });
    EXPECT_EQ(browser->currentRequest().dvrIds, QStringList { "kols.b" }) << "stored servers are not applied";
    EXPECT_EQ(browser->beginEdit()->dateTime(), QDateTime(now.date(), QTime(0, 0)));
    // A short and an empty request decode to the defaults for the rest.
    EXPECT_EQ(browser->requests()[1].begin, 77);
    EXPECT_EQ(browser->requests()[1].status, -1);
    EXPECT_EQ(browser->requests()[1].limit, 500);
    EXPECT_EQ(browser->requests()[2].user, QString());
    EXPECT_EQ(browser->requests()[2].severities, QList<qint32>());

    // Activating a search applies its status row too, and keeps the time and servers.
    browser->beginEdit()->setDateTime(QDateTime(now.date(), QTime(3, 0)));
    browser->requestActivated(0);
    EXPECT_EQ(browser->statusBox()->currentIndex(), 4);
    EXPECT_EQ(browser->beginEdit()->dateTime(), QDateTime(now.date(), QTime(3, 0)));
    browser->requestActivated(7); // out of range: nothing
    EXPECT_EQ(browser->userEdit()->text(), QStringLiteral("night"));

    // Adding a name that exists gives a second entry; the lists are written without the time.
    hooks.textAnswers = QStringList { "Nights" };
    browser->addRequest();
    EXPECT_EQ(hooks.prompts.last(), QStringLiteral("Add predefined search|Name:|Nights"));
    ASSERT_EQ(browser->predefinedBox()->count(), 4);
    // The search added is the current one, as in every browser.
    EXPECT_EQ(browser->predefinedBox()->currentIndex(), 3);
    EXPECT_EQ(searches().commits, 1);
    const QStringList names = searches().values.value("requestNames").toStringList();
    EXPECT_EQ(names, (QStringList { "Nights", "Short", "Empty", "Nights" }));
    const QVariantList written = searches().values.value("requests").toList();
    ASSERT_EQ(written.size(), 4);
    const QDvrAlarmBrowseReq added = QDvrAlarmsBrowser::decodeRequest(written[3].toByteArray());
    EXPECT_EQ(added.begin, 0);
    EXPECT_EQ(added.end, 0);
    EXPECT_EQ(added.user, QStringLiteral("night"));
    EXPECT_EQ(added.status, 3);
    EXPECT_EQ(added.dvrIds, QStringList { "kols.b" });

    // Without the lock nothing is stored and nothing is said; the next show reads the stored list.
    searches().refuseLock = true;
    hooks.boxes.clear();
    browser->predefinedBox()->setCurrentIndex(1);
    browser->delRequest();
    EXPECT_EQ(hooks.boxes,
        QStringList { "Delete predefined search|Are you sure you want to delete this element?" });
    EXPECT_EQ(browser->predefinedBox()->count(), 3);
    EXPECT_EQ(searches().commits, 1);
    EXPECT_EQ(searches().values.value("requestNames").toStringList().size(), 4);
    browser->hide();
    browser->show();
    EXPECT_EQ(browser->predefinedBox()->count(), 4);

    // A cancelled prompt or a "No" changes nothing.
    browser->addRequest();
    hooks.boxAnswers = { QMessageBox::No };
    browser->delRequest();
    EXPECT_EQ(browser->predefinedBox()->count(), 4);
}

TEST_F(BrowserTest, TimeMenuOnAnInjectedClockAndTheCouplingToTheArchiveMap)
{
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 30));
    const QDateTime sunday(QDate(2026, 12, 20), QTime(18, 5));
    auto browser = makeBrowser();
    const struct
    {
        QDateTime now;
        const char* entry;
        QDateTime begin;
        QDateTime end;
    } cases[] = {
        { monday, "Today", QDateTime(monday.date(), QTime(0, 0)),
            QDateTime(monday.date(), QTime(23, 59, 59, 999)) },
        { monday, "This week", QDateTime(monday.date(), QTime(0, 0)),
            QDateTime(monday.date(), QTime(23, 59, 59, 999)) },
        { sunday, "This week", QDateTime(monday.date(), QTime(0, 0)),
            QDateTime(sunday.date(), QTime(23, 59, 59, 999)) },
        { sunday, "Yesterday", QDateTime(sunday.date().addDays(-1), QTime(0, 0)),
            QDateTime(sunday.date().addDays(-1), QTime(23, 59, 59, 999)) },
        { sunday, "This month", QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
            QDateTime(sunday.date(), QTime(23, 59, 59, 999)) },
        { sunday, "Last 15 min.", sunday.addSecs(-900), sunday },
        { sunday, "Last hour", sunday.addSecs(-3600), sunday },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.now.toString().toStdString());
        now = c.now;
        hooks.menuChoice = QString::fromLatin1(c.entry);
        browser->showTimeMenu();
        EXPECT_EQ(browser->beginEdit()->dateTime(), c.begin);
        EXPECT_EQ(browser->endEdit()->dateTime(), c.end);
    }
    EXPECT_EQ(hooks.menuOffered,
        (QStringList { "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month", "-",
            "Use archive browser time range" }));

    // "Today" keeps an alarm of the last minute.
    now = monday;
    engine->addUnhandled(occurrence(1, QDateTime(monday.date(), QTime(23, 59, 30)).toMSecsSinceEpoch()));
    hooks.menuChoice = QStringLiteral("Today");
    browser->showTimeMenu();
    browser->searchButton()->click();
    EXPECT_EQ(browser->results()->topLevelItemCount(), 1);

    // The coupling: on copies the map range at once and follows it; off leaves the edits.
    PlayerObject& player = hux.playerArchive.player0;
    const qint64 from = QDateTime(QDate(2026, 11, 2), QTime(8, 0)).toMSecsSinceEpoch();
    player.setMapRange(from, from + 3600000);
    hooks.menuChoice = QStringLiteral("Use archive browser time range");
    browser->showTimeMenu();
    EXPECT_TRUE(browser->couplesToArchive());
    EXPECT_EQ(browser->beginEdit()->dateTime().toMSecsSinceEpoch(), from);
    player.setMapRange(from + 7200000, from + 9000000);
    EXPECT_EQ(browser->endEdit()->dateTime().toMSecsSinceEpoch(), from + 9000000);
    browser->showTimeMenu();
    EXPECT_FALSE(browser->couplesToArchive());
    player.setMapRange(from, from + 1000);
    EXPECT_EQ(browser->endEdit()->dateTime().toMSecsSinceEpoch(), from + 9000000);
    hooks.menuChoice.clear();
    browser->showTimeMenu();
    EXPECT_FALSE(browser->couplesToArchive()) << "no choice, no change";
}

TEST_F(BrowserTest, ExportWritesTheVisibleColumnsQuotedAndSeparatedByTheLocale)
{
    QDvrEvent quoted = occurrence(1, at(9), 3, 9);
    quoted.message = QStringLiteral("said \"stop\", then left");
    engine->addUnhandled(quoted);
    engine->addUnhandled(occurrence(2, at(10), 1, 1));
    auto browser = makeBrowser();
    browser->searchButton()->click();
    ASSERT_EQ(browser->results()->topLevelItemCount(), 2);
    QTemporaryDir out;
    QString target = out.filePath("alarms.csv");
    QString startedAt;
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString& caption, const QString& start, const QString& filter,
                               QString*, QFileDialog::Options) {
        startedAt = start;
        return caption == "Export list" && filter == "CSV files (*.csv)" ? target : QString();
    };
    QHuxFileDialog::setPrompts(prompts);

    // A file that cannot be opened.
    target = out.filePath("no/such/folder/alarms.csv");
    browser->exportToCSV();
    EXPECT_EQ(hooks.boxes.last(),
        QStringLiteral("Export|Unable to open file: %1!: %2").arg(target, QString::fromLocal8Bit(strerror(ENOENT))));
    // The dialog starts on a file of the export's extension, not on a folder's name.
    EXPECT_EQ(startedAt, QHuxUtils::exportFilePath("alarms", "csv"));
    EXPECT_TRUE(startedAt.endsWith("/alarms.csv")) << startedAt.toStdString();

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(out.filePath("small"), "alarms.csv", [&](const QString& path) {
        target = path;
        browser->exportToCSV();
        EXPECT_TRUE(hooks.boxes.last().startsWith("Export|"));
        return hooks.boxes.last().mid(hooks.boxes.last().indexOf('|') + 1);
    });

    const struct
    {
        QLocale locale;
        char separator;
    } locales[] = { { QLocale::c(), ',' }, { QLocale(QLocale::German, QLocale::Germany), ';' } };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.separator);
        QLocale::setDefault(l.locale);
        target = out.filePath(QStringLiteral("alarms%1.csv").arg(l.separator));
        browser->exportToCSV();
        EXPECT_EQ(hooks.boxes.last(), QStringLiteral("Export|Export finished!"));
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const QByteArray header
            = QByteArray("\"Sent at\"|\"Confrimed at\"|\"Alarm\"|\"Status\"|\"DVR\"|\"Source\"|"
                         "\"User\"|\"Severity\"|\"Message\"\r\n")
                  .replace('|', l.separator);
        EXPECT_TRUE(bytes.startsWith(header)) << bytes.constData();
        EXPECT_EQ(bytes.count("\r\n"), 3);
        if (!QFileInfo::exists("/usr/bin/python3"))
            HUX_SKIP_WITHOUT_TOOL() << "no /usr/bin/python3";
        QProcess python;
        python.start("/usr/bin/python3",
            { "-c",
                "import csv,sys,json\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),"
                "delimiter=sys.argv[2]))\nprint(json.dumps([len(r) for r in rows]),json.dumps(sorted(r[8] "
                "for r in rows[1:])))",
                target, QString(QLatin1Char(l.separator)) });
        ASSERT_TRUE(python.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
            QStringLiteral("[9, 9, 9] [\"m2\", \"said \\\"stop\\\", then left\"]"));
    }
}

TEST_F(BrowserTest, RequestBytesRoundTripAndStopAtTheFirstFieldThatDoesNotFit)
{
    QDvrAlarmBrowseReq full;
    full.begin = 1;
    full.end = 2;
    full.severities = { 1, 3 };
    full.status = 4;
    full.expireTime = 5;
    full.dvrIds = QStringList { "kols.a", "kols.b" };
    full.user = QStringLiteral("op");
    full.limit = 100;
    const QByteArray bytes = QDvrAlarmsBrowser::encodeRequest(full);
    const QDvrAlarmBrowseReq back = QDvrAlarmsBrowser::decodeRequest(bytes);
    EXPECT_EQ(back.severities, full.severities);
    EXPECT_EQ(back.dvrIds, full.dvrIds);
    EXPECT_EQ(back.user, full.user);
    EXPECT_EQ(back.limit, 100);
    EXPECT_EQ(back.expireTime, 5);
    // Cut after begin (8), in the severities (8+8+4+4), after status (8+8+12+4) and in the user.
    const struct
    {
        int length;
        qint64 end;
        int severities;
        int status;
        int servers;
        QString user;
        int limit;
    } cuts[] = {
        { 8, 0, 0, -1, 0, QString(), 500 },
        { 24, 2, 0, -1, 0, QString(), 500 },
        { 32, 2, 2, 4, 0, QString(), 500 },
        { bytes.size() - 6, 2, 2, 4, 2, QString(), 500 },
        { bytes.size() - 1, 2, 2, 4, 2, QStringLiteral("op"), 500 },
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.length);
        const QDvrAlarmBrowseReq cut = QDvrAlarmsBrowser::decodeRequest(bytes.left(c.length));
        EXPECT_EQ(cut.begin, 1);
        EXPECT_EQ(cut.end, c.end);
        EXPECT_EQ(cut.severities.size(), c.severities);
        EXPECT_EQ(cut.status, c.status);
        EXPECT_EQ(cut.dvrIds.size(), c.servers);
        EXPECT_EQ(cut.user, c.user);
        EXPECT_EQ(cut.limit, c.limit);
    }
}

#include "qviewhelper.h"

#include "interfaces/archiveinterface.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace {

// An archive player that keeps its map range as the real one does: empty, reversed and 90-day
// ranges are refused.
class FakePlayer : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return m_begin; }
    qint64 mapEnd() const override { return m_end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        ++calls;
        if (from >= to || to - from >= 7776000000LL)
            return;
        m_begin = from;
        m_end = to;
        emit mapRangeChanged(from, to);
    }
    int calls = 0;

signals:
    void mapRangeChanged(qint64 from, qint64 to);

private:
    qint64 m_begin = QDateTime(QDate(2025, 5, 1), QTime(8, 0)).toMSecsSinceEpoch();
    qint64 m_end = QDateTime(QDate(2025, 5, 1), QTime(9, 0)).toMSecsSinceEpoch();
};

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

class ViewHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QViewHelper::setClock([this] { return now; });
        QViewHelper::setMenuRunner([this](QMenu* menu, const QPoint&) -> QAction* {
            shown.clear();
            for (QAction* a : menu->actions()) {
                shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (a->text() == choice)
                    checkedWhenShown = a->isChecked();
            }
            for (QAction* a : menu->actions())
                if (!choice.isEmpty() && a->text() == choice)
                    return a;
            return nullptr;
        });
        helper.setup(&fromEdit, &toEdit, &button, &player);
    }
    void TearDown() override
    {
        QViewHelper::setClock(nullptr);
        QViewHelper::setMenuRunner(nullptr);
    }
    void choose(const QString& text)
    {
        choice = text;
        helper.showTimeMenu();
    }

    QDateTime now = at(2025, 5, 14, 15, 20, 33); // a Wednesday
    QString choice;
    QStringList shown;
    bool checkedWhenShown = false;
    QDateTimeEdit fromEdit;
    QDateTimeEdit toEdit;
    QPushButton button;
    FakePlayer player;
    QViewHelper helper;
};

} // namespace

TEST_F(ViewHelperTest, SetupTakesThePlayersRangeAndFollowsIt)
{
    EXPECT_EQ(fromEdit.dateTime(), at(2025, 5, 1, 8));
    EXPECT_EQ(toEdit.dateTime(), at(2025, 5, 1, 9));
    player.setMapRange(at(2025, 5, 2, 10).toMSecsSinceEpoch(), at(2025, 5, 2, 12).toMSecsSinceEpoch());
    EXPECT_EQ(fromEdit.dateTime(), at(2025, 5, 2, 10));
    EXPECT_EQ(helper.from(), at(2025, 5, 2, 10).toMSecsSinceEpoch());
    EXPECT_EQ(helper.to(), at(2025, 5, 2, 12).toMSecsSinceEpoch());
    QViewHelper bare;
    EXPECT_EQ(bare.from(), 0);
    EXPECT_EQ(bare.to(), 0);
}

TEST_F(ViewHelperTest, QuickRanges)
{
    const struct {
        const char* name;
        QDateTime now;
        QDateTime from;
        QDateTime to;
    } cases[] = {
        { "Last 15 min.", at(2025, 5, 14, 15, 20, 33), at(2025, 5, 14, 15, 5, 33), at(2025, 5, 14, 15, 20, 33) },
        { "Last hour", at(2025, 5, 14, 0, 30), at(2025, 5, 13, 23, 30), at(2025, 5, 14, 0, 30) },
        // The day ranges end at the day's last millisecond, as every time menu's do.
        { "Today", at(2025, 5, 14, 15, 20), at(2025, 5, 14), at(2025, 5, 14, 23, 59, 59).addMSecs(999) },
        { "Yesterday", at(2025, 3, 1, 9), at(2025, 2, 28), at(2025, 2, 28, 23, 59, 59).addMSecs(999) },
        { "This week", at(2025, 5, 14, 9), at(2025, 5, 12), at(2025, 5, 14, 23, 59, 59).addMSecs(999) },
        { "This week", at(2025, 5, 18, 9), at(2025, 5, 12), at(2025, 5, 18, 23, 59, 59).addMSecs(999) }, // a Sunday
        { "This week", at(2025, 5, 12, 9), at(2025, 5, 12), at(2025, 5, 12, 23, 59, 59).addMSecs(999) }, // a Monday
        { "This month", at(2025, 5, 14, 9), at(2025, 5, 1), at(2025, 5, 14, 23, 59, 59).addMSecs(999) },
    };
    for (const auto& c : cases) {
        now = c.now;
        choose(QString::fromLatin1(c.name));
        EXPECT_EQ(fromEdit.dateTime(), c.from) << c.name << " " << c.now.toString().toStdString();
        EXPECT_EQ(toEdit.dateTime(), c.to) << c.name << " " << c.now.toString().toStdString();
    }
    EXPECT_EQ(shown,
        QStringList({ "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month", "-",
            "Use archive browser time range" }));
    // Choosing nothing changes nothing; the quick ranges reach the player only through applyRange.
    const QDateTime before = fromEdit.dateTime();
    EXPECT_EQ(player.calls, 0);
    choose(QString());
    EXPECT_EQ(fromEdit.dateTime(), before);
    helper.applyRange();
    EXPECT_EQ(player.mapBegin(), before.toMSecsSinceEpoch());
}

TEST_F(ViewHelperTest, UseArchiveRangeOffAndOnAgain)
{
    choose(QStringLiteral("Use archive browser time range"));
    EXPECT_TRUE(checkedWhenShown);
    EXPECT_FALSE(helper.useArchiveRange());
    const QDateTime kept = fromEdit.dateTime();
    player.setMapRange(at(2025, 6, 1).toMSecsSinceEpoch(), at(2025, 6, 2).toMSecsSinceEpoch());
    EXPECT_EQ(fromEdit.dateTime(), kept) << "off: the editors stay";
    const int calls = player.calls;
    helper.applyRange();
    EXPECT_EQ(player.calls, calls) << "off: nothing reaches the player";

    choose(QStringLiteral("Use archive browser time range"));
    EXPECT_FALSE(checkedWhenShown);
    EXPECT_TRUE(helper.useArchiveRange());
    EXPECT_EQ(fromEdit.dateTime(), at(2025, 6, 1)) << "on again: the player's range at once";
    EXPECT_EQ(toEdit.dateTime(), at(2025, 6, 2));
}

TEST_F(ViewHelperTest, ThePlayerRefusesRangesOf90DaysOrReversed)
{
    fromEdit.setDateTime(at(2025, 1, 1));
    toEdit.setDateTime(at(2025, 4, 1)); // exactly 90 days
    helper.applyRange();
    EXPECT_EQ(player.mapBegin(), at(2025, 5, 1, 8).toMSecsSinceEpoch());
    fromEdit.setDateTime(at(2025, 3, 1));
    toEdit.setDateTime(at(2025, 2, 1));
    helper.applyRange();
    EXPECT_EQ(player.mapBegin(), at(2025, 5, 1, 8).toMSecsSinceEpoch());
    EXPECT_EQ(fromEdit.dateTime(), at(2025, 3, 1)) << "a refused range leaves the editors as edited";
    toEdit.setDateTime(at(2025, 5, 29, 23, 59)); // just under 90 days
    helper.applyRange();
    EXPECT_EQ(player.mapBegin(), at(2025, 3, 1).toMSecsSinceEpoch());
    EXPECT_EQ(player.calls, 3);
}

TEST_F(ViewHelperTest, TheButtonOpensTheMenu)
{
    choice = QStringLiteral("Today");
    button.click();
    EXPECT_EQ(fromEdit.dateTime(), at(2025, 5, 14));
}

#include "qviewhelper_test.moc"

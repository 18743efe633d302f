#include "dialogs/qtimerangedialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtWidgets/QDateTimeEdit>

namespace {

qint64 local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
}

class TimeRangeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QTimeRangeDialog::resetRange();
        QTimeRangeDialog::setClock([this] { return now; });
    }
    void TearDown() override
    {
        QTimeRangeDialog::setClock(nullptr);
        QTimeRangeDialog::resetRange();
    }
    qint64 now = local(2025, 3, 4, 14, 37, 52, 640);
};

} // namespace

TEST_F(TimeRangeDialogTest, FirstDialogProposesTodayUpToTheWholeMinute)
{
    QTimeRangeDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select time range"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.beginEdit()->displayFormat(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    EXPECT_TRUE(dialog.endEdit()->calendarPopup());
    EXPECT_EQ(QTimeRangeDialog::begin(), local(2025, 3, 4, 0, 0, 0));
    EXPECT_EQ(QTimeRangeDialog::end(), local(2025, 3, 4, 14, 37, 0));
    EXPECT_EQ(dialog.beginEdit()->dateTime(), QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
    EXPECT_EQ(dialog.endEdit()->dateTime(), QDateTime(QDate(2025, 3, 4), QTime(14, 37)));
}

TEST_F(TimeRangeDialogTest, AcceptedRangeIsProposedAgainAndCancelKeepsIt)
{
    const struct {
        const char* name;
        QDateTime begin;
        QDateTime end;
    } cases[] = {
        { "an hour", QDateTime(QDate(2025, 2, 1), QTime(10, 0)), QDateTime(QDate(2025, 2, 1), QTime(11, 0)) },
        { "a begin after the end stays as it is", QDateTime(QDate(2025, 2, 2), QTime(12, 0, 5)),
            QDateTime(QDate(2025, 2, 1), QTime(9, 0)) },
    };
    for (const auto& c : cases) {
        {
            QTimeRangeDialog dialog;
            dialog.beginEdit()->setDateTime(c.begin);
            dialog.endEdit()->setDateTime(c.end);
            dialog.accept();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        now += 3600000; // a later clock does not move a set range
        {
            QTimeRangeDialog dialog;
            EXPECT_EQ(dialog.beginEdit()->dateTime(), c.begin) << c.name;
            EXPECT_EQ(dialog.endEdit()->dateTime(), c.end) << c.name;
            EXPECT_EQ(QTimeRangeDialog::begin(), c.begin.toMSecsSinceEpoch()) << c.name;
            EXPECT_EQ(QTimeRangeDialog::end(), c.end.toMSecsSinceEpoch()) << c.name;
            dialog.beginEdit()->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
            dialog.reject();
        }
        QTimeRangeDialog again;
        EXPECT_EQ(again.beginEdit()->dateTime(), c.begin) << c.name << ": cancel changes nothing";
    }
}

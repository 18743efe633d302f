#include "archive/qarchivecalendardialog.h"

#include "archive/qhuxcalendarwidget.h"

#include <QtCore/QDateTime>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

namespace {

QDate march(int day) { return QDate(2025, 3, day); }

qint64 msecs(const QDate& date, const QTime& time) { return QDateTime(date, time).toMSecsSinceEpoch(); }

// Clicks a day of the month shown, as a user does, with or without Shift.
void clickDay(QHuxCalendarWidget& calendar, int day, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(view);
    QAbstractItemModel* model = view->model();
    bool inMonth = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const int shown = model->data(index).toInt();
            if (shown == 1)
                inMonth = true;
            if (inMonth && shown == day) {
                const QRect cell = view->visualRect(index);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
                return;
            }
        }
    }
    FAIL() << "day " << day << " not shown";
}

class CalendarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog.calendar()->setSelectedDate(march(1));
        m_dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
    }
    QArchiveCalendarDialog m_dialog;
};

TEST_F(CalendarTest, ShiftClickExtendsOneDayAndThenStartsAgain)
{
    QHuxCalendarWidget* calendar = m_dialog.calendar();
    QSignalSpy changed(calendar, &QHuxCalendarWidget::rangeChanged);
    clickDay(*calendar, 5);
    clickDay(*calendar, 9, Qt::ShiftModifier);
    EXPECT_EQ(calendar->rangeStart(), march(5));
    EXPECT_EQ(calendar->rangeEnd(), march(9));
    EXPECT_EQ(m_dialog.startEdit()->dateTime(), QDateTime(march(5), QTime(0, 0)));
    EXPECT_EQ(m_dialog.endEdit()->dateTime(), QDateTime(march(9), QTime(23, 59, 59)));
    EXPECT_EQ(m_dialog.startTime(), msecs(march(5), QTime(0, 0)));
    EXPECT_EQ(m_dialog.endTime(), msecs(march(9), QTime(23, 59, 59)));
    clickDay(*calendar, 12, Qt::ShiftModifier);
    EXPECT_EQ(calendar->rangeStart(), march(12));
    EXPECT_EQ(calendar->rangeEnd(), march(12));
    EXPECT_EQ(changed.count(), 3);
}

struct ClickCase
{
    const char* name;
    int first;
    int second;
    Qt::KeyboardModifiers modifiers;
    int start;
    int end;
    int signals_; // emissions of the second click
};

class CalendarClickTest : public CalendarTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(CalendarClickTest, ASecondClickMovesTheRange)
{
    const ClickCase& c = GetParam();
    QHuxCalendarWidget* calendar = m_dialog.calendar();
    clickDay(*calendar, c.first);
    QSignalSpy changed(calendar, &QHuxCalendarWidget::rangeChanged);
    clickDay(*calendar, c.second, c.modifiers);
    EXPECT_EQ(calendar->rangeStart(), march(c.start));
    EXPECT_EQ(calendar->rangeEnd(), march(c.end));
    EXPECT_EQ(changed.count(), c.signals_);
}

INSTANTIATE_TEST_SUITE_P(Clicks, CalendarClickTest,
    ::testing::Values(ClickCase { "another", 5, 7, Qt::NoModifier, 7, 7, 1 },
        ClickCase { "sameDay", 5, 5, Qt::NoModifier, 5, 5, 0 },
        ClickCase { "shiftBefore", 9, 5, Qt::ShiftModifier, 5, 9, 1 },
        ClickCase { "shiftSameDay", 9, 9, Qt::ShiftModifier, 9, 9, 0 }),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(CalendarTest, TypedDatesMoveTheCalendarButNeverWriteBack)
{
    m_dialog.setRange(msecs(march(5), QTime(8, 0)), msecs(march(9), QTime(17, 30)));
    EXPECT_EQ(m_dialog.calendar()->rangeStart(), march(5));
    EXPECT_EQ(m_dialog.calendar()->rangeEnd(), march(9));
    EXPECT_EQ(m_dialog.startEdit()->time(), QTime(8, 0)) << "the edits keep the typed times";
    // An end before the begin: the calendar highlights nothing, the edits stay as typed.
    m_dialog.endEdit()->setDateTime(QDateTime(march(3), QTime(10, 0)));
    EXPECT_EQ(m_dialog.calendar()->rangeEnd(), march(3));
    EXPECT_GT(m_dialog.calendar()->rangeStart(), m_dialog.calendar()->rangeEnd());
    EXPECT_EQ(m_dialog.endEdit()->dateTime(), QDateTime(march(3), QTime(10, 0)));
    EXPECT_EQ(m_dialog.startEdit()->dateTime(), QDateTime(march(5), QTime(8, 0)));
}

TEST(CalendarDialogTest, AllowedDaysAndTheirLimits)
{
    QArchiveCalendarDialog dialog;
    const QDate today = QDate::currentDate();
    // Nothing recorded: every date is allowed and today is the range.
    dialog.setDateRange(0, msecs(march(9), QTime(12, 0)));
    dialog.setRange(0, 0);
    EXPECT_EQ(dialog.calendar()->rangeStart(), today);
    EXPECT_LT(dialog.calendar()->minimumDate(), march(1));

    // Recorded 1 to 9 March: today lies outside, so typing a begin does not move the calendar's start.
    dialog.setDateRange(msecs(march(1), QTime(6, 0)), msecs(march(9), QTime(12, 0)));
    EXPECT_EQ(dialog.calendar()->minimumDate(), march(1));
    EXPECT_EQ(dialog.calendar()->maximumDate(), march(10));
    EXPECT_EQ(dialog.endEdit()->maximumDate(), march(10));
    dialog.calendar()->setRangeStart(march(4));
    EXPECT_EQ(dialog.calendar()->rangeStart(), today);
}

qint64 fixedClock() { return msecs(march(5), QTime(14, 23, 45)); }

TEST(GoToDialogTest, OffersTheCurrentHourFirstAndTheLastAcceptedTimeAfter)
{
    QArchiveDateTimeDialog::lastTime = 0;
    QArchiveDateTimeDialog::clock = &fixedClock;
    const qint64 hour = fixedClock() - fixedClock() % 3600000;
    {
        QArchiveDateTimeDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Go to ...");
        EXPECT_EQ(dialog.edit()->displayFormat(), "yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(dialog.edit()->dateTime().toMSecsSinceEpoch(), hour);
        dialog.edit()->setDateTime(QDateTime(march(7), QTime(9, 15, 30)));
        dialog.reject();
    }
    EXPECT_EQ(QArchiveDateTimeDialog::lastTime, hour) << "cancel keeps the time";
    {
        QArchiveDateTimeDialog dialog;
        dialog.edit()->setDateTime(QDateTime(march(7), QTime(9, 15, 30)));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(QArchiveDateTimeDialog::lastTime, msecs(march(7), QTime(9, 15, 30)));
    QArchiveDateTimeDialog again;
    EXPECT_EQ(again.edit()->dateTime(), QDateTime(march(7), QTime(9, 15, 30)));
    QArchiveDateTimeDialog::clock = &QDateTime::currentMSecsSinceEpoch;
}

} // namespace

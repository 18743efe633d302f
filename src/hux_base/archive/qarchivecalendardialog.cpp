#include "archive/qarchivecalendardialog.h"

#include "archive/qhuxcalendarwidget.h"

#include <QtCore/QDateTime>
#include <QtGui/QIcon>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

qint64 QArchiveDateTimeDialog::lastTime = 0;
qint64 (*QArchiveDateTimeDialog::clock)() = &QDateTime::currentMSecsSinceEpoch;

namespace {

qint64 msecsOf(const QDateTimeEdit* edit)
{
    const QDateTime time = edit->dateTime();
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace

QArchiveCalendarDialog::QArchiveCalendarDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QArchiveCalendarDialog"));
    resize(434, 365);
    setWindowIcon(QIcon(QStringLiteral(":/icons/calendar.png")));
    setWindowTitle(tr("Select range :"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    auto* edits = new QHBoxLayout;
    edits->setObjectName(QStringLiteral("horizontalLayout_2"));
    edits->setSpacing(15);
    auto* beginLabel = new QLabel(tr("Begin:"), this);
    beginLabel->setObjectName(QStringLiteral("label_2"));
    beginLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_start = new QDateTimeEdit(this);
    m_start->setObjectName(QStringLiteral("startDateTimeEdit"));
    m_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* endLabel = new QLabel(tr("End:"), this);
    endLabel->setObjectName(QStringLiteral("label_3"));
    m_end = new QDateTimeEdit(this);
    m_end->setObjectName(QStringLiteral("endDateTimeEdit"));
    m_end->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edits->addWidget(beginLabel);
    edits->addWidget(m_start);
    edits->addWidget(endLabel);
    edits->addWidget(m_end);
    layout->addLayout(edits);

    m_calendar = new QHuxCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calendarWidget"));
    m_calendar->setMouseTracking(true);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setToolTip(tr("Use Shift + Click to select date range"));
    layout->addWidget(m_calendar);

    auto* hint = new QLabel(tr("Use Shift + Click to select date range"), this);
    hint->setObjectName(QStringLiteral("label"));
    hint->setWordWrap(true);
    hint->setIndent(5);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    buttons->addWidget(box);
    layout->addLayout(buttons);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(
        m_calendar, &QHuxCalendarWidget::rangeChanged, this, &QArchiveCalendarDialog::calendarRangeChanged);
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, &QArchiveCalendarDialog::dateTimeChanged);
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, &QArchiveCalendarDialog::dateTimeChanged);
}

void QArchiveCalendarDialog::setDateRange(qint64 min, qint64 max)
{
    if (min <= 0 || max <= 0)
        return;
    const QDate first = QDateTime::fromMSecsSinceEpoch(min).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(max).date().addDays(1);
    m_calendar->setDateRange(first, last);
    m_start->setDateRange(first, last);
    m_end->setDateRange(first, last);
}

void QArchiveCalendarDialog::setRange(qint64 start, qint64 end)
{
    if (start <= 0 || end <= 0)
        return;
    m_start->setDateTime(QDateTime::fromMSecsSinceEpoch(start));
    m_end->setDateTime(QDateTime::fromMSecsSinceEpoch(end));
    dateTimeChanged();
}

qint64 QArchiveCalendarDialog::startTime() const { return msecsOf(m_start); }

qint64 QArchiveCalendarDialog::endTime() const { return msecsOf(m_end); }

void QArchiveCalendarDialog::calendarRangeChanged()
{
    // Both ends are read first and the edits' changes ignored meanwhile: the begin edit's change would
    // otherwise hand the end edit's old date to the calendar before the end edit is written.
    const QDate start = m_calendar->rangeStart();
    const QDate end = m_calendar->rangeEnd();
    m_writing = true;
    m_start->setDateTime(QDateTime(start, QTime(0, 0, 0, 0)));
    m_end->setDateTime(QDateTime(end, QTime(23, 59, 59, 0)));
    m_writing = false;
}

void QArchiveCalendarDialog::dateTimeChanged()
{
    if (m_writing)
        return;
    // Blocked, so the calendar never writes back into the edits being typed into.
    const bool blocked = m_calendar->blockSignals(true);
    if (m_start->date() != m_calendar->rangeStart())
        m_calendar->setRangeStart(m_start->date());
    if (m_end->date() != m_calendar->rangeEnd())
        m_calendar->setRangeEnd(m_end->date());
    m_calendar->blockSignals(blocked);
}

QArchiveDateTimeDialog::QArchiveDateTimeDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setObjectName(QStringLiteral("QArchiveDateTimeDialog"));
    resize(174, 67);
    setWindowIcon(QIcon(QStringLiteral(":/icons/go_to.png")));
    setWindowTitle(tr("Go to ..."));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_edit = new QDateTimeEdit(this);
    m_edit->setObjectName(QStringLiteral("dateTimeEdit"));
    m_edit->setProperty("showGroupSeparator", false);
    m_edit->setCalendarPopup(false);
    m_edit->setDisplayFormat(tr("yyyy-MM-dd HH:mm:ss"));
    layout->addWidget(m_edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QArchiveDateTimeDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (lastTime == 0) {
        const qint64 now = clock();
        lastTime = now - now % 3600000;
    }
    m_edit->setDateTime(QDateTime::fromMSecsSinceEpoch(lastTime));
}

void QArchiveDateTimeDialog::accept()
{
    lastTime = m_edit->dateTime().toMSecsSinceEpoch();
    QDialog::accept();
}

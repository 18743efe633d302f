#include "scheduler/qschedulertimeeventviews.h"
#include "dialogs/qmodalloops.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "dialogs/qcmddialog.h"
#include "scheduler/qschedulerviewcommands.h"
#include "qgenericviewfactory.h"
#include "widgets/qtimetablewidget.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

using QSchedulerViewCommands::eventCommand;
using QSchedulerViewCommands::getEvent;
using QSchedulerViewCommands::run;
using QSchedulerViewCommands::okCancel;
// These dialogs stay quiet when the engine's message set lacks a command.
constexpr bool Warns = false;

// Nothing before the first day the scheduler's dates were in use.
const QDate FirstDay(2012, 6, 1);

QDateTimeEdit* dateEdit(QWidget* parent, const QString& name, const QTime& timeOfDay)
{
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    edit->setCalendarPopup(true);
    edit->setTimeSpec(Qt::LocalTime);
    edit->setMinimumDateTime(QDateTime(FirstDay, timeOfDay));
    edit->setDateTime(QDateTime(FirstDay, timeOfDay));
    return edit;
}

} // namespace

QBitArray schedulerWeekTable(const bool* week, int count)
{
    QBitArray table(QSchedulerWeekSlots);
    const int n = week ? std::min(std::max(count, 0), QSchedulerWeekSlots) : 0;
    for (int i = 0; i < n; ++i)
        table.setBit(i, week[i]);
    return table;
}

QVector<bool> schedulerWeekdayChecks(const QList<qint32>& weekdays, int* skipped)
{
    QVector<bool> checks(7, false);
    int bad = 0;
    for (const qint32 day : weekdays) {
        if (day < 1 || day > 7) {
            ++bad;
            continue;
        }
        checks[day - 1] = true;
    }
    if (skipped)
        *skipped = bad;
    return checks;
}

// --- date range ---

QSchedulerDatesEventConfigView::QSchedulerDatesEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_beginEdit(dateEdit(this, QStringLiteral("beginEdit"), QTime(0, 0, 0)))
    , m_endEdit(dateEdit(this, QStringLiteral("endEdit"), QTime(23, 59, 59)))
{
    setWindowTitle(tr("Date range"));
    auto* form = new QFormLayout;
    form->addRow(tr("Start date:"), m_beginEdit);
    form->addRow(tr("End date:"), m_endEdit);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, &ok));
    connect(ok, &QPushButton::pressed, this, &QSchedulerDatesEventConfigView::configureEvent);
    connect(m_beginEdit, &QDateTimeEdit::dateChanged, this, &QSchedulerDatesEventConfigView::startDateChanged);
}

ViewFactoryInterface* QSchedulerDatesEventConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerDatesEventConfigView>(root, flags);
}

void QSchedulerDatesEventConfigView::startDateChanged(const QDate& date)
{
    // The end keeps the last second of its day; an earlier end moves up to the start day.
    m_endEdit->setMinimumDateTime(QDateTime(date, QTime(23, 59, 59)));
}

void QSchedulerDatesEventConfigView::load()
{
    const QIfPtr<IfSchedulerGetTaskDates> get = getEvent<IfSchedulerGetTaskDates>(this, m_app, Warns);
    if (!get)
        return;
    // The start first, so that the end's earliest day already follows it.
    if (get->res().begin)
        m_beginEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(get->res().begin, Qt::LocalTime));
    else
        m_beginEdit->setDate(QDate::currentDate());
    qDebug().noquote() << "Begin time:" << m_beginEdit->dateTime().toString();
    if (get->res().end)
        m_endEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(get->res().end, Qt::LocalTime));
    else
        m_endEdit->setDate(QDate::currentDate());
    qDebug().noquote() << "End time:" << m_endEdit->dateTime().toString();
}

void QSchedulerDatesEventConfigView::configureEvent()
{
    const QIfPtr<IfSchedulerSetTaskDates> set = eventCommand<IfSchedulerSetTaskDates>(this, m_app, Warns);
    if (!set)
        return;
    set->req().begin = m_beginEdit->dateTime().toMSecsSinceEpoch();
    set->req().end = m_endEdit->dateTime().toMSecsSinceEpoch();
    qDebug().noquote() << "Begin time:" << m_beginEdit->dateTime().toString();
    qDebug().noquote() << "End time:" << m_endEdit->dateTime().toString();
    if (run(this, m_app, m_proxy, set.get()))
        QDialog::accept();
}

// --- time table ---

QSchedulerTimeTableEventConfigView::QSchedulerTimeTableEventConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_titleEdit(new QLineEdit(this))
    , m_drawWidget(new QTimeTableWidget(this))
{
    setWindowTitle(tr("Time table"));
    m_titleEdit->setObjectName(QStringLiteral("titleEdit"));
    m_drawWidget->setObjectName(QStringLiteral("drawWidget"));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(tr("Title"), this));
    titleRow->addWidget(m_titleEdit);
    auto* bottom = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/info.png")));
    bottom->addWidget(icon);
    auto* info = new QLabel(tr("Press Ctrl + left mouse button to deselect area"), this);
    info->setObjectName(QStringLiteral("infoLabel"));
    bottom->addWidget(info);
    QPushButton* ok = nullptr;
    bottom->addLayout(okCancel(this, &ok));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    layout->addWidget(m_drawWidget);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::pressed, this, &QSchedulerTimeTableEventConfigView::configureEvent);
}

ViewFactoryInterface* QSchedulerTimeTableEventConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerTimeTableEventConfigView>(root, flags);
}

void QSchedulerTimeTableEventConfigView::load()
{
    const QIfPtr<IfSchedulerGetTimeTable> get = getEvent<IfSchedulerGetTimeTable>(this, m_app, Warns);
    if (!get)
        return;
    m_titleEdit->setText(get->res().title);
    m_drawWidget->setTimeTable(schedulerWeekTable(get->res().week, QSchedulerWeekSlots));
}

void QSchedulerTimeTableEventConfigView::configureEvent()
{
    const QIfPtr<IfSchedulerSetTimeTable> set = eventCommand<IfSchedulerSetTimeTable>(this, m_app, Warns);
    if (!set)
        return;
    set->req().title = m_titleEdit->text();
    const QBitArray table = m_drawWidget->timeTable();
    for (int i = 0; i < QSchedulerWeekSlots; ++i)
        set->req().week[i] = i < table.size() && table.testBit(i);
    if (run(this, m_app, m_proxy, set.get()))
        QDialog::accept();
}

// --- activation time ---

QSchedulerTimeEventConfigView::QSchedulerTimeEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_timeEdit(new QTimeEdit(this))
    , m_dayOfWeekWidget(new QListWidget(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this))
{
    setWindowTitle(tr("Activation time"));
    m_timeEdit->setObjectName(QStringLiteral("timeTimeEdit"));
    m_timeEdit->setDisplayFormat(tr("HH:mm:ss"));
    m_dayOfWeekWidget->setObjectName(QStringLiteral("dayOfWeekWidget"));
    m_dayOfWeekWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto* form = new QFormLayout;
    auto* timeLabel = new QLabel(tr("Time:"), this);
    timeLabel->setObjectName(QStringLiteral("timeLabel"));
    form->addRow(timeLabel, m_timeEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_dayOfWeekWidget);
    layout->addWidget(m_buttonBox);

    m_dayOfWeekWidget->clear();
    const QLocale locale;
    for (int day = 1; day <= 7; ++day) {
        auto* item = new QListWidgetItem(locale.dayName(day, QLocale::LongFormat), m_dayOfWeekWidget);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QSchedulerTimeEventConfigView::configureEvent);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_dayOfWeekWidget, &QListWidget::customContextMenuRequested, this,
        &QSchedulerTimeEventConfigView::showDaysContextMenu);
}

ViewFactoryInterface* QSchedulerTimeEventConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QSchedulerTimeEventConfigView>(root, flags);
}

void QSchedulerTimeEventConfigView::setAllDays(bool checked)
{
    for (int i = 0; i < m_dayOfWeekWidget->count(); ++i)
        m_dayOfWeekWidget->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void QSchedulerTimeEventConfigView::showDaysContextMenu(const QPoint& position)
{
    QMenu menu(this);
    QAction* all = menu.addAction(tr("Select all"));
    QAction* none = menu.addAction(tr("Clear selection"));
    QAction* chosen = QModalLoops::execMenu(&menu, m_dayOfWeekWidget->viewport()->mapToGlobal(position));
    if (chosen == all)
        setAllDays(true);
    else if (chosen == none)
        setAllDays(false);
}

void QSchedulerTimeEventConfigView::load()
{
    const QIfPtr<IfSchedulerGetTimeEvent> get = getEvent<IfSchedulerGetTimeEvent>(this, m_app, Warns);
    if (!get)
        return;
    m_timeEdit->setTime(QTime(get->res().hour, get->res().minute, get->res().second));
    int skipped = 0;
    const QVector<bool> checks = schedulerWeekdayChecks(get->res().weekdays, &skipped);
    if (skipped)
        qWarning("ASSERT failure: 1 <= day && day <= 7 (%d stored weekdays skipped)", skipped);
    for (int i = 0; i < checks.size() && i < m_dayOfWeekWidget->count(); ++i) {
        if (checks[i])
            m_dayOfWeekWidget->item(i)->setCheckState(Qt::Checked);
    }
}

void QSchedulerTimeEventConfigView::configureEvent()
{
    const QIfPtr<IfSchedulerSetTimeEvent> set = eventCommand<IfSchedulerSetTimeEvent>(this, m_app, Warns);
    if (!set)
        return;
    const QTime time = m_timeEdit->time();
    set->req().hour = time.hour();
    set->req().minute = time.minute();
    set->req().second = time.second();
    for (int i = 0; i < m_dayOfWeekWidget->count(); ++i) {
        if (m_dayOfWeekWidget->item(i)->checkState() == Qt::Checked)
            set->req().weekdays << i + 1;
    }
    if (run(this, m_app, m_proxy, set.get()))
        QDialog::accept();
}

#include "qviewhelper.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/archiveinterface.h"
#include "qhuxutils.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QMenu>

namespace {

QViewHelper::Clock g_clock;
QViewHelper::MenuRunner g_menuRunner;

QDateTime localNow() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

} // namespace

QViewHelper::QViewHelper(QObject* parent)
    : QObject(parent)
{
}

void QViewHelper::setClock(Clock clock) { g_clock = std::move(clock); }
void QViewHelper::setMenuRunner(MenuRunner runner) { g_menuRunner = std::move(runner); }

void QViewHelper::setup(
    QDateTimeEdit* from, QDateTimeEdit* to, QWidget* timeMenuButton, ArchivePlayerInterface* player, bool ownsClick)
{
    m_from = from;
    m_to = to;
    m_timeMenuButton = timeMenuButton;
    m_player = player;
    auto* button = qobject_cast<QAbstractButton*>(timeMenuButton);
    if (button && !ownsClick)
        connect(button, &QAbstractButton::clicked, this, &QViewHelper::showTimeMenu);
    // The player is a QObject behind a plain interface; its range signal is reached by name.
    if (auto* object = dynamic_cast<QObject*>(player)) {
        if (object->metaObject()->indexOfSignal("mapRangeChanged(qint64,qint64)") >= 0)
            connect(object, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged(qint64, qint64)));
    }
    if (m_player)
        archiveMapRangeChanged(m_player->mapBegin(), m_player->mapEnd());
}

qint64 QViewHelper::from() const { return m_from ? m_from->dateTime().toMSecsSinceEpoch() : 0; }
qint64 QViewHelper::to() const { return m_to ? m_to->dateTime().toMSecsSinceEpoch() : 0; }

void QViewHelper::applyRange()
{
    if (m_useArchiveRange && m_player)
        m_player->setMapRange(from(), to());
}

void QViewHelper::archiveMapRangeChanged(qint64 from, qint64 to)
{
    if (!m_useArchiveRange)
        return;
    if (m_from)
        m_from->setDateTime(QDateTime::fromMSecsSinceEpoch(from));
    if (m_to)
        m_to->setDateTime(QDateTime::fromMSecsSinceEpoch(to));
}

void QViewHelper::showTimeMenu()
{
    auto tr = [](const char* text) { return QCoreApplication::translate("QViewHelper", text); };
    QMenu menu;
    QAction* last15 = menu.addAction(tr("Last 15 min."));
    QAction* lastHour = menu.addAction(tr("Last hour"));
    QAction* today = menu.addAction(tr("Today"));
    QAction* yesterday = menu.addAction(tr("Yesterday"));
    QAction* week = menu.addAction(tr("This week"));
    QAction* month = menu.addAction(tr("This month"));
    menu.addSeparator();
    QAction* useArchive = menu.addAction(tr("Use archive browser time range"));
    useArchive->setCheckable(true);
    useArchive->setChecked(m_useArchiveRange);
    const QPoint at = m_timeMenuButton ? m_timeMenuButton->mapToGlobal(QPoint(5, 5)) : QPoint(5, 5);
    QAction* chosen = g_menuRunner ? g_menuRunner(&menu, at) : QModalLoops::execMenu(&menu, at);
    if (!chosen)
        return;

    if (chosen == useArchive) {
        m_useArchiveRange = !m_useArchiveRange;
        if (m_player)
            archiveMapRangeChanged(m_player->mapBegin(), m_player->mapEnd());
        return;
    }
    using R = QHuxUtils::NamedTimeRange;
    const QList<QPair<QAction*, R>> ranges { { last15, R::Last15Minutes }, { lastHour, R::LastHour },
        { today, R::Today }, { yesterday, R::Yesterday }, { week, R::ThisWeek }, { month, R::ThisMonth } };
    QDateTime from, to;
    for (const auto& range : ranges) {
        if (range.first == chosen) {
            const QPair<QDateTime, QDateTime> times = QHuxUtils::namedTimeRange(range.second, localNow());
            from = times.first;
            to = times.second;
        }
    }
    if (!from.isValid())
        return;
    if (m_from)
        m_from->setDateTime(from);
    if (m_to)
        m_to->setDateTime(to);
}

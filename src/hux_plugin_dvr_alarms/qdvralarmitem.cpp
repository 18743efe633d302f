#include "qdvralarmitem.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "qdvralarmmanager.h"
#include "texts/qtimestamp.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QSet>
#include <QtCore/QTimerEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace {

QDvrAlarmItem::Clock& tileClock()
{
    static QDvrAlarmItem::Clock c;
    return c;
}

qint64 now() { return tileClock() ? tileClock()() : QTimestamp::now(); }

const QString BadgeStyle = QStringLiteral("QLabel { background-color: red; color: white; }");

} // namespace

// One 30 ms timer for every tile with an expiry: a list of hundreds of alarms would otherwise run as
// many timers, nearly all of them for tiles whose countdown has nothing to show.
class QDvrAlarmItemTicker : public QObject
{
public:
    static QDvrAlarmItemTicker& instance()
    {
        static QDvrAlarmItemTicker ticker;
        return ticker;
    }
    void add(QDvrAlarmItem* tile)
    {
        m_tiles.insert(tile);
        if (!m_timer.isActive())
            m_timer.start(30, Qt::CoarseTimer, this);
    }
    void remove(QDvrAlarmItem* tile)
    {
        m_tiles.remove(tile);
        if (m_tiles.isEmpty())
            m_timer.stop();
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timer.timerId())
            return QObject::timerEvent(event);
        // A copy: a countdown may be shown in a tile whose list is rebuilt meanwhile.
        const QSet<QDvrAlarmItem*> tiles = m_tiles;
        for (QDvrAlarmItem* tile : tiles) {
            if (m_tiles.contains(tile))
                tile->updateExpiry();
        }
    }

private:
    QSet<QDvrAlarmItem*> m_tiles;
    QBasicTimer m_timer;
};

QDvrAlarmItem::QDvrAlarmItem(HuxInterface* app, QDvrAlarmManager* manager, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_manager(manager)
{
    buildForm();
}

QDvrAlarmItem::~QDvrAlarmItem() { QDvrAlarmItemTicker::instance().remove(this); }

void QDvrAlarmItem::setClock(Clock c) { tileClock() = std::move(c); }

void QDvrAlarmItem::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmItem"));
    resize(352, 159);
    setMinimumHeight(120);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(7);
    int left = 0, top = 0, right = 0, bottom = 0;
    grid->getContentsMargins(&left, &top, &right, &bottom);
    grid->setContentsMargins(15, top, right, bottom);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_title = label("titleLabel");
    QFont titleFont = m_title->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    grid->addWidget(m_title, 0, 0, 1, 2);
    m_new = label("newLabel");
    QFont bold = m_new->font();
    bold.setBold(true);
    m_new->setFont(bold);
    m_new->setAutoFillBackground(true);
    m_new->setAlignment(Qt::AlignCenter);
    m_new->setMargin(3);
    m_new->setText(tr("NEW"));
    grid->addWidget(m_new, 0, 3, 1, 1);
    m_source = label("sourceLabel");
    QFont sourceFont = m_source->font();
    sourceFont.setPointSize(10);
    sourceFont.setBold(true);
    m_source->setFont(sourceFont);
    grid->addWidget(m_source, 1, 0, 1, 4);
    m_icon = label("iconLabel");
    m_icon->setFixedSize(32, 32);
    // Decoded once for all tiles: a list of hundreds of alarms rebuilds them all at every change.
    static const QPixmap warning(QStringLiteral(":/icons/warning.png"));
    m_icon->setPixmap(warning);
    m_icon->setScaledContents(true);
    grid->addWidget(m_icon, 2, 0, 3, 1);
    m_description = label("descriptionLabel");
    m_description->setFrameShape(QFrame::NoFrame);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setWordWrap(true);
    m_description->setMargin(0);
    m_description->setIndent(0);
    grid->addWidget(m_description, 2, 1, 3, 3);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 5, 0, 1, 4);
    m_time = label("timeLabel");
    m_time->setIndent(0);
    grid->addWidget(m_time, 6, 0, 1, 2);
    m_expire = label("expireLabel");
    QFont small = m_expire->font();
    small.setPointSize(8);
    small.setUnderline(false);
    m_expire->setFont(small);
    m_expire->setMargin(3);
    grid->addWidget(m_expire, 6, 2, 1, 2);
}

void QDvrAlarmItem::setAlarm(const QDvrEvent& event)
{
    m_alarm = event;
    m_title->setText(event.message);
    m_description->setText(QString());
    m_time->setText(QTimestamp::toString(event.time1));
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    const QString device = devices ? devices->deviceText(event.dvrId) : QString();
    QString source = event.sourceName;
    if (source.isEmpty() && devices)
        source = devices->channelName(event.dvrId, event.sourceType, event.source);
    m_source->setText(device + QStringLiteral(", ") + source);
    if (m_manager) {
        const QDvrAlarmConfiguration c = m_manager->configuration(event.data);
        m_title->setText(c.name);
        m_description->setText(c.message);
    }
    m_new->setStyleSheet(BadgeStyle);
    m_new->setVisible(event.value == 0);
    m_expire->setStyleSheet(BadgeStyle);
    m_expire->hide();
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (icons)
        m_icon->setPixmap(icons->pixmap(alarmSeverityIconName(event.severity)));
    m_shownMinutes = std::numeric_limits<qint64>::min();
    // Only a countdown can change what the tile shows.
    if (event.flags > 0)
        QDvrAlarmItemTicker::instance().add(this);
    else
        QDvrAlarmItemTicker::instance().remove(this);
}

void QDvrAlarmItem::updateExpiry()
{
    if (m_alarm.flags <= 0)
        return;
    const qint64 remaining = m_alarm.flags - now();
    if (remaining >= 900000)
        return;
    // Every 30 ms for every tile: the text is made only when its minute changes.
    const qint64 minutes = remaining / 60000;
    if (minutes == m_shownMinutes)
        return;
    m_shownMinutes = minutes;
    m_expire->setText(tr("Expires in %1 min.").arg(minutes));
    m_expire->show();
}

QColor QDvrAlarmItem::severityColor(int severity)
{
    static const QColor colours[4] = { QColor(0, 0, 0, 10), QColor(128, 128, 128, 10),
        QColor(255, 255, 0, 10), QColor(255, 128, 128, 10) };
    return colours[qBound(0, severity, 3)];
}

void QDvrAlarmItem::paintEvent(QPaintEvent*)
{
    QColor colour = severityColor(m_alarm.severity);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), colour);
    colour.setAlpha(255);
    painter.fillRect(QRect(rect().left(), rect().top(), 5, rect().height()), colour);
}

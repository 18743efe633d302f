#include "qdvralarmitem.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "qdvralarmmanager.h"
#include "texts/qtimestamp.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTimerEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

namespace {

QDvrAlarmItem::Clock& tileClock()
{
    static QDvrAlarmItem::Clock c;
    return c;
}

qint64 now() { return tileClock() ? tileClock()() : QTimestamp::now(); }

const QString BadgeStyle = QStringLiteral("QLabel { background-color: red; color: white; }");

// Decoded once for all tiles: a list of hundreds of alarms rebuilds them all at every change.
const QPixmap& warningPixmap()
{
    static const QPixmap warning(QStringLiteral(":/icons/warning.png"));
    return warning;
}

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

// The form's top widget. A class of its own, as the tile is: a style sheet gives a background only
// to widgets of QWidget's own class, and the form's must stay clear as the tile's is.
class QDvrAlarmItemFormWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// A label of the form that keeps its size hints per text: alarms of one kind share their title,
// description and often their source, and every tile of a list asks the form for its size.
class QDvrAlarmItemFormLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override { return hints().first; }
    QSize minimumSizeHint() const override { return hints().second; }

protected:
    bool event(QEvent* event) override
    {
        // What the hints depend on besides the text (the form sets the rest once).
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::ContentsRectChange)
            m_hints.clear();
        return QLabel::event(event);
    }

private:
    QPair<QSize, QSize> hints() const
    {
        auto it = m_hints.constFind(text());
        if (it != m_hints.constEnd())
            return *it;
        // Bounded: a list's times are all different.
        if (m_hints.size() >= 512)
            m_hints.clear();
        const QPair<QSize, QSize> made(QLabel::sizeHint(), QLabel::minimumSizeHint());
        m_hints.insert(text(), made);
        return made;
    }

    mutable QHash<QString, QPair<QSize, QSize>> m_hints;
};

// The tile's form, one for all tiles: each tile lays its texts out in it to learn its size, and
// draws them through it when painted.
class QDvrAlarmItemForm
{
public:
    static QDvrAlarmItemForm& instance()
    {
        if (!s_form) {
            s_form = new QDvrAlarmItemForm;
            // Widgets go before the application: its destructor runs these routines first.
            qAddPostRoutine([] {
                delete s_form;
                s_form = nullptr;
            });
        }
        return *s_form;
    }

    // The form shows the texts, in the tile's font, palette and enabled state.
    QWidget* show(const QDvrAlarmItem::Texts& texts, const QWidget* tile)
    {
        bool changed = false;
        auto text = [&changed](QLabel* label, const QString& value) {
            if (label->text() != value) {
                label->setText(value);
                changed = true;
            }
        };
        auto visible = [&changed](QWidget* w, bool shown) {
            if (w->isHidden() == shown) {
                w->setVisible(shown);
                changed = true;
            }
        };
        if (m_form->font() != tile->font()) {
            m_form->setFont(tile->font());
            changed = true;
        }
        if (m_form->palette() != tile->palette())
            m_form->setPalette(tile->palette());
        if (m_form->isEnabled() != tile->isEnabled())
            m_form->setEnabled(tile->isEnabled());
        // The margins the tile's own grid would take from its style: a window's differ from a
        // child's.
        QStyleOption option;
        option.initFrom(tile);
        QStyle* style = tile->style();
        const QMargins margins(15, style->pixelMetric(QStyle::PM_LayoutTopMargin, &option, tile),
            style->pixelMetric(QStyle::PM_LayoutRightMargin, &option, tile),
            style->pixelMetric(QStyle::PM_LayoutBottomMargin, &option, tile));
        if (m_grid->contentsMargins() != margins) {
            m_grid->setContentsMargins(margins);
            changed = true;
        }
        text(m_title, texts.title);
        text(m_source, texts.source);
        text(m_description, texts.description);
        text(m_time, texts.time);
        text(m_expire, texts.expire);
        visible(m_new, texts.newShown);
        visible(m_expire, texts.expireShown);
        if (texts.icon.cacheKey() != m_iconKey) {
            m_icon->setPixmap(texts.icon);
            m_iconKey = texts.icon.cacheKey();
        }
        if (changed)
            m_grid->invalidate();
        return m_form;
    }

    // Laid out at the tile's size.
    void place(const QSize& size)
    {
        if (m_form->size() != size) {
            m_form->resize(size);
            m_grid->invalidate();
        }
        m_grid->activate();
    }

private:
    QDvrAlarmItemForm()
    {
        m_form = new QDvrAlarmItemFormWidget(&m_window);
        m_form->setObjectName(QStringLiteral("QDvrAlarmItem"));
        m_form->resize(352, 159);
        m_form->setMinimumHeight(120);
        m_grid = new QGridLayout(m_form);
        m_grid->setObjectName(QStringLiteral("gridLayout"));
        m_grid->setHorizontalSpacing(10);
        m_grid->setVerticalSpacing(7);
        m_grid->setRowStretch(4, 1);
        m_grid->setColumnStretch(1, 1);
        auto label = [this](const char* name) {
            auto* l = new QDvrAlarmItemFormLabel(m_form);
            l->setObjectName(QLatin1String(name));
            return l;
        };
        m_title = label("titleLabel");
        QFont titleFont = m_title->font();
        titleFont.setPointSize(12);
        titleFont.setBold(true);
        m_title->setFont(titleFont);
        m_grid->addWidget(m_title, 0, 0, 1, 2);
        m_new = label("newLabel");
        QFont bold = m_new->font();
        bold.setBold(true);
        m_new->setFont(bold);
        m_new->setAutoFillBackground(true);
        m_new->setAlignment(Qt::AlignCenter);
        m_new->setMargin(3);
        m_new->setText(QDvrAlarmItem::tr("NEW"));
        m_new->setStyleSheet(BadgeStyle);
        m_grid->addWidget(m_new, 0, 3, 1, 1);
        m_source = label("sourceLabel");
        QFont sourceFont = m_source->font();
        sourceFont.setPointSize(10);
        sourceFont.setBold(true);
        m_source->setFont(sourceFont);
        m_grid->addWidget(m_source, 1, 0, 1, 4);
        m_icon = label("iconLabel");
        m_icon->setFixedSize(32, 32);
        m_icon->setPixmap(warningPixmap());
        m_iconKey = warningPixmap().cacheKey();
        m_icon->setScaledContents(true);
        m_grid->addWidget(m_icon, 2, 0, 3, 1);
        m_description = label("descriptionLabel");
        m_description->setFrameShape(QFrame::NoFrame);
        m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_description->setWordWrap(true);
        m_description->setMargin(0);
        m_description->setIndent(0);
        m_grid->addWidget(m_description, 2, 1, 3, 3);
        auto* line = new QFrame(m_form);
        line->setObjectName(QStringLiteral("line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        m_grid->addWidget(line, 5, 0, 1, 4);
        m_time = label("timeLabel");
        m_time->setIndent(0);
        m_grid->addWidget(m_time, 6, 0, 1, 2);
        m_expire = label("expireLabel");
        QFont small = m_expire->font();
        small.setPointSize(8);
        small.setUnderline(false);
        m_expire->setFont(small);
        m_expire->setMargin(3);
        m_expire->setStyleSheet(BadgeStyle);
        m_expire->hide();
        m_grid->addWidget(m_expire, 6, 2, 1, 2);
    }

    static QDvrAlarmItemForm* s_form;
    // The form is a child widget, as a tile in its list is; its window is never shown.
    QWidget m_window;
    QWidget* m_form = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_new = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_expire = nullptr;
    qint64 m_iconKey = 0;
};

QDvrAlarmItemForm* QDvrAlarmItemForm::s_form = nullptr;

QDvrAlarmItem::QDvrAlarmItem(HuxInterface* app, QDvrAlarmManager* manager, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_manager(manager)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmItem"));
    resize(352, 159);
    setMinimumHeight(120);
    setWindowTitle(tr("Form"));
    m_texts.icon = warningPixmap();
}

QDvrAlarmItem::~QDvrAlarmItem() { QDvrAlarmItemTicker::instance().remove(this); }

void QDvrAlarmItem::setClock(Clock c) { tileClock() = std::move(c); }

void QDvrAlarmItem::setAlarm(const QDvrEvent& event)
{
    m_alarm = event;
    m_texts.title = event.message;
    m_texts.description.clear();
    m_texts.time = QTimestamp::toString(event.time1);
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    const QString device = devices ? devices->deviceText(event.dvrId) : QString();
    QString source = event.sourceName;
    if (source.isEmpty() && devices)
        source = devices->channelName(event.dvrId, event.sourceType, event.source);
    m_texts.source = device + QStringLiteral(", ") + source;
    if (m_manager) {
        const QDvrAlarmConfiguration c = m_manager->configuration(event.data);
        m_texts.title = c.name;
        m_texts.description = c.message;
    }
    m_texts.newShown = event.value == 0;
    m_texts.expireShown = false;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (icons)
        m_texts.icon = icons->pixmap(alarmSeverityIconName(event.severity));
    m_shownMinutes = std::numeric_limits<qint64>::min();
    hintChanged();
    update();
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
    m_texts.expire = tr("Expires in %1 min.").arg(minutes);
    if (!m_texts.expireShown) {
        m_texts.expireShown = true;
        hintChanged();
    }
    update();
}

void QDvrAlarmItem::hintChanged()
{
    m_sizeHint = QSize();
    // Only a layout reads the hint again. The list's rows keep the height they were given, and
    // without a layout of the parent's the news would only be posted to it, one event per tile.
    if (parentWidget() && parentWidget()->layout())
        updateGeometry();
}

QSize QDvrAlarmItem::sizeHint() const
{
    if (!m_sizeHint.isValid())
        m_sizeHint = QDvrAlarmItemForm::instance().show(m_texts, this)->sizeHint();
    return m_sizeHint;
}

// Asked for only by a layout that holds the tile, which the list does not have: made on demand.
QSize QDvrAlarmItem::minimumSizeHint() const
{
    return QDvrAlarmItemForm::instance().show(m_texts, this)->minimumSizeHint();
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
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The texts on top, as the form's labels draw them.
    QDvrAlarmItemForm& form = QDvrAlarmItemForm::instance();
    QWidget* shown = form.show(m_texts, this);
    form.place(size());
    // Through a picture of the labels: a widget drawn straight into this painter would be placed
    // at the painter's device origin, not at this tile.
    const qreal ratio = devicePixelRatioF();
    QImage labels(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    labels.setDevicePixelRatio(ratio);
    labels.fill(Qt::transparent);
    shown->render(&labels, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.drawImage(QPoint(), labels);
}

#include "qdvralarmitem.moc"

#include "views/mainview/qmainviewpanelstack.h"

#include "views/mainview/qmainviewpanelitem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

namespace {

int along(Qt::Orientation orientation, const QSize& size)
{
    return orientation == Qt::Vertical ? size.height() : size.width();
}

int across(Qt::Orientation orientation, const QSize& size)
{
    return orientation == Qt::Vertical ? size.width() : size.height();
}

// The stack's one item, the splitter. Towards the panel's grid the stack answers the splitter's own
// hints, maximum and growth, so that the grid lays the panel out as with the splitter in the cell.
class StackLayout : public QLayout
{
public:
    explicit StackLayout(QMainViewPanelStack* stack)
        : QLayout(stack)
        , m_stack(stack)
    {
        setContentsMargins(0, 0, 0, 0);
        // The stack's own maximum follows the splitter's (its items' maximums).
        setSizeConstraint(QLayout::SetMaximumSize);
    }
    ~StackLayout() override { delete m_item; }

    void addItem(QLayoutItem* item) override
    {
        delete m_item;
        m_item = item;
    }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override
    {
        if (index != 0)
            return nullptr;
        QLayoutItem* item = m_item;
        m_item = nullptr;
        return item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QSize sizeHint() const override { return m_item ? m_item->sizeHint() : QSize(0, 0); }
    QSize minimumSize() const override { return m_item ? m_item->minimumSize() : QSize(0, 0); }
    QSize maximumSize() const override
    {
        return m_item ? m_item->maximumSize() : QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
    }
    Qt::Orientations expandingDirections() const override
    {
        return m_item ? m_item->expandingDirections() : Qt::Orientations();
    }
    void invalidate() override
    {
        QLayout::invalidate();
        // A change of the splitter's hints reaches the panel's grid at once, as it did in the cell.
        m_stack->updateGeometry();
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        m_stack->place(rect);
    }

private:
    QMainViewPanelStack* m_stack;
    QLayoutItem* m_item = nullptr;
};

} // namespace

QMainViewPanelStack::QMainViewPanelStack(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setObjectName(QStringLiteral("splitterStack"));
    m_splitter = new QSplitter(orientation, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    setSizePolicy(m_splitter->sizePolicy());
    m_bar = new QScrollBar(orientation, this);
    m_bar->setObjectName(QStringLiteral("splitterScrollBar"));
    m_bar->setSingleStep(20);
    m_bar->hide();
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_placing && !m_bar->isHidden())
            scrollTo(value);
    });
    auto* layout = new StackLayout(this);
    layout->addWidget(m_splitter);
}

int QMainViewPanelStack::barExtent() const { return across(m_orientation, m_bar->sizeHint()); }

int QMainViewPanelStack::leastLength(int width) const
{
    int length = along(m_orientation, m_splitter->minimumSizeHint());
    if (m_orientation != Qt::Vertical)
        return length;
    const int narrower = m_splitter->width() - width;
    for (int i = 0; i < m_splitter->count(); ++i) {
        const auto* item = qobject_cast<const QMainViewPanelItem*>(m_splitter->widget(i));
        // An item not laid out yet has no width its rows wrap at; an explicit minimum does not wrap.
        if (!item || !item->isVisible() || item->minimumHeight() > 0)
            continue;
        length += item->minimumHeightAt(item->width() - narrower) - item->minimumSizeHint().height();
    }
    return length;
}

bool QMainViewPanelStack::scrollsIn(const QSize& room) const
{
    return along(m_orientation, room) < leastLength(across(m_orientation, room));
}

void QMainViewPanelStack::place(const QRect& rect)
{
    QLayoutItem* item = layout() ? layout()->itemAt(0) : nullptr;
    if (m_placing || !item)
        return;
    // Showing the bar activates the layout again from inside this placement.
    const QScopedValueRollback<bool> placing(m_placing, true);
    m_placed = rect;
    const bool scrolls = scrollsIn(rect.size());
    if (scrolls == m_bar->isHidden()) {
        m_bar->setVisible(scrolls);
        // The bar's room across is the panel's to ask for while it shows.
        updateGeometry();
    }
    if (!scrolls) {
        m_bar->setRange(0, 0);
        item->setGeometry(rect);
        return;
    }
    const bool vertical = m_orientation == Qt::Vertical;
    const int bar = barExtent();
    const int room = along(m_orientation, rect.size());
    const int width = qMax(0, across(m_orientation, rect.size()) - bar);
    const int length = qMax(room, leastLength(width));
    m_bar->setRange(0, length - room);
    m_bar->setPageStep(room);
    const int value = m_bar->value();
    // Placed by hand: the layout item would keep the splitter inside the room.
    if (vertical) {
        m_bar->setGeometry(rect.right() - bar + 1, rect.top(), bar, rect.height());
        m_splitter->setGeometry(rect.left(), rect.top() - value, width, length);
    } else {
        m_bar->setGeometry(rect.left(), rect.bottom() - bar + 1, rect.width(), bar);
        m_splitter->setGeometry(rect.left() - value, rect.top(), length, width);
    }
}

void QMainViewPanelStack::scrollTo(int value)
{
    if (m_orientation == Qt::Vertical)
        m_splitter->move(m_splitter->x(), m_placed.top() - value);
    else
        m_splitter->move(m_placed.left() - value, m_splitter->y());
}

void QMainViewPanelStack::wheelEvent(QWheelEvent* event)
{
    // A wheel turned over a part of a view that does not scroll by itself scrolls the stack.
    if (m_bar->isHidden())
        event->ignore();
    else
        QCoreApplication::sendEvent(m_bar, event);
}

bool QMainViewPanelStack::focusNextPrevChild(bool next)
{
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // The control the focus moved to comes into sight.
    QWidget* focused = window()->focusWidget();
    if (m_bar->isHidden() || !focused || !m_splitter->isAncestorOf(focused))
        return true;
    const QRect place(focused->mapTo(this, QPoint(0, 0)), focused->size());
    const bool vertical = m_orientation == Qt::Vertical;
    const int begin = vertical ? place.top() - m_placed.top() : place.left() - m_placed.left();
    const int end = begin + along(m_orientation, place.size());
    const int room = along(m_orientation, m_placed.size());
    // Its end in the room, and its beginning where it is longer than the room.
    const int now = m_bar->value();
    int value = end > room ? now + end - room : now;
    if (begin - (value - now) < 0)
        value = now + begin;
    m_bar->setValue(value);
    return true;
}

#include "widgets/qxmltreewidget.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtXml/QDomDocument>

bool qParseItemXml(const QString& xml, QDomDocument* document)
{
    *document = QDomDocument();
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return false;
    }
    if (reader.hasError())
        return false;
    return document->setContent(xml);
}

namespace {

QString translated(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    return QCoreApplication::translate(nullptr, utf8.constData());
}

// Tree order: depth first, as QTreeWidgetItemIterator walks.
template <class F> void forEachItem(const QTreeWidget* tree, F f)
{
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree));
    for (; *it; ++it)
        if (!f(*it))
            return;
}

} // namespace

QXmlTreeWidget::QXmlTreeWidget(QWidget* parent, IconManagerInterface* icons)
    : QTreeWidget(parent)
    , m_icons(icons)
{
    connect(this, &QTreeWidget::currentItemChanged, this, &QXmlTreeWidget::onCurrentItemChanged);
    connect(this, &QTreeWidget::itemChanged, this, &QXmlTreeWidget::onItemChanged);
    setMouseTracking(true);
    setAlternatingRowColors(true);
    setRootIsDecorated(false);
    setIndentation(15);
    setDragEnabled(true);
    // Drops are what the tree's drop signals report.
    setAcceptDrops(true);
    setAnimated(true);
}

QXmlTreeWidget::~QXmlTreeWidget() = default;

QString QXmlTreeWidget::objectOf(const QTreeWidgetItem* item)
{
    if (!item || item->type() != QXmlTreeWidgetItem::Type)
        return QString();
    return static_cast<const QXmlTreeWidgetItem*>(item)->object();
}

bool QXmlTreeWidget::setContent(const QDomElement& element, bool showRoot)
{
    m_signalsEnabled = false;
    clear();
    m_depth = 0;
    // The items are built under a holder outside the tree and handed over at once: an item built in
    // the tree tells the model and the views of each text, font, icon and row on its own.
    QTreeWidgetItem holder;
    const bool ok = showRoot ? addItem(element, &holder) : addChildItems(element, &holder);
    if (ok)
        addTopLevelItems(holder.takeChildren());
    else
        clear();
    m_depth = 0;
    m_signalsEnabled = true;
    return ok;
}

namespace {
void copyItems(const QTreeWidgetItem* source, QTreeWidgetItem* parent)
{
    for (int i = 0; i < source->childCount(); ++i) {
        const QTreeWidgetItem* from = source->child(i);
        QTreeWidgetItem* copy = from->type() == QXmlTreeWidgetItem::Type
            ? new QXmlTreeWidgetItem(parent)
            : new QTreeWidgetItem(parent, from->type());
        // Assignment takes the values and flags and keeps the copy's own type.
        *copy = *from;
        if (from->type() == QXmlTreeWidgetItem::Type)
            static_cast<QXmlTreeWidgetItem*>(copy)->setObject(
                static_cast<const QXmlTreeWidgetItem*>(from)->object());
        copyItems(from, copy);
    }
}
} // namespace

void QXmlTreeWidget::copyContent(const QXmlTreeWidget& source)
{
    m_signalsEnabled = false;
    clear();
    QTreeWidgetItem holder;
    copyItems(source.invisibleRootItem(), &holder);
    addTopLevelItems(holder.takeChildren());
    m_signalsEnabled = true;
}

bool QXmlTreeWidget::addChildItems(const QDomNode& node, QTreeWidgetItem* parent)
{
    if (m_depth >= MaxDepth)
        return node.firstChildElement().isNull();
    ++m_depth;
    bool ok = true;
    for (QDomElement child = node.firstChildElement(); ok && !child.isNull(); child = child.nextSiblingElement())
        ok = addItem(child, parent);
    --m_depth;
    return ok;
}

QIcon QXmlTreeWidget::itemIcon(const QString& name) const
{
    if (!Q_ASSERTL(m_icons))
        return QIcon(QStringLiteral("icons:") + name + QStringLiteral(".png"));
    return m_icons->icon(name);
}

bool QXmlTreeWidget::addItem(const QDomElement& element, QTreeWidgetItem* parent)
{
    if (element.tagName() != QLatin1String("item"))
        return false;
    auto* item = parent ? new QXmlTreeWidgetItem(parent) : new QXmlTreeWidgetItem(this);
    const QString text = translated(element.attribute(QStringLiteral("text")));
    const QString additional = element.attribute(QStringLiteral("additionalText"));
    const QString icon = element.attribute(QStringLiteral("icon"));
    const QString object = element.attribute(QStringLiteral("object"));
    if (!text.isEmpty())
        item->setText(0, text);
    if (!additional.isEmpty() && columnCount() > 1) {
        item->setText(1, additional);
        QFont font = item->font(1);
        font.setPointSizeF(font.pointSizeF() - 1);
        item->setFont(1, font);
    }
    if (!object.isEmpty()) {
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        if (m_itemsTextEditable)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
    } else {
        item->setFlags(Qt::ItemIsEnabled);
        QFont font = item->font(0);
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() + 2);
        item->setFont(0, font);
    }
    item->setObject(object);
    if (!icon.isEmpty())
        item->setIcon(0, itemIcon(icon));
    return addChildItems(element, item);
}

QString QXmlTreeWidget::selectedObject() const
{
    return objectOf(currentItem());
}

bool QXmlTreeWidget::setSelectedObject(const QString& object)
{
    if (object.isEmpty()) {
        setCurrentItem(nullptr);
        return true;
    }
    QXmlTreeWidgetItem* item = findItem(object);
    if (!item)
        return false;
    setCurrentItem(item);
    return true;
}

QXmlTreeWidgetItem* QXmlTreeWidget::findItem(const QString& object) const
{
    QXmlTreeWidgetItem* found = nullptr;
    forEachItem(this, [&](QTreeWidgetItem* item) {
        if (item->type() == QXmlTreeWidgetItem::Type && objectOf(item) == object) {
            found = static_cast<QXmlTreeWidgetItem*>(item);
            return false;
        }
        return true;
    });
    return found;
}

QString QXmlTreeWidget::objectAt(int index) const
{
    QString object;
    int i = 0;
    forEachItem(this, [&](QTreeWidgetItem* item) {
        if (i++ == index) {
            object = objectOf(item);
            return false;
        }
        return true;
    });
    return object;
}

QStringList QXmlTreeWidget::checkedObjects(const QString& excludedPrefix) const
{
    QStringList objects;
    forEachItem(this, [&](QTreeWidgetItem* item) {
        const QString object = objectOf(item);
        if (item->checkState(0) == Qt::Checked && (excludedPrefix.isEmpty() || !object.startsWith(excludedPrefix)))
            objects << object;
        return true;
    });
    return objects;
}

void QXmlTreeWidget::setCheckedObjects(const QSet<QString>& objects, const QString& excludedPrefix)
{
    forEachItem(this, [&](QTreeWidgetItem* item) {
        const QString object = objectOf(item);
        if (!object.isEmpty() && (excludedPrefix.isEmpty() || !object.startsWith(excludedPrefix)))
            item->setCheckState(0, objects.contains(object) ? Qt::Checked : Qt::Unchecked);
        return true;
    });
}

void QXmlTreeWidget::setObjectsCheckState(const QSet<QString>& objects, Qt::CheckState state)
{
    forEachItem(this, [&](QTreeWidgetItem* item) {
        if (objects.contains(objectOf(item)))
            item->setCheckState(0, state);
        return true;
    });
}

void QXmlTreeWidget::setCheckStateAll(Qt::CheckState state, const QString& excludedPrefix, bool includeEmpty)
{
    forEachItem(this, [&](QTreeWidgetItem* item) {
        const QString object = objectOf(item);
        if (!excludedPrefix.isEmpty() && object.startsWith(excludedPrefix))
            return true;
        if (object.isEmpty() && !includeEmpty)
            return true;
        item->setCheckState(0, state);
        return true;
    });
}

void QXmlTreeWidget::setItemsTextEditable(bool editable)
{
    if (editable == m_itemsTextEditable)
        return;
    m_itemsTextEditable = editable;
    m_signalsEnabled = false;
    forEachItem(this, [&](QTreeWidgetItem* item) {
        if (!objectOf(item).isEmpty() && editable)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        else
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return true;
    });
    m_signalsEnabled = true;
}

void QXmlTreeWidget::setToolButton(QAbstractButton* button)
{
    delete m_toolButton;
    m_toolButton = button;
    if (!button)
        return;
    button->setParent(viewport());
    button->hide();
    connect(button, &QAbstractButton::clicked, this, &QXmlTreeWidget::onToolButtonClicked);
}

void QXmlTreeWidget::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (current && m_signalsEnabled)
        emit currentItemChanged(objectOf(current));
}

void QXmlTreeWidget::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (column == 0 && m_signalsEnabled)
        emit itemTextEdited(objectOf(item), item->text(0));
}

void QXmlTreeWidget::onToolButtonClicked()
{
    if (!m_toolButton)
        return;
    if (QTreeWidgetItem* item = itemAt(m_toolButton->geometry().center()))
        emit toolButtonClicked(objectOf(item));
}

void QXmlTreeWidget::placeToolButton(const QPoint& pos)
{
    if (!m_toolButton)
        return;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        m_toolButton->hide();
        return;
    }
    QRect row = visualRect(index);
    row.setLeft(0);
    row.setRight(viewport()->width() - 1);
    if (!row.contains(pos)) {
        m_toolButton->hide();
        return;
    }
    const int side = row.height();
    m_toolButton->setGeometry(row.right() - side + 1, row.top(), side, side);
    m_toolButton->show();
}

void QXmlTreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    placeToolButton(event->pos());
}

void QXmlTreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    placeToolButton(event->pos());
    QTreeWidgetItem* item = itemAt(event->pos());
    if (!item)
        return;
    if (event->button() == Qt::RightButton)
        emit itemRightClicked(objectOf(item));
    else if (event->button() == Qt::LeftButton)
        emit itemLeftClicked(objectOf(item));
}

void QXmlTreeWidget::leaveEvent(QEvent* event)
{
    QTreeWidget::leaveEvent(event);
    if (m_toolButton)
        m_toolButton->hide();
}

void QXmlTreeWidget::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    if (m_toolButton)
        m_toolButton->hide();
}

void QXmlTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (QTreeWidgetItem* item = itemAt(viewport()->mapFrom(this, event->pos())))
        emit contextMenuRequested(objectOf(item));
}

void QXmlTreeWidget::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    auto* data = new QMimeData;
    data->setText(objectOf(item));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(item->icon(0).pixmap(16, 16));
    drag->setHotSpot(QPoint(8, 8));
    QModalLoops::execDrag(drag, Qt::CopyAction, Qt::CopyAction);
}

bool QXmlTreeWidget::acceptsDrop(const QString& text)
{
    return m_acceptsForeignDrops || findItem(text) != nullptr;
}

void QXmlTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText() || !acceptsDrop(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    m_dropMarker = index.isValid() ? visualRect(index) : QRect();
    viewport()->update();
    event->acceptProposedAction();
}

void QXmlTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    if (event->mimeData()->hasText() && item && !objectOf(item).isEmpty()) {
        m_dropMarker = visualItemRect(item);
        viewport()->update();
        event->acceptProposedAction();
        return;
    }
    if (m_acceptsForeignDrops)
        event->acceptProposedAction();
    else
        event->ignore();
}

void QXmlTreeWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropMarker = QRect();
    viewport()->update();
    QTreeWidget::dragLeaveEvent(event);
}

void QXmlTreeWidget::dropEvent(QDropEvent* event)
{
    m_dropMarker = QRect();
    viewport()->update();
    if (!event->mimeData()->hasText())
        return;
    const QString text = event->mimeData()->text();
    QTreeWidgetItem* target = itemAt(event->pos());
    if (target && findItem(text))
        emit itemDroppedOnAnother(text, objectOf(target));
    emit objectDropped(text);
    event->acceptProposedAction();
}

void QXmlTreeWidget::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (m_dropMarker.isNull())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(m_dropMarker.bottomLeft(), m_dropMarker.bottomRight());
}

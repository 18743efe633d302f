#include "widgets/qxmlcombobox.h"

#include "widgets/qxmltreewidget.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <functional>
#include <QtWidgets/QHeaderView>
#include <QtXml/QDomDocument>

QXmlComboBox::QXmlComboBox(QWidget* parent, IconManagerInterface* icons)
    : QComboBox(parent)
    , m_tree(new QXmlTreeWidget(nullptr, icons))
    , m_icons(icons)
{
    m_tree->header()->hide();
    m_tree->setItemsExpandable(true);
    m_tree->setDragEnabled(false);
    setModel(m_tree->model());
    setView(m_tree); // the combo box owns its view
    setMinimumWidth(40);
    setMaxVisibleItems(50);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QXmlComboBox::onItemActivated);
}

void QXmlComboBox::setIconManager(IconManagerInterface* icons)
{
    m_icons = icons;
    m_tree->setIconManager(icons);
}

QString QXmlComboBox::selectedObject() const
{
    return m_tree->selectedObject();
}

QString QXmlComboBox::objectAt(int index) const
{
    return m_tree->objectAt(index);
}

void QXmlComboBox::setSelectedObject(const QString& object)
{
    if (object == selectedObject())
        return;
    m_tree->setSelectedObject(object);
    alignToTree();
}

void QXmlComboBox::setSelectedObjectNoSignals(const QString& object)
{
    const QSignalBlocker blocker(this);
    setSelectedObject(object);
}

bool QXmlComboBox::setContent(const QString& xml, bool showRoot, bool keepSelection)
{
    QDomDocument document;
    qParseItemXml(xml, &document);
    return setContent(document.documentElement(), showRoot, keepSelection);
}

bool QXmlComboBox::setContent(const QDomElement& items, bool showRoot, bool keepSelection)
{
    return setContent(items, showRoot, keepSelection, nullptr);
}

bool QXmlComboBox::looksLike(const QXmlComboBox& other) const
{
    return style() == other.style() && m_icons == other.m_icons && m_tree->style() == other.m_tree->style()
        && m_tree->font() == other.m_tree->font() && m_tree->iconSize() == other.m_tree->iconSize()
        && m_tree->indentation() == other.m_tree->indentation()
        && m_tree->rootIsDecorated() == other.m_tree->rootIsDecorated()
        && m_tree->columnCount() == other.m_tree->columnCount();
}

bool QXmlComboBox::setContent(
    const QDomElement& items, bool showRoot, bool keepSelection, const QXmlComboBox* sameAs)
{
    const bool copy = sameAs && sameAs != this && sameAs->m_filled && sameAs->m_filledWithRoot == showRoot
        && looksLike(*sameAs);
    m_signalsEnabled = false;
    const QString remembered = selectedObject();
    bool ok = true;
    {
        // The model reset moves the combo's index; that is not the operator's choice.
        const QSignalBlocker blocker(this);
        if (copy) {
            m_tree->copyContent(*sameAs->m_tree);
        } else {
            ok = m_tree->setContent(items, showRoot);
        }
        int count = 0;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            ++count;
        const bool collapse = m_collapseLargeTrees && count >= LargeTreeItems;
        if (copy) {
            // The widths were measured with every row unfolded, as below.
            for (int c = 0; c < m_tree->columnCount(); ++c)
                m_tree->setColumnWidth(c, sameAs->m_tree->columnWidth(c));
            m_popupWidth = sameAs->m_popupWidth;
            if (!collapse)
                m_tree->expandAll();
        } else {
            m_tree->expandAll();
            int width = 0;
            for (int c = 0; c < m_tree->columnCount(); ++c) {
                m_tree->resizeColumnToContents(c);
                width += m_tree->columnWidth(c);
            }
            m_popupWidth = qMax(width + 25, int(MinPopupWidth));
        }
        if (collapse) {
            m_tree->collapseAll();
            m_tree->setMinimumHeight(350);
            m_tree->setItemsExpandable(true);
            if (showRoot && m_tree->topLevelItemCount() > 0)
                m_tree->topLevelItem(0)->setExpanded(true);
        }
        if (keepSelection && remembered != selectedObject()) {
            m_tree->setSelectedObject(remembered);
            alignToTree();
        }
    }
    m_filled = ok;
    m_filledWithRoot = showRoot;
    m_signalsEnabled = true;
    return ok;
}

void QXmlComboBox::alignToTree()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    const QModelIndex index = current ? m_tree->currentIndex() : QModelIndex();
    setRootModelIndex(index.parent());
    setCurrentIndex(current ? index.row() : -1);
}

void QXmlComboBox::onItemActivated(int index)
{
    const QModelIndex root = rootModelIndex();
    const QModelIndex current = m_tree->currentIndex();
    // A row taken from the open list is the list's current row already; the box passes on only its
    // row number, which under the box's root may name another row (the root's own).
    const bool taken = current.isValid() && current.row() == index;
    if (!taken && root.isValid()) {
        const QModelIndex child = model()->index(index, 0, root);
        if (child.isValid())
            m_tree->setCurrentIndex(child);
    } else if (!taken && index >= 0) {
        const QModelIndex top = model()->index(index, 0);
        if (top.isValid())
            m_tree->setCurrentIndex(top);
    }
    // The arrow keys of the closed box step along one level: a choice landing on a folder takes the
    // first row below it (that call tells the change).
    if (leaveFolder())
        return;
    if (m_signalsEnabled)
        emit currentItemChanged(selectedObject());
}

bool QXmlComboBox::leaveFolder()
{
    const auto objectOf = [](QTreeWidgetItem* row) {
        auto* xml = dynamic_cast<QXmlTreeWidgetItem*>(row);
        return xml ? xml->object() : QString();
    };
    const std::function<QTreeWidgetItem*(QTreeWidgetItem*)> firstChoice = [&](QTreeWidgetItem* folder) {
        for (int i = 0; i < folder->childCount(); ++i) {
            QTreeWidgetItem* row = folder->child(i);
            if (!objectOf(row).isEmpty())
                return row;
            if (QTreeWidgetItem* below = firstChoice(row))
                return below;
        }
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    // The box may show a row the list has not made current (its first one after a fill).
    if (!m_tree->currentItem() && currentIndex() >= 0) {
        const QSignalBlocker blocker(m_tree);
        m_tree->setCurrentIndex(model()->index(currentIndex(), 0, rootModelIndex()));
    }
    QTreeWidgetItem* item = m_tree->currentItem();
    QTreeWidgetItem* below = item && objectOf(item).isEmpty() ? firstChoice(item) : nullptr;
    if (!below)
        return false;
    m_tree->setCurrentItem(below);
    alignToTree();
    return true;
}

void QXmlComboBox::keyPressEvent(QKeyEvent* event)
{
    // From a folder shown as the current row (the list's root, before anything was chosen) the
    // arrow keys found no row beside it: Down goes into it, as a click on one of its rows would.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && leaveFolder())
        return;
    QComboBox::keyPressEvent(event);
}

void QXmlComboBox::showPopup()
{
    emit showingPopup();
    setRootModelIndex(QModelIndex());
    m_tree->setMinimumWidth(m_popupWidth);
    QComboBox::showPopup();
}

void QXmlComboBox::hidePopup()
{
    QComboBox::hidePopup();
    QTreeWidgetItem* current = m_tree->currentItem();
    setRootModelIndex(current ? m_tree->currentIndex().parent() : QModelIndex());
}

QSize QXmlComboBox::sizeHint() const
{
    return QSize(m_popupWidth, QComboBox::sizeHint().height());
}

void QXmlComboBox::testWidget()
{
    setContent(QStringLiteral(
        "<item text=\"Root\" icon=\"folder\">"
        "<item text=\"Folder 1\" icon=\"folder\">"
        "<item text=\"S1 channel name\" icon=\"audio\" object=\"audio.DEVICE_ID.1\"/>"
        "</item>"
        "<item text=\"C1 camera name\" icon=\"camera\" object=\"camera.DEVICE_ID.4\">"
        "<item text=\"S1 channel name\" icon=\"audio\" object=\"audio.DEVICE_ID.1\"/>"
        "</item>"
        "</item>"));
}

#include "qrtspurlcombobox.h"

#include "qrtsptemplatemodel.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <algorithm>

namespace {

// Texts longer than the shortest of these many are measured; a proportional font can make a
// somewhat shorter text wider, never one of half the characters.
constexpr int MeasuredTexts = 16;

// The longest texts first, at most MeasuredTexts of them.
void keepLongest(QVector<const QString*>* longest, const QString* text)
{
    const auto longer = [](const QString* a, const QString* b) { return a->size() > b->size(); };
    if (longest->size() < MeasuredTexts) {
        longest->insert(std::upper_bound(longest->begin(), longest->end(), text, longer), text);
    } else if (text->size() > longest->last()->size()) {
        longest->removeLast();
        longest->insert(std::upper_bound(longest->begin(), longest->end(), text, longer), text);
    }
}

int widest(const QVector<const QString*>& texts, const QFontMetrics& metrics)
{
    int width = 0;
    for (const QString* text : texts)
        width = qMax(width, metrics.horizontalAdvance(*text));
    return width;
}

} // namespace

QRtspUrlComboBox::QRtspUrlComboBox(QRtspTemplateModel* templates, QWidget* parent)
    : QComboBox(parent)
    , m_templates(templates)
    , m_tree(new QTreeView)
{
    m_tree->header()->hide();
    m_tree->setRootIsDecorated(true);
    m_tree->setItemsExpandable(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setIndentation(15);
    m_tree->setAnimated(true);
    setEditable(true);
    // The typed text is the URL; it never becomes a row of the shared templates.
    setInsertPolicy(QComboBox::NoInsert);
    setModel(m_templates);
    setView(m_tree); // the combo box owns its view
    setMinimumWidth(40);
    setMaxVisibleItems(50);
    connect(m_templates, &QAbstractItemModel::modelReset, this, &QRtspUrlComboBox::templatesReset);
}

void QRtspUrlComboBox::templatesReset()
{
    // After a reset the box would take the first row, a manufacturer: no row is chosen instead.
    setRootModelIndex(QModelIndex());
    setCurrentIndex(-1);
    m_tree->setMinimumHeight(m_templates->itemCount() >= LargeTreeItems ? 350 : 0);
}

QString QRtspUrlComboBox::selectedObject() const
{
    // The box's current row, whatever level it lies on (currentIndex() is a row number only).
    return currentData(QRtspTemplateModel::ObjectRole).toString();
}

void QRtspUrlComboBox::setSelectedObject(const QString& object)
{
    if (object == selectedObject())
        return;
    const QModelIndex found = object.isEmpty() ? QModelIndex() : m_templates->findUrl(object);
    // The closed box steps through the chosen row's siblings, as after a choice in the drop-down.
    setRootModelIndex(found.parent());
    setCurrentIndex(found.isValid() ? found.row() : -1);
}

QPair<int, int> QRtspUrlComboBox::measureColumns() const
{
    QVector<const QString*> names, urls, comments;
    for (const QRtspManufacturer& m : m_templates->templates()) {
        keepLongest(&names, &m.name);
        for (const QRtspUrlTemplate& u : m.uris) {
            keepLongest(&urls, &u.uri);
            keepLongest(&comments, &u.comment);
        }
    }
    if (names.isEmpty())
        return { 0, 0 };
    // As the rows' delegate sizes them: the text, its margins, and the tree's indentation of the
    // level (one step more for the root decoration).
    const int margins = 2 * (m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1);
    const QFont font = m_tree->font();
    const int indent = m_tree->indentation();
    const int nameWidth = widest(names, QFontMetrics(m_templates->manufacturerFont().resolve(font))) + indent;
    const int urlWidth = widest(urls, QFontMetrics(font)) + 2 * indent;
    const int commentWidth = widest(comments, QFontMetrics(m_templates->commentFont().resolve(font)));
    // One pixel for the rounding up of the laid-out text's width.
    return { qMax(nameWidth, urlWidth) + margins + 1, commentWidth > 0 ? commentWidth + margins + 1 : 0 };
}

void QRtspUrlComboBox::setColumnWidths(const QPair<int, int>& widths)
{
    m_tree->setColumnWidth(0, widths.first);
    m_tree->setColumnWidth(1, widths.second);
    m_popupWidth = qMax(widths.first + widths.second + 25, int(MinPopupWidth));
    updateGeometry();
}

void QRtspUrlComboBox::showPopup()
{
    emit showingPopup();
    // The chosen row's manufacturer unfolds before the box sizes its drop-down for the rows shown;
    // unfolded later (as the box does to show the chosen row) the rows would not fit.
    const QModelIndex chosenParent = rootModelIndex();
    setRootModelIndex(QModelIndex());
    if (chosenParent.isValid())
        m_tree->expand(chosenParent);
    m_tree->setMinimumWidth(m_popupWidth);
    QComboBox::showPopup();
}

void QRtspUrlComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // A row chosen in the drop-down becomes the box's current one right after this, as a row
    // number under the root: the root must be that row's parent by then.
    setRootModelIndex(m_tree->currentIndex().parent());
}

QSize QRtspUrlComboBox::sizeHint() const { return QSize(m_popupWidth, QComboBox::sizeHint().height()); }

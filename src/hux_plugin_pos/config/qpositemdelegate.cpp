#include "config/qpositemdelegate.h"

#include "interfaces/ifdeviceinfo.h"

#include <QtWidgets/QComboBox>

QPosItemDelegate::QPosItemDelegate(QObject* parent, IfDeviceInfo* device)
    : QStyledItemDelegate(parent)
    , m_device(device)
{
    if (m_device)
        m_device->addRef();
}

QPosItemDelegate::~QPosItemDelegate()
{
    if (m_device)
        m_device->release();
}

QString QPosItemDelegate::terminalText(IfDeviceInfo* device, int id)
{
    return tr("POS %1: %2").arg(id + 1).arg(device ? device->itemName(QStringLiteral("pos"), id) : QString());
}

QWidget* QPosItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (index.column() < 1 || index.column() > 4)
        return nullptr;
    auto* combo = new QComboBox(parent);
    combo->setFrame(false);
    combo->addItem(QString(), -1);
    for (int id : m_ids)
        combo->addItem(terminalText(m_device, id), id);
    return combo;
}

void QPosItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !model)
        return;
    model->setData(index, combo->currentText(), Qt::EditRole);
    model->setData(index, combo->currentData().isValid() ? combo->currentData() : QVariant(-1), Qt::UserRole);
}

void QPosItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (!editor)
        return;
    editor->setMinimumWidth(editor->sizeHint().width());
    editor->setGeometry(option.rect);
}

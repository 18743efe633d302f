#include "qmodbusaddresstabledialog.h"
#include "qhuxutils.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

namespace {

QList<QModbusAddressRange>* listOf(QModbusAddressTable& t, int code)
{
    switch (code) {
    case 0:
        return &t.discreteInputs;
    case 1:
        return &t.coils;
    case 2:
        return &t.inputRegisters;
    case 3:
        return &t.holdingRegisters;
    default:
        return nullptr;
    }
}

} // namespace

QWidget* QModbusAddressItemDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == 2) {
        auto* combo = new QComboBox(parent);
        combo->setFrame(false);
        for (int code = 0; code < 4; ++code)
            combo->addItem(QModbusAddressTableDialog::typeName(code), code);
        return combo;
    }
    if (index.column() == 0 || index.column() == 1) {
        auto* spin = new QSpinBox(parent);
        spin->setRange(1, 65536);
        return spin;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void QModbusAddressItemDelegate::setModelData(
    QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (index.column() == 2) {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            model->setData(index, combo->currentData(), Qt::UserRole);
        }
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QModbusAddressTableDialog::QModbusAddressTableDialog(const QModbusAddressTable& table, QWidget* parent)
    : QDialog(parent)
    , m_addressTable(table)
{
    setWindowTitle(tr("I/O Address Table"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(404, 335);
    auto* grid = new QGridLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("addressTableWidget"));
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(0);
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({ tr("Start address"), tr("End address"), tr("I/O element type") });
    m_tree->setItemDelegate(new QModbusAddressItemDelegate(m_tree));
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid->addWidget(m_tree, 0, 0, 1, 3);
    m_add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add address"), this);
    m_add->setToolTip(tr("Add address"));
    m_del = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove address"), this);
    m_del->setToolTip(tr("Remove address"));
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_add, 1, 0);
    grid->addWidget(m_del, 1, 1);
    grid->addWidget(buttons, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QModbusAddressTableDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &QModbusAddressTableDialog::addItem);
    connect(m_del, &QPushButton::clicked, this, &QModbusAddressTableDialog::delItem);

    // One insertion for the whole table: a peer's table of many ranges is laid out once.
    QList<QTreeWidgetItem*> rows;
    for (int code = 0; code < 4; ++code)
        for (const QModbusAddressRange& r : *listOf(m_addressTable, code))
            rows << makeRow(r, code);
    m_tree->addTopLevelItems(rows);
}

QString QModbusAddressTableDialog::typeName(int code)
{
    switch (code) {
    case 0:
        return tr("Digital inputs");
    case 1:
        return tr("Digital outputs");
    case 2:
        return tr("Input registers");
    case 3:
        return tr("Holding registers");
    default:
        return QString();
    }
}

// Addresses in 64 bits: a peer's start near the int limit must not wrap to a small number.
QTreeWidgetItem* QModbusAddressTableDialog::makeRow(const QModbusAddressRange& range, int type)
{
    auto* item = new QTreeWidgetItem;
    const bool negative = range.startAddress < 0;
    item->setData(0, Qt::DisplayRole, negative ? qint64(1) : qint64(range.startAddress) + 1);
    item->setData(1, Qt::DisplayRole, negative ? qint64(1) : qint64(range.startAddress) + range.valuesCount);
    item->setText(2, typeName(type));
    item->setData(2, Qt::UserRole, type);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return item;
}

void QModbusAddressTableDialog::addItem()
{
    m_tree->addTopLevelItem(makeRow({ -1, 0 }, 0));
    QTreeWidgetItem* item = m_tree->topLevelItem(m_tree->topLevelItemCount() - 1);
    m_tree->setCurrentItem(item, 0);
    m_tree->editItem(item, 0);
}

void QModbusAddressTableDialog::delItem()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Remove address"),
            tr("Remove selected address table entry?"), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        delete selected.first();
}

void QModbusAddressTableDialog::accept()
{
    m_addressTable = QModbusAddressTable();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_tree->topLevelItem(i);
        const qint64 start = item->data(0, Qt::DisplayRole).toLongLong() - 1;
        const qint64 count = item->data(1, Qt::DisplayRole).toLongLong() - start;
        if (start < 0 || count <= 0 || start > INT_MAX || count > INT_MAX)
            continue;
        QList<QModbusAddressRange>* list = listOf(m_addressTable, item->data(2, Qt::UserRole).toInt());
        if (list)
            list->append({ qint32(start), qint32(count) });
    }
    if (m_addressTable.discreteInputs.isEmpty() && m_addressTable.coils.isEmpty()
        && m_addressTable.inputRegisters.isEmpty() && m_addressTable.holdingRegisters.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"),
            tr("No valid address was provided for I/O elements!"));
        return;
    }
    QDialog::accept();
}

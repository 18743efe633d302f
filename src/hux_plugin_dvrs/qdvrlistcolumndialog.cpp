#include "qdvrlistcolumndialog.h"

#include "qassert.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

QDvrListColumnDialog::QDvrListColumnDialog(
    const QBitArray& columnsMask, const QStringList& columnNames, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QDvrListColumnDialog"));
    resize(240, 350);
    setWindowTitle(tr("Visible columns"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_list);
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDvrListColumnDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDvrListColumnDialog::reject);

    Q_ASSERTL(columnsMask.size() == columnNames.size());
    for (int i = 0; i < columnNames.size(); ++i) {
        auto* item = new QListWidgetItem(columnNames.at(i), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A name without a bit starts unchecked.
        item->setCheckState(i < columnsMask.size() && columnsMask.testBit(i) ? Qt::Checked : Qt::Unchecked);
    }
    m_mask = columnsMask;
    m_mask.resize(m_list->count());
}

void QDvrListColumnDialog::accept()
{
    m_mask.resize(m_list->count());
    for (int i = 0; i < m_list->count(); ++i)
        m_mask.setBit(i, m_list->item(i)->checkState() == Qt::Checked);
    QDialog::accept();
}

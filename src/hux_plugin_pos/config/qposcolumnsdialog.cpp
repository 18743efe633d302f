#include "config/qposcolumnsdialog.h"

#include "config/qposconfighooks.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

QPosColumnsDialog::QPosColumnsDialog(const QPosColumnNames& names, QWidget* parent)
    : QDialog(parent)
    , m_names(names)
{
    setObjectName(QStringLiteral("QPosColumnsDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("POS Column Names"));
    resize(511, 284);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    static const char* const labels[8] = { QT_TR_NOOP("Value column 1:"), QT_TR_NOOP("Value column 2:"),
        QT_TR_NOOP("Value column 3:"), QT_TR_NOOP("Value column 4:"), QT_TR_NOOP("Data column 1:"),
        QT_TR_NOOP("Data column 2:"), QT_TR_NOOP("Data column 3:"), QT_TR_NOOP("Data column 4:") };
    static const char* const edits[8] = { "valueEdit", "valueEdit_2", "valueEdit_3", "valueEdit_4", "dataEdit",
        "dataEdit_2", "dataEdit_3", "dataEdit_4" };
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(tr(labels[i]), this);
        label->setObjectName(i == 0 ? QStringLiteral("label") : QStringLiteral("label_%1").arg(i + 1));
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QLatin1String(edits[i]));
        m_edits[i]->setText(i < 4 ? m_names.valueNames[i] : m_names.dataNames[i - 4]);
        form->addRow(label, m_edits[i]);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QPosColumnsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QPosColumnsDialog::accept()
{
    for (int i = 0; i < 4; ++i) {
        m_names.valueNames[i] = m_edits[i]->text();
        m_names.dataNames[i] = m_edits[i + 4]->text();
    }
    QDialog::accept();
}

QPosEventTypesConfigView::QPosEventTypesConfigView(const QStringList& names, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QPosEventTypesConfigView"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("POS Event Types"));
    resize(420, 680);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setColumnCount(1);
    m_table->setHorizontalHeaderItem(0, new QTableWidgetItem(tr("name")));
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setCornerButtonEnabled(false);
    m_table->horizontalHeader()->setVisible(false);
    m_table->horizontalHeader()->setDefaultSectionSize(40);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    layout->addWidget(m_table);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto* count = new QPushButton(tr("Change count ..."), this);
    count->setObjectName(QStringLiteral("countButton"));
    row->addWidget(count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(count, &QPushButton::clicked, this, &QPosEventTypesConfigView::changeCount);
    connect(buttons, &QDialogButtonBox::accepted, this, &QPosEventTypesConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_table->setRowCount(names.size());
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QTableWidgetItem(names[i]);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        m_table->setItem(i, 0, item);
    }
}

QStringList QPosEventTypesConfigView::names() const
{
    QStringList out;
    for (int i = 0; i < m_table->rowCount(); ++i) {
        const QTableWidgetItem* item = m_table->item(i, 0);
        out << (item ? item->text() : QString());
    }
    return out;
}

void QPosEventTypesConfigView::changeCount()
{
    int count = m_table->rowCount();
    if (!QPosConfigHooks::askNumber(this, tr("POS events"), tr("Enter pos event count :"), count, 19, 100))
        return;
    m_table->setRowCount(count);
}

void QPosEventTypesConfigView::accept() { QDialog::accept(); }

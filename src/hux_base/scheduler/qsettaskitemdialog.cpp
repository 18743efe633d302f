#include "scheduler/qsettaskitemdialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

QSetTaskItemDialog::QSetTaskItemDialog(QWidget* parent)
    : QDialog(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_checkBox(new QCheckBox(tr("Enabled"), this))
    , m_okButton(new QPushButton(tr("OK"), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Task info"));
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* label = new QLabel(tr("Name:"), this);
    label->setObjectName(QStringLiteral("label"));
    auto* first = new QHBoxLayout;
    first->setObjectName(QStringLiteral("horizontalLayout"));
    first->addWidget(label);
    first->addWidget(m_lineEdit);
    first->addWidget(m_checkBox);
    auto* second = new QHBoxLayout;
    second->setObjectName(QStringLiteral("horizontalLayout_2"));
    second->addStretch();
    second->addWidget(m_okButton);
    second->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(first);
    layout->addLayout(second);

    connect(m_okButton, &QPushButton::released, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::released, this, &QDialog::reject);
}

void QSetTaskItemDialog::setTaskName(const QString& name) { m_lineEdit->setText(name); }

QString QSetTaskItemDialog::taskName() const { return m_lineEdit->text(); }

void QSetTaskItemDialog::setTaskEnabled(bool enabled) { m_checkBox->setChecked(enabled); }

bool QSetTaskItemDialog::taskEnabled() const { return m_checkBox->isChecked(); }

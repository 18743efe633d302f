#include "editors/qvcazoneadddialog.h"

#include "editors/qvcazonepalette.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

QVcaZoneAddDialog::QVcaZoneAddDialog(const QString& proposedName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QVcaZoneAddDialog"));
    resize(259, 136);
    setWindowTitle(tr("Add VCA Zone"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    auto* nameLabel = new QLabel(tr("Name:"), this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLineEdit = new QLineEdit(this);
    m_nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));
    formLayout->addRow(nameLabel, m_nameLineEdit);
    auto* colorLabel = new QLabel(tr("Color:"), this);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    m_colorComboBox = new QComboBox(this);
    m_colorComboBox->setObjectName(QStringLiteral("colorComboBox"));
    m_colorComboBox->setMaximumWidth(120);
    formLayout->addRow(colorLabel, m_colorComboBox);
    verticalLayout->addLayout(formLayout);
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QVcaZoneAddDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    fillZonePaletteCombo(m_colorComboBox);
    m_nameLineEdit->setText(proposedName);
}

void QVcaZoneAddDialog::accept()
{
    m_name = m_nameLineEdit->text();
    m_color = selectedZonePaletteColour(m_colorComboBox);
    m_color.setAlpha(128);
    QDialog::accept();
}

#include "manager/qgeticondialog.h"

#include "interfaces/iconmanagerinterface.h"
#include "ui_qgeticondialog.h"

QGetIconDialog::QGetIconDialog(IconManagerInterface* icons, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::QGetIconDialogClass>())
    , m_icons(icons)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_ui->okButton, &QPushButton::pressed, this, &QGetIconDialog::okPressed);
    connect(m_ui->cancelButton, &QPushButton::pressed, this, &QDialog::reject);
    if (!m_icons)
        return;
    for (const QString& name : m_icons->iconNames())
        m_ui->comboBox->addItem(m_icons->icon(name), name);
}

QGetIconDialog::~QGetIconDialog() = default;

void QGetIconDialog::okPressed()
{
    chosenIcon = m_ui->comboBox->itemIcon(m_ui->comboBox->currentIndex());
    chosenIconName = m_ui->comboBox->currentText();
    accept();
}

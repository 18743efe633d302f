#include "qlprconfigurationcountrydialog.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

QLprConfigurationCountryDialog::QLprConfigurationCountryDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QLprConfigurationCountryDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(372, 300);
    setWindowTitle(tr("Select additional countries *"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("additionalCountries"));
    m_list->setUniformItemSizes(true);
    m_list->setDropIndicatorShown(false);
    layout->addWidget(m_list, 1);
    auto* note = new QLabel(tr("* Not all combinations are supported"), this);
    note->setObjectName(QStringLiteral("label_5"));
    layout->addWidget(note);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QLprConfigurationCountryDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QLprConfigurationCountryDialog::reject);
}

void QLprConfigurationCountryDialog::setCountries(const QStringList& offered, const QStringList& selected)
{
    m_list->clear();
    for (const QString& country : offered) {
        auto* item = new QListWidgetItem(country, m_list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(selected.contains(country, Qt::CaseSensitive) ? Qt::Checked : Qt::Unchecked);
    }
    keepChecks();
}

QStringList QLprConfigurationCountryDialog::selectedCountries() const
{
    QStringList result;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            result << m_list->item(i)->text();
    return result;
}

void QLprConfigurationCountryDialog::keepChecks()
{
    m_kept.clear();
    for (int i = 0; i < m_list->count(); ++i)
        m_kept << (m_list->item(i)->checkState() == Qt::Checked);
}

void QLprConfigurationCountryDialog::accept()
{
    keepChecks();
    QDialog::accept();
}

void QLprConfigurationCountryDialog::reject()
{
    // A closed dialog is a change the user did not confirm.
    for (int i = 0; i < m_list->count() && i < m_kept.size(); ++i)
        m_list->item(i)->setCheckState(m_kept.at(i) ? Qt::Checked : Qt::Unchecked);
    QDialog::reject();
}

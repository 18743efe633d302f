#include "qbookmarkdialog.h"

#include "dialogs/qviewhooks.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

QBookmarkDialog::QBookmarkDialog(const QString& description, bool isPrivate, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QBookmarkDialog"));
    resize(290, 91);
    setWindowTitle(tr("Bookmark"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    auto* label = new QLabel(tr("Description:"), this);
    label->setObjectName(QStringLiteral("descriptionLabel"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionLineEdit"));
    form->setWidget(0, QFormLayout::LabelRole, label);
    form->setWidget(0, QFormLayout::FieldRole, m_description);
    m_private = new QCheckBox(tr("Private bookmark"), this);
    m_private->setObjectName(QStringLiteral("privateBookmarkCheckBox"));
    form->setWidget(1, QFormLayout::FieldRole, m_private);
    layout->addLayout(form);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QBookmarkDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QBookmarkDialog::reject);
    m_description->setText(description);
    m_private->setChecked(isPrivate);
}

QString QBookmarkDialog::description() const { return m_description->text(); }

bool QBookmarkDialog::isPrivate() const { return m_private->isChecked(); }

void QBookmarkDialog::accept()
{
    // Any text counts, spaces too: only an empty one is refused.
    if (m_description->text().isEmpty()) {
        QViewHooks::message(
            QMessageBox::Information, this, tr("Warning"), tr("Bookmark description is empty!"), QMessageBox::Ok);
        m_description->setFocus();
        return;
    }
    QDialog::accept();
}

#include "edit/qfinddialog.h"

#include "ui_qfinddialog.h"
#include "ui_qreplacedialog.h"

namespace {
template <class Form> QTextDocument::FindFlags flagsOf(const Form& form)
{
    QTextDocument::FindFlags flags;
    if (form.backwardBox->isChecked())
        flags |= QTextDocument::FindBackward;
    if (form.caseSensivityBox->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (form.wholeWordsBox->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}
} // namespace

QFindDialog::QFindDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::QFindDialogClass>())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_ui->okButton, &QPushButton::pressed, this, &QFindDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::pressed, this, &QDialog::reject);
}

QFindDialog::~QFindDialog() = default;

QTextDocument::FindFlags QFindDialog::findFlags() const { return flagsOf(*m_ui); }

void QFindDialog::accept()
{
    findString = m_ui->lineEdit->text();
    // Not QDialog::accept: the dialog stays visible for the next press.
    emit accepted();
}

QReplaceDialog::QReplaceDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::QReplaceDialogClass>())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_ui->replaceButton, &QPushButton::pressed, this, &QReplaceDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::pressed, this, &QDialog::reject);
}

QReplaceDialog::~QReplaceDialog() = default;

QTextDocument::FindFlags QReplaceDialog::findFlags() const { return flagsOf(*m_ui); }

void QReplaceDialog::accept()
{
    findString = m_ui->findEdit->text();
    replaceString = m_ui->replaceEdit->text();
    emit accepted();
}

#include "qtronveldatabasedialog.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

QTronvelDatabaseDialog::QTronvelDatabaseDialog(const QString& database, QWidget* parent)
    : QDialog(parent)
    , m_database(database)
{
    setObjectName(QStringLiteral("QTronvelDatabaseDialog"));
    setWindowTitle(tr("Database configuration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(422, 122);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* label = new QLabel(tr("Enter ODBC source name or a ODBC connection string: "), this);
    label->setObjectName(QStringLiteral("databaseLabel"));
    layout->addWidget(label);
    m_edit = new QLineEdit(database, this);
    m_edit->setObjectName(QStringLiteral("databaseLineEdit"));
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QTronvelDatabaseDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QTronvelDatabaseDialog::accept()
{
    m_database = m_edit->text();
    QDialog::accept();
}

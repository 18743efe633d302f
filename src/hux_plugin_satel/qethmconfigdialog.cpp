#include "qethmconfigdialog.h"

#include "qsatelformat.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

QEthmConfigDialog::QEthmConfigDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QEthmConfigDialog"));
    setWindowTitle(tr("ETHM-1 configuration"));
    resize(400, 207);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    const auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    form->addRow(label(tr("Name:"), "nameLabel"), m_name);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressLineEdit"));
    form->addRow(label(tr("ETHM-1 Address:"), "addressLabel"), m_address);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(7094);
    form->addRow(label(tr("ETHM-1 integration port:"), "portLabel"), m_port);
    m_userCode = new QLineEdit(this);
    m_userCode->setObjectName(QStringLiteral("userCodeLineEdit"));
    m_userCode->setEchoMode(QLineEdit::Password);
    form->addRow(label(tr("User code:"), "userCodeLabel"), m_userCode);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QEthmConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QEthmConfigDialog::reject);
    setTabOrder(m_name, m_address);
    setTabOrder(m_address, m_port);
    setTabOrder(m_port, m_userCode);
}

void QEthmConfigDialog::setModule(const QSatelEthmModule& module)
{
    m_module = module;
    m_address->setText(module.address);
    m_port->setValue(module.port);
    m_userCode->setText(satelUserCodeText(module.userCode));
    m_name->setText(module.name);
    m_address->setReadOnly(!module.address.isEmpty());
}

void QEthmConfigDialog::accept()
{
    m_module.address = m_address->text();
    if (m_module.address.isEmpty()) {
        reject();
        return;
    }
    m_module.port = m_port->value();
    m_module.userCode = satelUserCodeBytes(m_userCode->text(), m_module.userCode);
    m_module.name = m_name->text();
    QDialog::accept();
}

#include "qethmconfigdialog.h"

#include "qsatelformat.h"
#include "widgets/qformwidgets.h"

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
    m_name = makeNamedLineEdit("nameLineEdit", this);
    form->addRow(makeNamedLabel(tr("Name:"), "nameLabel", this), m_name);
    m_address = makeNamedLineEdit("addressLineEdit", this);
    form->addRow(makeNamedLabel(tr("ETHM-1 Address:"), "addressLabel", this), m_address);
    m_port = makePortSpinBox("portSpinBox", EthmPort, this);
    form->addRow(makeNamedLabel(tr("ETHM-1 integration port:"), "portLabel", this), m_port);
    m_userCode = makeNamedLineEdit("userCodeLineEdit", this);
    m_userCode->setEchoMode(QLineEdit::Password);
    form->addRow(makeNamedLabel(tr("User code:"), "userCodeLabel", this), m_userCode);
    layout->addLayout(form);
    addOkCancelButtons(this, layout);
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

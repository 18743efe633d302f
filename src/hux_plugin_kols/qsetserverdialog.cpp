#include "qsetserverdialog.h"

#include "qkolsconfigurationview.h"
#include "texts/qportnumber.h"

#include "app/connection/qaddressfields.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qformwidgets.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

QSetServerDialog::QSetServerDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QSetServerDialog"));
    resize(215, 220);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto label = [this](const char* object, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(object));
        return l;
    };
    m_id = new QSpinBox(this);
    m_id->setObjectName(QStringLiteral("idSpinBox"));
    m_id->setRange(0, 999);
    m_id->setSpecialValueText(tr("Next available"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressLineEdit"));
    m_port = makePortSpinBox("portSpinBox", 9000, this);
    m_port->setMaximum(QPortNumber::MaxPair);
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("loginLineEdit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(label("idLabel", tr("ID")), m_id);
    QLabel* buddies[] = { label("addressLabel", tr("Address")), label("portLabel", tr("Port")),
        label("loginLabel", tr("Login")), label("passwordLabel", tr("Password")) };
    QWidget* fields[] = { m_address, m_port, m_login, m_password };
    for (int i = 0; i < 4; ++i) {
        buddies[i]->setBuddy(fields[i]);
        form->addRow(buddies[i], fields[i]);
    }
    top->addLayout(form);
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    setTabOrder(m_address, m_port);
    setTabOrder(m_port, m_login);
    setTabOrder(m_login, m_password);
}

void QSetServerDialog::setEditMode(const QString& id, const QString& address, int port, const QString& login)
{
    m_id->setValue(id.section(QLatin1Char('.'), -1).toInt());
    m_id->setReadOnly(true);
    m_address->setText(address);
    // A stored port outside 1 to 65535 shows as it is, and OK refuses it.
    showPort(m_port, port);
    m_login->setText(login);
    // The manager never hands out a stored password: an empty field keeps it.
    m_password->clear();
    m_password->setPlaceholderText(tr("Don't change ..."));
}

QString QSetServerDialog::id() const
{
    return m_id->value() == 0 ? QString() : QKolsConfigurationView::serverId(m_id->value());
}
QString QSetServerDialog::address() const { return m_address->text(); }
int QSetServerDialog::port() const { return m_port->value(); }
QString QSetServerDialog::login() const { return m_login->text(); }
QString QSetServerDialog::password() const { return m_password->text(); }

QString QSetServerDialog::refusal(const QString& address, const QString& id, const QStringList& takenIds)
{
    const QString why = QAddressFields::refusal(address);
    if (!why.isEmpty())
        return why;
    if (!id.isEmpty() && takenIds.contains(id))
        return tr("Server list already contains server with this ID!");
    return QString();
}

void QSetServerDialog::accept()
{
    // The recorder's second socket is on the next port.
    QString why = QAddressFields::take(m_address, m_port, QPortNumber::MaxPair);
    // An edited server keeps its own id, which is among the taken ones.
    if (why.isEmpty())
        why = refusal(m_address->text(), m_id->isReadOnly() ? QString() : id(), m_takenIds);
    if (!why.isEmpty()) {
        QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"), why, QMessageBox::Ok);
        m_address->setFocus();
        return;
    }
    QDialog::accept();
}

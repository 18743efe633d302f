#include "qsetserverdialog.h"

#include "qkolsconfigurationview.h"

#include "app/connection/qconnectionaddress.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QRegularExpression>
#include <QtNetwork/QHostAddress>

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
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(0, 99999);
    m_port->setValue(9000);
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
    m_port->setValue(port);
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
    const QString text = address.trimmed();
    if (text.isEmpty())
        return tr("The server address is empty: enter the recording server's host name or IP address.");
    // A URL's scheme would be looked up as part of the host name.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch named = scheme.match(text);
    if (named.hasMatch())
        return tr("The server address \"%1\" begins with a scheme (\"%2\"): enter only the recording "
                  "server's host name or IP address, and the port in its own field.")
            .arg(text, named.captured(0));
    // One colon is a port; more are an IPv6 address, which the manager takes as it is, or a
    // bracketed one with its port.
    const int colons = text.count(QLatin1Char(':'));
    if (colons == 1 && !QConnectionAddress::splitHostPort(text, nullptr, nullptr))
        return tr("The server address \"%1\" has a port that is not a number from 1 to 65535: enter the "
                  "host name or IP address, and the port in its own field.")
            .arg(text);
    if (colons > 1 && QHostAddress(text).protocol() != QAbstractSocket::IPv6Protocol
        && !QConnectionAddress::splitHostPort(text, nullptr, nullptr))
        return tr("The server address \"%1\" has several colons but is not an IPv6 address: enter the "
                  "host name or IP address, and the port in its own field.")
            .arg(text);
    if (!id.isEmpty() && takenIds.contains(id))
        return tr("Server list already contains server with this ID!");
    return QString();
}

void QSetServerDialog::accept()
{
    QString host;
    int port = 0;
    if (QConnectionAddress::splitHostPort(m_address->text(), &host, &port)) {
        m_address->setText(host);
        m_port->setValue(port);
    }
    // An edited server keeps its own id, which is among the taken ones.
    const QString why = refusal(m_address->text(), m_id->isReadOnly() ? QString() : id(), m_takenIds);
    if (!why.isEmpty()) {
        QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"), why, QMessageBox::Ok);
        m_address->setFocus();
        return;
    }
    QDialog::accept();
}

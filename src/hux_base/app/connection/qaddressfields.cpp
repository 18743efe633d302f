#include "app/connection/qaddressfields.h"

#include "app/connection/qconnectionaddress.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QHostAddress>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QAddressFields", text); }

} // namespace

QString QAddressFields::refusal(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return tr("The server address is empty: enter the server's host name or IP address.");
    // A URL's scheme would be looked up as part of the host name.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch named = scheme.match(text);
    if (named.hasMatch())
        return tr("The server address \"%1\" begins with a scheme (\"%2\"): enter only the server's host "
                  "name or IP address, and the port in its own field.")
            .arg(text, named.captured(0));
    // One colon is a port; more are an IPv6 address, taken as it is, or a bracketed one with its port.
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
    return QString();
}

QString QAddressFields::take(QLineEdit* address, QSpinBox* port, int maxPort)
{
    QString host;
    int number = 0;
    if (QConnectionAddress::splitHostPort(address->text(), &host, &number) && number >= port->minimum()
        && number <= port->maximum()) {
        address->setText(host);
        port->setValue(number);
    }
    const QString why = refusal(address->text());
    if (!why.isEmpty()) {
        address->setFocus();
        address->selectAll();
        return why;
    }
    return takePort(port, QString(), maxPort);
}

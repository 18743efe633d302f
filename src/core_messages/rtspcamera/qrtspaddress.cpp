#include "qrtspaddress.h"

#include <QtCore/QStringList>

namespace {

bool isIpv6(const QString& text)
{
    if (text.count(QLatin1Char(':')) < 2 || text.size() > 45)
        return false;
    for (const QChar c : text)
        if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                || c == QLatin1Char(':') || c == QLatin1Char('.')))
            return false;
    return !text.contains(QLatin1String(":::")) && text.count(QLatin1String("::")) <= 1;
}

bool isHostName(const QString& text)
{
    if (text.size() > 253)
        return false;
    const QStringList labels = text.split(QLatin1Char('.'));
    bool numeric = labels.size() == 4;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('z'))
                    || c == QLatin1Char('-') || c == QLatin1Char('_')))
                return false;
        bool digits = false;
        const int value = label.toInt(&digits);
        numeric = numeric && digits && value <= 255 && label.size() <= 3;
    }
    // All digits and dots: an IPv4 address, and then a valid one.
    bool allDigits = true;
    for (const QChar c : text)
        allDigits = allDigits && (c.isDigit() || c == QLatin1Char('.'));
    return !allDigits || numeric;
}

} // namespace

QRtspAddressProblem rtspAddressProblem(const QString& address)
{
    // Not trimmed: the address is kept as given, so spaces around it are refused as well.
    const QString& text = address;
    if (text.trimmed().isEmpty())
        return QRtspAddressProblem::Empty;
    if (text.contains(QLatin1Char('@')))
        return QRtspAddressProblem::UserInformation;
    if (text.contains(QLatin1String("://")))
        return QRtspAddressProblem::NotAHost;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || !isIpv6(text.mid(1, close - 1)))
            return QRtspAddressProblem::NotAHost;
        if (close == text.size() - 1)
            return QRtspAddressProblem::None;
        return text.at(close + 1) == QLatin1Char(':') ? QRtspAddressProblem::Port : QRtspAddressProblem::NotAHost;
    }
    const int colons = text.count(QLatin1Char(':'));
    if (colons >= 2)
        return isIpv6(text) ? QRtspAddressProblem::None : QRtspAddressProblem::NotAHost;
    if (colons == 1)
        return isHostName(text.left(text.indexOf(QLatin1Char(':')))) ? QRtspAddressProblem::Port
                                                                     : QRtspAddressProblem::NotAHost;
    return isHostName(text) ? QRtspAddressProblem::None : QRtspAddressProblem::NotAHost;
}

const char* rtspAddressProblemText(QRtspAddressProblem problem)
{
    switch (problem) {
    case QRtspAddressProblem::None: return "";
    case QRtspAddressProblem::Empty: return "The network address is empty.";
    case QRtspAddressProblem::UserInformation:
        return "The network address must not hold a login or password; they have fields of their own.";
    case QRtspAddressProblem::Port:
        return "The network address must not hold a port; each stream has its port field.";
    case QRtspAddressProblem::NotAHost: return "The network address is no host name or IP address.";
    }
    return "";
}

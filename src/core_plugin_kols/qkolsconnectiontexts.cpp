#include "qkolsconnectiontexts.h"

#include <QtCore/QCoreApplication>

namespace {

// Marked for lupdate under the one context that translated() looks them up in.
const char* const stateTexts[] = {
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Ready"),
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Connecting..."),
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Connected"),
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Closed"),
};
const char* const refusedTexts[] = {
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Access denied"),
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Maximum connection count"),
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Time expired"),
    QT_TRANSLATE_NOOP("QKolsConnectionTexts", "Time restriction"),
};

QString translated(const char* source) { return QCoreApplication::translate("QKolsConnectionTexts", source); }

} // namespace

QString kolsSocketStateText(int state, const QString& errorText)
{
    if (state == IfMsgSocket::Error)
        return errorText;
    if (state < IfMsgSocket::Unconnected || state > IfMsgSocket::Closed)
        return QString();
    return translated(stateTexts[state]);
}

QString kolsLoginRefusedText(int status)
{
    if (status < 1 || status > 4)
        return QString();
    return translated(refusedTexts[status - 1]);
}

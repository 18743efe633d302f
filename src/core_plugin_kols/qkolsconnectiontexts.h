#pragma once

#include "ifmsgsocket.h"

#include <QtCore/QString>

// The texts every recording-server connection shows and logs for its socket and its login, written
// and translated in one place (context "QKolsConnectionTexts").

// The text of a socket state (IfMsgSocket::State): "Ready", "Connecting...", "Connected",
// "Closed", or for Error the error text given. Empty for any other value.
QString kolsSocketStateText(int state, const QString& errorText = QString());

// The same, for Error the socket's own error text (empty without a socket); for the message and
// the command sockets alike.
template <class Socket> QString kolsSocketStateText(int state, const Socket* socket)
{
    return kolsSocketStateText(state, state == IfMsgSocket::Error && socket ? socket->errorString() : QString());
}

// Why the recorder refused a login, for reply status 1 to 4: "Access denied", "Maximum connection
// count", "Time expired" or "Time restriction". Empty for any other status: each connection
// says for itself what those show.
QString kolsLoginRefusedText(int status);

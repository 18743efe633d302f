#pragma once

#include <QtCore/QString>

// The one rule of a network port from outside (a command, a form, a settings file): a number from 1
// to 65535, to 65534 where the next port is taken too. Every reader applies it with its reason, so
// that no socket is ever given a number cut to 16 bits.
namespace QPortNumber {

constexpr int Min = 1;
constexpr int Max = 65535;
// The largest port of a server whose next port is used as well (a recorder's second socket).
constexpr int MaxPair = Max - 1;

bool fits(qint64 port, int maxPort = Max);
// Why the port cannot be used ("The port 70000 is not a number from 1 to 65535"), empty when it
// fits; name says which port ("port" when empty, "backup port").
QString refusal(qint64 port, const QString& name = QString(), int maxPort = Max);
// The same for a port as text (a field, a URL): one that is not a number is quoted, bounded.
QString refusal(const QString& port, const QString& name = QString(), int maxPort = Max);
// A checked port for a socket; 0, which no connect reaches and where listening picks a free port,
// when it does not fit (the caller has refused it with refusal before).
quint16 socketPort(qint64 port, int maxPort = Max);

} // namespace QPortNumber

#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

// A recording server reached through another server is addressed as "@<host>@<target>@<number>":
// the connection goes to the host, which relays it to the target recorder.

bool isRelayAddress(const QString& address);
// The host, the target and the number of a relay address; a plain address is its own host and
// target and has number 0.
QString relayHost(const QString& address);
QString relayTarget(const QString& address);
quint32 relayNumber(const QString& address);
QString makeRelayAddress(const QString& host, const QString& target, quint32 number);

// A fixed field of 128 UTF-16 code units, little-endian, holding a zero-terminated string of at most
// 127 units.
constexpr int WideFieldUnits = 128;
constexpr int WideFieldBytes = WideFieldUnits * 2;

// Zeroes the whole field, then writes the first 127 units at most. False for a null field.
bool copyToWideField(const QString& text, void* field);
// The string up to the first zero unit; unit 127 always ends it, so an unterminated field cannot
// be overrun. The field itself is not changed.
QString readWideField(const void* field);

// The connection request that opens a relayed recording-server connection. Only its first two fields
// are filled here: the target as a wide field at offset 0 and the number (32-bit little-endian) at
// offset 256; every other byte is zero.
constexpr int RelayRequestSize = 792;
constexpr int RelayRequestNumberOffset = 256;

// Zeroes the request and writes the target and number of the address (the address itself and 0 for
// a plain address). False, with nothing written, when the buffer is null or shorter than the request.
bool fillRelayRequest(const QString& address, void* request, int size = RelayRequestSize);

// What the port choice needs of a recording-server list entry.
struct QRelayTarget
{
    int connectionKind = 0;
    QString address;
    int basePort = 0;
    int secondPort = 0;
};

// Kind 1: the base port; kinds 2 and 3: the base port + 1; kind 4: the second port; otherwise 0.
// A port that falls outside 0..65535 also gives 0.
int portForConnection(const QRelayTarget& server, int kind);

#pragma once

#include "door/qdoormessages.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// The door event browser's stored searches: the binary form of one search and the two parallel
// keys "requestNames" and "requests" of the group "doorSearches", as the server keeps them.
namespace QDoorSearches {

// Beyond these a stored list, name or door list is damage: skipped with a warning.
constexpr int MaxSearches = 1000;
constexpr int MaxNameLength = 256;
constexpr int MaxDoors = 10000;

// The binary form; an empty array when the record cannot be written.
QByteArray encode(const QDoorEventQueryReq& request);
// A cleared record (limit 0), then every field the bytes hold whole; reading stops at the first
// field that does not fit.
QDoorEventQueryReq decode(const QByteArray& bytes);

struct Stored
{
    QList<QPair<QString, QDoorEventQueryReq>> searches;
    bool unequal = false; // the two keys had different lengths
    QStringList warnings; // what was skipped, and why
};
// Pairs the two keys' values up to the shorter list (values of other types read as empty lists).
Stored read(const QVariant& names, const QVariant& requests);

// "All events", "Door open too long", "Door forced open", "Access denied", "Access granted".
QList<QPair<QString, QDoorEventQueryReq>> defaults();

} // namespace QDoorSearches

#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>

class IfCmd;

// Stored passwords stay in the process: a command's answer that leaves it (the HTTP API, a peer of
// a command server) carries every field named for a password empty, whoever asked. Editors that
// read such an answer send the empty field back, which keeps the stored password.

// Empties every text under a key that names a password ("password", "adminPassword", ...), at any
// depth, lists of texts included; true when one of them was not empty.
bool qBlankPasswords(QJsonValue* value);
// The same for the command's response, rewritten only when it held a password. False when a
// password could not be taken out: such an answer must not be sent.
bool qHideResponsePasswords(IfCmd* cmd);
// The compact JSON text of the command's response with its passwords blanked: the body the HTTP
// API answers a JSON request with.
QByteArray qResponseJsonBody(const IfCmd& cmd);

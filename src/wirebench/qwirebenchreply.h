#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// What the reply boxes show of a reply: the pretty-printed document when the body parses, else a
// line saying why it cannot be shown (its size and the reason) above the start of the body; an
// error status's body that does not parse is shown as it came.
namespace WirebenchReply {

// At most this much of a reply is kept; the rest is read, counted and dropped.
constexpr qint64 MaxBytes = 16 * 1024 * 1024;
// The start of a body shown under the reason it cannot be shown, or of an error body.
constexpr int StartBytes = 16 * 1024;

// body: the kept bytes; size: the whole body's size (more than body's when bytes were dropped).
QString shown(const QByteArray& body, qint64 size, int status, bool json);

} // namespace WirebenchReply

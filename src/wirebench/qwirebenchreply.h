#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QDomDocument;

// What the reply boxes show of a reply: the pretty-printed document when the body parses, else a
// line saying why it cannot be shown (its size and the reason) above the start of the body; an
// error status's body that does not parse is shown as it came. What is shown is bounded in lines
// and characters, with a last line counting the rest.
namespace WirebenchReply {

// At most this much of a reply is kept; the rest is read, counted and dropped.
constexpr qint64 MaxBytes = 16 * 1024 * 1024;
// A reply is read this far at the most, then ended: the network layer keeps what arrives faster
// than the window reads, so a server that sends without end would fill the memory all the same.
constexpr qint64 ReadLimitBytes = 128 * 1024 * 1024;
// The network layer holds at most this much of a reply that the window has not read yet, so that a
// server sending faster than the window reads waits instead of filling the memory.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
// The start of a body shown under the reason it cannot be shown, or of an error body.
constexpr int StartBytes = 16 * 1024;
// What a reply box shows at the most: lines, characters of one line, characters in all.
constexpr int ShownLines = 10000;
constexpr int ShownLineChars = 16 * 1024;
constexpr int ShownChars = 1024 * 1024;
// Elements nested deeper are refused before a document is built: Qt's DOM builds them recursively
// and a reply nested some 20,000 deep overflows the stack. JSON's reader has the same bound.
constexpr int MaxXmlDepth = 1024;

// What arrived of a reply.
struct Received
{
    // The body, or its first MaxBytes when the reading was ended.
    QByteArray body;
    // The HTTP status, 0 without one.
    int status = 0;
    // The body's size: the bytes read, or the announced length when the reading was ended.
    qint64 size = 0;
    // The length the reply's header announced, -1 without one.
    qint64 expected = -1;
    // The reading was ended at MaxBytes before the reply was.
    bool stopped = false;
};

QString shown(const Received& reply, bool json);

// text cut to ShownLines lines of at most ShownLineChars characters and ShownChars in all; what
// was cut is counted on a last line.
QString bounded(const QString& text);

// bytes (UTF-8) read into document through Qt's stream reader, which refuses the expansion of
// nested entities, after a pass that refuses elements nested deeper than MaxXmlDepth; false with
// the reason and its place ("… at line L, column C") otherwise.
bool parseXml(const QByteArray& bytes, QDomDocument* document, QString* reason = nullptr);

} // namespace WirebenchReply

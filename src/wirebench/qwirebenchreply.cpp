#include "qwirebenchreply.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtXml/QDomDocument>

namespace WirebenchReply {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QTestCoreHttp", text); }

// The start of the body as text, with a last line saying how much more there is (size -1: an
// unknown amount).
QString start(const QByteArray& body, qint64 size)
{
    const QByteArray head = body.left(StartBytes);
    QString text = QString::fromUtf8(head);
    if (size < 0)
        text += QStringLiteral("\n") + tr("... (more, not read)");
    else if (size > head.size())
        text += QStringLiteral("\n") + tr("... (%1 bytes more)").arg(size - head.size());
    return text;
}

// A cut that leaves no half of a surrogate pair behind.
int wholeCharacters(const QString& text, int at)
{
    if (at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate())
        return at - 1;
    return at;
}

QString place(qint64 line, qint64 column) { return tr("at line %1, column %2").arg(line).arg(column); }

} // namespace

QString shown(const Received& reply, bool json)
{
    const QByteArray& body = reply.body;
    const qint64 size = reply.size;
    if (size <= 0)
        return QString();
    const bool error = reply.status < 200 || reply.status > 299;
    if (reply.stopped && reply.expected < 0)
        return bounded(tr("The reply is larger than %1 bytes, the most that is read. Its start:").arg(MaxBytes)
            + QStringLiteral("\n") + start(body, -1));
    if (reply.stopped)
        return bounded(tr("The reply of %1 bytes is too large to be shown (at most %2 bytes are read). Its start:")
                           .arg(size)
                           .arg(MaxBytes)
            + QStringLiteral("\n") + start(body, size));
    // A server that closed the connection early: what came may parse as something else entirely.
    if (reply.expected > size)
        return bounded(tr("The reply was cut short: %1 of its %2 bytes arrived. Its start:").arg(size).arg(reply.expected)
            + QStringLiteral("\n") + start(body, size));
    QString reason;
    if (json) {
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
        if (parsed.error == QJsonParseError::NoError)
            return bounded(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
        reason = tr("The reply of %1 bytes is not JSON (%2 at offset %3). Its start:")
                     .arg(size)
                     .arg(parsed.errorString())
                     .arg(parsed.offset);
    } else {
        QDomDocument document;
        QString why;
        if (parseXml(body, &document, &why))
            return bounded(document.toString(1));
        reason = tr("The reply of %1 bytes is not XML (%2). Its start:").arg(size).arg(why);
    }
    // An error's reason is often plain text: it is the answer, shown as it came.
    if (error)
        return bounded(start(body, size));
    return bounded(reason + QStringLiteral("\n") + start(body, size));
}

QString bounded(const QString& text)
{
    QString kept;
    int lines = 0;
    int from = 0;
    const int size = text.size();
    while (from < size) {
        if (lines == ShownLines || kept.size() >= ShownChars) {
            // kept ends with the newline of its last line here.
            const QStringRef rest = text.midRef(from);
            const int restLines = rest.count(QLatin1Char('\n')) + (rest.endsWith(QLatin1Char('\n')) ? 0 : 1);
            return kept + tr("... (%1 lines, %2 characters more)").arg(restLines).arg(rest.size());
        }
        int end = text.indexOf(QLatin1Char('\n'), from);
        const bool last = end < 0;
        if (last)
            end = size;
        const int length = end - from;
        const int room = qMin(ShownLineChars, ShownChars - kept.size());
        if (length <= room) {
            kept += text.midRef(from, length);
        } else {
            const int take = wholeCharacters(text, from + room) - from;
            kept += text.midRef(from, take);
            kept += QLatin1Char(' ') + tr("... (%1 characters more in this line)").arg(length - take);
        }
        if (!last)
            kept += QLatin1Char('\n');
        ++lines;
        from = end + 1;
    }
    return kept;
}

bool parseXml(const QByteArray& bytes, QDomDocument* document, QString* reason)
{
    const QString text = QString::fromUtf8(bytes);
    {
        // Depth alone: the stream reader keeps a stack of names, not of calls.
        QXmlStreamReader pass(text);
        int depth = 0;
        while (!pass.atEnd()) {
            const QXmlStreamReader::TokenType token = pass.readNext();
            if (token == QXmlStreamReader::StartElement && ++depth > MaxXmlDepth) {
                if (reason)
                    *reason = tr("nested more than %1 deep %2")
                                  .arg(MaxXmlDepth)
                                  .arg(place(pass.lineNumber(), pass.columnNumber()));
                return false;
            }
            if (token == QXmlStreamReader::EndElement)
                --depth;
        }
    }
    QXmlStreamReader reader(text);
    QString message;
    int line = 0;
    int column = 0;
    if (document->setContent(&reader, false, &message, &line, &column))
        return true;
    if (reason)
        *reason = message + QLatin1Char(' ') + place(line, column);
    return false;
}

} // namespace WirebenchReply

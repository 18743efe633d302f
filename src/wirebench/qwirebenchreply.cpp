#include "qwirebenchreply.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtXml/QDomDocument>

namespace WirebenchReply {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QTestCoreHttp", text); }

// The start of the body as text, with a last line saying how much more there is.
QString start(const QByteArray& body, qint64 size)
{
    const QByteArray head = body.left(StartBytes);
    QString text = QString::fromUtf8(head);
    if (size > head.size())
        text += QStringLiteral("\n") + tr("... (%1 bytes more)").arg(size - head.size());
    return text;
}

} // namespace

QString shown(const QByteArray& body, qint64 size, int status, bool json)
{
    if (size <= 0)
        return QString();
    const bool error = status < 200 || status > 299;
    if (size > body.size())
        return tr("The reply of %1 bytes is too large to be shown (at most %2 bytes are read). Its start:")
                   .arg(size)
                   .arg(MaxBytes)
            + QStringLiteral("\n") + start(body, size);
    QString reason;
    if (json) {
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
        if (parsed.error == QJsonParseError::NoError)
            return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
        reason = tr("The reply of %1 bytes is not JSON (%2 at offset %3). Its start:")
                     .arg(size)
                     .arg(parsed.errorString())
                     .arg(parsed.offset);
    } else {
        // Qt's stream reader refuses the expansion of nested entities.
        QXmlStreamReader reader(QString::fromUtf8(body));
        QDomDocument document;
        QString message;
        int line = 0;
        int column = 0;
        if (document.setContent(&reader, false, &message, &line, &column))
            return document.toString(1);
        reason = tr("The reply of %1 bytes is not XML (%2 at line %3, column %4). Its start:")
                     .arg(size)
                     .arg(message)
                     .arg(line)
                     .arg(column);
    }
    // An error's reason is often plain text: it is the answer, shown as it came.
    if (error)
        return start(body, size);
    return reason + QStringLiteral("\n") + start(body, size);
}

} // namespace WirebenchReply

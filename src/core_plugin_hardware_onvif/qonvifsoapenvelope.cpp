#include "qonvifsoapenvelope.h"

#include "qonvifnamespaces.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QUuid>
#include <QtCore/QXmlStreamWriter>

QOnvifSoapEnvelope::QOnvifSoapEnvelope(const QOnvifNamespaces& namespaces)
    : m_namespaces(namespaces)
{
    m_namespaces.insert(QStringLiteral("SOAP-ENC"), QOnvifNs::soapEncoding);
    m_envelope = m_document.createElement(QStringLiteral("SOAP-ENV:Envelope"));
    m_document.appendChild(m_envelope);
    m_header = m_document.createElement(QStringLiteral("SOAP-ENV:Header"));
    m_body = m_document.createElement(QStringLiteral("SOAP-ENV:Body"));
    m_envelope.appendChild(m_header);
    m_envelope.appendChild(m_body);
}

void QOnvifSoapEnvelope::addHeader(const QDomElement& element) { m_header.appendChild(element); }

void QOnvifSoapEnvelope::addHeader(const QString& name, const QString& text)
{
    addHeader(element(name, text));
}

void QOnvifSoapEnvelope::addBody(const QDomElement& element) { m_body.appendChild(element); }

void QOnvifSoapEnvelope::addBody(const QString& name, const QString& text) { addBody(element(name, text)); }

QDomElement QOnvifSoapEnvelope::element(const QString& name, const QString& text)
{
    QDomElement e = m_document.createElement(name);
    if (!text.isEmpty())
        e.appendChild(m_document.createTextNode(text));
    return e;
}

QDomElement QOnvifSoapEnvelope::import(const QDomNode& node)
{
    return m_document.importNode(node, true).toElement();
}

QString QOnvifSoapEnvelope::createdText(const QDateTime& created)
{
    const QDateTime when = created.isNull() ? QDateTime::currentDateTimeUtc() : created;
    QString text = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    switch (when.timeSpec()) {
    case Qt::UTC:
        text += QLatin1Char('Z');
        break;
    case Qt::OffsetFromUTC:
    case Qt::TimeZone: {
        const int offset = when.offsetFromUtc();
        const int minutes = qAbs(offset) / 60;
        text += QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
        break;
    }
    case Qt::LocalTime:
        break;
    }
    return text;
}

QByteArray QOnvifSoapEnvelope::passwordDigest(
    const QByteArray& nonce, const QString& created, const QString& password)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(nonce);
    sha1.addData(created.toUtf8());
    sha1.addData(password.toUtf8());
    return sha1.result().toBase64();
}

void QOnvifSoapEnvelope::addSecurity(
    const QString& user, const QString& password, const QDateTime& created, const QByteArray& nonce)
{
    m_namespaces.insert(QStringLiteral("wsse"), QOnvifNs::wsse);
    m_namespaces.insert(QStringLiteral("wsu"), QOnvifNs::wsu);
    const QString createdString = createdText(created);
    // A version 4 UUID in RFC 4122 byte order: 16 random bytes, fresh for every message.
    const QByteArray nonceBytes = nonce.isEmpty() ? QUuid::createUuid().toRfc4122() : nonce;

    QDomElement token = element(QStringLiteral("wsse:UsernameToken"));
    token.appendChild(element(QStringLiteral("wsse:Username"), user));
    QDomElement digest = element(QStringLiteral("wsse:Password"),
        QString::fromLatin1(passwordDigest(nonceBytes, createdString, password)));
    digest.setAttribute(QStringLiteral("Type"), QOnvifNs::passwordDigest);
    token.appendChild(digest);
    token.appendChild(element(QStringLiteral("wsse:Nonce"), QString::fromLatin1(nonceBytes.toBase64())));
    token.appendChild(element(QStringLiteral("wsu:Created"), createdString));
    QDomElement security = element(QStringLiteral("wsse:Security"));
    security.appendChild(token);
    addHeader(security);
}

namespace {

// Elements under their qualified names with the attributes they carry; text and CDATA as text.
void writeNode(QXmlStreamWriter& out, const QDomNode& node)
{
    if (node.isElement()) {
        const QDomElement e = node.toElement();
        out.writeStartElement(e.tagName());
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            out.writeAttribute(a.name(), a.value());
        }
        for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(out, child);
        out.writeEndElement();
    } else if (node.isText() || node.isCDATASection()) {
        // A carriage return would reach the camera as a line feed unless it travels as a reference.
        const QStringList parts = node.nodeValue().split(QLatin1Char('\r'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                out.writeEntityReference(QStringLiteral("#13"));
            if (!parts[i].isEmpty())
                out.writeCharacters(parts[i]);
        }
    }
}

} // namespace

QByteArray QOnvifSoapEnvelope::toByteArray() const
{
    QByteArray envelope;
    QXmlStreamWriter out(&envelope);
    out.setAutoFormatting(false);
    out.writeStartElement(QStringLiteral("SOAP-ENV:Envelope"));
    out.writeAttribute(QStringLiteral("xmlns:SOAP-ENV"), QOnvifNs::soapEnvelope);
    for (auto it = m_namespaces.constBegin(); it != m_namespaces.constEnd(); ++it)
        out.writeAttribute(QStringLiteral("xmlns:") + it.key(), it.value());
    for (QDomNode child = m_envelope.firstChild(); !child.isNull(); child = child.nextSibling())
        writeNode(out, child);
    out.writeEndElement();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + envelope;
}

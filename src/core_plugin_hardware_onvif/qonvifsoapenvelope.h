#pragma once

// One SOAP 1.2 request under construction: a DOM document with the Envelope, its Header (always
// written, also when empty) and its Body, and the table of namespace prefixes that the Envelope
// declares. Elements carry their qualified names as the builder spells them and declare nothing
// themselves, so every prefix they use must be in the table.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtXml/QDomDocument>

using QOnvifNamespaces = QHash<QString, QString>;

class QOnvifSoapEnvelope
{
public:
    explicit QOnvifSoapEnvelope(const QOnvifNamespaces& namespaces);

    void addHeader(const QDomElement& element);
    void addHeader(const QString& name, const QString& text);
    void addBody(const QDomElement& element);
    void addBody(const QString& name, const QString& text);

    // The WS-Security UsernameToken with a password digest, appended to the Header now. A null
    // created time stands for the current UTC time; empty nonce bytes for a fresh random nonce.
    void addSecurity(const QString& user, const QString& password, const QDateTime& created,
        const QByteArray& nonce = QByteArray());

    // A stand-alone element with one text child when text is not empty.
    QDomElement element(const QString& name, const QString& text = QString());

    // A deep copy of an element of another document (a subscription's reference parameter, the
    // imaging settings), to append as it is, attributes included.
    QDomElement import(const QDomNode& node);

    // The declaration, one line break, then the Envelope without indentation, in UTF-8.
    QByteArray toByteArray() const;

    const QOnvifNamespaces& namespaces() const { return m_namespaces; }

    // The created text: whole seconds, "Z" for UTC, the offset for a fixed offset, nothing for local.
    static QString createdText(const QDateTime& created);
    // Base64 of SHA-1 over the nonce bytes, the created text and the password (UTF-8 both).
    static QByteArray passwordDigest(
        const QByteArray& nonce, const QString& created, const QString& password);

private:
    QDomDocument m_document;
    QOnvifNamespaces m_namespaces;
    QDomElement m_envelope;
    QDomElement m_header;
    QDomElement m_body;
};

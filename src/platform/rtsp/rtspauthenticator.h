#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace rtsp {

// HTTP Digest (MD5 and SHA-256, with and without "-sess", qop "auth") and Basic authentication for
// RTSP. Digest is preferred; Basic is used only when the server offers nothing else.
class RtspAuthenticator
{
public:
    enum Scheme { None, Basic, Digest };

    void setCredentials(const QByteArray& user, const QByteArray& password);
    bool hasCredentials() const { return !m_user.isEmpty(); }
    // Chooses a scheme from the WWW-Authenticate values of a 401 answer. False when no offered
    // scheme is usable or there are no credentials, i.e. a retry would be pointless.
    bool handleChallenge(const QList<QByteArray>& wwwAuthenticate);
    // The Authorization header value for one request, or empty before a challenge was accepted.
    QByteArray authorization(const QByteArray& method, const QByteArray& uri);
    Scheme scheme() const { return m_scheme; }
    QByteArray realm() const { return m_realm; }
    void reset();

    // Parameters of one challenge ("Digest realm=..., nonce=...") as lower-case keys and values.
    static QList<QPair<QByteArray, QByteArray>> parseParams(const QByteArray& text);
    // Replaces the value of every Authorization header in a request text with "***".
    static QByteArray redactHeaders(const QByteArray& text);
    // Test hook: a fixed client nonce instead of a random one.
    void setClientNonce(const QByteArray& cnonce) { m_fixedCnonce = cnonce; }

private:
    QByteArray hash(const QByteArray& data) const;

    QByteArray m_user;
    QByteArray m_password;
    Scheme m_scheme = None;
    QByteArray m_realm;
    QByteArray m_nonce;
    QByteArray m_opaque;
    QByteArray m_algorithm; // "MD5", "MD5-sess", "SHA-256", "SHA-256-sess"
    bool m_qopAuth = false;
    quint32 m_nonceCount = 0;
    QByteArray m_fixedCnonce;
};

} // namespace rtsp

#include "rtspauthenticator.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QPair>
#include <QtCore/QRandomGenerator>

namespace rtsp {

void RtspAuthenticator::setCredentials(const QByteArray& user, const QByteArray& password)
{
    m_user = user;
    m_password = password;
    reset();
}

void RtspAuthenticator::reset()
{
    m_scheme = None;
    m_realm.clear();
    m_nonce.clear();
    m_opaque.clear();
    m_algorithm.clear();
    m_qopAuth = false;
    m_nonceCount = 0;
}

QList<QPair<QByteArray, QByteArray>> RtspAuthenticator::parseParams(const QByteArray& text)
{
    QList<QPair<QByteArray, QByteArray>> params;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ',' || text[i] == '\t'))
            ++i;
        const int keyStart = i;
        while (i < n && text[i] != '=' && text[i] != ',' && text[i] != ' ')
            ++i;
        const QByteArray key = text.mid(keyStart, i - keyStart).toLower();
        while (i < n && text[i] == ' ')
            ++i;
        QByteArray value;
        if (i < n && text[i] == '=') {
            ++i;
            while (i < n && text[i] == ' ')
                ++i;
            if (i < n && text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"') {
                    if (text[i] == '\\' && i + 1 < n)
                        ++i;
                    value += text[i++];
                }
                ++i;
            } else {
                const int vs = i;
                while (i < n && text[i] != ',')
                    ++i;
                value = text.mid(vs, i - vs).trimmed();
            }
        }
        if (!key.isEmpty())
            params.append(qMakePair(key, value));
    }
    return params;
}

bool RtspAuthenticator::handleChallenge(const QList<QByteArray>& wwwAuthenticate)
{
    const QByteArray user = m_user, password = m_password;
    reset();
    if (user.isEmpty())
        return false;
    bool basicOffered = false;
    int bestDigest = -1;
    QList<QPair<QByteArray, QByteArray>> best;
    for (const QByteArray& challenge : wwwAuthenticate) {
        const QByteArray c = challenge.trimmed();
        const int sp = c.indexOf(' ');
        const QByteArray scheme = (sp < 0 ? c : c.left(sp)).toLower();
        if (scheme == "basic") {
            basicOffered = true;
            if (m_realm.isEmpty())
                for (const auto& p : parseParams(sp < 0 ? QByteArray() : c.mid(sp + 1)))
                    if (p.first == "realm")
                        m_realm = p.second;
            continue;
        }
        if (scheme != "digest" || sp < 0)
            continue;
        const auto params = parseParams(c.mid(sp + 1));
        QByteArray algorithm = "MD5";
        bool hasNonce = false;
        for (const auto& p : params) {
            if (p.first == "algorithm")
                algorithm = p.second.toUpper();
            if (p.first == "nonce" && !p.second.isEmpty())
                hasNonce = true;
        }
        int rank = -1;
        if (algorithm == "SHA-256" || algorithm == "SHA-256-SESS")
            rank = 2;
        else if (algorithm == "MD5" || algorithm == "MD5-SESS")
            rank = 1;
        if (hasNonce && rank > bestDigest) {
            bestDigest = rank;
            best = params;
        }
    }
    if (bestDigest >= 0) {
        m_scheme = Digest;
        m_algorithm = "MD5";
        for (const auto& p : best) {
            if (p.first == "realm")
                m_realm = p.second;
            else if (p.first == "nonce")
                m_nonce = p.second;
            else if (p.first == "opaque")
                m_opaque = p.second;
            else if (p.first == "algorithm")
                m_algorithm = p.second.toUpper() == "MD5-SESS" ? "MD5-sess"
                    : p.second.toUpper() == "SHA-256"          ? "SHA-256"
                    : p.second.toUpper() == "SHA-256-SESS"     ? "SHA-256-sess"
                                                               : "MD5";
            else if (p.first == "qop")
                for (const QByteArray& q : p.second.split(','))
                    if (q.trimmed().toLower() == "auth")
                        m_qopAuth = true;
        }
    } else if (basicOffered) {
        m_scheme = Basic;
    }
    m_user = user;
    m_password = password;
    return m_scheme != None;
}

QByteArray RtspAuthenticator::hash(const QByteArray& data) const
{
    const auto algo
        = m_algorithm.startsWith("SHA-256") ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
    return QCryptographicHash::hash(data, algo).toHex();
}

static QByteArray quoted(const QByteArray& value)
{
    QByteArray v = value;
    v.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + v + '"';
}

QByteArray RtspAuthenticator::authorization(const QByteArray& method, const QByteArray& uri)
{
    if (m_scheme == Basic)
        return "Basic " + (m_user + ':' + m_password).toBase64();
    if (m_scheme != Digest)
        return QByteArray();
    QByteArray cnonce = m_fixedCnonce;
    if (cnonce.isEmpty())
        cnonce = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    QByteArray ha1 = hash(m_user + ':' + m_realm + ':' + m_password);
    if (m_algorithm.endsWith("-sess"))
        ha1 = hash(ha1 + ':' + m_nonce + ':' + cnonce);
    const QByteArray ha2 = hash(method + ':' + uri);
    QByteArray value = "Digest username=" + quoted(m_user) + ", realm=" + quoted(m_realm)
        + ", nonce=" + quoted(m_nonce) + ", uri=" + quoted(uri);
    if (m_qopAuth) {
        const QByteArray nc = QByteArray::number(++m_nonceCount, 16).rightJustified(8, '0');
        const QByteArray response = hash(ha1 + ':' + m_nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2);
        value += ", response=" + quoted(response) + ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce);
    } else {
        value += ", response=" + quoted(hash(ha1 + ':' + m_nonce + ':' + ha2));
    }
    if (m_algorithm != "MD5")
        value += ", algorithm=" + m_algorithm;
    if (!m_opaque.isEmpty())
        value += ", opaque=" + quoted(m_opaque);
    return value;
}

QByteArray RtspAuthenticator::redactHeaders(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "authorization" || name == "proxy-authorization")
            line = line.left(colon) + ": ***" + (line.endsWith('\r') ? "\r" : "");
    }
    return lines.join('\n');
}

} // namespace rtsp

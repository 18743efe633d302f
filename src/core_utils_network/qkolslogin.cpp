#include "qkolslogin.h"

#include "interfaces/ifcmdline.h"
#include "qcoreutils.h"
#include "auth/qrelayaddress.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QtEndian>

#include <cstring>

namespace {

// Latin-1, at most fieldSize - 1 characters, the rest zero.
void putLatin1(QByteArray& record, int offset, int fieldSize, const QString& text)
{
    const QByteArray bytes = text.left(fieldSize - 1).toLatin1();
    std::memcpy(record.data() + offset, bytes.constData(), size_t(bytes.size()));
}

// UTF-16 little-endian, at most maxUnits code units, the rest zero.
void putWide(QByteArray& record, int offset, int maxUnits, const QString& text)
{
    const QString cut = text.left(maxUnits);
    for (int k = 0; k < cut.size(); ++k)
        qToLittleEndian<quint16>(cut.at(k).unicode(), record.data() + offset + 2 * k);
}

void putUInt32(QByteArray& record, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, record.data() + offset);
}

} // namespace

QKolsLogin::~QKolsLogin() { releaseSockets(); }

void QKolsLogin::setup(IfCmdSocket* socket, const QString& address, const QString& user,
    const QString& password, quint32 option, IfCmdLine* options)
{
    if (socket)
        socket->addRef();
    releaseSockets();
    m_cmdSocket = socket;
    store(address, user, password, option, options);
}

void QKolsLogin::setup(IfMsgSocket* socket, const QString& address, const QString& user,
    const QString& password, quint32 option, IfCmdLine* options)
{
    if (socket)
        socket->addRef();
    releaseSockets();
    m_msgSocket = socket;
    store(address, user, password, option, options);
}

void QKolsLogin::store(
    const QString& address, const QString& user, const QString& password, quint32 option, IfCmdLine* options)
{
    m_address = address;
    m_user = user;
    m_password = password;
    m_option = option;
    if (isSimpleLoginName(user))
        m_simple = true;
    else
        m_simple = options && options->value(QStringLiteral("kols.simple_login"), false).toBool();
}

void QKolsLogin::releaseSockets()
{
    if (IfMsgSocket* socket = std::exchange(m_msgSocket, nullptr))
        socket->release();
    if (IfCmdSocket* socket = std::exchange(m_cmdSocket, nullptr))
        socket->release();
}

void QKolsLogin::sendRecord(quint32 kind, const QByteArray& record)
{
    if (m_msgSocket)
        m_msgSocket->send(kind, record.constData(), quint32(record.size()));
    if (m_cmdSocket)
        m_cmdSocket->sendData(kind, record.constData(), quint32(record.size()));
}

void QKolsLogin::sendLogin() { login(LoginKind, 2); }

void QKolsLogin::sendStreamLogin() { login(StreamLoginKind, 1); }

void QKolsLogin::login(quint32 kind, quint32 relayType)
{
    if (isRelayAddress(m_address)) {
        // The relay passes the credentials on; the owner decides what follows.
        sendRecord(RelaySetupKind,
            relaySetupRecord(relayTarget(m_address), relayType, quint8(m_option & 0xff), m_user, m_password));
        return;
    }
    if (kind == LoginKind)
        sendRecord(kind, loginRecord(m_user, m_password, m_simple));
    else
        sendRecord(kind, streamLoginRecord(m_user, m_password, m_simple, m_option));
    if (m_simple)
        releaseSockets();
}

void QKolsLogin::answerChallenge(const char* record, quint32 length) { answer(AnswerKind, record, length); }

void QKolsLogin::answerStreamChallenge(const char* record, quint32 length)
{
    answer(StreamAnswerKind, record, length);
}

void QKolsLogin::answer(quint32 kind, const char* record, quint32 length)
{
    if (!record || length != quint32(ChallengeSize))
        return;
    const QString challenge = challengeText(record, length);
    sendRecord(kind, answerRecord(m_user, digest(m_password, challenge), m_option));
    releaseSockets();
}

QByteArray QKolsLogin::loginRecord(const QString& user, const QString& password, bool simple)
{
    QByteArray record(LoginSize, '\0');
    if (simple) {
        putLatin1(record, 0, 30, user);
        putLatin1(record, 30, 30, password);
    }
    return record;
}

QByteArray QKolsLogin::streamLoginRecord(
    const QString& user, const QString& password, bool simple, quint32 option)
{
    QByteArray record = loginRecord(user, password, simple);
    record.append(simple ? char(option & 0xff) : '\0');
    return record;
}

QByteArray QKolsLogin::answerRecord(const QString& user, const QString& digest, quint32 option)
{
    QByteArray record(AnswerSize, '\0');
    putWide(record, 0, 47, user);
    putWide(record, 96, 47, digest);
    putUInt32(record, 192, 5);
    putUInt32(record, 196, 41);
    putUInt32(record, 220, option);
    return record;
}

QByteArray QKolsLogin::relaySetupRecord(
    const QString& target, quint32 type, quint8 option, const QString& user, const QString& password)
{
    QByteArray record(RelaySetupSize, '\0');
    putWide(record, 0, 127, target);
    putUInt32(record, 256, type);
    record[260] = char(option);
    putWide(record, 262, 127, user);
    putWide(record, 518, 127, password);
    return record;
}

QString QKolsLogin::challengeText(const char* record, quint32 length)
{
    if (!record || length != quint32(ChallengeSize))
        return QString();
    QString text;
    for (int k = 0; k < 47; ++k) {
        const quint16 unit = qFromLittleEndian<quint16>(record + 2 * k);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QString QKolsLogin::digest(const QString& password, const QString& challenge)
{
    const QByteArray h = QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex();
    const QString t = QString::fromLatin1(h) + challenge;
    QByteArray wide(t.size() * 2, '\0');
    for (int k = 0; k < t.size(); ++k)
        qToLittleEndian<quint16>(t.at(k).unicode(), wide.data() + 2 * k);
    return QString::fromLatin1(QCryptographicHash::hash(wide, QCryptographicHash::Md5).toHex());
}

#pragma once
#include "ifcmdsocket.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class IfCmdLine;

// The client side of the login a recording server expects first on a new connection: a plain
// request, or an empty one answered by a challenge and a digest of the password.
class QKolsLogin
{
public:
    enum Kind : quint32 {
        RelaySetupKind = 0,
        StreamLoginKind = 3,
        StreamLoginResultKind = 4,
        LoginKind = 20,
        LoginResultKind = 21,
        StreamAnswerKind = 31,
        StreamChallengeKind = 32,
        AnswerKind = 44,
        ChallengeKind = 45,
    };
    static constexpr int LoginSize = 60;
    static constexpr int StreamLoginSize = 61;
    static constexpr int ChallengeSize = 124;
    static constexpr int AnswerSize = 224;
    static constexpr int RelaySetupSize = 792;

    QKolsLogin() = default;
    ~QKolsLogin();
    QKolsLogin(const QKolsLogin&) = delete;
    QKolsLogin& operator=(const QKolsLogin&) = delete;

    void setup(IfCmdSocket* socket, const QString& address, const QString& user, const QString& password,
        quint32 option, IfCmdLine* options);
    void setup(IfMsgSocket* socket, const QString& address, const QString& user, const QString& password,
        quint32 option, IfCmdLine* options);
    void sendLogin();
    void sendStreamLogin();
    void answerChallenge(const char* record, quint32 length);
    void answerStreamChallenge(const char* record, quint32 length);

    bool isSimple() const { return m_simple; }
    bool hasPendingSocket() const { return m_msgSocket || m_cmdSocket; }

    // The record builders, public so that the layouts can be checked on their own.
    static QByteArray loginRecord(const QString& user, const QString& password, bool simple);
    static QByteArray streamLoginRecord(
        const QString& user, const QString& password, bool simple, quint32 option);
    static QByteArray answerRecord(const QString& user, const QString& digest, quint32 option);
    static QByteArray relaySetupRecord(
        const QString& target, quint32 type, quint8 option, const QString& user, const QString& password);
    // The text of a challenge record; empty unless the record has the exact size.
    static QString challengeText(const char* record, quint32 length);
    // MD5(hex(MD5(password as Latin-1)) + challenge, as UTF-16LE), in lower-case hexadecimal.
    static QString digest(const QString& password, const QString& challenge);

private:
    void store(const QString& address, const QString& user, const QString& password, quint32 option,
        IfCmdLine* options);
    void sendRecord(quint32 kind, const QByteArray& record);
    void login(quint32 kind, quint32 relayType);
    void answer(quint32 kind, const char* record, quint32 length);
    void releaseSockets();

    QString m_address;
    QString m_user;
    QString m_password;
    quint32 m_option = 0;
    bool m_simple = false;
    IfMsgSocket* m_msgSocket = nullptr;
    IfCmdSocket* m_cmdSocket = nullptr;
};

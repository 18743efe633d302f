#include "qkolslogin.h"

#include "fakecmdline.h"
#include "fakemsgsocket.h"

#include <QtCore/QProcess>
#include <QtCore/QtEndian>
#include <gtest/gtest.h>

namespace {

const QString kSimpleName = QStringLiteral("@") + QString(28, QLatin1Char('s'));

QString wideAt(const QByteArray& record, int offset, int units)
{
    QString text;
    for (int k = 0; k < units; ++k) {
        const quint16 unit = qFromLittleEndian<quint16>(record.constData() + offset + 2 * k);
        if (!unit)
            break;
        text.append(QChar(unit));
    }
    return text;
}

quint32 uintAt(const QByteArray& record, int offset)
{
    return qFromLittleEndian<quint32>(record.constData() + offset);
}

QByteArray challengeRecord(const QString& text, int size = QKolsLogin::ChallengeSize)
{
    QByteArray record(size, '\0');
    for (int k = 0; k < text.size() && 2 * k + 1 < size; ++k)
        qToLittleEndian<quint16>(text.at(k).unicode(), record.data() + 2 * k);
    return record;
}

} // namespace

// The digest is checked against an independent computation with Python's hashlib.
TEST(KolsLoginTest, DigestMatchesAnIndependentMd5)
{
    struct Case
    {
        QString password;
        QString challenge;
    };
    const Case cases[] = {
        { QStringLiteral("secret"), QStringLiteral("ABCDEF0123") },
        { QString(), QStringLiteral("x") },
        { QStringLiteral("p\u00e4ss w\u00f6rd"), QStringLiteral("\u00e9t\u00e9-\u20ac-challenge") },
    };
    for (const Case& c : cases) {
        const char* script = "import hashlib,sys\n"
                             "p=sys.argv[1].encode('latin-1');c=sys.argv[2]\n"
                             "h=hashlib.md5(p).hexdigest()\n"
                             "print(hashlib.md5((h+c).encode('utf-16-le')).hexdigest())\n";
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), QString::fromLatin1(script), c.password, c.challenge });
        ASSERT_TRUE(python.waitForFinished(10000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
        const QString expected = QString::fromLatin1(python.readAllStandardOutput().trimmed());
        EXPECT_EQ(QKolsLogin::digest(c.password, c.challenge), expected) << c.challenge.toStdString();
        EXPECT_EQ(expected.size(), 32);
    }
}

TEST(KolsLoginTest, SimpleModeSendsCutCredentialsAndReleasesTheSocket)
{
    QIfPtr<FakeMsgSocket> socket(new FakeMsgSocket);
    QKolsLogin login;
    FakeCmdLine options { { QStringLiteral("kols.simple_login"), true } };
    const QString user = QString(30, QLatin1Char('u'));
    login.setup(socket.get(), QStringLiteral("10.0.0.1"), user, QStringLiteral("pw"), 7, &options);
    ASSERT_TRUE(login.isSimple());
    login.sendLogin();
    ASSERT_EQ(socket->frames.size(), 1);
    EXPECT_EQ(socket->frames[0].kind, 20u);
    const QByteArray record = socket->frames[0].data;
    ASSERT_EQ(record.size(), 60);
    EXPECT_EQ(QByteArray(record.constData()), QByteArray(29, 'u'));
    EXPECT_EQ(record[29], '\0');
    EXPECT_EQ(QByteArray(record.constData() + 30), QByteArray("pw"));
    EXPECT_FALSE(login.hasPendingSocket());

    const QByteArray stream = QKolsLogin::streamLoginRecord(user, QStringLiteral("pw"), true, 0x1234);
    ASSERT_EQ(stream.size(), 61);
    EXPECT_EQ(quint8(stream[60]), 0x34);
}

TEST(KolsLoginTest, ModeSelection)
{
    struct Case
    {
        const char* name;
        QString user;
        bool hasOptions;
        bool optionValue;
        bool simple;
    };
    const Case cases[] = {
        { "no options", QStringLiteral("admin"), false, false, false },
        { "option false", QStringLiteral("admin"), true, false, false },
        { "option true", QStringLiteral("admin"), true, true, true },
        { "simple-login name wins", kSimpleName, true, false, true },
        { "simple-login name without options", kSimpleName, false, false, true },
    };
    for (const Case& c : cases) {
        QIfPtr<FakeMsgSocket> socket(new FakeMsgSocket);
        FakeCmdLine options { { QStringLiteral("kols.simple_login"), c.optionValue } };
        QKolsLogin login;
        login.setup(socket.get(), QStringLiteral("host"), c.user, QStringLiteral("pw"), 0,
            c.hasOptions ? &options : nullptr);
        EXPECT_EQ(login.isSimple(), c.simple) << c.name;
    }
}

TEST(KolsLoginTest, ChallengeIsAnsweredOnlyAtItsExactSize)
{
    for (int size : { 123, 125, 0 }) {
        QIfPtr<FakeMsgSocket> socket(new FakeMsgSocket);
        QKolsLogin login;
        login.setup(
            socket.get(), QStringLiteral("host"), QStringLiteral("u"), QStringLiteral("p"), 0, nullptr);
        login.sendLogin();
        const QByteArray challenge = challengeRecord(QStringLiteral("abc"), size);
        login.answerChallenge(size ? challenge.constData() : nullptr, quint32(size));
        EXPECT_EQ(socket->frames.size(), 1) << size;
        EXPECT_TRUE(login.hasPendingSocket());
    }
}

TEST(KolsLoginTest, ChallengeAnswerLayout)
{
    struct Case
    {
        bool stream;
        quint32 kind;
    };
    for (const Case c : { Case { false, 44 }, Case { true, 31 } }) {
        QIfPtr<FakeMsgSocket> socket(new FakeMsgSocket);
        QKolsLogin login;
        const QString user = QString(50, QLatin1Char('n'));
        login.setup(socket.get(), QStringLiteral("host"), user, QStringLiteral("pw"), 0xA1B2C3D4, nullptr);
        c.stream ? login.sendStreamLogin() : login.sendLogin();
        ASSERT_EQ(socket->frames.size(), 1);
        EXPECT_EQ(socket->frames[0].data, QByteArray(c.stream ? 61 : 60, '\0'));
        // 60 units: only the first 47 are read.
        const QString challenge = QString(47, QLatin1Char('c')) + QStringLiteral("IGNORED");
        const QByteArray record = challengeRecord(challenge);
        c.stream ? login.answerStreamChallenge(record.constData(), 124)
                 : login.answerChallenge(record.constData(), 124);
        ASSERT_EQ(socket->frames.size(), 2);
        const QKolsLogin::Kind expectedKind
            = c.stream ? QKolsLogin::StreamAnswerKind : QKolsLogin::AnswerKind;
        EXPECT_EQ(socket->frames[1].kind, quint32(expectedKind));
        const QByteArray answer = socket->frames[1].data;
        ASSERT_EQ(answer.size(), 224);
        EXPECT_EQ(wideAt(answer, 0, 48), QString(47, QLatin1Char('n')));
        EXPECT_EQ(
            wideAt(answer, 96, 48), QKolsLogin::digest(QStringLiteral("pw"), QString(47, QLatin1Char('c'))));
        EXPECT_EQ(uintAt(answer, 192), 5u);
        EXPECT_EQ(uintAt(answer, 196), 41u);
        EXPECT_EQ(answer.mid(200, 20), QByteArray(20, '\0'));
        EXPECT_EQ(uintAt(answer, 220), 0xA1B2C3D4u);
        EXPECT_FALSE(login.hasPendingSocket());
    }
}

TEST(KolsLoginTest, RelayAddressSendsOnlyTheSetupRecord)
{
    struct Case
    {
        bool stream;
        quint32 type;
    };
    for (const Case c : { Case { false, 2 }, Case { true, 1 } }) {
        QIfPtr<FakeMsgSocket> socket(new FakeMsgSocket);
        QKolsLogin login;
        login.setup(socket.get(), QStringLiteral("@relay.host@target.rec@3"), QStringLiteral("user"),
            QStringLiteral("pass"), 0x55, nullptr);
        c.stream ? login.sendStreamLogin() : login.sendLogin();
        ASSERT_EQ(socket->frames.size(), 1);
        EXPECT_EQ(socket->frames[0].kind, 0u);
        const QByteArray record = socket->frames[0].data;
        ASSERT_EQ(record.size(), 792);
        EXPECT_EQ(wideAt(record, 0, 128), QStringLiteral("target.rec"));
        EXPECT_EQ(uintAt(record, 256), c.type);
        EXPECT_EQ(quint8(record[260]), 0x55);
        EXPECT_EQ(record[261], '\0');
        EXPECT_EQ(wideAt(record, 262, 128), QStringLiteral("user"));
        EXPECT_EQ(wideAt(record, 518, 128), QStringLiteral("pass"));
        EXPECT_EQ(record.mid(774), QByteArray(18, '\0'));
        EXPECT_TRUE(login.hasPendingSocket());
    }
}

TEST(KolsLoginTest, SetupReplacesThePendingSocketOfTheOtherKind)
{
    QIfPtr<FakeMsgSocket> first(new FakeMsgSocket);
    QIfPtr<FakeMsgSocket> second(new FakeMsgSocket);
    QKolsLogin login;
    login.setup(first.get(), QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), 0, nullptr);
    login.setup(second.get(), QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), 0, nullptr);
    login.sendLogin();
    EXPECT_TRUE(first->frames.isEmpty());
    EXPECT_EQ(second->frames.size(), 1);
    login.setup(static_cast<IfCmdSocket*>(nullptr), QStringLiteral("h"), QStringLiteral("u"),
        QStringLiteral("p"), 0, nullptr);
    EXPECT_FALSE(login.hasPendingSocket());
    login.sendLogin();
    EXPECT_EQ(second->frames.size(), 1);
}

#include "qcoreutils.h"

#include "fakeuser.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>

namespace {

// A user object of some other kind: it has no display values.
class OpaqueUser : public QRefCounted<IfUnknownObject>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUnknownObject, IfUnknownInterface>(this, iid, out))
            return false;
        addRef();
        return true;
    }
};

TEST(CoreUtilsIds, WellKnownIdentifiers)
{
    EXPECT_TRUE(isLocalDeviceId(QStringLiteral("hux")));
    EXPECT_FALSE(isLocalDeviceId(QStringLiteral("HUX")));
    EXPECT_FALSE(isLocalDeviceId(QString()));
    EXPECT_TRUE(isCentralServerId(QStringLiteral("centralServer")));
    EXPECT_FALSE(isCentralServerId(QStringLiteral("centralserver")));
}

TEST(CoreUtilsIds, SimpleLoginName)
{
    const QString at = QStringLiteral("@");
    EXPECT_TRUE(isSimpleLoginName(at + QString(28, QLatin1Char('x'))));
    EXPECT_FALSE(isSimpleLoginName(at + QString(27, QLatin1Char('x'))));
    EXPECT_FALSE(isSimpleLoginName(at + QString(29, QLatin1Char('x'))));
    EXPECT_FALSE(isSimpleLoginName(QString(29, QLatin1Char('x'))));
    EXPECT_FALSE(isSimpleLoginName(QString()));
}

TEST(CoreUtilsIds, DataFolderName)
{
    const struct
    {
        const char* id;
        const char* folder;
    } cases[] = { { "hux", "HUXData" }, { "centralServer", "VANTORData" }, { "kols2", "KOLS2Data" },
        { "", "Data" }, { "../etc", ".._ETCData" }, { "a\\b:c*d", "A_B_C_DData" },
        { "subdevice.cam1.hux", "SUBDEVICE.CAM1.HUXData" } };
    for (const auto& c : cases)
        EXPECT_EQ(dataFolderName(QLatin1String(c.id)), QLatin1String(c.folder)) << c.id;
}

TEST(CoreUtilsNames, UniqueNames)
{
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    const QString plain = createUniqueName(QString());
    EXPECT_EQ(plain.size(), 33);
    EXPECT_TRUE(plain.startsWith(QLatin1Char('_')));
    EXPECT_TRUE(hex.match(plain.mid(1)).hasMatch()) << plain.toStdString();

    const QString named = createUniqueName(QStringLiteral("layout"));
    EXPECT_TRUE(named.startsWith(QStringLiteral("layout")));
    EXPECT_TRUE(hex.match(named.mid(6)).hasMatch()) << named.toStdString();
    EXPECT_NE(createUniqueName(QStringLiteral("layout")), named);
}

TEST(CoreUtilsTexts, AddressSuffix)
{
    const struct
    {
        const char* address;
        const char* suffix;
    } cases[] = { { "", "" }, { "10.1.2.3", "@10.1.2.3" }, { "::ffff:10.1.2.3", "@10.1.2.3" },
        { "::FFFF:10.1.2.3", "@10.1.2.3" }, { "::1", "@::1" }, { "fe80::1::ffff:1", "@fe80::1::ffff:1" } };
    for (const auto& c : cases)
        EXPECT_EQ(addressSuffix(QLatin1String(c.address)), QLatin1String(c.suffix)) << c.address;
}

TEST(CoreUtilsTexts, UserDisplayName)
{
    FakeUser user(QStringLiteral("jkowal"), QString::fromUtf8("Jan Kowalski"));
    EXPECT_EQ(userDisplayName(nullptr, QString()), QStringLiteral("Local System"));
    EXPECT_EQ(userDisplayName(nullptr, QStringLiteral("10.1.2.3")), QStringLiteral("@10.1.2.3"));
    EXPECT_EQ(userDisplayName(&user, QStringLiteral("::ffff:10.1.2.3")),
        QStringLiteral("Jan Kowalski(jkowal)@10.1.2.3"));
    EXPECT_EQ(userDisplayName(&user, QString()), QStringLiteral("Jan Kowalski(jkowal)"));
    FakeUser unnamed { QString(), QString() };
    EXPECT_EQ(userDisplayName(&unnamed, QString()), QStringLiteral("()"));
}

TEST(CoreUtilsTexts, MessageUserName)
{
    EXPECT_TRUE(messageUserName(nullptr).isEmpty());

    auto local = createTestMessage<QTestPing>();
    EXPECT_EQ(messageUserName(local.get()), QStringLiteral("Local System"));

    QIfPtr<FakeUser> user(new FakeUser(QStringLiteral("op"), QStringLiteral("Operator")));
    auto remote = createTestMessage<QTestPing>();
    ASSERT_TRUE(remote->setUser(user.get()));
    ASSERT_TRUE(remote->setAddress(QStringLiteral("::ffff:192.0.2.7")));
    EXPECT_EQ(messageUserName(remote.get()), QStringLiteral("Operator(op)@192.0.2.7"));
    // The lookup's reference is given back.
    const int refs = user->refCount();
    messageUserName(remote.get());
    EXPECT_EQ(user->refCount(), refs);

    QIfPtr<OpaqueUser> opaque(new OpaqueUser);
    auto other = createTestMessage<QTestPing>();
    ASSERT_TRUE(other->setUser(opaque.get()));
    ASSERT_TRUE(other->setAddress(QStringLiteral("192.0.2.8")));
    EXPECT_EQ(messageUserName(other.get()), QStringLiteral("@192.0.2.8"));
}

TEST(CoreUtilsTexts, NameWithAddressAndPairs)
{
    EXPECT_EQ(nameWithAddress(QStringLiteral("cam"), QStringLiteral("::ffff:1.2.3.4")),
        QStringLiteral("(cam)@1.2.3.4"));
    EXPECT_EQ(nameWithAddress(QStringLiteral("cam"), QString()), QStringLiteral("(cam)"));

    const QStringPairList pairs = { { QStringLiteral("a"), QStringLiteral("1") },
        { QStringLiteral("b"), QStringLiteral("2") }, { QStringLiteral("a"), QStringLiteral("3") } };
    EXPECT_EQ(findPairValue(QStringLiteral("a"), pairs), QStringLiteral("1"));
    EXPECT_EQ(findPairValue(QStringLiteral("b"), pairs), QStringLiteral("2"));
    EXPECT_TRUE(findPairValue(QStringLiteral("A"), pairs).isEmpty());
    EXPECT_TRUE(findPairValue(QStringLiteral("a"), {}).isEmpty());
}

class TableTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        const QString key = QLatin1String(context) + QLatin1Char('|') + QString::fromUtf8(source);
        if (key == QLatin1String("Ctx|Hello"))
            return QStringLiteral("Hallo");
        if (key == QLatin1String("QObject|Door open"))
            return QStringLiteral("Tür offen");
        if (key == QString::fromUtf8("Ctx|Zoom ±"))
            return QString::fromUtf8("Zoom ±");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

class CoreUtilsTranslation : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QCoreApplication::installTranslator(&m_translator)); }
    void TearDown() override { QCoreApplication::removeTranslator(&m_translator); }
    TableTranslator m_translator;
};

TEST_F(CoreUtilsTranslation, TranslatesOrKeepsTheText)
{
    EXPECT_EQ(translateText("Ctx", QStringLiteral("Hello")), QStringLiteral("Hallo"));
    EXPECT_EQ(translateText("Other", QStringLiteral("Hello")), QStringLiteral("Hello"));
    EXPECT_EQ(translateText("Ctx", QString::fromUtf8("Zoom ±")), QString::fromUtf8("Zoom ±"));
    EXPECT_EQ(translateText(nullptr, QStringLiteral("Hello")), QStringLiteral("Hello"));
    EXPECT_EQ(translateObjectText(QStringLiteral("Door open")), QString::fromUtf8("Tür offen"));
    EXPECT_EQ(translateObjectText(QStringLiteral("Hello")), QStringLiteral("Hello"));
}

class LockFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& relative)
    {
        const QString full = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        return full;
    }
    static bool write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // The lock text QLockFile writes for this process, with the process id replaced.
    QByteArray lockTextFor(qint64 pid)
    {
        const QString probe = path(QStringLiteral("probe/probe.lock"));
        QLockFile lock(probe);
        EXPECT_TRUE(lock.tryLock(0));
        QFile f(probe);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        lock.unlock();
        const int end = text.indexOf('\n');
        return QByteArray::number(pid) + text.mid(end);
    }
    static qint64 endedProcessId()
    {
        QProcess child;
        child.start(QStringLiteral("true"), QStringList());
        if (!child.waitForStarted(10000))
            return 0;
        const qint64 pid = child.processId();
        child.waitForFinished(10000);
        return pid;
    }

    QTemporaryDir m_dir;
};

TEST_F(LockFilesTest, RemovesOnlyStaleLocks)
{
    const qint64 ended = endedProcessId();
    ASSERT_GT(ended, 0);
    const QString staleTop = path(QStringLiteral("core.ini.lock"));
    const QString staleDeep = path(QStringLiteral("a/b/views.xml.lock"));
    ASSERT_TRUE(write(staleTop, lockTextFor(ended)));
    ASSERT_TRUE(write(staleDeep, lockTextFor(ended)));

    // Held right now by this process.
    const QString heldPath = path(QStringLiteral("a/held.lock"));
    QLockFile held(heldPath);
    ASSERT_TRUE(held.tryLock(0));
    // Written by a live process long ago and not locked natively: old, but not stale.
    const QString oldLive = path(QStringLiteral("old-live.lock"));
    ASSERT_TRUE(write(oldLive, lockTextFor(QCoreApplication::applicationPid())));
    QFile oldFile(oldLive);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        oldFile.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    oldFile.close();
    // Not a lock file of ours: its owner cannot be told.
    const QString foreign = path(QStringLiteral("foreign.lock"));
    ASSERT_TRUE(write(foreign, QByteArray()));
    // Other files and a folder that only looks like a lock.
    const QString other = path(QStringLiteral("core.ini"));
    ASSERT_TRUE(write(other, QByteArray("[CORE]\n")));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("dir.lock"))));

    EXPECT_EQ(removeLockFiles(m_dir.path()), 2);
    EXPECT_FALSE(QFile::exists(staleTop));
    EXPECT_FALSE(QFile::exists(staleDeep));
    EXPECT_TRUE(QFile::exists(heldPath));
    EXPECT_TRUE(QFile::exists(oldLive));
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("dir.lock"))).isDir());
    EXPECT_TRUE(held.isLocked());
}

TEST_F(LockFilesTest, MissingOrEmptyFolderIsHarmless)
{
    EXPECT_EQ(removeLockFiles(QString()), 0);
    EXPECT_EQ(removeLockFiles(m_dir.filePath(QStringLiteral("missing"))), 0);
}

} // namespace

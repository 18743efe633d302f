// The token layer without a KDC: exceptions, token blocks, packages, the PAC reader and the server
// context's guards.
#include "sspiclient.h"
#include "sspiexception.h"
#include "sspipac.h"
#include "sspipackage.h"
#include "sspiserver.h"
#include "wsspi.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

using wsspi::SspiException;
using wsspi::SspiPackage;

namespace {

TEST(SspiException, CategoryTextsAndClamping)
{
    struct Case
    {
        int category;
        int stored;
        const char* text;
    };
    const Case cases[] = {
        { 0, 0, "ErrorSuccess: no errors" },
        { 1, 1, "ErrorNotInitialized: SspiInitialize() was not called" },
        { 2, 2, "ErrorNoLibrary: provider dll was not found" },
        { 5, 5, "ErrorNoSecurityInterface: failed to setup security interface" },
        { 8, 8, "ErrorNullPointer: an invalid null pointer was passed" },
        { 9, 9, "ErrorAuthFailed: authentication failed" },
        { 11, 11, "ErrorRevertToSelfFailed: failed to revert to original security context" },
        { 12, 12, "ErrorInvalidArrayIndex: array index was out of bounds" },
        { 13, 13, "ErrorUnknown: unknown error" },
        { 14, 13, "ErrorUnknown: unknown error" },
        { 1000, 13, "ErrorUnknown: unknown error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        const SspiException e(QStringLiteral("src\\SspiClient"), 7, c.category, 0, QStringLiteral("why"));
        EXPECT_EQ(e.category(), c.stored);
        EXPECT_EQ(SspiException::categoryText(e.category()), QLatin1String(c.text));
        EXPECT_TRUE(e.text().contains(QLatin1String(c.text)));
    }
}

TEST(SspiException, TextLayout)
{
    const SspiException e(QStringLiteral("src\\SspiServer"), 166, SspiException::ErrorAuthFailed, 0x000d0000,
        QStringLiteral("Unspecified GSS failure"));
    EXPECT_EQ(e.text(),
        QStringLiteral("src\\SspiServer(166):\nErrorAuthFailed: authentication failed\n"
                       "Sspi Error Code: d0000\n\tUnspecified GSS failure\n"));
    EXPECT_STREQ(e.what(), e.text().toUtf8().constData());
    EXPECT_EQ(e.file(), QStringLiteral("src\\SspiServer"));
    EXPECT_EQ(e.line(), 166);
    EXPECT_EQ(e.status(), 0x000d0000);
}

TEST(SspiTokenBlock, RoundTripAndMalformedBlocks)
{
    const QByteArray block = wsspi::makeTokenBlock("abc");
    ASSERT_EQ(block.size(), 7);
    EXPECT_EQ(qFromLittleEndian<quint32>(block.constData()), 3u);
    QByteArray bytes("stale");
    EXPECT_TRUE(wsspi::readTokenBlock(block, &bytes));
    EXPECT_EQ(bytes, QByteArray("abc"));
    EXPECT_TRUE(wsspi::readTokenBlock(wsspi::makeTokenBlock(QByteArray()), &bytes));
    EXPECT_TRUE(bytes.isEmpty());

    QByteArray longer = block;
    longer[0] = 4;
    QByteArray shorter = block;
    shorter[0] = 2;
    QByteArray huge = block;
    qToLittleEndian<quint32>(0xffffffffu, huge.data());
    struct Case
    {
        const char* what;
        QByteArray block;
    };
    const Case cases[] = {
        { "empty", QByteArray() },
        { "truncated length prefix", QByteArray("\x03\x00\x00", 3) },
        { "prefix beyond the bytes", longer },
        { "bytes beyond the prefix", shorter },
        { "hostile prefix", huge },
        { "above the cap", wsspi::makeTokenBlock(QByteArray(int(wsspi::kMaxTokenSize) + 1, 'x')) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes = "stale";
        EXPECT_FALSE(wsspi::readTokenBlock(c.block, &bytes));
        EXPECT_TRUE(bytes.isEmpty());
    }
    EXPECT_TRUE(
        wsspi::readTokenBlock(wsspi::makeTokenBlock(QByteArray(int(wsspi::kMaxTokenSize), 'x')), &bytes));
    EXPECT_FALSE(wsspi::readTokenBlock(block, nullptr));
}

TEST(SspiProvider, MissingLibraryAndSingleLoad)
{
    try {
        wsspi::loadProvider("libhux-no-such-provider.so.0");
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorNoLibrary);
        EXPECT_EQ(e.file(), QStringLiteral("src\\wsspi"));
        EXPECT_EQ(e.line(), 39);
        EXPECT_FALSE(e.text().isEmpty());
    }
    try {
        wsspi::loadProvider("libc.so.6"); // a library, but no security interface
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorNoSecurityInterface);
        EXPECT_EQ(e.line(), 51);
    }

    const SspiPackage first(QStringLiteral("Kerberos"));
    const int loads = wsspi::providerLoadCount();
    EXPECT_EQ(loads, 1);
    const SspiPackage second(QStringLiteral("Kerberos"));
    EXPECT_EQ(wsspi::providerLoadCount(), loads);
    EXPECT_TRUE(wsspi::isInitialized());
}

TEST(SspiPackage, NamesAndInvalidPackages)
{
    for (const char* name : { "Kerberos", "kerberos", "Negotiate", "NTLM", "ntlm" }) {
        SCOPED_TRACE(name);
        const SspiPackage p { QLatin1String(name) };
        EXPECT_TRUE(p.isValid());
        EXPECT_EQ(p.info().name.compare(QLatin1String(name), Qt::CaseInsensitive), 0);
        EXPECT_EQ(p.info().maxToken, wsspi::kMaxTokenSize);
        const SspiPackage copy = p;
        EXPECT_TRUE(wsspi::sameOid(copy.mech(), p.mech()));
    }
    try {
        SspiPackage bogus(QStringLiteral("Digest"));
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorNoPackage);
        EXPECT_EQ(e.line(), 40);
    }

    const SspiPackage invalid { QString() };
    EXPECT_FALSE(invalid.isValid());
    EXPECT_EQ(invalid.mech(), GSS_C_NO_OID);
    try {
        invalid.info();
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.line(), 142);
    }
    try {
        wsspi::SspiServer server(invalid);
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorNoPackage);
        EXPECT_EQ(e.line(), 106);
    }
    EXPECT_THROW(wsspi::SspiClient client(invalid), SspiException);
}

TEST(SspiServer, GuardsBeforeAnyLogin)
{
    wsspi::SspiServer server { SspiPackage(QStringLiteral("Kerberos")) };
    EXPECT_EQ(server.status(), wsspi::StatusContinue);
    // The identity is not there to read before a login succeeded and while not impersonating.
    EXPECT_THROW(server.userName(), SspiException);
    try {
        server.impersonate();
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorImpersonationFailed);
    }
    try {
        server.revert();
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorRevertToSelfFailed);
    }
    // No token: refused before the provider is asked (no credentials are acquired for it).
    try {
        server.accept(QByteArray());
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorNullPointer);
        EXPECT_EQ(e.line(), 102);
    }
    EXPECT_EQ(server.status(), wsspi::StatusError);
}

TEST(SspiClient, NoServerTokenAfterTheFirstStep)
{
    wsspi::SspiClient client { SspiPackage(QStringLiteral("Kerberos")), QStringLiteral("svc@HUX.TEST") };
    EXPECT_EQ(client.status(), wsspi::StatusContinue);
    EXPECT_EQ(client.targetName(), QStringLiteral("svc@HUX.TEST"));
    try {
        client.nextToken(QByteArray("\x01", 1));
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorInvalidArrayIndex);
    }
    EXPECT_EQ(client.status(), wsspi::StatusRefused);
    EXPECT_THROW(client.nextToken(), SspiException);
    client.restart();
    EXPECT_EQ(client.status(), wsspi::StatusContinue);
}

// A logon-information buffer built the way the KDC serialises it.
class PacBuilder
{
public:
    void u8(quint8 v) { m_data.append(char(v)); }
    void u16(quint16 v)
    {
        align(2);
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
    }
    void u32(quint32 v)
    {
        align(4);
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
    }
    void zeros(int n) { m_data.append(QByteArray(n, '\0')); }
    void align(int to)
    {
        while (m_data.size() % to)
            m_data.append('\0');
    }
    void sid(const QVector<quint32>& subs)
    {
        u32(quint32(subs.size()));
        u8(1);
        u8(quint8(subs.size()));
        for (quint8 a : { 0, 0, 0, 0, 0, 5 })
            u8(a);
        for (quint32 s : subs)
            u32(s);
    }
    void string(const QString& s)
    {
        u32(quint32(s.size()));
        u32(0);
        u32(quint32(s.size()));
        for (QChar c : s)
            u16(c.unicode());
        align(4);
    }
    QByteArray m_data;
};

struct PacGroups
{
    QVector<QPair<quint32, quint32>> groups; // RID, attributes
    QVector<QPair<QVector<quint32>, quint32>> extra;
    bool resource = false;
};

QByteArray buildLogonInfo(const PacGroups& g)
{
    PacBuilder b;
    b.u8(1);
    b.u8(0x10);
    b.u16(8);
    b.u32(0xcccccccc);
    b.u32(0); // object length (not checked)
    b.u32(0);
    b.u32(0x20000); // top-level referent
    b.zeros(48);
    quint32 ref = 0x20004;
    // Effective name present, the other five strings absent.
    b.u16(10);
    b.u16(10);
    b.u32(ref++);
    for (int i = 0; i < 5; ++i) {
        b.u16(0);
        b.u16(0);
        b.u32(0);
    }
    b.u16(1);
    b.u16(0);
    b.u32(1104);
    b.u32(513);
    b.u32(quint32(g.groups.size()));
    b.u32(g.groups.isEmpty() ? 0 : ref++);
    b.u32(g.resource ? 0x200 : 0);
    b.zeros(16);
    b.u16(0); // logon server absent
    b.u16(0);
    b.u32(0);
    b.u16(6); // logon domain name present
    b.u16(6);
    b.u32(ref++);
    b.u32(ref++); // domain SID
    b.zeros(8 + 4 + 4 + 8 + 8 + 4 + 4);
    b.u32(quint32(g.extra.size()));
    b.u32(g.extra.isEmpty() ? 0 : ref++);
    b.u32(g.resource ? ref++ : 0);
    b.u32(g.resource ? 1 : 0);
    b.u32(g.resource ? ref++ : 0);
    // Deferred data.
    b.string(QStringLiteral("alice"));
    if (!g.groups.isEmpty()) {
        b.u32(quint32(g.groups.size()));
        for (const auto& group : g.groups) {
            b.u32(group.first);
            b.u32(group.second);
        }
    }
    b.string(QStringLiteral("HUX"));
    b.sid({ 21, 1, 2, 3 });
    if (!g.extra.isEmpty()) {
        b.u32(quint32(g.extra.size()));
        for (const auto& e : g.extra) {
            b.u32(ref++);
            b.u32(e.second);
        }
        for (const auto& e : g.extra)
            b.sid(e.first);
    }
    if (g.resource) {
        b.sid({ 21, 9, 9, 9 });
        b.u32(1);
        b.u32(1200);
        b.u32(7);
    }
    return b.m_data;
}

TEST(SspiPac, GroupSidsOfLogonInformation)
{
    PacGroups g;
    g.groups = { { 513, 7 }, { 1200, 0x10 | 0x4 }, { 1300, 0x1 }, { 1400, 0x4 } };
    g.extra = { { { 21, 5, 6, 7, 8 }, 7 }, { { 32, 544 }, 0x10 | 0x7 } };
    g.resource = true;
    QStringList sids;
    ASSERT_TRUE(wsspi::pacLogonInfoGroupSids(buildLogonInfo(g), &sids));
    // Enabled and not deny-only, in token order.
    EXPECT_EQ(sids,
        QStringList({ QStringLiteral("S-1-5-21-1-2-3-513"), QStringLiteral("S-1-5-21-1-2-3-1400"),
            QStringLiteral("S-1-5-21-5-6-7-8"), QStringLiteral("S-1-5-21-9-9-9-1200") }));

    ASSERT_TRUE(wsspi::pacLogonInfoGroupSids(buildLogonInfo(PacGroups()), &sids));
    EXPECT_TRUE(sids.isEmpty());
}

TEST(SspiPac, MalformedBuffersGiveNoGroups)
{
    PacGroups g;
    g.groups = { { 513, 7 } };
    g.extra = { { { 21, 5, 6, 7, 8 }, 7 } };
    const QByteArray good = buildLogonInfo(g);
    QStringList sids;
    ASSERT_TRUE(wsspi::pacLogonInfoGroupSids(good, &sids));
    // Every cut of the buffer is refused, never read past.
    for (int size = 0; size < good.size(); ++size) {
        sids = QStringList { QStringLiteral("stale") };
        EXPECT_FALSE(wsspi::pacLogonInfoGroupSids(good.left(size), &sids)) << size;
        EXPECT_TRUE(sids.isEmpty());
    }
    QByteArray bigEndian = good;
    bigEndian[1] = 0x00;
    EXPECT_FALSE(wsspi::pacLogonInfoGroupSids(bigEndian, &sids));
    // A group count that disagrees with its array.
    QByteArray wrongCount = good;
    const int groupCountAt = 16 + 4 + 48 + 48 + 12;
    qToLittleEndian<quint32>(0x7fffffff, wrongCount.data() + groupCountAt);
    EXPECT_FALSE(wsspi::pacLogonInfoGroupSids(wrongCount, &sids));
    EXPECT_FALSE(wsspi::pacLogonInfoGroupSids(good, nullptr));
}

TEST(SspiPac, SidText)
{
    EXPECT_EQ(wsspi::sidText(QByteArray("\x01\x01\x00\x00\x00\x00\x00\x05\x12\x00\x00\x00", 12)),
        QStringLiteral("S-1-5-18"));
    EXPECT_EQ(wsspi::sidText(QByteArray("\x01\x00\x01\x02\x03\x04\x05\x06", 8)),
        QStringLiteral("S-1-0x010203040506"));
    EXPECT_TRUE(wsspi::sidText(QByteArray("\x01\x02\x00\x00\x00\x00\x00\x05\x12\x00\x00\x00", 12)).isEmpty());
    EXPECT_TRUE(wsspi::sidText(QByteArray()).isEmpty());
}

} // namespace

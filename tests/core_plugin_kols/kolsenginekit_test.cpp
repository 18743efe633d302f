// The Kols engine kit's own contract (tests/support/kolsenginekit.h): a login brings the kit's
// device online under the recorder's name; a refused login and a fake that is not running fail the
// test at once, each with its reason rather than the wait's deadline; the registry answers the test's
// fake channels first, then what the test registered in the engine's registry, then a proxy made on
// lookup, and notes every name asked for.

#include "kolsenginekit.h"

#include <gtest/gtest-spi.h>

#include <functional>

namespace {

// The failures the call reports, caught instead of failing the calling test.
void catchFailures(::testing::TestPartResultArray* failures, const std::function<void()>& call)
{
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, failures);
    call();
}

std::string messages(const ::testing::TestPartResultArray& failures)
{
    std::string all;
    for (int k = 0; k < failures.size(); ++k)
        all += std::string(failures.GetTestPartResult(k).message()) + "\n";
    return all;
}

using KolsEngineKitTest = KolsEngineKit;

} // namespace

TEST_F(KolsEngineKitTest, ALoginBringsTheDeviceOnlineUnderTheRecordersName)
{
    ASSERT_NO_FATAL_FAILURE(startFake());
    ASSERT_NO_FATAL_FAILURE(wireEngine());
    addLiveCameras();
    ASSERT_NO_FATAL_FAILURE(login(loginReply(0x5, 0, QStringLiteral("Depot"))));
    EXPECT_TRUE(isConnected());
    EXPECT_TRUE(fake.waitFor([&] { return device->isOnline() && device->name() == QLatin1String("Depot"); }))
        << device->name().toStdString();
    EXPECT_TRUE(device->inMask(QStringLiteral("video"), 2, 1, -1));
    EXPECT_FALSE(device->inMask(QStringLiteral("video"), 1, 1, -1));
}

// Each way a login fails ends the call with one fatal failure that names it, without a connection
// that went on logging in.
TEST_F(KolsEngineKitTest, AFailedLoginFailsTheTestAtOnceWithItsReason)
{
    struct Case
    {
        const char* what;
        // The fake's login before the kit opens its connection; null: the kit's login, no fake.
        const char* password;
        int result;
        const char* reason;
    };
    // The fake that did not start comes first: the kit's fake starts once, for the others.
    const Case cases[] = {
        { "no fake", nullptr, 0, "the fake recorder is not running" },
        { "another password", "other", 0, "the fake recorder refused the login: " },
        { "the recorder's refusal", "secret", 7, "the fake recorder refused the login: Access denied" },
    };
    ASSERT_NO_FATAL_FAILURE(wireEngine());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.password && fake.port() == 0)
            ASSERT_NO_FATAL_FAILURE(startFake());
        ::testing::TestPartResultArray failures;
        catchFailures(&failures, [&] {
            if (c.password) {
                fake.configure(QStringLiteral("operator"), QLatin1String(c.password), c.result, loginReply(0x1));
                openLoggedIn();
            } else {
                login(loginReply(0x1));
            }
        });
        ASSERT_EQ(failures.size(), 1) << messages(failures);
        EXPECT_TRUE(failures.GetTestPartResult(0).fatally_failed());
        EXPECT_NE(messages(failures).find(c.reason), std::string::npos) << messages(failures);
        EXPECT_FALSE(isConnected());
        connection.reset();
    }
}

// Where each name is answered from, in the kit registry's order, and the names it noted.
TEST(KolsKitRegistry, HeldChannelsThenTheEnginesRegistryThenAProxyMadeOnLookup)
{
    KolsKitRegistry objects;
    objects.fallback.setCreateOnLookup(true);
    const QIfPtr<FakeVideoChannel> held = FakeVideoChannel::create();
    const QIfPtr<FakeVideoChannel> registered = FakeVideoChannel::create();
    const QIfPtr<FakeVideoChannel> shadowed = FakeVideoChannel::create();
    const QIfPtr<FakeAudioChannel> audio = FakeAudioChannel::create();
    objects.channels.insert(QStringLiteral("video.held"), held);
    objects.audio.insert(QStringLiteral("audio.held"), audio);
    ASSERT_TRUE(objects.core.registerObject(QStringLiteral("video.registered"), static_cast<IfVideoChannel*>(registered.get())));
    // A held channel wins over the engine's registry.
    objects.channels.insert(QStringLiteral("video.both"), held);
    ASSERT_TRUE(objects.core.registerObject(QStringLiteral("video.both"), static_cast<IfVideoChannel*>(shadowed.get())));

    struct Case
    {
        const char* name;
        IfUnknownInterface* expected; // null: a proxy made on lookup
    };
    const Case cases[] = {
        { "video.held", static_cast<IfVideoChannel*>(held.get()) },
        { "audio.held", static_cast<IfAudioChannel*>(audio.get()) },
        { "video.registered", static_cast<IfVideoChannel*>(registered.get()) },
        { "video.both", static_cast<IfVideoChannel*>(held.get()) },
        { "object.other", nullptr },
    };
    QStringList asked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        asked << name;
        if (!c.expected) {
            IfObjectProxy* proxy = nullptr;
            ASSERT_TRUE(objects.object(name, &proxy));
            const QIfPtr<IfObjectProxy> adopted = QIfPtr<IfObjectProxy>::adopt(proxy);
            EXPECT_TRUE(objects.fallback.proxy(name));
            continue;
        }
        EXPECT_FALSE(objects.fallback.proxy(name)) << "no proxy made for an object the kit answers";
        if (name.startsWith(QLatin1String("audio"))) {
            IfAudioChannel* found = nullptr;
            ASSERT_TRUE(objects.object(name, &found));
            const QIfPtr<IfAudioChannel> adopted = QIfPtr<IfAudioChannel>::adopt(found);
            EXPECT_EQ(static_cast<IfUnknownInterface*>(found), c.expected);
        } else {
            IfVideoChannel* found = nullptr;
            ASSERT_TRUE(objects.object(name, &found));
            const QIfPtr<IfVideoChannel> adopted = QIfPtr<IfVideoChannel>::adopt(found);
            EXPECT_EQ(static_cast<IfUnknownInterface*>(found), c.expected);
        }
        EXPECT_FALSE(objects.fallback.proxy(name));
    }
    EXPECT_EQ(objects.lookups(), asked);
    objects.clearLookups();
    EXPECT_TRUE(objects.lookups().isEmpty());
}

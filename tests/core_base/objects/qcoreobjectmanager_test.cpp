#include "objects/qcoreobjectmanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"

#include <gtest/gtest.h>

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A plain registry object that may run a hook when it dies and notes the stages it hears.
class Probe : public QRefCounted<IfObjectStage>
{
public:
    explicit Probe(std::function<void()> onDelete = {}, bool staged = true)
        : m_onDelete(std::move(onDelete))
        , m_staged(staged)
    {
    }
    ~Probe() override
    {
        if (m_onDelete)
            m_onDelete();
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        const bool found = m_staged ? qLookupInterface<IfObjectStage, IfUnknownObject>(this, iid, out)
                                    : qLookupInterface<IfUnknownObject>(this, iid, out);
        if (found)
            addRef();
        return found;
    }
    void setStage(int stage) override { stages.push_back(stage); }
    std::vector<int> stages;

private:
    std::function<void()> m_onDelete;
    const bool m_staged;
};

// A factory that makes Probes (or refuses) and notes the names it was asked for.
class ProbeFactory : public QRefCounted<IfObjectFactory>
{
public:
    explicit ProbeFactory(bool refuse = false)
        : m_refuse(refuse)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfObjectFactory, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool create(const QString& name, IfUnknownObject** out) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_asked << name;
        }
        if (m_refuse || !out)
            return false;
        Probe* probe = new Probe({}, false);
        probe->addRef();
        *out = probe;
        return true;
    }
    QStringList asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    const bool m_refuse;
    mutable QMutex m_mutex;
    QStringList m_asked;
};

IfUnknownObject* find(QCoreObjectManager& registry, const QString& name)
{
    IfUnknownObject* out = nullptr;
    if (!registry.object(name, &out))
        return nullptr;
    out->release(); // the registry keeps it alive
    return out;
}

TEST(QCoreObjectManager, RegisteringTwiceKeepsTheFirstObject)
{
    QCoreObjectManager registry;
    QIfPtr<Probe> first(new Probe), second(new Probe);
    EXPECT_TRUE(registry.registerObject("object.dvrs", first.get()));
    EXPECT_FALSE(registry.registerObject("object.dvrs", second.get()));
    EXPECT_EQ(find(registry, "object.dvrs"), first.get());
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_EQ(registry.names(), QStringList { "object.dvrs" });
}

TEST(QCoreObjectManager, NamesAreCheckedCharacterByCharacter)
{
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        { "object.dvrs", true },
        { "object..dvrs", true },
        { "object_local.archive2", true },
        { ".leading.and.trailing.", true },
        { "video..live..0..hux..2", true },
        { "object-dvrs", false },
        { "object dvrs", false },
        { "", false },
        { "objekt.\xc3\xa4", false },
        { "object/dvrs", false },
    };
    QCoreObjectManager registry;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QIfPtr<Probe> probe(new Probe);
        EXPECT_EQ(registry.registerObject(QString::fromUtf8(c.name), probe.get()), c.accepted);
        EXPECT_EQ(registry.contains(QString::fromUtf8(c.name)), c.accepted);
    }
    QAssertCapture capture;
    EXPECT_FALSE(registry.registerObject("object.null", nullptr));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(object)"));
}

TEST(QCoreObjectManager, FactoriesMakeObjectsByPrefixWalk)
{
    QCoreObjectManager registry;
    QIfPtr<ProbeFactory> video(new ProbeFactory);
    ASSERT_TRUE(registry.registerObject("video", video.get()));

    IfUnknownObject* made = find(registry, "video.live.cam1");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(registry.contains("video.live.cam1"));
    EXPECT_EQ(find(registry, "video.live.cam1"), made);
    EXPECT_EQ(video->asked(), QStringList { "video.live.cam1" });
    // Only the registry holds the new object.
    EXPECT_EQ(made->refCount(), 1);

    // A name without "." consults nobody.
    EXPECT_EQ(find(registry, "videolive"), nullptr);
    EXPECT_EQ(video->asked().size(), 1);
    // A registered object without the asked interface answers false.
    void* stage = nullptr;
    EXPECT_FALSE(registry.object("video.live.cam1", IfObjectStage::IID, &stage));
    EXPECT_EQ(stage, nullptr);
}

TEST(QCoreObjectManager, ARefusingFactoryLetsTheShorterPrefixTry)
{
    QCoreObjectManager registry;
    QIfPtr<ProbeFactory> general(new ProbeFactory), refusing(new ProbeFactory(true));
    ASSERT_TRUE(registry.registerObject("video", general.get()));
    ASSERT_TRUE(registry.registerObject("video.live", refusing.get()));
    // "video.live.0" is a plain object, not a factory: it is passed over.
    QIfPtr<Probe> plain(new Probe);
    ASSERT_TRUE(registry.registerObject("video.live.0", plain.get()));

    EXPECT_NE(find(registry, "video.live.0.hux"), nullptr);
    EXPECT_EQ(refusing->asked(), QStringList { "video.live.0.hux" });
    EXPECT_EQ(general->asked(), QStringList { "video.live.0.hux" });

    QCoreObjectManager empty;
    IfUnknownObject* out = nullptr;
    EXPECT_FALSE(empty.object("object.none", &out));
    EXPECT_EQ(out, nullptr);
}

TEST(QCoreObjectManager, ObjectFactoryMakesProxiesOfTheFullName)
{
    FakeApp app;
    QCoreObjectManager registry;
    QIfPtr<QObjectFactory<QObjectProxy>> factory(new QObjectFactory<QObjectProxy>(&app));
    ASSERT_TRUE(registry.registerObject("object", factory.get()));
    IfObjectProxy* proxy = nullptr;
    ASSERT_TRUE(registry.object("object.archive.local.status", &proxy));
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
    EXPECT_EQ(static_cast<QObjectProxy*>(proxy)->objectName(), QStringLiteral("object.archive.local.status"));
    EXPECT_EQ(proxy->refCount(), 2);
}

TEST(QCoreObjectManager, CleanupAfterSaveAndExitDropsWhatNobodyHolds)
{
    for (const bool viaExit : { false, true }) {
        SCOPED_TRACE(viaExit ? "exit" : "save");
        std::atomic<int> deleted { 0 };
        QCoreObjectManager registry;
        QIfPtr<ProbeFactory> factory(new ProbeFactory);
        ASSERT_TRUE(registry.registerObject("object", factory.get()));
        factory.reset(); // only the registry holds the factory now
        {
            Probe* idle = new Probe([&] { ++deleted; });
            idle->addRef();
            ASSERT_TRUE(registry.registerObject("object.idle", idle));
            idle->release();
        }
        QIfPtr<Probe> held(new Probe([&] { ++deleted; }));
        ASSERT_TRUE(registry.registerObject("object.held", held.get()));

        viaExit ? registry.exit() : registry.save();
        EXPECT_EQ(deleted.load(), 1);
        EXPECT_FALSE(registry.contains("object.idle"));
        EXPECT_TRUE(registry.contains("object.held"));
        EXPECT_TRUE(registry.contains("object"));
        EXPECT_EQ(held->refCount(), 2);
        // Other stages keep everything.
        held.reset();
        registry.stop();
        registry.load();
        EXPECT_TRUE(registry.contains("object.held"));
    }
}

// A dying object may reach back into the registry: the clean-up releases it with the lock free.
TEST(QCoreObjectManager, CleanupReleasesObjectsOutsideTheLock)
{
    QCoreObjectManager registry;
    QStringList seen;
    Probe* probe = new Probe([&] { seen = registry.names(); });
    probe->addRef();
    ASSERT_TRUE(registry.registerObject("object.reentrant", probe));
    ASSERT_TRUE(registry.registerObject("object.other", QIfPtr<Probe>(new Probe).get()));
    probe->release();
    registry.save();
    EXPECT_TRUE(seen.isEmpty() || !seen.contains("object.reentrant"));
    EXPECT_FALSE(registry.contains("object.reentrant"));
    EXPECT_FALSE(registry.contains("object.other"));
}

TEST(QCoreObjectManager, StagesReachEveryObjectAndLateObjectsCatchUp)
{
    QCoreObjectManager registry;
    QIfPtr<Probe> early(new Probe);
    ASSERT_TRUE(registry.registerObject("object.early", early.get()));
    EXPECT_EQ(registry.stage(), 0);
    registry.init();
    registry.start();
    registry.load();
    EXPECT_EQ(registry.stage(), int(IfObjectStage::Load));
    EXPECT_EQ(early->stages, (std::vector<int> { 1, 2, 3 }));

    QIfPtr<Probe> whileLoaded(new Probe);
    ASSERT_TRUE(registry.registerObject("object.loaded", whileLoaded.get()));
    EXPECT_EQ(whileLoaded->stages, (std::vector<int> { 1, 2, 3 }));

    registry.save();
    QIfPtr<Probe> afterSave(new Probe);
    ASSERT_TRUE(registry.registerObject("object.saved", afterSave.get()));
    EXPECT_EQ(afterSave->stages, (std::vector<int> { 1, 2 }));

    registry.stop();
    QIfPtr<Probe> afterStop(new Probe);
    ASSERT_TRUE(registry.registerObject("object.stopped", afterStop.get()));
    EXPECT_TRUE(afterStop->stages.empty());
    registry.exit();
    EXPECT_EQ(early->stages, (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(registry.stage(), int(IfObjectStage::Exit));
}

// Racing first lookups of one name all get the object that was registered, never a stray copy.
TEST(QCoreObjectManager, RacingFirstLookupsGetOneObject)
{
    FakeApp app;
    QCoreObjectManager registry;
    ASSERT_TRUE(registry.registerObject(
        "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
    constexpr int Threads = 8;
    constexpr int Names = 50;
    std::vector<std::vector<IfUnknownObject*>> seen(Threads, std::vector<IfUnknownObject*>(Names));
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < Threads) { }
            for (int n = 0; n < Names; ++n) {
                IfObjectProxy* proxy = nullptr;
                if (registry.object(QStringLiteral("object.race%1").arg(n), &proxy)) {
                    seen[size_t(t)][size_t(n)] = proxy;
                    proxy->release();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int n = 0; n < Names; ++n) {
        IfObjectProxy* registered = nullptr;
        ASSERT_TRUE(registry.object(QStringLiteral("object.race%1").arg(n), &registered));
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(registered);
        for (int t = 0; t < Threads; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(n)], static_cast<IfUnknownObject*>(registered)) << n << " " << t;
    }
    EXPECT_EQ(registry.names().size(), Names + 1);
}

} // namespace

// The library loaded the way programs load it: dlopen of libstrongbox.so and its single entry.
#include <dlfcn.h>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include <strongbox/strongbox.h>

#include "base/cobject.h"
#include "fakestrongboxhost.h"
#include "testutil.h"
#include "text.h"

using namespace strongbox;

namespace {

class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_lib = dlopen(STRONGBOX_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        m_entry = reinterpret_cast<IDllBase* (*)()>(dlsym(m_lib, "GetDllIfBase"));
        ASSERT_NE(m_entry, nullptr);
    }
    void TearDown() override
    {
        if (m_lib)
            dlclose(m_lib);
    }
    IArchiveFactory* factory() { return static_cast<IArchiveFactory*>(m_entry()->GetInterface(IID_IArchiveFactory)); }

    void* m_lib = nullptr;
    IDllBase* (*m_entry)() = nullptr;
};

TEST_F(LoadedLibrary, EntryAlwaysGivesTheSameModuleAndFactory)
{
    IDllBase* base = m_entry();
    EXPECT_EQ(base, m_entry());
    EXPECT_EQ(base->Initialize(), 1);
    IArchiveFactory* f = factory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, factory());
    EXPECT_EQ(base->GetInterface(IID_IArchiveStorage), nullptr);
    EXPECT_EQ(archiveos::utf16ToUtf8(base->Name()), "MEDIA ROZOZA/1.0");
    base->Deinitialize();
    EXPECT_EQ(base->GetInterface(IID_IArchiveFactory), f) << "de-initialise leaves the library usable";
}

TEST_F(LoadedLibrary, QueryInterfaceOfModuleAndFactory)
{
    IDllBase* base = m_entry();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(base->QueryInterface(IID_IDllBase, nullptr), E_POINTER);
    EXPECT_EQ(base->QueryInterface(IID_IArchiveStorage, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(base->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, base);
    ASSERT_EQ(base->QueryInterface(IID_IDllLogEx, &out), S_OK);
    auto* logEx = static_cast<IDllLogEx*>(out);
    EXPECT_NE(static_cast<void*>(logEx), static_cast<void*>(base)) << "second interface pointer";
    void* back = nullptr;
    ASSERT_EQ(logEx->QueryInterface(IID_IDllBase, &back), S_OK) << "second interface runs the first's code";
    EXPECT_EQ(back, base);

    IArchiveFactory* f = factory();
    EXPECT_EQ(f->QueryInterface(IID_IArchiveFactory, nullptr), E_POINTER);
    EXPECT_EQ(f->QueryInterface(IID_IDllBase, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(f->QueryInterface(IID_IArchiveFactory, &out), S_OK);
    EXPECT_EQ(out, f);
}

TEST_F(LoadedLibrary, ReleasingStaticObjectsTooOftenDestroysNothing)
{
    IDllBase* base = m_entry();
    IArchiveFactory* f = factory();
    for (int i = 0; i < 5; ++i) {
        base->Release();
        f->Release();
    }
    EXPECT_EQ(m_entry(), base);
    EXPECT_EQ(archiveos::utf16ToUtf8(base->Name()), "MEDIA ROZOZA/1.0");
    void* out = nullptr;
    EXPECT_EQ(f->QueryInterface(IID_IArchiveFactory, &out), S_OK);
}

TEST_F(LoadedLibrary, CreateOfUnknownKindsGivesNull)
{
    FakeSbFrameAllocator allocator;
    IArchiveFactory* f = factory();
    EXPECT_EQ(f->Create(static_cast<IArchiveFactory::ARCHIVE_OBJECT>(8), &allocator), nullptr);
    EXPECT_EQ(f->Create(static_cast<IArchiveFactory::ARCHIVE_OBJECT>(-1), &allocator), nullptr);
    EXPECT_EQ(allocator.allocations.load(), 0);
}

TEST(StrongboxExports, OnlyTheEntryAndTheFactoryAreExported)
{
    auto r = sbtest::run(std::string("nm -D --defined-only -C ") + sbtest::quote(STRONGBOX_SO));
    ASSERT_EQ(r.status, 0);
    std::istringstream in(r.out);
    std::string line;
    int entry = 0, factory = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line.find("GetDllIfBase") != std::string::npos)
            ++entry;
        else if (line.find("CImplArchiveFactory") != std::string::npos)
            ++factory;
        else
            ADD_FAILURE() << "exported: " << line;
    }
    EXPECT_EQ(entry, 1);
    EXPECT_GE(factory, 10) << "constructors, create members and conversions";
}

TEST(StrongboxExports, TheLibraryHasNoUndefinedEngineOrQtSymbols)
{
    auto r = sbtest::run(std::string("nm -D --undefined-only -C ") + sbtest::quote(STRONGBOX_SO) + " | grep -c -E 'Q[A-Z]|If[A-Z][a-z]'");
    EXPECT_EQ(r.out, "0\n") << r.out;
}

// A probe class to check the factory's create steps and the release rules of the object base.
class CountedThing : public TObject<IStringW> {
public:
    explicit CountedThing(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedThing() override { ++*m_destroyed; }
    int32_t SetBytes(const void*, int32_t) noexcept override { return 0; }
    void Set(const char16_t*) noexcept override {}
    const char16_t* Get() noexcept override { return u""; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override
    {
        return answerQuery(static_cast<IStringW*>(this), iid, out, {IID_IUnknown, IID_IStringW});
    }
    int* m_destroyed;
};

TEST(ObjectModel, CreatedObjectHasOneReference)
{
    int destroyed = 0;
    IStringW* s = createObject<CountedThing, IStringW>(new CountedThing(&destroyed), IID_IStringW);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectModel, FailedQueryInCreateEndsTheObject)
{
    int destroyed = 0;
    IStringW* s = createObject<CountedThing, IStringW>(new CountedThing(&destroyed), IID_IArchiveStorage);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectModel, UnownedObjectsSurviveReleaseAndHooksReplaceDestruction)
{
    int destroyed = 0;
    CountedThing embedded(&destroyed);
    embedded.AddRef();
    EXPECT_EQ(embedded.Release(), 0u);
    EXPECT_EQ(destroyed, 0);

    struct Hook : IReleaseHook {
        IUnknown* seen = nullptr;
        void FinalRelease(IUnknown* o) noexcept override { seen = o; }
    } hook;
    auto* owned = new CountedThing(&destroyed);
    owned->m_base.m_owned = 1;
    owned->m_base.m_hook = &hook;
    owned->AddRef();
    owned->Release();
    EXPECT_EQ(hook.seen, static_cast<IUnknown*>(owned));
    EXPECT_EQ(destroyed, 0);
    delete owned;
}

TEST(ObjectModel, OuterObjectTakesReferencesAndQueries)
{
    int destroyed = 0;
    int outerDestroyed = 0;
    CountedThing outer(&outerDestroyed);
    CountedThing inner(&destroyed);
    inner.m_base.m_outer = &outer;
    inner.AddRef();
    inner.AddRef();
    EXPECT_EQ(outer.m_base.m_refs.load(), 2);
    EXPECT_EQ(inner.m_base.m_refs.load(), 0);
    void* out = nullptr;
    ASSERT_EQ(inner.QueryInterface(IID_IStringW, &out), S_OK);
    EXPECT_EQ(out, static_cast<IStringW*>(&outer));
    inner.m_base.m_delegate = 0;
    ASSERT_EQ(inner.QueryInterface(IID_IStringW, &out), S_OK);
    EXPECT_EQ(out, static_cast<IStringW*>(&inner));
}

} // namespace

#include "assertcapture.h"
#include "ifunknown.h"

#include <gtest/gtest.h>

namespace {
class IfSample : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9}")
};

class Sample : public QRefCounted<IfSample>
{
public:
    explicit Sample(bool* destroyed) : m_destroyed(destroyed) {}
    ~Sample() override { *m_destroyed = true; }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfSample, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }

private:
    bool* m_destroyed;
};
} // namespace

TEST(ObjectModel, ReleaseDestroysAtZero)
{
    bool destroyed = false;
    auto* s = new Sample(&destroyed);
    EXPECT_EQ(s->refCount(), 0);
    s->addRef();
    s->addRef();
    EXPECT_EQ(s->release(), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(s->release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(ObjectModel, LookupAddsReferenceAndRejectsRootInterface)
{
    bool destroyed = false;
    QIfPtr<Sample> s(new Sample(&destroyed));
    IfUnknownObject* obj = nullptr;
    ASSERT_TRUE(s->query(&obj));
    EXPECT_EQ(s->refCount(), 2);
    obj->release();
    IfUnknownInterface* root = nullptr;
    EXPECT_FALSE(s->query(&root));
    EXPECT_EQ(root, nullptr);
    EXPECT_FALSE(s->queryInterface(IfSample::IID, nullptr));
    EXPECT_EQ(s->refCount(), 1);
    QIfPtr<IfSample> typed = s.query<IfSample>();
    EXPECT_TRUE(typed);
    EXPECT_EQ(s->refCount(), 2);
    s.reset();
    typed.reset();
    EXPECT_TRUE(destroyed);
}

TEST(ObjectModel, AssertionsLogAndContinue)
{
    QAssertCapture capture;
    int value = 3;
    EXPECT_FALSE(Q_ASSERTL(value == 4));
    EXPECT_TRUE(Q_ASSERTL(value == 3));
    ASSERT_EQ(capture.count(), 1);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(value == 4)"));
}

#include "fakeapp.h"
#include "ifiomanager.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// Records every registration in call order and keeps the allocators it is handed.
class RecordingRegistry : public IfIoManager
{
public:
    struct Entry
    {
        QGuid iid;
        QByteArray name;
    };
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfIoManager, IfUnknownInterface>(this, iid, out);
    }
    QByteArrayList names() const override { return {}; }
    void add(const QGuid& iid, const char* name, IfIoAllocator* allocator) override
    {
        m_entries.push_back({ iid, QByteArray(name) });
        m_allocators.emplace_back(allocator);
    }
    bool create(const char*, IfMsgBase**) override { return false; }
    bool create(const QGuid&, IfMsgBase**) override { return false; }
    using IfIoManager::create;

    std::vector<Entry> m_entries;
    std::vector<std::unique_ptr<IfIoAllocator>> m_allocators;
};

// The first type of each family, in the order the main program registers the families.
int familyStart(const std::vector<RecordingRegistry::Entry>& entries, const char* name)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return int(i);
    return -1;
}
} // namespace

TEST(MessageFamilies, RegisteredInTheMainProgramsOrder)
{
    RecordingRegistry recorder;
    registerMessageFamilies(&recorder);
    ASSERT_EQ(recorder.m_entries.size(), size_t(30 + 23 + 35 + 15 + 13 + 7 + 11 + 20));

    // Each family's block starts where the previous one ends.
    const struct
    {
        const char* first;
        int count;
    } families[] = {
        { nullptr, 30 }, // point of sale
        { nullptr, 23 }, // video analytics
        { nullptr, 35 }, // serial
        { nullptr, 15 }, // plate recognition
        { nullptr, 13 }, // doors
        { nullptr, 7 },  // Bolid
        { "DvrEventNotify", 11 },
        { nullptr, 20 }, // alarm system
    };
    int start = 0;
    for (const auto& family : families) {
        if (family.first) {
            EXPECT_EQ(familyStart(recorder.m_entries, family.first), start) << family.first;
        }
        start += family.count;
    }
    EXPECT_TRUE(recorder.m_entries.front().name.startsWith("Pos"));
    EXPECT_TRUE(recorder.m_entries[30].name.startsWith("Vca"));
    EXPECT_TRUE(recorder.m_entries[53].name.startsWith("Serial"));
    EXPECT_TRUE(recorder.m_entries[88].name.startsWith("Lpr"));
    EXPECT_TRUE(recorder.m_entries[103].name.startsWith("Door"));
    EXPECT_TRUE(recorder.m_entries[116].name.startsWith("Bolid"));
    EXPECT_TRUE(recorder.m_entries[134].name.startsWith("AlarmSystem"));

    // No two types of the whole system share an identifier or a name.
    QSet<QGuid> ids;
    QSet<QByteArray> names;
    for (const auto& e : recorder.m_entries) {
        EXPECT_FALSE(ids.contains(e.iid)) << e.iid.toString().toStdString();
        EXPECT_FALSE(names.contains(e.name)) << e.name.constData();
        ids.insert(e.iid);
        names.insert(e.name);
    }
}

TEST(MessageFamilies, EveryTypeIsCreatedByIdentifierAndByName)
{
    RecordingRegistry recorder;
    registerMessageFamilies(&recorder);

    FakeApp app;
    QIoManager registry;
    registry.init(&app);
    registerMessageFamilies(&registry);
    registerMessageFamilies(&registry); // a plugin registering its family again changes nothing
    EXPECT_EQ(registry.names().size(), int(recorder.m_entries.size()));

    for (const auto& e : recorder.m_entries) {
        IfMsgBase* byName = nullptr;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(registry.create(e.name.constData(), &byName)) << e.name.constData();
        ASSERT_TRUE(registry.create(e.iid, &byId)) << e.name.constData();
        EXPECT_EQ(*byName->interfaceId(), e.iid) << e.name.constData();
        EXPECT_STREQ(byId->name(), e.name.constData());
        EXPECT_EQ(byName->refCount(), 1);
        byName->release();
        byId->release();
    }
}

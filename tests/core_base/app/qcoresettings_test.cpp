#include "assertcapture.h"
#include "app/qcoresettings.h"
#include "app/qcoresettingsmanager.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Collects the debug lines Qt's message handler sees while it lives.
class DebugCapture
{
public:
    DebugCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handler);
    }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    QStringList texts() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QStringList& lines()
    {
        static QStringList value;
        return value;
    }
    static QMutex& mutex()
    {
        static QMutex value;
        return value;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg)
            return;
        QMutexLocker lock(&mutex());
        lines() << text;
    }
    QtMessageHandler m_previous = nullptr;
};

class CoreSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_manager.setRoot(m_dir.path());
        m_file = m_dir.filePath(QStringLiteral("core/sched.ini"));
    }

    QIfPtr<IfSettings> plainGroup(const QString& name)
    {
        QIfPtr<IfSettings> group;
        EXPECT_TRUE(m_manager.group(name, group.out()));
        return group;
    }

    // Writes sections straight into the file, as an earlier run would have left them.
    void writeSections(const QStringList& sections)
    {
        QSettings file(m_file, QSettings::IniFormat);
        for (const QString& section : sections)
            file.setValue(section + QLatin1String("/key"), section);
        file.sync();
    }

    QStringList sectionsOnDisk() const
    {
        QSettings file(m_file, QSettings::IniFormat);
        QStringList sections = file.childGroups();
        sections.sort();
        return sections;
    }

    QTemporaryDir m_dir;
    QCoreSettingsManager m_manager;
    QString m_file;
};

TEST_F(CoreSettingsTest, SubgroupsListEverySectionBelowAndNoNeighbour)
{
    writeSections({ "sched", "sched.t1", "sched.t1.e1", "schedx" });
    QStringList names = plainGroup("sched")->subgroups();
    names.sort();
    EXPECT_EQ(names, QStringList({ "t1", "t1.e1" }));
    EXPECT_EQ(plainGroup("sched.t1")->subgroups(), QStringList({ "e1" }));
    EXPECT_TRUE(plainGroup("schedx")->subgroups().isEmpty());
}

TEST_F(CoreSettingsTest, RemoveSubgroupRemovesItsTreeAndLogsEachSection)
{
    writeSections({ "sched", "sched.t1", "sched.t1.e1", "sched.t10", "schedx" });
    DebugCapture debug;
    QIfPtr<IfSettings> sched = plainGroup("sched");
    sched->removeSubgroup("t1");
    sched->sync();

    EXPECT_EQ(sectionsOnDisk(), QStringList({ "sched", "sched.t10", "schedx" }));
    QStringList logged = debug.texts().filter(QStringLiteral("Core settings: removed group"));
    logged.sort();
    EXPECT_EQ(logged,
        QStringList({ "Core settings: removed group sched.t1", "Core settings: removed group sched.t1.e1" }));
}

TEST_F(CoreSettingsTest, RemoveAllRemovesTheGroupAndBelowButNotNamesWithTheSameLetters)
{
    writeSections({ "sched", "sched.t1", "sched.t1.e1", "schedx" });
    QIfPtr<IfSettings> sched = plainGroup("sched");
    sched->removeAll();
    sched->sync();
    EXPECT_EQ(sectionsOnDisk(), QStringList({ "schedx" }));
}

TEST_F(CoreSettingsTest, KeyRuleWarnsAndStillWrites)
{
    QIfPtr<IfSettings> sched = plainGroup("sched");
    const struct
    {
        const char* key;
        bool warns;
    } cases[] = { { "name", false }, { "video.multipleThreads", false }, { "Name", true }, { "", true },
        { "1st", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QAssertCapture capture;
        sched->setValue(c.key, 5);
        EXPECT_EQ(capture.contains("Q_ASSERTL(!key.isEmpty() && key[0].isLower())"), c.warns);
    }
    EXPECT_EQ(sched->value("Name").toInt(), 5);
    EXPECT_EQ(sched->value("name").toInt(), 5);
}

TEST_F(CoreSettingsTest, SubgroupNeedsANameAndAnOutPointer)
{
    QIfPtr<IfSettings> sched = plainGroup("sched");
    {
        QAssertCapture capture;
        IfSettings* untouched = reinterpret_cast<IfSettings*>(0x1);
        EXPECT_FALSE(sched->subgroup(QString(), &untouched));
        EXPECT_EQ(untouched, reinterpret_cast<IfSettings*>(0x1));
        EXPECT_TRUE(capture.contains("Q_ASSERTL(!name.isEmpty())"));
    }
    EXPECT_FALSE(sched->subgroup("t2", nullptr));

    QIfPtr<IfSettings> t2;
    ASSERT_TRUE(sched->subgroup("t2", t2.out()));
    EXPECT_EQ(t2->refCount(), 1);
    EXPECT_EQ(t2->groupName(), "sched.t2");
    EXPECT_FALSE(sectionsOnDisk().contains("sched.t2"));
    t2->setValue("enabled", true);
    t2->sync();
    EXPECT_TRUE(sectionsOnDisk().contains("sched.t2"));

    // A dotted name reaches a deeper section directly.
    QIfPtr<IfSettings> deep;
    ASSERT_TRUE(sched->subgroup("t2.e1", deep.out()));
    EXPECT_EQ(deep->groupName(), "sched.t2.e1");
}

TEST_F(CoreSettingsTest, SetValuesReplacesTheOwnKeysOnly)
{
    QIfPtr<IfSettings> sched = plainGroup("sched");
    sched->setValue("a", 1);
    sched->setValue("b", 2);
    QIfPtr<IfSettings> t1;
    ASSERT_TRUE(sched->subgroup("t1", t1.out()));
    t1->setValue("c", 3);

    sched->setValues({ { "b", 20 }, { "d", 40 } });
    QVariantHash values = sched->values();
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(values.value("b").toInt(), 20);
    EXPECT_EQ(values.value("d").toInt(), 40);

    sched->setValues({});
    EXPECT_TRUE(sched->values().isEmpty());
    EXPECT_EQ(t1->value("c").toInt(), 3);
    sched->remove("nothing");
    t1->remove("c");
    EXPECT_FALSE(t1->value("c").isValid());
}

TEST_F(CoreSettingsTest, ConnectionGroupFollowsTheManagersConnection)
{
    m_manager.connect("connA");
    QIfPtr<IfSettings> group;
    ASSERT_TRUE(m_manager.localGroupForConnection("video.x", group.out()));
    group->setValue("fps", 25);
    QIfPtr<IfSettings> child;
    ASSERT_TRUE(group->subgroup("y", child.out()));

    m_manager.connect("connB");
    EXPECT_FALSE(group->isValid());
    EXPECT_FALSE(child->isValid());
    EXPECT_EQ(group->value("fps", 7).toInt(), 7);
    EXPECT_TRUE(group->groupName().isEmpty());
    EXPECT_TRUE(group->values().isEmpty());
    EXPECT_TRUE(group->subgroups().isEmpty());
    QIfPtr<IfSettings> none;
    EXPECT_FALSE(group->subgroup("z", none.out()));
    group->setValue("fps", 30);
    group->remove("fps");
    group->removeAll();

    m_manager.connect("connA");
    EXPECT_TRUE(group->isValid());
    EXPECT_EQ(group->value("fps").toInt(), 25);
    EXPECT_EQ(group->groupName(), "video.x");

    m_manager.disconnect();
    EXPECT_FALSE(group->isValid());
}

TEST_F(CoreSettingsTest, GroupOfNoConnectionNeedsNoManager)
{
    QIfPtr<IfSettings> group(new QCoreSettings(nullptr, QString(), m_file, "alone"));
    EXPECT_TRUE(group->isValid());
    group->setValue("x", 1);
    group->sync();
    QIfPtr<IfSettings> bound(new QCoreSettings(nullptr, "connA", m_file, "alone"));
    EXPECT_FALSE(bound->isValid());
    EXPECT_EQ(bound->value("x", 9).toInt(), 9);
}

TEST_F(CoreSettingsTest, InterfaceLookupAddsAReference)
{
    QIfPtr<IfSettings> group = plainGroup("sched");
    EXPECT_EQ(group->refCount(), 1);
    IfSettings* settings = nullptr;
    ASSERT_TRUE(group->query(&settings));
    EXPECT_EQ(group->refCount(), 2);
    settings->release();
    IfUnknownObject* object = nullptr;
    ASSERT_TRUE(group->query(&object));
    object->release();
    IfSettingsManager* other = nullptr;
    EXPECT_FALSE(group->query(&other));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(group->refCount(), 1);
}

TEST_F(CoreSettingsTest, ChangesReachTheFileAtDestruction)
{
    {
        QIfPtr<IfSettings> group = plainGroup("sched.t1");
        group->setValue("when", "night");
    }
    QSettings file(m_file, QSettings::IniFormat);
    EXPECT_EQ(file.value("sched.t1/when").toString(), "night");
}

} // namespace

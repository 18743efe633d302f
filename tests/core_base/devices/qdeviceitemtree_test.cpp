#include "fakeclockscheduler.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdeviceitemtree.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

class DeviceItemTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_document.createElement(QStringLiteral("root"));
        m_document.appendChild(m_root);
    }
    static QStringList attributes(const QDomElement& parent, const char* name)
    {
        QStringList list;
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            list << e.attribute(QLatin1String(name));
        return list;
    }
    static QDeviceTreeOptions configOptions(bool categories)
    {
        QDeviceTreeOptions options;
        options.configuration = true;
        options.streamKinds = 3;
        options.categories = categories;
        options.typeNodes = true;
        return options;
    }

    QFakeClockScheduler m_scheduler;
    QIfPtr<QDeviceInfo> m_device { new QDeviceInfo(nullptr, &m_scheduler, nullptr, QStringLiteral("cam1")) };
    QDomDocument m_document;
    QDomElement m_root;
};

TEST_F(DeviceItemTreeTest, ConfigurationPagesGoUnderTheirCategories)
{
    m_device->addConfigItem(QStringLiteral("HardwareManagerConfigView"), QStringLiteral("object.hardware"),
        QStringLiteral("I/O boards & other hardware"), QStringLiteral("cctv_camera"),
        QStringLiteral("hardware"));
    m_device->addConfigItem(QString(), QStringLiteral("object.noview"), QStringLiteral("No view"), {},
        QStringLiteral("hardware"));
    m_device->addConfigItem(
        QStringLiteral("OnlyView"), QString(), QStringLiteral("Only view"), {}, QStringLiteral("hardware"));
    m_device->buildTree(QString(), m_root, configOptions(true));

    ASSERT_EQ(attributes(m_root, "category"), QStringList { QStringLiteral("hardware") });
    const QDomElement category = m_root.firstChildElement();
    EXPECT_EQ(category.attribute(QStringLiteral("text")), QStringLiteral("Hardware configuration"));
    EXPECT_EQ(attributes(category, "object"),
        (QStringList {
            QStringLiteral("OnlyView"), QStringLiteral("HardwareManagerConfigView.object.hardware..cam1") }))
        << "a page without a view is left out";

    QDomElement flat = m_document.createElement(QStringLiteral("flat"));
    m_device->addConfigItem(QStringLiteral("V"), QStringLiteral("object.other"), QStringLiteral("O"), {},
        QStringLiteral("other"));
    m_device->buildTree(QString(), flat, configOptions(false));
    EXPECT_EQ(attributes(flat, "object"),
        (QStringList { QStringLiteral("object.hardware..cam1"), QStringLiteral("object.noview..cam1"),
            QStringLiteral("object.other..cam1") }))
        << "without categories every page with an object lands under the parent";
}

TEST_F(DeviceItemTreeTest, ChannelsFollowTheDisplayOrderAndOptions)
{
    for (const char* type : { "videoPlayback", "door", "audioback", "input", "video", "zone" })
        m_device->setMaskBit(QString::fromLatin1(type), 0, true, 1, -1);
    m_device->setMaskBit(QStringLiteral("serial"), 0, false, 1, -1);
    m_device->setConfigOnly(QStringLiteral("zone"), true);
    QDeviceTreeOptions options;
    options.typeNodes = true;
    m_device->buildTree(QString(), m_root, options);
    EXPECT_EQ(attributes(m_root, "text"),
        (QStringList { QStringLiteral("Video"), QStringLiteral("Inputs"), QStringLiteral("Audio Backchannel"),
            QStringLiteral("Doors"), QStringLiteral("Edge recording") }))
        << "no zone (configuration only), no serial (no bits)";

    QDomElement zones = m_document.createElement(QStringLiteral("z"));
    m_device->buildTree(QStringLiteral("zone"), zones, options);
    EXPECT_EQ(attributes(zones, "text"), QStringList { QStringLiteral("Zones") });

    QDomElement config = m_document.createElement(QStringLiteral("c"));
    m_device->buildTree(QString(), config, configOptions(false));
    EXPECT_TRUE(attributes(config, "text").contains(QStringLiteral("Zones")));
    EXPECT_EQ(config.firstChildElement().attribute(QStringLiteral("icon")), QStringLiteral("video.cam1"));
}

TEST_F(DeviceItemTreeTest, ConfiguredChannelsAreNamedByTheirViews)
{
    const QString video = QStringLiteral("video");
    m_device->setMaskBit(video, 0, true, 1, -1);
    m_device->setMaskBit(video, 1, true, 1, -1);
    m_device->setItemConfigViews(video, 1, { QStringLiteral("viewA"), QStringLiteral("viewB") });
    m_device->setItemName(video, 1, QStringLiteral("Gate"));
    QDeviceTreeOptions options = configOptions(true);
    options.typeNodes = false;
    m_device->buildTree(video, m_root, options);
    EXPECT_EQ(attributes(m_root, "object"),
        QStringList { QStringLiteral("TabView.2.viewA.viewB.video..live..0..cam1..1") });
    EXPECT_EQ(attributes(m_root, "text"), QStringList { QStringLiteral("Gate") });
    EXPECT_EQ(attributes(m_root, "icon"), QStringList { QStringLiteral("video..live..0..cam1..1") });
}

TEST_F(DeviceItemTreeTest, StreamKindsArchiveIndexAndProperty)
{
    const QString video = QStringLiteral("video");
    m_device->setMaskBit(video, 0, true, 1, -1);
    m_device->setMaskBit(video, 1, true, 2, 1);
    m_device->setMaskBit(video, 2, true, 2, -1);
    m_device->addItemProperty(video, 2, QStringLiteral("ptz"));
    const struct
    {
        int kinds;
        int archive;
        QString property;
        QStringList expected;
    } cases[] = {
        { 1, 1, {}, { QStringLiteral("video..live..0..cam1..0") } },
        { 2, 1, {}, { QStringLiteral("video..arch..1..cam1..1") } },
        { 3, 1, {},
            { QStringLiteral("video..arch..1..cam1..0"), QStringLiteral("video..arch..1..cam1..1") } },
        { 2, 0, {}, { QStringLiteral("video..arch..0..cam1..2") } },
        { 2, 0, QStringLiteral("ptz"), { QStringLiteral("video..arch..0..cam1..2") } },
        { 3, 0, QStringLiteral("ptz"), { QStringLiteral("video..arch..0..cam1..2") } },
        { 1, -1, QStringLiteral("ptz"), {} },
    };
    for (const auto& c : cases) {
        QDomElement parent = m_document.createElement(QStringLiteral("p"));
        QDeviceTreeOptions options;
        options.streamKinds = c.kinds;
        options.archiveIndex = c.archive;
        options.property = c.property;
        m_device->buildTree(QString(), parent, options);
        EXPECT_EQ(attributes(parent, "object"), c.expected) << c.kinds << "/" << c.archive;
    }

    m_device->appendItems(video, m_root, 2, QString());
    EXPECT_EQ(attributes(m_root, "object"), QStringList { QStringLiteral("video..live..0..cam1..2") })
        << "the archive mask's items under live names";
    QDomElement none = m_document.createElement(QStringLiteral("n"));
    m_device->appendItems(QStringLiteral("audio"), none, 3, QString());
    EXPECT_FALSE(none.hasChildNodes());
}

} // namespace

#include "requiretool.h"
#include "assertcapture.h"
#include "devicetesting.h"
#include "fakeclockscheduler.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdevicemanager.h"
#include "devices/qdeviceschema.h"
#include "texts/qxmltext.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

class DeviceSchemaTest : public ::testing::Test
{
protected:
    QIfPtr<QDeviceInfo> make(const QString& id)
    {
        return QIfPtr<QDeviceInfo>(new QDeviceInfo(nullptr, &m_scheduler, nullptr, id));
    }
    // The root element of a device's schema text.
    static QDomElement root(const QString& text)
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(text));
        return document.documentElement();
    }
    // A full description: every container, a child, item data in every mask.
    QIfPtr<QDeviceInfo> sample()
    {
        const QIfPtr<QDeviceInfo> device = make(QStringLiteral("srv"));
        device->setName(QStringLiteral("Server <1> & \"main\""));
        device->setIcon(QStringLiteral("server"));
        device->setVersion(QStringLiteral("4.2"));
        device->setInternalVersion(-3);
        device->setInfo(QStringLiteral("model"), QStringLiteral("K1"));
        device->addConfigItem(QStringLiteral("HardwareManagerConfigView"), QStringLiteral("object.hardware"),
            QStringLiteral("I/O boards & other hardware"), QStringLiteral("cctv_camera"),
            QStringLiteral("hardware"));
        device->setMaskBit(QStringLiteral("video"), 1, true, 1, -1);
        device->setMaskBit(QStringLiteral("video"), 3, true, 2, -1);
        device->setMaskBit(QStringLiteral("video"), 4, true, 2, 1);
        device->setItemName(QStringLiteral("video"), 1, QStringLiteral("Gate"));
        device->setItemProperties(
            QStringLiteral("video"), 1, { QStringLiteral("ptz"), QStringLiteral("audio") });
        device->setItemConfigViews(
            QStringLiteral("video"), 3, { QStringLiteral("viewB"), QStringLiteral("viewA") });
        device->setShortcut(QStringLiteral("video"), 200);
        device->setConfigOnly(QStringLiteral("output"), true);
        device->setRight(QStringLiteral("alarm.confirm"), QStringLiteral("Confirm alarms"));
        EXPECT_TRUE(device->addChild(QStringLiteral("subdevice.cam1.srv")));
        IfDeviceInfo* child = nullptr;
        EXPECT_TRUE(device->child(QStringLiteral("subdevice.cam1.srv"), &child));
        child->setName(QStringLiteral("Child"));
        child->setMaskBit(QStringLiteral("input"), 0, true, 1, -1);
        child->release();
        return device;
    }

    QFakeClockScheduler m_scheduler;
};

TEST_F(DeviceSchemaTest, SavedDocumentPassesXmllintAndLoadsBackTheSame)
{
    const QString text = sample()->schema();
    const int lint = toolAccepts(
        QStringLiteral("xmllint"), { QStringLiteral("--noout"), QStringLiteral("-") }, text.toUtf8());
    if (lint < 0)
        HUX_SKIP_WITHOUT_TOOL() << "xmllint is not available";
    EXPECT_EQ(lint, 1) << qPrintable(text);

    const QIfPtr<QDeviceInfo> copy = make(QStringLiteral("srv"));
    ASSERT_TRUE(copy->loadSchema(text));
    EXPECT_EQ(copy->schema(), text);
    EXPECT_EQ(copy->children(), QStringList { QStringLiteral("subdevice.cam1.srv") });
    EXPECT_EQ(copy->itemConfigViews(QStringLiteral("video"), 3),
        (QStringList { QStringLiteral("viewB"), QStringLiteral("viewA") }));
    EXPECT_TRUE(copy->inMask(QStringLiteral("video"), 4, 2, 1)) << "an item of the second archive only";
    EXPECT_EQ(copy->toJson(), sample()->toJson());

    const QDomElement element = root(text);
    const QDomElement type = element.firstChildElement(QStringLiteral("types")).lastChildElement();
    ASSERT_EQ(type.attribute(QStringLiteral("id")), QStringLiteral("video"));
    EXPECT_EQ(type.attribute(QStringLiteral("shortcut")), QStringLiteral("-56")) << "the low 8 bits, signed";
    const QDomElement child = element.firstChildElement(QStringLiteral("children")).firstChildElement();
    EXPECT_EQ(child.attribute(QStringLiteral("id")), QStringLiteral("cam1"));
}

TEST_F(DeviceSchemaTest, JsonFormIsValidForJq)
{
    const QJsonObject json = sample()->toJson();
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    const int jq = toolAccepts(QStringLiteral("jq"),
        { QStringLiteral("-e"),
            QStringLiteral(".video.items[0].number == 1 and .children[0].id == \"cam1\" and "
                           ".rights[0].type == \"alarm.confirm\" and .output.configOnly == 1") },
        text);
    if (jq < 0)
        HUX_SKIP_WITHOUT_TOOL() << "jq is not available";
    EXPECT_EQ(jq, 1) << text.constData();
    EXPECT_EQ(json.value(QStringLiteral("internalVersion")).toInt(), -3);
    EXPECT_EQ(
        json.value(QStringLiteral("video")).toObject().value(QStringLiteral("items")).toArray().size(), 3);
}

TEST_F(DeviceSchemaTest, JsonTypeIdsMeetTheFixedMembers)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("d"));
    device->setName(QStringLiteral("n"));
    device->setTypeName(QStringLiteral("name"), QStringLiteral("T"));
    device->setTypeName(QStringLiteral("rights"), QStringLiteral("R"));
    const QJsonObject json = device->toJson();
    EXPECT_TRUE(json.value(QStringLiteral("name")).isObject()) << "a type replaces the fixed member";
    EXPECT_TRUE(json.value(QStringLiteral("rights")).isArray()) << "the later member replaces the type";
}

TEST_F(DeviceSchemaTest, NewDeviceSavesDefaultsAndFiveEmptyContainers)
{
    const QDomElement element = root(make(QStringLiteral("x"))->schema());
    EXPECT_EQ(element.tagName(), QStringLiteral("device"));
    EXPECT_EQ(element.attribute(QStringLiteral("icon")), QStringLiteral("item"));
    EXPECT_EQ(element.attribute(QStringLiteral("internalVersion")), QStringLiteral("0"));
    EXPECT_TRUE(element.hasAttribute(QStringLiteral("name")));
    EXPECT_TRUE(element.attribute(QStringLiteral("version")).isEmpty());
    QStringList containers;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        containers << e.tagName();
        EXPECT_FALSE(e.hasChildNodes());
    }
    EXPECT_EQ(containers,
        (QStringList { QStringLiteral("informations"), QStringLiteral("config"), QStringLiteral("types"),
            QStringLiteral("accessRights"), QStringLiteral("children") }));
}

TEST_F(DeviceSchemaTest, ReadingFollowsTheDocumentRules)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("dev"));
    device->setRight(QStringLiteral("old"), QStringLiteral("Old right"));
    device->setAlias(QStringLiteral("remote.dev"));
    const QString text = QStringLiteral(
        "<device name='D' icon='cam' version='2' internalVersion='x12'>"
        "<informations><info type='a' text='1'/><info type='a' text=''/><info type='b' "
        "text='2'/></informations>"
        "<informations><info type='c' text='3'/></informations>"
        "<config><item object='' view=''/><item object='object.a' view='v' name='first'/>"
        "<item object='object.a' view='v' name='second' category='other'/></config>"
        "<types>"
        "<type id='video' liveMask='0101'><item number='0' name='zero'/><item number='1' name='one'"
        " properties='a;;b;a' configView='viewB;viewA;viewB'/><item number='3' name='three'/>"
        "<item number='7' name='seven'/><item number='-1' name='neg'/></type>"
        "<type id='input' name='Eingänge' archMask2='x1' shortcut='99999' configOnly='2'>"
        "<item number='1' name='arch2'/><item number='bad' name='zero by malformed number'/></type>"
        "<type id='' liveMask='1'/>"
        "</types>"
        "<accessRights><right type='' text='ignored'/><right type='ptz' text='PTZ'/></accessRights>"
        "</device>");
    ASSERT_TRUE(device->loadSchema(text));

    EXPECT_EQ(device->name(), QStringLiteral("D"));
    EXPECT_EQ(device->internalVersion(), 0) << "malformed numbers read as 0";
    EXPECT_EQ(device->info(QStringLiteral("a")), QString()) << "an empty text removes the entry";
    EXPECT_EQ(device->info(QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_TRUE(device->info(QStringLiteral("c")).isEmpty()) << "only the first container is read";
    EXPECT_EQ(device->types(), (QStringList { QStringLiteral("input"), QStringLiteral("video") }));
    EXPECT_TRUE(device->typeName(QStringLiteral("video")).isEmpty()) << "no built-in title for a read type";
    EXPECT_EQ(device->typeName(QStringLiteral("input")), QString::fromUtf8("Eingänge"));

    EXPECT_TRUE(device->itemName(QStringLiteral("video"), 0).isEmpty());
    EXPECT_EQ(device->itemName(QStringLiteral("video"), 1), QStringLiteral("one"));
    EXPECT_EQ(device->itemName(QStringLiteral("video"), 3), QStringLiteral("three"));
    EXPECT_TRUE(device->itemName(QStringLiteral("video"), 7).isEmpty());
    EXPECT_EQ(device->itemProperties(QStringLiteral("video"), 1),
        (QSet<QString> { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(device->itemConfigViews(QStringLiteral("video"), 1),
        (QStringList { QStringLiteral("viewB"), QStringLiteral("viewA") }));
    EXPECT_EQ(device->itemName(QStringLiteral("input"), 1), QStringLiteral("arch2"));
    EXPECT_TRUE(device->inMask(QStringLiteral("input"), 0, 2, 1)) << "any character but 0 sets its bit";

    const QDomElement saved = root(device->schema());
    const QDomElement video = saved.firstChildElement(QStringLiteral("types")).lastChildElement();
    EXPECT_EQ(video.attribute(QStringLiteral("id")), QStringLiteral("video"));
    EXPECT_EQ(video.childNodes().count(), 2) << "only items 1 and 3 are kept";
    const QDomElement input = saved.firstChildElement(QStringLiteral("types")).firstChildElement();
    EXPECT_EQ(input.attribute(QStringLiteral("shortcut")), QStringLiteral("-97"));
    EXPECT_EQ(input.attribute(QStringLiteral("configOnly")), QStringLiteral("1"));
    EXPECT_EQ(input.attribute(QStringLiteral("archMask2")), QStringLiteral("11"));

    const QDomElement config = saved.firstChildElement(QStringLiteral("config"));
    ASSERT_EQ(config.childNodes().count(), 1);
    EXPECT_EQ(config.firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("second"));

    EXPECT_EQ(device->rights(), (QStringList { QStringLiteral("old"), QStringLiteral("ptz") }))
        << "a load adds rights and never drops them";
    EXPECT_EQ(device->alias(), QStringLiteral("remote.dev"));
}

TEST_F(DeviceSchemaTest, ALoadIsAnnouncedOnceWithTheLoadFlags)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("dev"));
    const QIfPtr<DeviceRecorder> recorder(new DeviceRecorder);
    device->notifier()->connect(recorder.get(), nullptr);
    ASSERT_TRUE(device->loadSchema(QStringLiteral("<device name='a'/>")));
    ASSERT_TRUE(device->loadSchema(QStringLiteral("<device name='b'><types><type id='video' liveMask='1'>"
                                                  "<item number='0' name='n'/></type></types></device>")));
    m_scheduler.advance(1000);
    ASSERT_EQ(recorder->count(), 1);
    EXPECT_EQ(recorder->events().at(0).second, 0x10 | 0x20 | 0x100);
}

TEST_F(DeviceSchemaTest, RefusedDocumentsLeaveTheDescriptionIntact)
{
    const QIfPtr<QDeviceInfo> device = sample();
    m_scheduler.advance(1000);
    const QString before = device->schema();
    const QIfPtr<DeviceRecorder> recorder(new DeviceRecorder);
    device->notifier()->connect(recorder.get(), nullptr);

    const QString refused[] = {
        QStringLiteral("<devices name='x'/>"),
        QStringLiteral("<device name='x'>"),
        QStringLiteral(""),
        QStringLiteral(
            "<!DOCTYPE device [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;'>]><device name='&b;'/>"),
        QStringLiteral("<device>") + QStringLiteral("<x>").repeated(200)
            + QStringLiteral("</x>").repeated(200) + QStringLiteral("</device>"),
    };
    for (const QString& text : refused)
        EXPECT_FALSE(device->loadSchema(text)) << qPrintable(text.left(80));
    QDomDocument document;
    document.setContent(QStringLiteral("<other name='x'/>"));
    EXPECT_FALSE(device->loadSchema(document.documentElement()));
    EXPECT_FALSE(device->loadSchema(QDomElement()));

    EXPECT_EQ(device->schema(), before);
    m_scheduler.advance(2000);
    EXPECT_EQ(recorder->count(), 0);
}

TEST_F(DeviceSchemaTest, HostileValuesAreBounded)
{
    const QIfPtr<QDeviceInfo> device = make(QStringLiteral("dev"));
    const QString text = QStringLiteral("<device internalVersion='99999999999999999999'><types>"
                                        "<type id='video' liveMask='%1' shortcut='-99999999999'>"
                                        "<item number='4095' name='last'/><item number='4096' name='beyond'/>"
                                        "<item number='2147483648' name='huge'/></type></types></device>")
                             .arg(QString(100000, QLatin1Char('1')));
    ASSERT_TRUE(device->loadSchema(text));
    EXPECT_EQ(device->internalVersion(), 0);
    EXPECT_EQ(device->mask(QStringLiteral("video")).size(), MAX_ITEM_COUNT);
    EXPECT_EQ(device->itemName(QStringLiteral("video"), 4095), QStringLiteral("last"));
    EXPECT_EQ(device->itemName(QStringLiteral("video"), 0), QStringLiteral("huge"))
        << "an overflowing number reads as 0, which names item 0";
    EXPECT_EQ(device->channelObjects(QStringLiteral("video"), -1, false).size(), MAX_ITEM_COUNT);
}

TEST_F(DeviceSchemaTest, ChildrenComeFromTheDocument)
{
    QAssertCapture capture;
    const QString text = QStringLiteral("<device><children><device id='cam1' name='C1'/><device id='a.b'/>"
                                        "<device id='cam2'><children><device id='deep'/></children></device>"
                                        "</children><children><device id='cam9'/></children></device>");
    const QIfPtr<QDeviceInfo> srv = make(QStringLiteral("srv"));
    ASSERT_TRUE(srv->loadSchema(text));
    EXPECT_EQ(srv->children(),
        (QStringList { QStringLiteral("subdevice.cam1.srv"), QStringLiteral("subdevice.cam2.srv") }));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_VERIFY(addChild(childId))")))
        << "a.b does not name srv as its parent; cam2 is a sub-device and takes no children";

    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(srv->child(QStringLiteral("subdevice.cam1.srv"), &raw));
    const QIfPtr<IfDeviceInfo> cam1 = QIfPtr<IfDeviceInfo>::adopt(raw);
    EXPECT_EQ(cam1->name(), QStringLiteral("C1"));

    ASSERT_TRUE(srv->loadSchema(QStringLiteral("<device><children/></device>")));
    EXPECT_TRUE(srv->children().isEmpty());
    EXPECT_EQ(cam1->refCount(), 1) << "the dropped child is released";
}

TEST_F(DeviceSchemaTest, ManagedDevicesRegisterTheirChildrenWithTheManager)
{
    QDeviceManager manager(&m_scheduler, nullptr, nullptr);
    const QIfPtr<DeviceRecorder> recorder(new DeviceRecorder);
    manager.notifier()->connect(recorder.get(), nullptr);
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(manager.device(QStringLiteral("srv"), &raw));
    const QIfPtr<IfDeviceInfo> srv = QIfPtr<IfDeviceInfo>::adopt(raw);
    ASSERT_TRUE(srv->loadSchema(QStringLiteral("<device name='S'><children><device id='cam1' name='C'/>"
                                               "</children></device>")));
    EXPECT_EQ(manager.deviceText(QStringLiteral("subdevice.cam1.srv")), QStringLiteral("C"));
    IfDeviceInfo* fromManager = nullptr;
    IfDeviceInfo* fromParent = nullptr;
    ASSERT_TRUE(manager.device(QStringLiteral("subdevice.cam1.srv"), &fromManager));
    ASSERT_TRUE(srv->child(QStringLiteral("subdevice.cam1.srv"), &fromParent));
    EXPECT_EQ(fromManager, fromParent);
    fromManager->release();
    fromParent->release();

    m_scheduler.advance(1000);
    std::vector<std::pair<QString, int>> events = recorder->events();
    std::sort(events.begin(), events.end());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.at(0), std::make_pair(QStringLiteral("srv"), 0x10 | 0x40 | 0x100));
    EXPECT_EQ(events.at(1), std::make_pair(QStringLiteral("subdevice.cam1.srv"), 0x10 | 0x100));
    manager.notifier()->disconnectAll();
}

} // namespace

// A schema holding texts dense with what XML escapes is written in one pass: a name of a million
// "&" (QDomDocument::toString replaces each in place, the square of the text: hours here) comes
// back whole through the indented and the one-line text, each no longer than its escapes make it.
TEST_F(DeviceSchemaTest, DenseTextsAreWrittenInOnePass)
{
    const struct
    {
        const char* row;
        QString text;
        int escapedChars; // of each character
    } cases[] = {
        { "&", QString(1000000, QLatin1Char('&')), 5 },
        { "<", QString(1000000, QLatin1Char('<')), 4 },
        { "quotes", QString(1000000, QLatin1Char('"')), 6 },
        { "]]>", QStringLiteral("]]>").repeated(300000), 4 },
        { "line ends and tabs", QStringLiteral("\t\n\r").repeated(300000), 5 },
        { "plain", QString(1000000, QLatin1Char('x')), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QIfPtr<QDeviceInfo> device = make(QStringLiteral("dev"));
        device->setName(c.text);
        device->setMaskBit(QStringLiteral("video"), 0, true, 1, -1);
        device->setItemName(QStringLiteral("video"), 0, c.text);
        const QString indented = device->schema();
        EXPECT_LE(indented.size(), 2 * c.text.size() * c.escapedChars + 4096);

        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("device"));
        document.appendChild(element);
        ASSERT_TRUE(device->saveSchema(element));
        const QString line = xmlText(document, false);
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << "one line";
        // Read back by the DOM parser: such values are past what a schema read takes.
        for (const QString& text : { indented, line }) {
            const QDomElement back = root(text);
            EXPECT_TRUE(back.attribute(QStringLiteral("name")) == c.text);
            const QDomElement item = back.firstChildElement(QStringLiteral("types"))
                                         .firstChildElement(QStringLiteral("type"))
                                         .firstChildElement(QStringLiteral("item"));
            EXPECT_TRUE(item.attribute(QStringLiteral("name")) == c.text);
        }
    }
}

// The text written in one pass holds what QDomDocument wrote: the same document either way.
TEST_F(DeviceSchemaTest, TheOnePassTextReadsAsTheDomText)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("device"));
    document.appendChild(element);
    ASSERT_TRUE(sample()->saveSchema(element));
    for (const bool indent : { true, false }) {
        SCOPED_TRACE(indent);
        const QString text = xmlText(document, indent);
        const QIfPtr<QDeviceInfo> mine = make(QStringLiteral("srv"));
        const QIfPtr<QDeviceInfo> dom = make(QStringLiteral("srv"));
        ASSERT_TRUE(mine->loadSchema(text));
        ASSERT_TRUE(dom->loadSchema(document.toString(indent ? 1 : -1)));
        EXPECT_EQ(mine->toJson(), dom->toJson());
        EXPECT_EQ(mine->children(), dom->children());
        EXPECT_TRUE(text.startsWith(QStringLiteral("<device "))) << text.left(40).toStdString();
    }
}

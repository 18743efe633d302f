// The reports plugin: the family and the views initialize registers, and its type test.
#include "qhuxpluginreports.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "objects/qiomanager.h"
#include "report/qreportmessages.h"
#include "services/qviewmanager.h"

#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class PluginHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

} // namespace

TEST(HuxPluginReports, InitializeRegistersTheFamilyAndTheReportView)
{
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    QViewManager views;
    PluginHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;

    QHuxPluginReports plugin;
    EXPECT_EQ(plugin.objectName(), "Reports");
    EXPECT_TRUE(plugin.initialize(QStringLiteral("/nonexistent"), &hux));
    QByteArrayList names = io.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (QByteArrayList { "ReportCreate", "ReportGetConfig", "ReportGetDvrNames", "ReportGetInfo",
            "ReportGetStatus", "ReportQuery", "ReportSetInfo", "ReportUpdateData" }));
    IfReportQuery* query = nullptr;
    ASSERT_TRUE(io.create(&query));
    EXPECT_STREQ(query->name(), "ReportQuery");
    query->release();
    IfMsgBase* byName = nullptr;
    ASSERT_TRUE(io.create("ReportCreate", &byName));
    auto* create = dynamic_cast<IfReportCreate*>(byName);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->req().columnsCount, 5);
    byName->release();
    IfMsgBase* set = nullptr;
    ASSERT_TRUE(io.create("ReportSetInfo", &set));
    EXPECT_EQ(set->auditFlags(), 1);
    set->release();

    EXPECT_TRUE(views.hasFactory("ReportDataView"));
    EXPECT_EQ(views.viewText("ReportDataView"), "Report viewer");
    EXPECT_EQ(views.viewIcon("ReportDataView"), "reports");
    EXPECT_TRUE(views.hasFlags("ReportDataView", 11));
    EXPECT_FALSE(views.hasFlags("ReportDataView", 4));
    EXPECT_TRUE(views.hasFactory("ReportView"));
    EXPECT_EQ(views.viewText("ReportView"), "Reports");
    EXPECT_EQ(views.viewIcon("ReportView"), "reports");
    EXPECT_TRUE(views.hasFlags("ReportView", 15));
    QDomDocument doc;
    QDomElement root = doc.createElement("views");
    doc.appendChild(root);
    views.listViews(root);
    const QString listed = doc.toString();
    EXPECT_TRUE(listed.contains("\"Reports\"")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("\"ReportView\"")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("\"ReportDataView\"")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("Report viewer")) << listed.toStdString();
    // The server settings are not listed but made by name.
    EXPECT_FALSE(listed.contains("ReportsConfigView")) << listed.toStdString();
    EXPECT_TRUE(views.hasFactory("ReportsConfigView"));
    EXPECT_TRUE(views.hasFlags("ReportsConfigView", 0));
    EXPECT_FALSE(views.hasFlags("ReportsConfigView", 1));
    std::unique_ptr<QWidget> config(views.createView(
        nullptr, "ReportsConfigView.object.reports..dvr1", nullptr, nullptr, QContextData()));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->objectName(), "QReportsConfigView");
    std::unique_ptr<QWidget> data(views.createView(nullptr, "ReportDataView", nullptr, nullptr, QContextData()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->objectName(), "QReportDataView");

    // A second initialize meets registrations already made: still true, nothing leaks (ASan).
    QHuxPluginReports again;
    EXPECT_TRUE(again.initialize(QString(), &hux));
    EXPECT_EQ(io.names().size(), 8);
    FakeHux empty;
    EXPECT_TRUE(again.initialize(QString(), &empty));
    io.exit();
}

TEST(HuxPluginReports, CastsByNameAndByInterfaceIdentifier)
{
    QHuxPluginReports plugin;
    QObject* object = &plugin;
    EXPECT_EQ(object->qt_metacast("QHuxPluginReports"), static_cast<void*>(&plugin));
    EXPECT_EQ(object->qt_metacast("HuxPluginInterface"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(object->qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(qobject_cast<HuxPluginInterface*>(object), static_cast<HuxPluginInterface*>(&plugin));
}

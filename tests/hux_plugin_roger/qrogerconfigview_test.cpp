// The Roger plugin and its view against the fake Roger object: registration, the form both ways,
// a failed load and what Apply then sends, a port outside the box, the password sent back
// untouched, a host without apply(), and a view without its object.

#include "qhuxpluginroger.h"
#include "qrogerconfigview.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "fakerogerobject.h"
#include "userstestkit.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "services/qviewmanager.h"

#include <QtWidgets/QCheckBox>
#include <QtXml/QDomDocument>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace {

const QString RogerObject = QStringLiteral("object.roger..centralServer");

class RogerHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class RogerLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class RogerEngine
{
public:
    RogerEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerRogerMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.appLog = &log;
    }
    ~RogerEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        roger.unbind();
        queue.waitIdle();
        messages.exit();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeRogerObject roger { &queue };
    RogerLog log;
    RogerHux hux;
};

// A host page as the configuration views' hosts are: it emits apply() for its view.
class ApplyHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

template <class W> W* field(QRogerConfigView& view, const char* name) { return qobject_cast<W*>(view.control(name)); }

QRogerSetIntegrationConfigReq stored()
{
    QRogerSetIntegrationConfigReq r;
    r.info.address = QStringLiteral("10.1.2.3");
    r.info.port = 9100;
    r.info.login = QStringLiteral("<b>racs</b>");
    r.info.password = QStringLiteral("pa ss\"w0rd");
    r.trace = true;
    return r;
}

} // namespace

TEST(RogerPlugin, RegistersBothCommandsAndAViewInNoCategory)
{
    RogerEngine engine;
    QViewManager views;
    views.init();
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    RogerHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;
    QHuxPluginRoger plugin;
    EXPECT_EQ(plugin.objectName(), "HuxPluginRoger");
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginRoger"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    IfMsgBase* get = nullptr;
    ASSERT_TRUE(io.create("RogerGetIntegrationConfig", &get));
    get->release();
    IfMsgBase* set = nullptr;
    ASSERT_TRUE(io.create(QGuid("{85725DA1-BD09-4C7D-B4CC-B9F2456C5359}"), &set));
    set->release();
    EXPECT_TRUE(views.hasFactory("RogerConfigView"));
    QDomDocument doc;
    QDomElement root = doc.createElement("views");
    doc.appendChild(root);
    views.listViews(root);
    EXPECT_FALSE(doc.toString().contains("RogerConfigView")) << doc.toString().toStdString();
    // A second start keeps the first registrations.
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_TRUE(views.hasFactory("RogerConfigView"));
    plugin.exit();
    io.exit();
}

TEST(RogerConfigView, LoadsTheObjectsSettingsAndAppliesTheFormBack)
{
    RogerEngine engine;
    engine.roger.setSettings(stored());
    ASSERT_TRUE(engine.roger.bind(&engine.registry, RogerObject));
    ModalScript script;
    ApplyHost host;
    QRogerConfigView view(&engine.hux, "RogerConfigView." + RogerObject, nullptr, nullptr, QContextData(), &host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(field<QLineEdit>(view, "addressLineEdit")->text(), "10.1.2.3");
    EXPECT_EQ(field<QSpinBox>(view, "portSpinBox")->value(), 9100);
    EXPECT_EQ(field<QLineEdit>(view, "loginLineEdit")->text(), "<b>racs</b>");
    EXPECT_EQ(field<QLineEdit>(view, "passwordLineEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field<QCheckBox>(view, "traceCheckBox")->isChecked());
    auto* header = field<QLabel>(view, "configLabel_1");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), "RACS Integration Server");
    EXPECT_EQ(header->palette().color(QPalette::Active, QPalette::Window), QColor(105, 105, 105));
    EXPECT_EQ(engine.roger.received(), QStringList { "RogerGetIntegrationConfig" });

    // Untouched, the password goes back as it came; the edits go with it.
    field<QSpinBox>(view, "portSpinBox")->setValue(9200);
    field<QCheckBox>(view, "traceCheckBox")->setChecked(false);
    emit host.apply();
    QRogerSetIntegrationConfigReq expected = stored();
    expected.info.port = 9200;
    expected.trace = false;
    EXPECT_EQ(toJson(engine.roger.settings()), toJson(expected));
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('|').toStdString();
    for (const QString& line : engine.log.lines)
        EXPECT_FALSE(line.contains("w0rd")) << line.toStdString();
}

TEST(RogerConfigView, AFailedLoadKeepsTheInitialFormWhichApplySendsAsItIs)
{
    RogerEngine engine;
    engine.roger.setSettings(stored());
    engine.roger.failCommand("RogerGetIntegrationConfig", 4);
    ASSERT_TRUE(engine.roger.bind(&engine.registry, RogerObject));
    ModalScript script;
    ApplyHost host;
    QRogerConfigView view(&engine.hux, "RogerConfigView." + RogerObject, nullptr, nullptr, QContextData(), &host);
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_TRUE(script.boxes[0].startsWith("RogerGetIntegrationConfig: ")) << script.boxes[0].toStdString();
    EXPECT_EQ(field<QLineEdit>(view, "addressLineEdit")->text(), "127.0.0.1");
    EXPECT_EQ(field<QSpinBox>(view, "portSpinBox")->value(), 8892);
    EXPECT_EQ(field<QLineEdit>(view, "loginLineEdit")->text(), "");
    EXPECT_EQ(field<QLineEdit>(view, "passwordLineEdit")->text(), "");
    EXPECT_FALSE(field<QCheckBox>(view, "traceCheckBox")->isChecked());
    emit host.apply();
    QRogerSetIntegrationConfigReq sent;
    sent.info.login.clear();
    EXPECT_EQ(toJson(engine.roger.settings()), toJson(sent));

    // A failed write keeps the operator's values.
    engine.roger.failCommand("RogerSetIntegrationConfig", 10);
    field<QLineEdit>(view, "addressLineEdit")->setText("typed");
    emit host.apply();
    EXPECT_EQ(field<QLineEdit>(view, "addressLineEdit")->text(), "typed");
    EXPECT_EQ(engine.roger.settings().info.address, "127.0.0.1");
}

TEST(RogerConfigView, PortsOutsideTheBoxShowAndSendItsNearestBound)
{
    for (const int port : { 0, -5, 65536, 1 << 30 }) {
        SCOPED_TRACE(port);
        RogerEngine engine;
        QRogerSetIntegrationConfigReq s = stored();
        s.info.port = port;
        engine.roger.setSettings(s);
        ASSERT_TRUE(engine.roger.bind(&engine.registry, RogerObject));
        ApplyHost host;
        QRogerConfigView view(&engine.hux, "RogerConfigView." + RogerObject, nullptr, nullptr, QContextData(), &host);
        const int bound = port < 1 ? 1 : 65535;
        EXPECT_EQ(field<QSpinBox>(view, "portSpinBox")->value(), bound);
        emit host.apply();
        EXPECT_EQ(engine.roger.settings().info.port, bound);
    }
}

TEST(RogerConfigView, WithoutApplyOrWithoutItsObject)
{
    RogerEngine engine;
    engine.roger.setSettings(stored());
    ASSERT_TRUE(engine.roger.bind(&engine.registry, RogerObject));
    {
        // A host without apply(): loaded, but nothing can write.
        QWidget plain;
        QRogerConfigView view(&engine.hux, "RogerConfigView." + RogerObject, nullptr, nullptr, QContextData(), &plain);
        EXPECT_EQ(field<QLineEdit>(view, "addressLineEdit")->text(), "10.1.2.3");
        EXPECT_EQ(engine.roger.received(), QStringList { "RogerGetIntegrationConfig" });
    }
    {
        // No object of that name in the registry: the form is disabled, the assertion logged once,
        // nothing sent on apply.
        QAssertCapture asserts;
        ApplyHost host;
        QRogerConfigView view(&engine.hux, "RogerConfigView", nullptr, nullptr, QContextData(), &host);
        EXPECT_FALSE(view.isEnabled());
        EXPECT_EQ(view.proxy(), nullptr);
        emit host.apply();
        EXPECT_EQ(engine.roger.received(), QStringList { "RogerGetIntegrationConfig" });
        ASSERT_EQ(asserts.texts().size(), 1);
        EXPECT_TRUE(asserts.texts()[0].startsWith("Q_VERIFYL(m_app->core()->objects()->object(proxyName, &m_proxy))"))
            << asserts.texts()[0].toStdString();
    }
}

#include "qrogerconfigview_test.moc"

// The Polon plugin and its views against the fake Polon integration: registration, the import of
// ".xml" and ".pc6" files (made by zip), the panel dialog's refusals, the panel list with its
// states polled one request at a time, add, edit, remove, Apply and import, and one panel's page
// with its state, alarms, Apply and a failed load.

#include "qhuxpluginpolon.h"
#include "qpolonconfigview.h"
#include "qpolonimport.h"
#include "qpolonmoduleconfigdialog.h"
#include "qpolonmoduleconfigview.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakepolonobjects.h"
#include "manualviewtimers.h"
#include "fakequeue.h"
#include "requiretool.h"
#include "userstestkit.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhostdialog.h"
#include "interfaces/apploginterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "services/qviewmanager.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

const QString PolonObject = QStringLiteral("object.polon..rec1");

class PolonIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int = 0) override { return icon(name, 0, 0); }
    QIcon icon(const QString& name, int, int) override
    {
        QPixmap p(4, 4);
        p.fill(name == "circle_green" ? Qt::green : name == "circle_red" ? Qt::red : Qt::blue);
        return QIcon(p);
    }
    QPixmap pixmap(const QString&, int = 0, int = 0) override { return {}; }
};

QColor iconColor(const QIcon& icon) { return icon.isNull() ? QColor() : icon.pixmap(4, 4).toImage().pixelColor(1, 1); }

class PolonHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class PolonLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class PolonEngine
{
public:
    PolonEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerPolonMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setDevices(&devices);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.appLog = &log;
        hux.iconManager = &icons;
        hux.guiScheduler = &gui;
        devices.device(QStringLiteral("rec1"), &device);
        device->loadSchema(QStringLiteral("<device><config object=\"object.polon\"/><channel type=\"serial\" number=\"0\"/>"
                                          "<channel type=\"serial\" number=\"1\"/><channel type=\"serial\" number=\"2\"/></device>"));
        for (int n = 0; n < 3; ++n)
            dynamic_cast<FakeDevice*>(device)->setChannelName("serial", n, QString("COM%1").arg(n + 1));
        polon.setModules({ { "k4", QPolonModule4000 { QString(), 0 } } },
            { { "k6", QPolonModule6000 { "Plant", "10.0.0.6", 502 } } });
        polon.setStates({ { 0, true } }, {});
    }
    ~PolonEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        QHuxFileDialog::resetPrompts();
        polon.unbind();
        queue.waitIdle();
        gui.clear();
        device->release();
        messages.exit();
    }
    bool runGuiUntil(const std::function<bool()>& condition)
    {
        return waitFor([&] {
            gui.runPending();
            return condition();
        });
    }
    // The file dialog answers with this path; the parent it was given in fileParent.
    void answerFile(const QString& path)
    {
        QHuxFileDialog::Prompts prompts;
        prompts.openFileName = [this, path](QWidget* parent, const QString&, const QString&, const QString&, QString*,
                                   QFileDialog::Options) {
            fileParent = parent;
            return path;
        };
        QHuxFileDialog::setPrompts(prompts);
    }
    QWidget* fileParent = nullptr;

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    FakeDeviceManager devices;
    IfDeviceInfo* device = nullptr;
    QFakeThreadQueue queue;
    QFakeClockScheduler gui;
    FakePolonIntegration polon { &queue };
    PolonLog log;
    PolonIcons icons;
    PolonHux hux;
};

class ApplyHost : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE void noop() { }
signals:
    void apply();
public slots:
    void setChanged() { setProperty("changed", true); }
};

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A ".pc6" made by zip from the named texts.
QString makeArchive(const QString& dir, const QString& name, const QMap<QString, QByteArray>& entries)
{
    QStringList files;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        files << writeFile(dir + "/" + it.key(), it.value()).section('/', -1);
    QProcess zip;
    zip.setWorkingDirectory(dir);
    zip.start("zip", QStringList { "-q", name } + files);
    zip.waitForFinished(30000);
    return dir + "/" + name;
}

const QByteArray SetupDocument = "<setup>\n  <system id=\"1\">\n    <zone n=\"2\"/>\n  </system>\n</setup>\n";

} // namespace

TEST(PolonPlugin, RegistersTheFamilyAndBothViewsInNoCategory)
{
    QViewManager views;
    views.init();
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    PolonHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;
    QHuxPluginPolon plugin;
    EXPECT_EQ(plugin.objectName(), "HuxPluginPolon");
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    plugin.exit();
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    for (const char* name : { "PolonSetModules", "PolonGetModules", "PolonSetConfiguration", "PolonGetConfiguration",
             "PolonGetConnectionStates", "PolonGetConnectionState", "PolonSetControlPanelState" }) {
        IfMsgBase* cmd = nullptr;
        ASSERT_TRUE(io.create(name, &cmd)) << name;
        cmd->release();
    }
    EXPECT_TRUE(views.hasFactory("PolonConfigView"));
    EXPECT_TRUE(views.hasFactory("PolonModuleConfigView"));
    QDomDocument doc;
    QDomElement root = doc.createElement("views");
    doc.appendChild(root);
    views.listViews(root);
    EXPECT_FALSE(doc.toString().contains("Polon")) << doc.toString().toStdString();
    plugin.exit();
    io.exit();
}

TEST(PolonImport, PlainXmlInOneLineArchivesByEntryAndEverythingElseRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xml = writeFile(dir.path() + "/config.xml", "<?xml version=\"1.0\"?>\n<any>\n  <b>t</b>\n</any>\n");
    const QString text = readPolonConfigurationFile(xml);
    EXPECT_FALSE(text.contains('\n')) << text.toStdString();
    EXPECT_TRUE(text.contains("<any><b>t</b></any>")) << text.toStdString();
    EXPECT_EQ(readPolonConfigurationFile(writeFile(dir.path() + "/upper.XML", SetupDocument)), "") << "config.XML is an archive";
    EXPECT_EQ(readPolonConfigurationFile(writeFile(dir.path() + "/bad.xml", "<a><b></a>")), "");
    EXPECT_EQ(readPolonConfigurationFile(writeFile(dir.path() + "/dtd.xml",
                  "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a>&y;</a>")),
        "")
        << "a document with a DTD";
    {
        // Above 64 MB: refused without being read (a sparse file).
        QFile big(dir.path() + "/big.xml");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(PolonXmlFileLimit + 1));
        big.close();
        EXPECT_EQ(readPolonConfigurationFile(big.fileName()), "");
    }
    if (!QFile::exists("/usr/bin/zip"))
        HUX_SKIP_WITHOUT_TOOL() << "zip is missing";
    const QString pc6 = makeArchive(dir.path(), "panel.pc6", { { "a.xml", "<other><system/></other>" }, { "b.xml", SetupDocument } });
    const QString fromArchive = readPolonConfigurationFile(pc6);
    EXPECT_TRUE(fromArchive.startsWith("<setup><system id=\"1\"><zone n=\"2\"/></system></setup>"))
        << fromArchive.toStdString();
    QFile f(pc6);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(polonConfigurationFromArchive(f.readAll()), fromArchive);
    EXPECT_EQ(readPolonConfigurationFile(makeArchive(dir.path(), "none.pc6", { { "c.xml", "<setup/>" } })), "");

    // The whole import: the chosen file's text, or the box naming the full path. The prompt is the
    // view's, which the seam ends before the view goes.
    PolonEngine engine;
    ModalScript script;
    QWidget view;
    engine.answerFile(pc6);
    EXPECT_EQ(importPolonConfiguration(&view), fromArchive);
    EXPECT_EQ(engine.fileParent, &view);
    engine.answerFile(dir.path() + "/upper.XML");
    EXPECT_EQ(importPolonConfiguration(&view), "");
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0], "Error!: Can't read file \"" + dir.path() + "/upper.XML\"!");
    engine.answerFile(QString());
    EXPECT_EQ(importPolonConfiguration(&view), "");
    EXPECT_EQ(script.boxes.size(), 1) << "a cancelled choice tells nothing";
}

TEST(PolonModuleDialog, RefusalsPortsAndTheLockedType)
{
    PolonEngine engine;
    ModalScript script;
    QPolonModuleConfigDialog fresh(&engine.hux, engine.device);
    auto* type = fresh.findChild<QComboBox*>("typeComboBox");
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_EQ(fresh.findChild<QSpinBox*>("portSpinBox")->value(), 502);
    auto* serial = fresh.findChild<QXmlComboBox*>("serialComboBox");
    EXPECT_EQ(serial->selectedObject(), engine.device->channelObject("serial", 0)) << "port 0 preselected";
    fresh.accept();
    EXPECT_EQ(script.boxes.value(0), "Warning: Address is empty!");
    EXPECT_EQ(fresh.result(), 0);

    type->setCurrentIndex(1);
    fresh.show();
    EXPECT_FALSE(fresh.findChild<QLineEdit*>("addressLineEdit")->isVisible());
    EXPECT_TRUE(fresh.findChild<QWidget*>("choosePortWidget")->isVisible());
    fresh.setUsedSerialPorts({ 0, 2 });
    fresh.accept();
    EXPECT_EQ(script.boxes.value(1), "Warning: Another fire alarm control panel is connected to this serial port!");
    serial->setSelectedObject(engine.device->channelObject("serial", 1));
    fresh.accept();
    EXPECT_EQ(fresh.result(), QDialog::Accepted);
    EXPECT_EQ(fresh.type(), 1);
    EXPECT_EQ(fresh.module4000().serialPort, 1);

    // Its own port is allowed; the type stays locked.
    QPolonModuleConfigDialog edit(&engine.hux, engine.device);
    edit.setModule4000(QPolonModule4000 { "Hall", 2 }, true);
    edit.setUsedSerialPorts({ 0, 2 });
    EXPECT_FALSE(edit.findChild<QComboBox*>("typeComboBox")->isEnabled());
    edit.accept();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_EQ(edit.module4000().name, "Hall");
    EXPECT_EQ(edit.module4000().serialPort, 2);

    // A device without serial ports: nothing to select.
    IfDeviceInfo* bare = nullptr;
    engine.devices.device("bare", &bare);
    QPolonModuleConfigDialog none(&engine.hux, bare);
    none.findChild<QComboBox*>("typeComboBox")->setCurrentIndex(1);
    none.accept();
    EXPECT_EQ(script.boxes.value(2), "Warning: No serial port selected!");
    bare->release();
}

TEST(PolonConfigView, ListsPanelsAndPollsStatesOneAtATime)
{
    PolonEngine engine;
    ASSERT_TRUE(engine.polon.bind(&engine.registry, PolonObject));
    ModalScript script;
    ApplyHost host;
    QPolonConfigView view(&engine.hux, "PolonConfigView." + PolonObject, nullptr, nullptr, QContextData(), &host);
    QListWidget* list = view.modules();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Fire alarm control panel connected to \"COM1\"");
    EXPECT_EQ(list->item(0)->data(QPolonConfigView::KeyRole).toString(), "k4");
    EXPECT_EQ(list->item(1)->text(), "Plant");
    EXPECT_EQ(list->item(1)->data(QPolonConfigView::SerialPortRole).toInt(), -1);
    EXPECT_TRUE(view.control("removeButton")->isEnabled());
    EXPECT_FALSE(view.control("importXmlButton")->isEnabled());
    EXPECT_TRUE(host.property("applyButton").toBool());

    ASSERT_TRUE(engine.runGuiUntil([&] { return !list->item(0)->icon().isNull(); }));
    EXPECT_EQ(iconColor(list->item(0)->icon()), QColor(Qt::green));
    EXPECT_TRUE(list->item(1)->icon().isNull()) << "missing from the maps: no icon";
    EXPECT_EQ(engine.polon.received().count("PolonGetConnectionStates"), 1);

    // The next request 5000 ms after the answer, not before.
    engine.polon.setStates({ { 0, false } }, { { "10.0.0.6", true } });
    engine.gui.advance(4999);
    engine.queue.waitIdle();
    EXPECT_EQ(engine.polon.received().count("PolonGetConnectionStates"), 1);
    engine.gui.advance(1);
    ASSERT_TRUE(engine.runGuiUntil([&] { return iconColor(list->item(1)->icon()) == QColor(Qt::green); }));
    EXPECT_EQ(iconColor(list->item(0)->icon()), QColor(Qt::red));
    // A held request: no second one goes out meanwhile.
    engine.polon.holdCommand("PolonGetConnectionStates");
    engine.gui.advance(5000);
    ASSERT_TRUE(waitFor([&] { return engine.polon.heldCount() == 1; }));
    engine.gui.advance(20000);
    engine.queue.waitIdle();
    EXPECT_EQ(engine.polon.received().count("PolonGetConnectionStates"), 3);
    // Each poll is marked as repeated, so that the log keeps it out.
    EXPECT_EQ(engine.polon.receivedRepeated().count("PolonGetConnectionStates"), 3);
    // A failed request blanks the icons; polling goes on.
    engine.polon.holdCommand("PolonGetConnectionStates", false);
    engine.polon.failCommand("PolonGetConnectionStates", 4);
    engine.polon.failHeld(4);
    ASSERT_TRUE(engine.runGuiUntil([&] { return list->item(0)->icon().isNull() && list->item(1)->icon().isNull(); }));
    engine.polon.clearFailures();
    engine.gui.advance(5000);
    ASSERT_TRUE(engine.runGuiUntil([&] { return !list->item(0)->icon().isNull(); }));
    EXPECT_EQ(engine.polon.received().count("PolonGetConnectionStates"), 4);
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('|').toStdString();
}

TEST(PolonConfigView, AddApplyEditRemoveAndImport)
{
    PolonEngine engine;
    ASSERT_TRUE(engine.polon.bind(&engine.registry, PolonObject));
    ModalScript script;
    ApplyHost host;
    QPolonConfigView view(&engine.hux, "PolonConfigView." + PolonObject, nullptr, nullptr, QContextData(), &host);
    QListWidget* list = view.modules();

    // Add a POLON 6000 panel: the preset name, no key yet, so no import or configure.
    QString presetName;
    script.then([&](QWidget* modal) {
        presetName = modal->findChild<QLineEdit*>("nameLineEdit")->text();
        modal->findChild<QLineEdit*>("addressLineEdit")->setText("10.0.0.9");
        static_cast<QDialog*>(modal)->accept();
    });
    view.addSerialPort();
    EXPECT_EQ(presetName, "POLON control panel 3");
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(host.property("changed").toBool()) << "moduleListChanged reached the host";
    list->setCurrentRow(2);
    view.currentModuleChanged();
    EXPECT_FALSE(view.control("importXmlButton")->isEnabled());
    EXPECT_FALSE(view.control("configViewButton")->isEnabled());

    // Apply: the whole list, names as shown (the generated text too); the new panel gets a key.
    emit host.apply();
    const QPolonGetModulesRes held = engine.polon.modules();
    ASSERT_EQ(held.modules6000.size(), 2);
    EXPECT_EQ(held.modules4000.value("k4").name, "Fire alarm control panel connected to \"COM1\"");
    QString newKey;
    for (auto it = held.modules6000.cbegin(); it != held.modules6000.cend(); ++it)
        if (it.value().address == "10.0.0.9")
            newKey = it.key();
    ASSERT_FALSE(newKey.isEmpty());
    EXPECT_EQ(held.modules6000.value(newKey).port, 502);
    ASSERT_EQ(list->currentRow(), 2);
    EXPECT_EQ(list->currentItem()->data(QPolonConfigView::KeyRole).toString(), newKey);
    view.currentModuleChanged();
    EXPECT_TRUE(view.control("importXmlButton")->isEnabled());

    // Editing a POLON 6000 panel keeps its key and its type.
    bool typeLocked = false;
    script.then([&](QWidget* modal) {
        typeLocked = !modal->findChild<QComboBox*>("typeComboBox")->isEnabled();
        modal->findChild<QSpinBox*>("portSpinBox")->setValue(503);
        static_cast<QDialog*>(modal)->accept();
    });
    view.editModule(list->item(1));
    EXPECT_TRUE(typeLocked);
    EXPECT_EQ(list->item(1)->data(QPolonConfigView::KeyRole).toString(), "k6");
    EXPECT_EQ(list->item(1)->data(QPolonConfigView::PortRole).toInt(), 503);
    EXPECT_EQ(list->item(1)->data(QPolonConfigView::SerialPortRole).toInt(), -1);

    // Import into the new panel from a ".pc6".
    QTemporaryDir dir;
    if (QFile::exists("/usr/bin/zip")) {
        host.setProperty("changed", false);
        engine.answerFile(makeArchive(dir.path(), "p.pc6", { { "b.xml", SetupDocument } }));
        list->setCurrentRow(2);
        view.importConfiguration();
        EXPECT_EQ(engine.polon.panel(newKey).configuration, "<setup><system id=\"1\"><zone n=\"2\"/></system></setup>");
        EXPECT_EQ(script.boxes.value(0), "Information: The configuration has been imported.");
    }

    // A shorter reload selects the last row; removing everything disables Remove.
    host.setProperty("changed", false);
    engine.polon.setModules({ { "k4", QPolonModule4000 { "A", 0 } } }, { { "k6", QPolonModule6000 { "B", "h", 1 } } });
    script.then([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    list->setCurrentRow(2);
    view.showConfigView();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    while (list->count() > 0) {
        list->setCurrentRow(0);
        view.removeSerialPort();
    }
    EXPECT_FALSE(view.control("removeButton")->isEnabled());
}

TEST(PolonConfigView, WithoutItsObjectTheFormIsDisabledAndNothingIsSent)
{
    PolonEngine engine;
    QAssertCapture asserts;
    ApplyHost host;
    QPolonConfigView view(&engine.hux, "PolonConfigView", nullptr, nullptr, QContextData(), &host);
    EXPECT_FALSE(view.isEnabled());
    emit host.apply();
    engine.gui.advance(60000);
    EXPECT_TRUE(engine.polon.received().isEmpty());
    EXPECT_EQ(engine.gui.timedCount(), 0) << "no polling";
    int lookups = 0;
    for (const QString& t : asserts.texts())
        lookups += t.startsWith("Q_VERIFYL(m_app->core()->objects()") ? 1 : 0;
    EXPECT_EQ(lookups, 1) << "logged once";
}

// A recorder's integration keys its panels by the devices of its own engine ("subdevice.k6.kols");
// the workstation mirrors that engine as "kols.001", so the panel's device and object are there
// under the mirror's child "subdevice.k6.kols.001", whose alias is the engine's identifier.
TEST(PolonConfigView, OnAMirroredRecorderImportAndConfigureReachThePanelsLocalDevice)
{
    PolonEngine engine;
    IfDeviceInfo* mirror = nullptr;
    ASSERT_TRUE(engine.devices.device(QStringLiteral("kols.001"), &mirror));
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(mirror);
    ASSERT_TRUE(mirror->loadSchema(QStringLiteral(
        "<device><config object=\"object.polon\"/><child name=\"k6\"><config object=\"object.polonModule\"/></child></device>")));
    mirror->setAlias(QStringLiteral("kols"));
    IfDeviceInfo* panelDevice = nullptr;
    ASSERT_TRUE(mirror->child(QStringLiteral("subdevice.k6.kols.001"), &panelDevice));
    panelDevice->setAlias(QStringLiteral("subdevice.k6.kols"));
    panelDevice->release();

    FakePolonIntegration recorder { &engine.queue };
    const QString key = QStringLiteral("subdevice.k6.kols");
    recorder.setPanelDevice([](const QString& k) { return k + QStringLiteral(".001"); });
    recorder.setModules({}, { { key, QPolonModule6000 { "Plant", "10.0.0.6", 502 } } });
    ASSERT_TRUE(recorder.bind(&engine.registry, QStringLiteral("object.polon..kols.001")));
    ModalScript script;
    ApplyHost host;
    QPolonConfigView view(
        &engine.hux, QStringLiteral("PolonConfigView.object.polon..kols.001"), nullptr, nullptr, QContextData(), &host);
    QListWidget* list = view.modules();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->data(QPolonConfigView::KeyRole).toString(), key) << "the key stays the integration's";
    list->setCurrentRow(0);
    view.currentModuleChanged();

    QTemporaryDir dir;
    engine.answerFile(writeFile(dir.path() + "/config.xml", SetupDocument));
    view.importConfiguration();
    EXPECT_EQ(recorder.panel(key).configuration, "<setup><system id=\"1\"><zone n=\"2\"/></system></setup>");
    EXPECT_EQ(recorder.panel(key).name, "Plant");
    EXPECT_EQ(script.boxes, QStringList { "Information: The configuration has been imported." });

    QString opened;
    script.then([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QViewHostDialog*>(modal))
            opened = dialog->viewName();
        static_cast<QDialog*>(modal)->reject();
    });
    view.showConfigView();
    EXPECT_EQ(opened, "ConfigView.subdevice.k6.kols.001");
    recorder.unbind();
}

TEST(PolonModuleConfigView, StateAlarmsImportAndApply)
{
    PolonEngine engine;
    engine.polon.setPanel("k6", { "<setup/>", "Plant", false });
    ASSERT_TRUE(engine.polon.bind(&engine.registry, PolonObject));
    ModalScript script;
    ApplyHost host;
    ManualViewTimers timers;
    QPolonModuleConfigView view(&engine.hux, "PolonModuleConfigView.object.polonModule..k6", nullptr, nullptr,
        QContextData(), &host);
    EXPECT_EQ(view.configuration(), "<setup/>");
    EXPECT_TRUE(view.isRefreshing());
    ASSERT_EQ(timers.entries.size(), 1u);
    EXPECT_EQ(timers.entries[0].ms, 3000);
    EXPECT_TRUE(timers.entries[0].repeat);
    auto* name = view.findChild<QLineEdit*>("nameLineEdit");
    EXPECT_EQ(name->text(), "Plant");
    auto* state = view.findChild<QLabel*>("stateLabel");
    EXPECT_EQ(state->text(), "") << "before the first answer";
    ASSERT_TRUE(engine.runGuiUntil([&] { return state->text() == "Error"; })) << "not connected";
    // The timer's tick asks again, marked as repeated so that the log keeps it out.
    engine.polon.clearReceived();
    ASSERT_TRUE(timers.fire(3000));
    ASSERT_TRUE(waitFor([&] { return !engine.polon.received().isEmpty(); }));
    EXPECT_EQ(engine.polon.received(), QStringList { "PolonGetConnectionState" });
    EXPECT_EQ(engine.polon.receivedRepeated(), QStringList { "PolonGetConnectionState" });
    ASSERT_TRUE(engine.runGuiUntil([&] { return state->text() == "Error"; }));

    // A held request is abandoned by the next: its late answer changes nothing.
    engine.polon.holdCommand("PolonGetConnectionState");
    view.connectionStateRequest();
    ASSERT_TRUE(waitFor([&] { return engine.polon.heldCount() == 1; }));
    view.connectionStateRequest();
    ASSERT_TRUE(waitFor([&] { return engine.polon.heldCount() == 2; }));
    engine.polon.setPanel("k6", { "<setup/>", "Plant", true });
    engine.polon.answerHeld(1);
    engine.queue.waitIdle();
    engine.gui.runPending();
    EXPECT_EQ(state->text(), "Error");
    engine.polon.answerHeld();
    ASSERT_TRUE(engine.runGuiUntil([&] { return state->text() == "Connected"; }));
    engine.polon.holdCommand("PolonGetConnectionState", false);

    view.confirmAlarm();
    view.clearAlarm();
    const QList<QPolonSetControlPanelStateReq> controls = engine.polon.controls("k6");
    ASSERT_EQ(controls.size(), 2);
    EXPECT_TRUE(controls[0].confirmAlarms);
    EXPECT_FALSE(controls[0].clearAlarms);
    EXPECT_FALSE(controls[1].confirmAlarms);
    EXPECT_TRUE(controls[1].clearAlarms);

    // Apply without an import sends back what was loaded; an import replaces it and marks the host.
    name->setText("Plant 2");
    emit host.apply();
    EXPECT_EQ(engine.polon.panel("k6").configuration, "<setup/>");
    EXPECT_EQ(engine.polon.panel("k6").name, "Plant 2");
    QTemporaryDir dir;
    engine.answerFile(writeFile(dir.path() + "/new.xml", "<setup>\n<system/>\n</setup>"));
    view.importConfiguration();
    EXPECT_TRUE(host.property("changed").toBool());
    EXPECT_EQ(engine.polon.panel("k6").configuration, "<setup/>") << "nothing sent at once";
    emit host.apply();
    EXPECT_EQ(engine.polon.panel("k6").configuration, "<setup><system/></setup>");
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('|').toStdString();
}

TEST(PolonModuleConfigView, AFailedLoadIsNeverOverwrittenWithAnEmptyConfiguration)
{
    PolonEngine engine;
    engine.polon.setPanel("k6", { "<setup>kept</setup>", "Plant", true });
    engine.polon.failCommand("PolonGetConfiguration", 4);
    ASSERT_TRUE(engine.polon.bind(&engine.registry, PolonObject));
    ModalScript script;
    ApplyHost host;
    QPolonModuleConfigView view(&engine.hux, "PolonModuleConfigView.object.polonModule..k6", nullptr, nullptr,
        QContextData(), &host);
    ASSERT_EQ(script.boxes.size(), 1);
    emit host.apply();
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_EQ(script.boxes[1], script.boxes[0]) << "the failed load's text again";
    EXPECT_FALSE(engine.polon.received().contains("PolonSetConfiguration"));
    EXPECT_EQ(engine.polon.panel("k6").configuration, "<setup>kept</setup>");
    QTemporaryDir dir;
    engine.answerFile(writeFile(dir.path() + "/new.xml", "<setup/>"));
    view.importConfiguration();
    emit host.apply();
    EXPECT_EQ(engine.polon.panel("k6").configuration, "<setup/>");
}

#include "polonviews_test.moc"

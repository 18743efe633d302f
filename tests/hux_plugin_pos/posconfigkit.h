#pragma once

// The configuration screens' fixture: the POS fixture with the serial family registered, a device
// "srv" (cameras, POS channels, licence-plate property) in a small device manager, the in-process
// POS manager object on "object.pos.manager..srv", a view manager that makes the views the test
// names, and the screens' boxes, prompts and dialogs answered by script. Boxes that executeCmd
// shows for failed commands are closed by a timer and recorded.

#include "stubviewmanager.h"
#include "config/qposconfighooks.h"
#include "config/qposserialbufferview.h"
#include "devices/qdeviceinfo.h"
#include "fakeclockscheduler.h"
#include "fakeposmanager.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "poskit.h"
#include "serial/qserialmessages.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <map>

namespace PosConfigKit {

class Devices : public IfDeviceManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfDeviceManager, IfUnknownInterface>(this, iid, out);
    }
    bool createDetachedDevice(const QString&, IfDeviceInfo**) override { return false; }
    bool device(const QString& id, IfDeviceInfo** out) override
    {
        auto it = devices.find(id);
        if (it == devices.end() || !out)
            return false;
        it->second->addRef();
        *out = it->second.get();
        return true;
    }
    void removeDevice(const QString&) override { }
    QString deviceText(const QString&) const override { return {}; }
    QString channelName(const QString&, const QString&, int) const override { return {}; }
    QChannelInfo channelInfo(const QString&) const override { return {}; }
    QString objectForDevice(const QString&, const QString&) const override { return {}; }
    QString schemaForUser(const QString&, const QString& schema, IfUnknownObject*) override { return schema; }
    bool objectTree(const QString&, const QString&, QDomElement&, int) override { return false; }
    std::map<QString, QIfPtr<QDeviceInfo>> devices;
};

// Views by factory name (the part before the first "."); every created name is recorded.
class Views : public StubViewManager
{
public:
    using Maker = std::function<QWidget*(QWidget* parent, const QString& name, const QContextData&)>;
    bool addCategory(const QString&, const QString&, const QString&) override { return true; }
    bool hasFactory(const QString& name) override { return makers.count(name.section(QLatin1Char('.'), 0, 0)) > 0; }
    bool hasFlags(const QString&, unsigned) override { return true; }
    QWidget* createView(QWidget* parent, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context) override
    {
        delete local;
        delete global;
        created << name;
        contexts << context;
        auto it = makers.find(name.section(QLatin1Char('.'), 0, 0));
        return it == makers.end() ? nullptr : it->second(parent, name, context);
    }
    QString viewText(const QString& name) override { return texts.value(name); }
    std::map<QString, Maker> makers;
    QHash<QString, QString> texts;
    QStringList created;
    QList<QContextData> contexts;
};

struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class Fixture : public PosKit::Fixture
{
protected:
    void SetUp() override
    {
        PosKit::Fixture::SetUp();
        registerSerialMessages(&io);
        QPosSerialBufferView::resetShared();
        device = QIfPtr<QDeviceInfo>(new QDeviceInfo(nullptr, &scheduler, nullptr, QStringLiteral("srv")));
        const QString video = QStringLiteral("video");
        for (int i = 0; i < 3; ++i) {
            device->setMaskBit(video, i, true, 1, -1);
            device->setMaskBit(video, i, true, 2, -1);
            device->setItemName(video, i, QStringLiteral("Cam %1").arg(i + 1));
        }
        device->addItemProperty(video, 1, QStringLiteral("lpr"));
        device->setItemName(QStringLiteral("pos"), 0, QStringLiteral("Till"));
        device->setItemName(QStringLiteral("pos"), 2, QStringLiteral("Fuel"));
        devices.devices[QStringLiteral("srv")] = device;
        app.setDevices(&devices);
        manager = QIfPtr<FakePosManager>(new FakePosManager);
        manager->serialXml = QStringLiteral("<item text=\"Ports\">"
                                            "<item text=\"COM1\" object=\"serial..srv..0\"/>"
                                            "<item text=\"COM2\" object=\"serial..srv..1\"/></item>");
        manager->eventNames = QStringList { QStringLiteral("Sale"), QStringLiteral("Payment") };
        objects.entries.insert(QStringLiteral("object.pos.manager..srv"), manager.get());
        hux.viewManager = &views;

        QPosConfigHooks::Hooks h;
        h.message = [this](QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons) {
            boxes.push_back({ icon, title, text });
            if (!answers.isEmpty())
                return answers.takeFirst();
            if (buttons & QMessageBox::Yes)
                return QMessageBox::Yes;
            return QMessageBox::Ok;
        };
        h.text = [this](QWidget*, const QString& title, const QString&, QString& text) {
            prompts << title;
            if (textAnswers.isEmpty())
                return false;
            text = textAnswers.takeFirst();
            return true;
        };
        h.number = [this](QWidget*, const QString&, const QString&, int& value, int, int) {
            numberStarts << value;
            if (numberAnswers.isEmpty())
                return false;
            value = numberAnswers.takeFirst();
            return true;
        };
        h.dialog = [this](QDialog* dialog) {
            dialogs << dialog->objectName();
            if (dialogScript)
                return dialogScript(dialog);
            return int(QDialog::Rejected);
        };
        QPosConfigHooks::set(h);
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                cmdBoxes << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        closer.start();
    }
    void TearDown() override
    {
        closer.stop();
        QPosConfigHooks::reset();
        QPosSerialBufferView::resetShared();
        objects.entries.clear();
        PosKit::Fixture::TearDown();
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const Box& b : boxes)
            t << b.text;
        return t;
    }
    static QPosTerminalInfo terminal(int id, const QString& protocol, const QString& port = QString())
    {
        QPosTerminalInfo t;
        t.id = id;
        t.protocol = protocol;
        t.serialPort = port;
        t.description = QStringLiteral("till %1").arg(id);
        return t;
    }
    void protocol(const QString& name, const QString& document, bool readOnly = false, bool internal = false)
    {
        manager->protocols[name] = { document, readOnly, internal };
    }

    QFakeClockScheduler scheduler;
    QIfPtr<QDeviceInfo> device;
    Devices devices;
    QIfPtr<FakePosManager> manager;
    Views views;
    QList<Box> boxes;
    QList<QMessageBox::StandardButton> answers;
    QStringList textAnswers;
    QList<int> numberAnswers;
    QList<int> numberStarts;
    QStringList prompts;
    QStringList dialogs;
    std::function<int(QDialog*)> dialogScript;
    QStringList cmdBoxes;
    QTimer closer;
};

template <class W> W* child(QObject* parent, const char* name)
{
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

} // namespace PosConfigKit

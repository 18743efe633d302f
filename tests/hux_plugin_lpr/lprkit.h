#pragma once

// The plate views' bench: the engine's real device manager and object registry with a device
// "srv.1" (cameras 0 "Gate", 1 "(no name)"), its "object.lpr..srv.1" served by a fake provider on a
// thread queue of its own that keeps every query and details request and answers them from the
// test's state, a GUI root with the real view and current-item services, a GUI task queue the test
// drives, a persons plugin whose controller the test fills, and local settings kept in memory.

#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "fakesettingsmanager.h"
#include "general/qgeneralmessages.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/personsplugininterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "lpr/qlprmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qmessagefamilies.h"
#include "services/qcurrentitem.h"
#include "services/qviewmanager.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace lprkit {

inline const QString Device = QStringLiteral("srv.1");

inline QByteArray jpeg(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG header that claims 100000 x 100000 pixels and holds nothing else.
inline QByteArray hugePng()
{
    const auto be32 = [](quint32 v) {
        QByteArray b;
        for (int i = 3; i >= 0; --i)
            b.append(char((v >> (8 * i)) & 0xff));
        return b;
    };
    QByteArray chunk = QByteArray("IHDR") + be32(100000) + be32(100000) + QByteArray::fromHex("0802000000");
    const QByteArray data = QByteArray("IDAT") + QByteArray::fromHex("789c030000000001");
    const QByteArray end("IEND");
    return QByteArray::fromHex("89504e470d0a1a0a") + be32(13) + chunk + be32(crc32(chunk)) + be32(8) + data
        + be32(crc32(data)) + be32(0) + end + be32(crc32(end));
}

inline QLprEvent plate(const QString& number, qint64 time, int direction = 1, int source = 0)
{
    QLprEvent e;
    e.licenceNo = number;
    e.time = time;
    e.direction = direction;
    e.source = source;
    return e;
}

// Each icon name gets a one-colour picture of its own, so that a test reads icons back by name.
class NamedIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return m_colours.keys(); }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString& object) override { return object; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int, int) override
    {
        if (name.isEmpty())
            return QIcon();
        return QIcon(pixmap(name, 0, 0));
    }
    QPixmap pixmap(const QString& name, int = 0, int = 0) override
    {
        if (!m_colours.contains(name))
            m_colours.insert(name, QColor::fromHsv((m_colours.size() * 37) % 360, 255, 200).rgb());
        QPixmap p(8, 8);
        p.fill(QColor(m_colours.value(name)));
        return p;
    }
    QString nameOf(const QIcon& icon) const
    {
        if (icon.isNull())
            return QString();
        return m_colours.key(icon.pixmap(8, 8).toImage().pixel(2, 2));
    }

private:
    QHash<QString, QRgb> m_colours;
};

class FakePersons : public PersonControllerInterface
{
public:
    bool isEditable() const override { return editable; }
    bool notAcceptedPersons() const override { return reports; }
    QList<QPersonData> persons() override { return list; }
    bool contains(qint64 id) override
    {
        return std::any_of(list.begin(), list.end(), [id](const QPersonData& p) { return p.dbId == id; });
    }
    QPersonData person(qint64 id) override
    {
        for (const QPersonData& p : list)
            if (p.dbId == id)
                return p;
        return {};
    }
    QPersonData personWithImage(QWidget*, qint64 id) override
    {
        withImage << id;
        return person(id);
    }
    qint64 setPerson(QWidget*, const QPersonData&) override { return 0; }
    void removePerson(QWidget*, qint64) override { }
    qint64 editPerson(QWidget*, const QPersonData& p) override
    {
        edited << p;
        return 0;
    }
    void reportIncident(QWidget*, const QNotAcceptedPersonReport& r) override { incidents << r; }
    QString imagesPath(QWidget*) override { return {}; }
    void setImagesPath(QWidget*, const QString&) override { }
    void change() { emit personListChanged(); }
    QList<QPersonData> list;
    QList<qint64> withImage;
    QList<QPersonData> edited;
    QList<QNotAcceptedPersonReport> incidents;
    bool editable = true;
    bool reports = true;
};

class PersonsPlugin : public QObject, public PersonsPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(PersonsPluginInterface)

public:
    PersonControllerInterface* controller(const QString& server) override
    {
        asked << server;
        return &persons;
    }
    FakePersons persons;
    QStringList asked;
};

class Plugins : public PluginManagerInterface
{
public:
    QStringList names() const override { return objects.keys(); }
    bool add(QObject*) override { return false; }
    bool add(const QString&, QObject*) override { return false; }
    bool remove(const QString&) override { return false; }
    QObject* object(const QString& name) const override { return objects.value(name); }
    bool isRegistered(const QString& name) const override { return objects.contains(name); }
    QHash<QString, QObject*> objects;
};

// A local group over a store the bench keeps, so that a reopened view reads what the last wrote.
class MemoryLocal : public QObject, public LocalSettingsInterface
{
public:
    explicit MemoryLocal(QHash<QString, QVariant>* store)
        : m_store(store)
    {
    }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override { m_store->clear(); }
    void setValue(const QString& key, const QVariant& value) override { m_store->insert(key, value); }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { *m_store = values; }
    QHash<QString, QVariant> values() override { return *m_store; }
    LocalSettingsInterface* subgroup(const QString&) override { return nullptr; }

private:
    QHash<QString, QVariant>* m_store;
};

// A global group over a store the bench keeps; writes only under the write lock, which it refuses
// until the group was made valid.
class MemoryGroup : public QObject, public GlobalSettingsInterface
{
public:
    struct Store
    {
        QHash<QString, QVariant> values;
        bool refuseLock = false;
        int commits = 0;
    };
    explicit MemoryGroup(Store* store)
        : m_store(store)
    {
    }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override { m_store->values.clear(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (m_locked)
            m_store->values.insert(key, value);
    }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->values.value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { m_store->values = values; }
    QHash<QString, QVariant> values() override { return m_store->values; }
    void setObject(PersistentObjectInterface*) override { }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return true; }
    void load() override { }
    bool setModified() override { return lockForWrite(); }
    void setValid() override { m_valid = true; }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return m_locked = m_valid && !m_store->refuseLock; }
    bool commit() override
    {
        ++m_store->commits;
        m_locked = false;
        return true;
    }
    bool canLockForWrite() override { return m_valid && !m_store->refuseLock; }
    bool isLockedForWrite() override { return m_locked; }
    QStringList allKeys() override { return m_store->values.keys(); }

private:
    Store* m_store;
    bool m_locked = false;
    bool m_valid = false;
};

class LocalSettings : public SettingsManagerInterface
{
public:
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        return new MemoryGroup(&globalStores[group]);
    }
    std::map<QString, MemoryGroup::Store> globalStores;
    LocalSettingsInterface* localSettings(const QString& group) override
    {
        asked << group;
        return new MemoryLocal(&stores[group]);
    }
    std::map<QString, QHash<QString, QVariant>> stores;
    QStringList asked;
};

class CmdLine : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& d) const override { return values.value(name, d); }
    QHash<QString, QVariant> values;
};

class CoreSettings : public FakeSettingsManager
{
public:
    QString corePath() const override { return path; }
    QString path;
};

class LprHux : public FakeHux
{
public:
    LprHux()
    {
        viewManager.init();
        FakeHux::viewManager = &viewManager;
        FakeHux::currentItem = &current;
        FakeHux::guiScheduler = &gui;
        FakeHux::iconManager = &icons;
        FakeHux::pluginManager = &plugins;
        FakeHux::settingsManager = &settings;
        FakeHux::cmdLineService = &cmdLine;
    }
    QFakeClockScheduler gui;
    NamedIcons icons;
    Plugins plugins;
    LocalSettings settings;
    CmdLine cmdLine;
    QViewManager viewManager;
    QCurrentItem current { this, nullptr };
};

struct LprBench
{
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    QFakeThreadQueue providerQueue;
    std::unique_ptr<QDeviceManager> devices;
    FakeCmdLine coreCmdLine { };
    CoreSettings coreSettings;
    LprHux hux;
    PersonsPlugin personsPlugin;
    std::unique_ptr<FakeIoProvider> lpr;

    // What the provider answers and what it was asked.
    std::mutex mutex;
    QList<QLprQueryReq> queries;
    QList<QLprGetDetailsReq> detailRequests;
    QList<QLprEvent> answer;
    QLprGetDetailsRes details;
    int status = IfCmdBase::Success;
    bool holdDetails = false; // details requests stay open in held
    QList<QIfPtr<IfLprGetDetails>> held;
    bool holdQueries = false;
    QList<QIfPtr<IfLprQuery>> heldQueries;
    // The paged search: pages cut from exEvents by startAt; totalCount from exTotal when set.
    QList<QLprEvent> exEvents;
    qint64 exTotal = -1;
    QList<QLprQueryExReq> exQueries;
    int failExFrom = -1; // after this many paged queries the next ones fail
    int holdExAt = -1; // the paged query of this number (from 1) stays open in heldEx
    QList<QIfPtr<IfLprQueryEx>> heldEx;
    int exCount = 0;

    static QString schema()
    {
        return QStringLiteral("<device><types><type id=\"video\" name=\"Cameras\" liveMask=\"111\">"
                              "<item number=\"0\" name=\"Gate\" properties=\"lpr\"/><item number=\"1\" name=\"(no name)\"/>"
                              "<item number=\"2\" name=\"lpr\" properties=\"lpr\"/></type></types></device>");
    }

    LprBench()
    {
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        messages.init(&app);
        app.setName(QStringLiteral("hux"));
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        app.setCmdLine(&coreCmdLine);
        app.setSettings(&coreSettings);
        devices.reset(new QDeviceManager(&mainThread, &registry, nullptr));
        app.setDevices(devices.get());
        registry.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.plugins.objects.insert(QStringLiteral("Persons"), &personsPlugin);
        loadSchema(Device, schema());
        serve();
    }
    ~LprBench()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held.clear();
            heldQueries.clear();
            heldEx.clear();
        }
        // The provider is destroyed on this thread: a message its queue's thread is handling has to
        // be done first (its observer's cancel does not wait for a run).
        if (lpr) {
            lpr->unbind();
            providerQueue.waitIdle();
        }
        lpr.reset();
        hux.gui.runPending();
        mainThread.runPending();
        messages.exit();
    }
    void loadSchema(const QString& id, const QString& text)
    {
        IfDeviceInfo* device = nullptr;
        if (devices->device(id, &device) && device) {
            device->loadSchema(text);
            device->release();
        }
        settle();
    }
    void settle()
    {
        for (int n = 0; n < 4; ++n) {
            mainThread.runPending();
            mainThread.advance(1000);
            providerQueue.waitIdle();
        }
    }
    // Waits for the provider's thread, then runs what it queued for the GUI.
    void pump()
    {
        for (int n = 0; n < 3; ++n) {
            providerQueue.waitIdle();
            hux.gui.runPending();
            QCoreApplication::processEvents();
        }
    }
    QString objectName() const { return QStringLiteral("object.lpr..") + Device; }
    void serve()
    {
        lpr = std::make_unique<FakeIoProvider>(&providerQueue, Device);
        lpr->bind(&registry, objectName());
        settle();
        lpr->setReply([this](IfMsgBase* message) {
            std::lock_guard<std::mutex> lock(mutex);
            IfLprQuery* query = nullptr;
            if (message->queryInterface(IfLprQuery::IID, reinterpret_cast<void**>(&query)) && query) {
                queries << query->req();
                if (holdQueries) {
                    heldQueries << QIfPtr<IfLprQuery>::adopt(query);
                    return;
                }
                if (status == IfCmdBase::Success) {
                    query->res().events = answer;
                    query->setResult(true);
                } else {
                    query->setError(status);
                }
                query->release();
                return;
            }
            IfLprQueryEx* ex = nullptr;
            if (message->queryInterface(IfLprQueryEx::IID, reinterpret_cast<void**>(&ex)) && ex) {
                exQueries << ex->req();
                if (++exCount == holdExAt) {
                    heldEx << QIfPtr<IfLprQueryEx>::adopt(ex);
                    return;
                }
                if (exCount > failExFrom && failExFrom >= 0) {
                    ex->setError(IfCmdBase::Failed);
                    ex->release();
                    return;
                }
                const qint64 from = qMax<qint64>(0, ex->req().startAt + 1);
                ex->res().events = exEvents.mid(int(qMin<qint64>(from, exEvents.size())), ex->req().maxEventCount);
                ex->res().totalCount = qint32(exTotal >= 0 ? exTotal : exEvents.size());
                ex->setResult(true);
                ex->release();
                return;
            }
            IfLprGetDetails* get = nullptr;
            if (message->queryInterface(IfLprGetDetails::IID, reinterpret_cast<void**>(&get)) && get) {
                detailRequests << get->req();
                if (holdDetails) {
                    held << QIfPtr<IfLprGetDetails>::adopt(get);
                    return;
                }
                get->res() = details;
                get->setResult(true);
                get->release();
            }
        });
        lpr->clear();
    }
    // Completes the held details requests, in order, with the bench's details.
    void releaseDetails()
    {
        QList<QIfPtr<IfLprGetDetails>> open;
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = std::exchange(held, {});
        }
        for (auto& cmd : open) {
            cmd->res() = details;
            cmd->setResult(true);
        }
        pump();
    }
    QList<QLprQueryReq> takeQueries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(queries, {});
    }
    QList<QLprQueryExReq> takeExQueries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(exQueries, {});
    }
    QList<QLprGetDetailsReq> takeDetailRequests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(detailRequests, {});
    }
    // Publishes a plate on the device's plate object, as the recording server's connection does.
    void post(const QLprEvent& e)
    {
        IfObjectProxy* proxy = nullptr;
        IfLprEventNotify* notify = nullptr;
        if (!registry.object(objectName(), &proxy) || !proxy)
            return;
        if (messages.create(&notify) && notify) {
            notify->data().event = e;
            notify->data().dvrId = Device;
            proxy->post(notify);
            notify->release();
        }
        proxy->release();
        pump();
    }
};

} // namespace lprkit

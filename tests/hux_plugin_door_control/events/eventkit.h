#pragma once

// The door event views' bench: the door bench (device "acs", doors 0 and 1, camera 0) with the
// device's door-events object "object.doors.events..acs" served by a fake provider that keeps every
// query and answers it with the test's events, a persons plugin with a controller the test fills, a
// person panel, a window manager of several windows with tabs, one archive player that keeps its
// marks and seeks, and a global settings group over a store the test keeps.

#include "doorkit.h"
#include "fakeglobalsettings.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/personsplugininterface.h"
#include "interfaces/personviewinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "objects/qobjectproxy.h"
#include "events/qdooreventrows.h"
#include "qcmdserializer.h"
#include "qgenericviewfactory.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <mutex>

namespace eventkit {

inline QPersonData person(qint64 id, const QString& first, const QString& last, const QString& card = QString())
{
    QPersonData p;
    p.dbId = id;
    p.firstName = first;
    p.lastName = last;
    p.cardId = card;
    return p;
}

class FakePersons : public PersonControllerInterface
{
public:
    bool isEditable() const override { return true; }
    bool notAcceptedPersons() const override { return false; }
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
    qint64 editPerson(QWidget*, const QPersonData&) override { return 0; }
    void reportIncident(QWidget*, const QNotAcceptedPersonReport&) override { }
    QString imagesPath(QWidget*) override { return {}; }
    void setImagesPath(QWidget*, const QString&) override { }
    void change() { emit personListChanged(); }
    QList<QPersonData> list;
    QList<qint64> withImage;
};

class PersonsPlugin : public QObject, public PersonsPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(PersonsPluginInterface)

public:
    PersonControllerInterface* controller(const QString& server) override
    {
        asked << server;
        return server == QLatin1String("acs") ? &persons : nullptr;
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

// The person panel: keeps the last person it was given.
class PersonPanel : public QWidget, public PersonViewInterface
{
public:
    PersonPanel(HuxInterface*, const QString&, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&, QWidget* parent)
        : QWidget(parent)
    {
        delete local;
        delete global;
    }
    void setServer(const QString&) override { }
    void setPerson(const QPersonData& p) override { shown = p; }
    void setName(const QString&) override { }
    void setId(const QString&) override { }
    void setDescription(const QString&) override { }
    void setImage(const QImage&) override { }
    QPersonData shown;
};

// Windows "window.n1" .. "window.n<count>", each with the given tabs; "window: view" for each view
// shown and "window: tab <name>" for each tab made current.
class TabbedWindows : public WindowManagerInterface
{
public:
    class Window : public MainApplicationWindowInterface
    {
    public:
        Window(TabbedWindows* owner, const QString& name)
            : m_owner(owner)
            , m_name(name)
        {
        }
        QStringList tabList() override { return tabs; }
        void setCurrTab(int index) override { m_owner->shown << m_name + ": tab " + tabs.value(index); }
        int currTab() override { return 0; }
        void setAutoShowPanels(bool) override { }
        QString icon() override { return {}; }
        QString title() override { return {}; }
        bool isRemoteWindow() override { return false; }
        bool isFullScreen() override { return false; }
        bool isMinimized() override { return false; }
        bool isMaximized() override { return false; }
        bool isLocked() override { return false; }
        bool isStaysOnTop() override { return false; }
        void move(const QPoint&) override { }
        void resize(const QSize&) override { }
        void bringToFront() override { }
        void showMaximized() override { }
        void showMinimized() override { }
        void showFullScreen() override { }
        void setStaysOnTop(bool) override { }
        void showNormal() override { }
        QStringList tabs;

    private:
        TabbedWindows* m_owner;
        QString m_name;
    };
    class State : public WindowStateInterface
    {
    public:
        State(TabbedWindows* owner, const QString& window)
            : m_owner(owner)
            , m_window(window)
        {
        }
        QString view() override { return {}; }
        QHash<QString, QVariant> parameters() override { return {}; }
        bool isEnlarged() override { return false; }
        bool canGoBack() override { return false; }
        bool canGoForward() override { return false; }
        void setView(const QString& view) override { m_owner->shown << m_window + ": " + view; }
        void enlargeRestoreView(const QString&) override { }
        void backView() override { }
        void forwardView() override { }

    private:
        TabbedWindows* m_owner;
        QString m_window;
    };
    void setWindows(int count, const QStringList& tabs = { "LiveView", "ArchView" })
    {
        m_windows.clear();
        m_states.clear();
        names.clear();
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("window.n%1").arg(i);
            names << name;
            m_windows[name] = std::make_unique<Window>(this, name);
            m_windows[name]->tabs = tabs;
            m_states[name] = std::make_unique<State>(this, name);
        }
    }
    void setCurrent(const QString& windowName) override { m_current = windowName; }
    QString current() override { return m_current; }
    QStringList windows() override { return names; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return {}; }
    QString text(const QString&) override { return {}; }
    MainApplicationWindowInterface* window(const QString& name) override
    {
        auto it = m_windows.find(name);
        return it == m_windows.end() ? nullptr : it->second.get();
    }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override { return false; }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString& name) override { return names.contains(name); }
    WindowStateInterface* windowState(const QString& name) override
    {
        auto it = m_states.find(name);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    QStringList shown;
    QStringList names;

private:
    QString m_current = QStringLiteral("window.n1");
    std::map<QString, std::unique_ptr<Window>> m_windows;
    std::map<QString, std::unique_ptr<State>> m_states;
};

class MarkingPlayer : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        ranges << qMakePair(from, to);
        begin = from;
        end = to;
        emit mapRangeChanged(from, to);
    }
    void seek(qint64 time) override { seeks << time; }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks << events; }
    void removeEvents(const void* owner) override
    {
        marks.erase(std::remove_if(marks.begin(), marks.end(), [owner](const ArchivePlayerEvent& e) { return e.owner == owner; }),
            marks.end());
    }
    qint64 begin = 0;
    qint64 end = 0;
    QList<QPair<qint64, qint64>> ranges;
    QList<qint64> seeks;
    QList<ArchivePlayerEvent> marks;

signals:
    void mapRangeChanged(qint64 begin, qint64 end);
};

class OnePlayerArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &player0 : nullptr; }
    QObject* playerObject(int index) override { return index == 0 ? &player0 : nullptr; }
    MarkingPlayer player0;
};

using MemoryGroup = FakeGlobalSettings;

// A local group that keeps nothing; made on the heap and handed to a view, which deletes it.
class LocalGroup : public QObject, public LocalSettingsInterface
{
public:
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override { }
    void setValue(const QString&, const QVariant&) override { }
    QVariant value(const QString&, const QVariant& d) override { return d; }
    void setValues(const QHash<QString, QVariant>&) override { }
    QHash<QString, QVariant> values() override { return {}; }
    LocalSettingsInterface* subgroup(const QString&) override { return new LocalGroup; }
};

class GroupSettings : public SettingsManagerInterface
{
public:
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        groups << group;
        return new MemoryGroup(&stores[group]);
    }
    LocalSettingsInterface* localSettings(const QString&) override { return nullptr; }
    QHash<QString, MemoryGroup::Store> stores;
    QStringList groups;
};

inline QDoorEvent event(qint64 id, int door, int type, int state, qint64 time, qint64 personId = 0,
    const QString& card = QString(), int direction = 0)
{
    QDoorEvent e;
    e.id = id;
    e.doorNumber = door;
    e.doorName = door == 0 ? QStringLiteral("Front <door>") : door == 1 ? QStringLiteral("Back") : QString();
    e.type = type;
    e.state = state;
    e.stateString = QStringLiteral("state %1").arg(state);
    e.time = time;
    e.deivceTime = time + 1;
    e.personId = personId;
    e.cardNo = card;
    e.direction = direction;
    e.deviceId = QStringLiteral("kols");
    e.data = QStringLiteral("data %1").arg(id);
    return e;
}

struct EventBench : doorkit::DoorBench
{
    static constexpr qint64 Now = 1798000000000; // 2026-12-23 ...
    PersonsPlugin personsPlugin;
    Plugins plugins;
    TabbedWindows windows;
    OnePlayerArchive archive;
    GroupSettings settingsManager;
    std::unique_ptr<FakeIoProvider> events;
    std::mutex mutex;
    QList<QDoorEventQueryReq> queries;
    QList<QDoorEvent> answer;
    int status = IfCmdBase::Success;
    // When set, the answer travels as a peer's reply does: written by the family's writer, passed
    // through this (a line that cuts it, say) and read back by the command protocol's reader.
    std::function<QByteArray(const QByteArray&)> wire;

    EventBench()
    {
        registry.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        plugins.objects.insert(QStringLiteral("Persons"), &personsPlugin);
        hux.pluginManager = &plugins;
        hux.archiveService = &archive;
        hux.settingsManager = &settingsManager;
        hux.viewManager.addFactory(QStringLiteral("PersonView"), QString(), QString(), QString(),
            new QGenericViewFactory<PersonPanel>(&hux, 0), QString());
        windows.setWindows(1);
        hux.windowsOverride = &windows;
        QDoorEventRows::setClock([] { return Now; });
        serve();
    }
    ~EventBench() { QDoorEventRows::setClock({}); }
    // The door-events object of "acs", answering every query with answer and status.
    void serve()
    {
        events = std::make_unique<FakeIoProvider>(&providerQueue, QStringLiteral("acs"));
        events->bind(&registry, QStringLiteral("object.doors.events..acs"));
        settle();
        events->setReply([this](IfMsgBase* message) {
            IfDoorEventQuery* query = nullptr;
            if (!message->queryInterface(IfDoorEventQuery::IID, reinterpret_cast<void**>(&query)) || !query)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            queries << query->req();
            if (status != IfCmdBase::Success)
                query->setError(status);
            else if (!wire)
                query->res().events = answer;
            else
                overTheWire(query);
            query->release();
        });
        events->setAnswer(IfCmdBase::Success);
        events->clear();
    }
    // The reply bytes of the answer: the reply's id, its status and the response.
    QByteArray replyBytes(const QList<QDoorEvent>& events)
    {
        IfDoorEventQuery* full = nullptr;
        QByteArray bytes;
        if (!messages.create(&full) || !full)
            return bytes;
        full->res().events = events;
        full->setResult(true);
        QCmdSerializer(&messages).writeResponse(QByteArray(16, '\0'), full, &bytes);
        full->release();
        return bytes;
    }
    void overTheWire(IfDoorEventQuery* query)
    {
        const QByteArray bytes = wire(replyBytes(answer));
        // As the command socket hands a reply to its command: past the id.
        if (QCmdSerializer(&messages).readReply(query, bytes.constData() + 16, bytes.size() - 16)
            != QCmdSerializer::Success && query->isReady())
            query->setResult(false);
    }
    QList<QDoorEventQueryReq> takeQueries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(queries, {});
    }
    // Publishes the event on the door-events object, as the access-control service does.
    void post(const QDoorEvent& e)
    {
        IfObjectProxy* proxy = nullptr;
        IfDoorEventNotify* notify = nullptr;
        if (!registry.object(QStringLiteral("object.doors.events..acs"), &proxy) || !proxy)
            return;
        if (messages.create(&notify) && notify) {
            notify->data().event = e;
            proxy->post(notify);
            notify->release();
        }
        proxy->release();
    }
};

} // namespace eventkit

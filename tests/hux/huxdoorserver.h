// The fake recording server's doors for the roads on the grid's desk: its schema and door
// notifications sent on a run's event socket, door 3 "Gate" linked to a camera of the workstation
// through the real device-settings plugin, the server made the current device, and the requests it
// received decoded as a server would.
#pragma once

#include "huxcolourdesk.h"
#include "testtime.h"

#include "devicesettings/qdevicesettingsmessages.h"
#include "door/qdoormessages.h"
#include "fakeapp.h"
#include "general/qchannelstatemessages.h"
#include "qbinio.h"

#include <functional>

namespace huxdoorserver {

class DoorServer
{
public:
    DoorServer()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        registerDeviceSettingsMessages(&m_io);
        m_io.init(&m_app);
    }
    DoorServer(const DoorServer&) = delete;
    DoorServer& operator=(const DoorServer&) = delete;

    QIoManager* io() { return &m_io; }

    // A notification of the server's object (its own name), on the event socket.
    bool notify(FakeKolsServer& fake, int socket, const QString& object, IfMsg* message)
    {
        QByteArray payload;
        if (!QCmdSerializer(&m_io).writeMessage(object, message, &payload))
            return false;
        fake.send(socket, quint32(1501), payload);
        return true;
    }

    // The server's schema on this run's event socket, door 3 linked to the camera through the server's
    // settings object of the device-settings plugin, and the door forced open, locked, with "Locked"
    // and "Unlocked" allowed.
    ::testing::AssertionResult prepare(huxcolourdesk::ColourDesk& desk, int events, const QString& camera,
        const QString& schemaText = FakeKolsServer::integrationSchema())
    {
        FakeKolsServer& fake = desk.kols();
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(io());
        if (!schema)
            return ::testing::AssertionFailure() << "no schema message";
        schema->data().schema = schemaText;
        if (!notify(fake, events, QString(), schema.get()))
            return ::testing::AssertionFailure() << "schema not sent";

        const QIfPtr<IfDeviceSettingsForChannel> link = makeMessage<IfDeviceSettingsForChannel>(io());
        if (!link)
            return ::testing::AssertionFailure() << "no link message";
        link->data().camera = camera;
        QBinIoWriter writer(link->dataSize());
        if (!link->writeData(writer))
            return ::testing::AssertionFailure() << "link not written";
        const QJsonObject item { { "uuid", QString::fromLatin1(qGuidToRfc4122(IfDeviceSettingsForChannel::IID).toBase64()) },
            { "data", QString::fromLatin1(writer.bytes().toBase64()) } };
        const QByteArray body
            = QJsonDocument(QJsonObject { { "id", "door.3" }, { "msg", item } }).toJson(QJsonDocument::Compact);
        QByteArray answer;
        QDeadlineTimer linked = hux_test::scaledDeadline(30000);
        while (!(answer = apiCall(desk.httpPort(), "settings&device=kols.001", "DeviceSettingsSetData", body)).contains("{")
            && !linked.hasExpired())
            QThread::msleep(200);
        if (!answer.contains("{"))
            return ::testing::AssertionFailure() << "door not linked: " << answer.toStdString();

        const QIfPtr<IfDoorChangedNotify> forced = makeMessage<IfDoorChangedNotify>(io());
        if (!forced)
            return ::testing::AssertionFailure() << "no door message";
        forced->data().alarmState = 11;
        forced->data().mode = 1;
        forced->data().physicalState = 21;
        forced->data().lastAccessState = 47;
        forced->data().supportedActions = { 1, 2 };
        if (!notify(fake, events, QStringLiteral("door..live..0..kols..3"), forced.get()))
            return ::testing::AssertionFailure() << "door state not sent";
        return ::testing::AssertionSuccess();
    }

    // The server becomes the current device (its entry, the second after the workstation, in the
    // quick-access list of devices, on F9 as the desk's keyboard shortcuts set it), repeated until the
    // screenshot passes the test or the time is up.
    static bool showServer(const QString& display, huxdesktop::WindowManagerProcess& wm, QImage* shot,
        const std::function<bool(const QImage&)>& done, int msec = 90000)
    {
        QDeadlineTimer shown = hux_test::scaledDeadline(msec);
        for (int attempts = 0; !shown.hasExpired(); ++attempts) {
            if (attempts % 10 == 0)
                chooseServer(display);
            *shot = wm.screenshot();
            if (done(*shot))
                return true;
            QThread::msleep(500);
        }
        return false;
    }

    // The server's entry, the second, chosen in the quick-access list of devices, over the desk's
    // window titled "Desk" where it has one (the door-events archive road's), else over the main window
    // found by its size: the other desks' titles name the current device, and a wait for "Desk" there
    // sat out its whole time at every choice.
    static void chooseServer(const QString& display)
    {
        if (!huxdesktop::windowShown(display, "Desk") || !huxdesktop::activateWindow(display, "Desk"))
            huxdesktop::activateMainWindow(display);
        huxdesktop::xdotool(display, { "key", "F9", "sleep", "1", "type", "--delay", "100", "2" });
        huxdesktop::xdotool(display, { "sleep", "1", "key", "Return" });
    }

    // F9 opens the quick access to the current device (the shortcut the server's choice above uses).
    static void bindQuickDeviceKey(const huxcolourdesk::ColourDesk& desk)
    {
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F9), "QuickAccessAction.quickcurrentdevice" } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }

    // The requests of one interface the server received, decoded as a server would.
    QList<QIfPtr<IfCmd>> requests(FakeKolsServer& fake, const QGuid& iid, QStringList* objects)
    {
        QList<QIfPtr<IfCmd>> out;
        fake.poll();
        for (const QJsonObject& e : fake.events("request")) {
            if (e.value("iid").toString() != QString::fromLatin1(iid.toBytes().toHex()))
                continue;
            const QString name = e.value("object").toString();
            QByteArray raw = QByteArray::fromHex(e.value("id").toString().toLatin1())
                + QByteArray::fromHex(e.value("iid").toString().toLatin1());
            const QByteArray wide(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
            const quint32 size = quint32(wide.size());
            raw.append(reinterpret_cast<const char*>(&size), 4);
            raw += wide + QByteArray::fromHex(e.value("body").toString().toLatin1());
            QByteArray id;
            QString object;
            IfCmd* cmd = nullptr;
            if (QCmdSerializer(&m_io).readCommand(raw.constData(), raw.size(), &id, &object, &cmd)
                != QCmdSerializer::Success)
                continue;
            out << QIfPtr<IfCmd>::adopt(cmd);
            if (objects)
                objects->append(object);
        }
        return out;
    }

private:
    FakeApp m_app;
    QIoManager m_io;
};

} // namespace huxdoorserver

#include "qdooreventrows.h"

#include "devices/qdevicechannelsettings.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/personsplugininterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qassert.h"
#include "texts/qstatetexts.h"
#include "texts/qtimestamp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QTextDocument>
#include <QtWidgets/QTreeWidget>

namespace QDoorEventRows {

namespace {

Clock& clockHook()
{
    static Clock clock;
    return clock;
}

QString tr(const char* text) { return QCoreApplication::translate("QDoorEventRows", text); }

} // namespace

void setClock(Clock clock) { clockHook() = std::move(clock); }

qint64 now() { return clockHook() ? clockHook()() : QDateTime::currentMSecsSinceEpoch(); }

QStringList headers()
{
    return { tr("Time"), tr("Door"), tr("Direction"), tr("Type"), tr("State"), tr("Card"), tr("User") };
}

QString typeName(int type) { return type >= 0 && type <= 9 ? doorStateGroupText(type) : QString(); }

QString directionIcon(int direction)
{
    return direction == 1 ? QStringLiteral("door_in") : direction == 2 ? QStringLiteral("door_out") : QString();
}

QString directionText(int direction)
{
    return direction == 1 ? tr("In") : direction == 2 ? tr("Out") : QString();
}

QString personName(PersonControllerInterface* persons, qint64 personId)
{
    if (!persons || !persons->contains(personId))
        return QString();
    const QPersonData person = persons->person(personId);
    return person.firstName + QLatin1Char(' ') + person.lastName;
}

QString plainToolTip(const QString& text)
{
    // A tool tip that looks like markup is rendered as such: escaped inside a rich-text frame it
    // shows literally.
    return Qt::mightBeRichText(text) ? QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>") : text;
}

void fill(QTreeWidgetItem* item, const QDoorEvent& event, HuxInterface* app, PersonControllerInterface* persons,
    bool stateValue)
{
    // Through the kept zone offsets: Qt's local conversion reads the zone file again for every row.
    item->setText(TimeColumn, QLocale::system().toString(QTimestamp::localDateTime(event.time), QLocale::ShortFormat));
    item->setData(TimeColumn, Qt::UserRole, event.time);
    item->setData(TimeColumn, SecondRole, event.deivceTime);
    if (event.doorNumber >= 0) {
        item->setText(DoorColumn, event.doorName);
        item->setData(DoorColumn, Qt::UserRole, event.doorNumber);
        item->setData(DoorColumn, SecondRole, event.deviceId);
    }
    item->setData(DirectionColumn, Qt::UserRole, event.direction);
    const QString icon = directionIcon(event.direction);
    if (!icon.isEmpty() && app && app->icons())
        item->setIcon(DirectionColumn, app->icons()->icon(icon, 0));
    item->setToolTip(DirectionColumn, directionText(event.direction));
    item->setText(TypeColumn, typeName(event.type));
    item->setData(TypeColumn, Qt::UserRole, event.type);
    item->setText(StateColumn, event.stateString);
    if (stateValue)
        item->setData(StateColumn, Qt::UserRole, event.state);
    else
        item->setData(StateColumn, Qt::UserRole, event.stateString);
    item->setToolTip(StateColumn, plainToolTip(event.data));
    item->setText(CardColumn, event.cardNo);
    item->setText(UserColumn, personName(persons, event.personId));
    item->setData(UserColumn, Qt::UserRole, event.personId);
}

PersonControllerInterface* personController(HuxInterface* app, const QString& deviceId)
{
    if (!app || !app->plugins() || deviceId.isEmpty())
        return nullptr;
    auto* plugin = qobject_cast<PersonsPluginInterface*>(app->plugins()->object(QStringLiteral("Persons")));
    return plugin ? plugin->controller(deviceId) : nullptr;
}

QString queryDevice(const QString& deviceId)
{
    return deviceId == QLatin1String("hux") ? QStringLiteral("hux") : QStringLiteral("kols");
}

QString doorTarget(HuxInterface* app, const QString& doorObject)
{
    if (!app || !app->core() || doorObject.isEmpty())
        return QString();
    const QDeviceSettingsChannelData data = QDeviceChannelSettings(app->core(), doorObject).channelData();
    return data.layout.isEmpty() ? data.camera : data.layout;
}

QString nextWindow(HuxInterface* app, const QString& window)
{
    WindowManagerInterface* windows = app ? app->windows() : nullptr;
    if (!windows)
        return QString();
    const QStringList list = windows->windows();
    if (list.size() < 2)
        return QString();
    const QString own = window.isEmpty() ? windows->current() : window;
    const int winNr = list.indexOf(own);
    Q_ASSERTL(winNr >= 0);
    return list.at((winNr + 1) % list.size());
}

bool showInArchiveTab(HuxInterface* app, const QString& window, const QString& target)
{
    WindowManagerInterface* windows = app ? app->windows() : nullptr;
    MainApplicationWindowInterface* main = windows && !window.isEmpty() ? windows->window(window) : nullptr;
    if (!main)
        return false;
    const QStringList tabs = main->tabList();
    int tab = tabs.indexOf(QStringLiteral("UserDoorArchView"));
    if (tab < 0)
        tab = tabs.indexOf(QStringLiteral("ArchView"));
    if (tab < 0)
        return false;
    main->setCurrTab(tab);
    if (!target.isEmpty()) {
        if (WindowStateInterface* state = windows->windowState(window))
            state->setView(target);
    }
    return true;
}

void showInWindow(HuxInterface* app, const QString& window, const QString& target)
{
    WindowManagerInterface* windows = app ? app->windows() : nullptr;
    if (!windows || target.isEmpty())
        return;
    if (WindowStateInterface* state = windows->windowState(window.isEmpty() ? windows->current() : window))
        state->setView(target);
}

bool runQuery(HuxInterface* app, IfObjectProxy* proxy, const QDoorEventQueryReq& request, QWidget* parent,
    const QString& errorText, QList<QDoorEvent>* events)
{
    IfApp* core = app ? app->core() : nullptr;
    IfDoorEventQuery* cmd = nullptr;
    if (!proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return false;
    cmd->req() = request;
    proxy->send(cmd);
    const bool ok = executeCmd(cmd, parent, app->log(), errorText);
    if (ok && events)
        *events = cmd->res().events;
    cmd->release();
    return ok;
}

} // namespace QDoorEventRows

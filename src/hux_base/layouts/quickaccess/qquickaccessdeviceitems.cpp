#include "layouts/quickaccess/qquickaccessdeviceitems.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "general/qptzmessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifinput.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ptzmanagerinterface.h"
#include "qcontextdata.h"
#include "devices/qdeviceschema.h"
#include "files/qsystemreport.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QAction>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }

void appendEntry(QDomNode& parent, const QString& object, const QString& text, const QString& icon)
{
    QDomElement entry = parent.ownerDocument().createElement(QStringLiteral("item"));
    entry.setAttribute(QStringLiteral("object"), object);
    entry.setAttribute(QStringLiteral("text"), text);
    entry.setAttribute(QStringLiteral("icon"), icon);
    parent.appendChild(entry);
}

IfDeviceManager* devicesOf(HuxInterface* app) { return app && app->core() ? app->core()->devices() : nullptr; }

QString keptAt(const QStringList& list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

} // namespace

QQuickAccessItemCurrentDevice::QQuickAccessItemCurrentDevice(HuxInterface* app)
    : m_app(app)
{
}

QString QQuickAccessItemCurrentDevice::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Set current device")); }

void QQuickAccessItemCurrentDevice::writeEntries(QDomNode& parent)
{
    m_devices.clear();
    IfDeviceManager* devices = devicesOf(m_app);
    QDomElement element = parent.toElement();
    if (!devices || element.isNull())
        return;
    devices->deviceList(QString(), element);
    // The dialog numbers the entries and their sub-devices depth first; so does the kept list.
    m_devices = elementObjects(element, true);
}

bool QQuickAccessItemCurrentDevice::execute(int index)
{
    const QString id = keptAt(m_devices, index);
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    if (id.isEmpty() || !current)
        return false;
    current->setDevice(id);
    return true;
}

QQuickAccessItemShowCamera::QQuickAccessItemShowCamera(HuxInterface* app)
    : m_app(app)
{
}

QString QQuickAccessItemShowCamera::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Show camera")); }

void QQuickAccessItemShowCamera::writeEntries(QDomNode& parent)
{
    m_channels.clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    IfDvrController* controller = nullptr;
    if (!plugins
        || !plugins->object(
            QStringLiteral("DvrController"), IfDvrController::IID, reinterpret_cast<void**>(&controller))
        || !controller)
        return;
    m_channels = writeCameras(controller->tree(IfDvrController::LocalRecordingServer), devicesOf(m_app), parent);
}

QStringList QQuickAccessItemShowCamera::writeCameras(const QString& tree, IfDeviceManager* devices, QDomNode& parent)
{
    QStringList names;
    // The tree comes from the central server: read with the limits the device manager puts on it.
    QDomDocument document;
    if (!devices || !QDeviceSchema::parse(tree, document))
        return names;
    const QString video = QStringLiteral("video");
    for (const QString& id : elementObjects(document.firstChildElement(), true)) {
        // An id with ".." names no device: the registry refuses it.
        if (!id.startsWith(QLatin1String("kols.")) || id.contains(QLatin1String("..")))
            continue;
        IfDeviceInfo* raw = nullptr;
        if (!devices->device(id, &raw) || !raw)
            continue;
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        const QBitArray mask = device->mask(video, 3, -1);
        for (int i = 0; i < mask.size(); ++i) {
            if (!mask.testBit(i))
                continue;
            const QString name = device->channelObject(video, i);
            appendEntry(parent, name, QStringLiteral("%1 - %2").arg(device->name(), devices->channelName(id, video, i)),
                name);
            names.append(name);
        }
    }
    return names;
}

bool QQuickAccessItemShowCamera::execute(int index)
{
    const QString name = keptAt(m_channels, index);
    if (name.isEmpty())
        return false;
    WindowManagerInterface* windows = m_app->windows();
    if (WindowStateInterface* state = windows ? windows->windowState(windows->current()) : nullptr)
        state->setView(name);
    if (CurrentItemInterface* current = m_app->current())
        current->setVideoChannel(name);
    return true;
}

QQuickAccessItemPresets::QQuickAccessItemPresets(HuxInterface* app, bool save)
    : m_app(app)
    , m_save(save)
{
    if (CmdLineInterface* options = app ? app->cmdLine() : nullptr)
        m_count = options->value(QStringLiteral("presets"), 10).toInt();
}

QString QQuickAccessItemPresets::text()
{
    return m_save ? tr(QT_TRANSLATE_NOOP("QObject", "Save preset")) : tr(QT_TRANSLATE_NOOP("QObject", "Recall preset"));
}

QString QQuickAccessItemPresets::icon() { return m_save ? QStringLiteral("preset_save") : QStringLiteral("preset_recall"); }

void QQuickAccessItemPresets::writeEntries(QDomNode& parent)
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    const QString camera = current ? current->videoChannel() : QString();
    IfVideoChannel* raw = nullptr;
    if (camera.isEmpty() || !objects || !objects->object(camera, IfVideoChannel::IID, reinterpret_cast<void**>(&raw))
        || !raw)
        return; // the numbers of the last list stay
    const QIfPtr<IfVideoChannel> channel = QIfPtr<IfVideoChannel>::adopt(raw);
    QMap<qint32, QString> names;
    IfPtzPresetListState* state = nullptr;
    if (channel->state(IfPtzPresetListState::IID, reinterpret_cast<void**>(&state)) && state) {
        names = state->data().presets;
        state->release();
    }
    m_presets.clear();
    const QString object = m_save ? QStringLiteral("PtzPreset.save.%1") : QStringLiteral("PtzPreset.recall.%1");
    const QString icon = m_save ? QStringLiteral("preset_save.%1") : QStringLiteral("PtzPreset.recall.%1");
    if (!names.isEmpty()) {
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            appendEntry(parent, object.arg(it.key()), it.value(), icon.arg(it.key()));
            m_presets.append(it.key());
        }
        return;
    }
    for (int i = 0; i < m_count; ++i) {
        appendEntry(parent, object.arg(i), tr(QT_TRANSLATE_NOOP("QObject", "Preset ")) + QString::number(i), icon.arg(i));
        m_presets.append(i);
    }
}

bool QQuickAccessItemPresets::execute(int index)
{
    PTZManagerInterface* ptz = m_app ? m_app->ptz() : nullptr;
    if (index < 0 || index >= m_presets.size() || !ptz)
        return false;
    if (m_save)
        ptz->savePreset(m_presets.at(index));
    else
        ptz->recallPreset(m_presets.at(index));
    return true;
}

QString QQuickAccessItemInputs::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Commit input")); }

bool QQuickAccessItemInputs::execute(int index)
{
    const QString name = channelAt(index);
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    IfInput* raw = nullptr;
    if (name.isEmpty() || !objects || !objects->object(name, IfInput::IID, reinterpret_cast<void**>(&raw)) || !raw)
        return false;
    const QIfPtr<IfInput> input = QIfPtr<IfInput>::adopt(raw);
    if (input->isCommitted())
        return false;
    input->commit(); // the command is not waited for; its holder releases it
    return true;
}

QString QQuickAccessItemOutputs::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Set output")); }

bool QQuickAccessItemOutputs::execute(int index)
{
    const QString name = channelAt(index);
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (name.isEmpty() || !actions)
        return false;
    // The output action owns the switch: it reads the state, sends "SetOutput" and logs the result.
    const std::unique_ptr<QAction> action(actions->createAction(nullptr, name, QContextData()));
    if (!action)
        return false;
    action->trigger();
    return true;
}

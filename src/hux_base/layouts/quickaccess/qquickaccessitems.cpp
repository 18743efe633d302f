#include "layouts/quickaccess/qquickaccessitems.h"

#include "interfaces/audioplayerinterface.h"
#include "interfaces/currentiteminterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "files/qsystemreport.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>
#include <QtXml/QDomDocument>

#include <vector>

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

WindowManagerInterface* windowsOf(HuxInterface* app) { return app ? app->windows() : nullptr; }

// The window list as it is now; an index outside it gives an empty name.
QString windowAt(HuxInterface* app, int index)
{
    WindowManagerInterface* windows = windowsOf(app);
    const QStringList names = windows ? windows->windows() : QStringList();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

MainApplicationWindowInterface* currentWindow(HuxInterface* app, QString* name = nullptr)
{
    WindowManagerInterface* windows = windowsOf(app);
    if (!windows)
        return nullptr;
    const QString current = windows->current();
    if (name)
        *name = current;
    return windows->window(current);
}

} // namespace

QQuickAccessItemMonitors::QQuickAccessItemMonitors(HuxInterface* app)
    : m_app(app)
{
}

QString QQuickAccessItemMonitors::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Show window")); }

void QQuickAccessItemMonitors::writeEntries(QDomNode& parent)
{
    WindowManagerInterface* windows = windowsOf(m_app);
    if (!windows)
        return;
    for (const QString& name : windows->windows()) {
        MainApplicationWindowInterface* window = windows->window(name);
        appendEntry(parent, name, window ? window->title() : windows->text(name),
            window ? window->icon() : windows->icon(name));
    }
}

bool QQuickAccessItemMonitors::execute(int index)
{
    const QString name = windowAt(m_app, index);
    MainApplicationWindowInterface* window = name.isEmpty() ? nullptr : windowsOf(m_app)->window(name);
    if (!window)
        return false;
    if (window->isMinimized()) {
        window->showNormal();
        window->bringToFront();
    } else {
        window->showMinimized();
    }
    return true;
}

QString QQuickAccessItemCurrentWindow::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Set current window")); }

bool QQuickAccessItemCurrentWindow::execute(int index)
{
    const QString name = windowAt(m_app, index);
    if (name.isEmpty())
        return false;
    windowsOf(m_app)->setCurrent(name);
    return true;
}

QQuickAccessItemCurrentTab::QQuickAccessItemCurrentTab(HuxInterface* app)
    : m_app(app)
{
}

QString QQuickAccessItemCurrentTab::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Set current tab")); }

void QQuickAccessItemCurrentTab::writeEntries(QDomNode& parent)
{
    QString name;
    MainApplicationWindowInterface* window = currentWindow(m_app, &name);
    if (!window)
        return;
    const QStringList tabs = window->tabList();
    for (int i = 0; i < tabs.size(); ++i)
        appendEntry(parent, QStringLiteral("tab%1.%2").arg(i).arg(name), tabs.at(i), QStringLiteral("tab"));
}

bool QQuickAccessItemCurrentTab::execute(int index)
{
    MainApplicationWindowInterface* window = currentWindow(m_app);
    if (!window || index < 0 || index >= window->tabList().size())
        return false;
    window->setCurrTab(index);
    return true;
}

QQuickAccessItemLayouts::QQuickAccessItemLayouts(HuxInterface* app)
    : m_app(app)
{
}

QString QQuickAccessItemLayouts::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Set current layout")); }

void QQuickAccessItemLayouts::writeEntries(QDomNode& parent)
{
    m_layouts.clear();
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    QDomElement* tree = layouts ? layouts->layoutTree() : nullptr;
    if (!current || !tree)
        return;
    const QStringList ids = writeGroup(*tree, current->device(), parent);
    for (int i = 0; i < ids.size(); ++i)
        m_layouts.insert(i, ids.at(i));
}

QStringList QQuickAccessItemLayouts::writeGroup(const QDomElement& tree, const QString& device, QDomNode& parent)
{
    QStringList ids;
    if (device.isEmpty() || tree.isNull())
        return ids;
    const QString groupId = QStringLiteral("layoutGroup.") + device;
    const QDomElement group =
        tree.attribute(QStringLiteral("object")) == groupId ? tree : findObjectElement(tree, groupId);
    if (group.isNull())
        return ids;
    // Each entry is written without its children: a deep copy would bring a nested group's
    // layouts along, the list would show them twice and every later number would run another
    // layout than the one in its row. Of its attributes only the three an entry has are written:
    // a layout's type and time are not the list's, and copying them cost more than the rest.
    // The group's "item" elements at any depth in document order (as elementsByTagName lists them),
    // in one walk: a live node list is invalidated by every change to any document and would walk
    // the whole group again for each entry. Written into the same document, the entries are
    // written after the walk, so that it never meets what it wrote.
    const bool sameDocument = parent.ownerDocument() == group.ownerDocument();
    std::vector<QDomElement> later;
    const QString item = QStringLiteral("item");
    const QString object = QStringLiteral("object");
    const QString text = QStringLiteral("text");
    const QString icon = QStringLiteral("icon");
    QDomDocument target = parent.ownerDocument();
    const auto write = [&](const QDomElement& entry, const QString& id) {
        // Filled before it is placed: an element without a parent finds its document at once.
        QDomElement copy = target.createElement(item);
        copy.setAttribute(object, id);
        copy.setAttribute(text, entry.attribute(text));
        copy.setAttribute(icon, entry.attribute(icon));
        parent.appendChild(copy);
    };
    QDomNode node = group.firstChild();
    while (!node.isNull()) {
        if (node.isElement() && node.nodeName() == item) {
            const QDomElement entry = node.toElement();
            ids.append(entry.attribute(object));
            if (sameDocument)
                later.push_back(entry);
            else
                write(entry, ids.constLast());
        }
        QDomNode next = node.firstChild();
        while (next.isNull() && node != group) {
            next = node.nextSibling();
            if (next.isNull())
                node = node.parentNode();
        }
        node = next;
    }
    for (size_t i = 0; i < later.size(); ++i)
        write(later[i], ids.at(int(i)));
    return ids;
}

bool QQuickAccessItemLayouts::execute(int index)
{
    const auto it = m_layouts.constFind(index);
    WindowManagerInterface* windows = windowsOf(m_app);
    if (it == m_layouts.constEnd() || !windows)
        return false;
    WindowStateInterface* state = windows->windowState(windows->current());
    if (!state)
        return false;
    state->setView(it.value());
    return true;
}

QQuickAccessItemChannels::QQuickAccessItemChannels(HuxInterface* app, const QString& type)
    : m_app(app)
    , m_type(type)
{
}

void QQuickAccessItemChannels::writeEntries(QDomNode& parent)
{
    m_channels.clear();
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    const QString deviceId = current ? current->device() : QString();
    IfDeviceInfo* raw = nullptr;
    if (!devices || deviceId.isEmpty() || !devices->device(deviceId, &raw) || !raw)
        return;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    const QBitArray mask = device->mask(m_type, 3, -1);
    for (int i = 0; i < mask.size(); ++i) {
        if (!mask.testBit(i))
            continue;
        const QString name = device->channelObject(m_type, i);
        appendEntry(parent, name, devices->channelName(deviceId, m_type, i), name);
        m_channels.append(name);
    }
}

QString QQuickAccessItemChannels::channelAt(int index) const
{
    return index >= 0 && index < m_channels.size() ? m_channels.at(index) : QString();
}

QString QQuickAccessItemCameras::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Show camera from current device")); }

bool QQuickAccessItemCameras::execute(int index)
{
    const QString name = channelAt(index);
    if (name.isEmpty())
        return false;
    WindowManagerInterface* windows = windowsOf(m_app);
    if (WindowStateInterface* state = windows ? windows->windowState(windows->current()) : nullptr)
        state->setView(name);
    if (CurrentItemInterface* current = m_app->current())
        current->setVideoChannel(name);
    return true;
}

QString QQuickAccessItemCurrentCamera::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Set current camera")); }

bool QQuickAccessItemCurrentCamera::execute(int index)
{
    const QString name = channelAt(index);
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    if (name.isEmpty() || !current)
        return false;
    current->setVideoChannel(name);
    return true;
}

QString QQuickAccessItemCurrentAudio::text() { return tr(QT_TRANSLATE_NOOP("QObject", "Set audio channel")); }

bool QQuickAccessItemCurrentAudio::execute(int index)
{
    const QString name = channelAt(index);
    AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr;
    if (name.isEmpty() || !audio)
        return false;
    audio->play(name);
    return true;
}

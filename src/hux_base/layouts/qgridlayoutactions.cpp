#include "layouts/qgridlayoutactions.h"

#include "interfaces/currentiteminterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "app/qhux.h"
#include "files/qsystemreport.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtXml/QDomDocument>

namespace {

QObject* catalogueObject(HuxInterface* app)
{
    return app ? dynamic_cast<QObject*>(app->layouts()) : nullptr;
}

QString windowName(HuxInterface* app, const QContextData& context)
{
    const QString window = context.value(QStringLiteral("window")).toString();
    if (!window.isEmpty() || !app || !app->windows())
        return window;
    return app->windows()->current();
}

// No window (none is current yet): no state.
WindowStateInterface* stateOf(HuxInterface* app, const QString& window)
{
    return app && app->windows() && !window.isEmpty() ? app->windows()->windowState(window) : nullptr;
}

WindowStateInterface* currentState(HuxInterface* app)
{
    return app && app->windows() ? stateOf(app, app->windows()->current()) : nullptr;
}

QDomElement treeElement(HuxInterface* app, const QString& id)
{
    GridLayoutManagerInterface* layouts = app ? app->layouts() : nullptr;
    if (!layouts || !layouts->layoutTree() || layouts->layoutTree()->isNull())
        return QDomElement();
    return findObjectElement(*layouts->layoutTree(), id);
}

// The device's live mask of one item type; empty without the device.
QBitArray maskOf(HuxInterface* app, const QString& deviceId, const QString& type)
{
    IfApp* core = app ? app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!devices || deviceId.isEmpty() || !devices->device(deviceId, &device) || !device)
        return QBitArray();
    const QBitArray mask = device->mask(type, 1);
    device->release();
    return mask;
}

// The next present item after number (step d), wrapping; -1 when there is none.
int nextItem(const QBitArray& mask, int number, int d)
{
    const int size = mask.size();
    if (size < 2)
        return -1;
    for (int i = 1; i < size; ++i) {
        const int n = ((i * d + size + number) % size + size) % size;
        if (mask.testBit(n))
            return n;
    }
    return -1;
}

QString gridSize(const QString& type) { return type.mid(11, 3); }

} // namespace

int QGridLayoutActions::wrap(int size, int index, int direction)
{
    return size <= 0 ? -1 : ((size + direction + index) % size + size) % size;
}

QGridLayoutAction::QGridLayoutAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_layoutId(name)
    , m_window(context.value(QStringLiteral("window")).toString())
    , m_context(context)
{
    Q_ASSERTL(m_app);
    connect(this, &QAction::triggered, this, &QGridLayoutAction::onTriggered);
    if (QObject* catalogue = catalogueObject(m_app))
        connect(catalogue, SIGNAL(layoutChanged(QString, int)), this, SLOT(updateLayout()));
    updateLayout();
}

void QGridLayoutAction::updateLayout()
{
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        setIcon(icons->icon(m_layoutId));
    setText(layouts ? layouts->text(m_layoutId) : QString());
    setEnabled(layouts && layouts->contains(m_layoutId));
}

void QGridLayoutAction::onTriggered()
{
    const QString window = m_window.isEmpty() && m_app && m_app->windows() ? m_app->windows()->current() : m_window;
    if (WindowStateInterface* state = stateOf(m_app, window))
        state->setView(m_layoutId);
}

QGridLayoutChangeAction::QGridLayoutChangeAction(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent, int direction)
    : QAction(parent)
    , m_app(app)
    , m_context(context)
    , m_direction(direction)
{
    Q_UNUSED(name)
    Q_ASSERTL(app);
    connect(this, &QAction::triggered, this, &QGridLayoutChangeAction::onTriggered);
}

void QGridLayoutChangeAction::onTriggered()
{
    WindowStateInterface* state = currentState(m_app);
    if (!state)
        return;
    const QString view = state->view();
    QString next = view;
    const int d = m_direction;
    if (view.startsWith(QLatin1String("video."))) {
        QChannelInfo info;
        info.parse(view);
        const int n = nextItem(maskOf(m_app, info.device, info.type), info.number, d);
        if (n >= 0) {
            info.number = n;
            next = info.name();
        }
        state->setView(next);
        if (CurrentItemInterface* current = m_app->current())
            current->setVideoChannel(next);
        return;
    }
    if (view.startsWith(QLatin1String("layout."))) {
        const QDomElement element = treeElement(m_app, view);
        const QDomElement parent = element.parentNode().toElement();
        if (!element.isNull() && !parent.isNull()) {
            QStringList objects;
            for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                objects << c.attribute(QStringLiteral("object"));
            const int i = objects.indexOf(view);
            if (i >= 0)
                next = objects.at(QGridLayoutActions::wrap(objects.size(), i, d));
        }
        state->setView(next);
        return;
    }
    QDomElement element = treeElement(m_app, view);
    if (element.isNull()) {
        GridLayoutManagerInterface* layouts = m_app->layouts();
        if (layouts && layouts->layoutTree())
            element = *layouts->layoutTree();
    }
    const QDomElement first = element.isNull() ? QDomElement() : findObjectElement(element, QStringLiteral("layout."), true);
    if (!first.isNull())
        next = first.attribute(QStringLiteral("object"));
    state->setView(next);
}

QGridLayoutNextAction::QGridLayoutNextAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QGridLayoutChangeAction(app, name, context, parent, +1)
{
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("forward")));
    setText(tr("Next layout"));
}

QGridLayoutPrevAction::QGridLayoutPrevAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QGridLayoutChangeAction(app, name, context, parent, -1)
{
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("back")));
    setText(tr("Previous layout"));
}

QGridLayoutGroupAction::QGridLayoutGroupAction(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QWidgetAction(parent)
    , m_app(app)
    , m_context(context)
    , m_groupId(name)
{
    setupComboBox();
    setEnabled(true);
    emit actionEnabled(true);
    m_selectedObject = name;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (layouts) {
        setText(layouts->text(m_groupId));
        setupIcon(m_groupId, 7);
    }
    if (auto* state = dynamic_cast<QObject*>(windowState()))
        connect(state, SIGNAL(currentViewChanged(QString)), this, SLOT(setCurrentObject(QString)));
    if (QObject* catalogue = catalogueObject(m_app)) {
        connect(catalogue, SIGNAL(layoutChanged(QString, int)), this, SLOT(setupComboBox()));
        connect(catalogue, SIGNAL(layoutChanged(QString, int)), this, SLOT(setupIcon(QString, int)));
    }
    connect(this, &QAction::triggered, this, &QGridLayoutGroupAction::selectDefault);
}

WindowStateInterface* QGridLayoutGroupAction::windowState() const
{
    return stateOf(m_app, windowName(m_app, m_context));
}

QWidget* QGridLayoutGroupAction::createWidget(QWidget* parent)
{
    auto* combo = new QXmlComboBox(parent);
    combo->setIconManager(m_app ? m_app->icons() : nullptr);
    if (auto* state = dynamic_cast<QObject*>(windowState()))
        connect(combo, SIGNAL(currentItemChanged(QString)), state, SLOT(setView(QString)));
    connect(this, &QGridLayoutGroupAction::actionEnabled, combo, &QWidget::setEnabled);
    connect(this, &QGridLayoutGroupAction::selectedObjectChanged, combo, &QXmlComboBox::setSelectedObjectNoSignals);
    connect(this, &QGridLayoutGroupAction::contentChanged, combo,
        [combo](const QDomElement& element, bool showRoot) { combo->setContent(element, showRoot); });
    setupComboBox();
    setEnabled(true);
    emit actionEnabled(true);
    return combo;
}

void QGridLayoutGroupAction::setupComboBox()
{
    emit contentChanged(treeElement(m_app, m_groupId), true);
}

void QGridLayoutGroupAction::setupIcon(const QString& id, int reason)
{
    if (id != m_selectedObject)
        return;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (!layouts)
        return;
    if (reason == 7) {
        // The catalogue keys a chosen icon by the element's own icon name, or by its id without one.
        QString key = layouts->icon(m_groupId);
        if (key.isEmpty())
            key = m_groupId;
        if (IconManagerInterface* icons = m_app->icons())
            setIcon(icons->icon(key));
    } else if (reason == 5) {
        setText(layouts->text(m_groupId));
    }
}

void QGridLayoutGroupAction::setCurrentObject(const QString& object) { emit selectedObjectChanged(object); }

void QGridLayoutGroupAction::updateLayoutEnabled()
{
    setEnabled(true);
    emit actionEnabled(true);
}

void QGridLayoutGroupAction::selectDefault()
{
    if (WindowStateInterface* state = windowState())
        state->setView(m_selectedObject);
}

QGridLayoutTypeAction::QGridLayoutTypeAction(
    HuxInterface* app, const QString& name, const QContextData& context, QObject* parent, const QString& type)
    : QAction(parent)
    , m_app(app)
    , m_type(type)
    , m_context(context)
{
    Q_UNUSED(name)
    Q_ASSERTL(app);
    connect(this, &QAction::triggered, this, &QGridLayoutTypeAction::onTriggered);
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        setIcon(icons->icon(m_type));
    setText(tr("Show grid %1").arg(gridSize(m_type)));
}

void QGridLayoutTypeAction::onTriggered()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString device = current ? current->device() : QString();
    // Run from the toolbox or a key, the action would otherwise leave the operator guessing.
    if (device.isEmpty()) {
        tellWhy(tr("No server is chosen: click one in the \"Layouts\" panel or one of its camera tiles, or "
                   "choose it in the \"Servers\" panel."));
        return;
    }
    WindowStateInterface* state = currentState(m_app);
    if (!state) {
        tellWhy(tr("No window is open to show the layout in."));
        return;
    }
    const QString view = state->view();
    const QDomElement server = treeElement(m_app, QStringLiteral("layoutGroup.") + device);
    const QString serverName = server.attribute(QStringLiteral("text"), device);
    QString next = view;
    if (m_type == QLatin1String("layout.grid1x1")) {
        QChannelInfo info(device, QStringLiteral("video"), -1, -1);
        if (view.startsWith(QLatin1String("video.")))
            info.parse(view);
        const QBitArray mask = maskOf(m_app, info.device, info.type);
        int n = nextItem(mask, info.number, 1);
        // A server of one camera: that camera.
        if (n < 0)
            n = mask.isEmpty() || !mask.testBit(0) ? nextItem(mask, 0, 1) : 0;
        if (n < 0) {
            tellWhy(tr("%1 has no cameras to show.").arg(serverName));
            return;
        }
        info.number = n;
        next = info.name();
    } else {
        QStringList pages;
        for (QDomElement c = server.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString object = c.attribute(QStringLiteral("object"));
            if (object.contains(m_type + QLatin1Char('.')))
                pages << object;
        }
        if (pages.isEmpty()) {
            tellWhy(tr("%1 has no %2 layout to show.").arg(serverName, gridSize(m_type)));
            return;
        }
        const int i = pages.indexOf(view);
        next = i >= 0 ? pages.at(QGridLayoutActions::wrap(pages.size(), i, 1)) : pages.first();
    }
    state->setView(next);
}

void QGridLayoutTypeAction::tellWhy(const QString& text)
{
    QViewHooks::message(QMessageBox::Information, QApplication::activeWindow(), this->text(), text, QMessageBox::Ok);
}

QGridLayoutTypeActionFactory::QGridLayoutTypeActionFactory(HuxInterface* app, int flags)
    : m_app(app)
    , m_flags(flags)
    , m_types({ QStringLiteral("layout.grid1x1"), QStringLiteral("layout.grid2x2c4"), QStringLiteral("layout.grid3x3c9"),
          QStringLiteral("layout.grid4x4c16"), QStringLiteral("layout.grid5x5c25") })
{
}

QAction* QGridLayoutTypeActionFactory::create(QObject* parent, const QString& name, const QContextData& context)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 >= name.size())
        return nullptr;
    return new QGridLayoutTypeAction(m_app, name, context, parent, name.mid(dot + 1));
}

void QGridLayoutTypeActionFactory::appendGroupActions(QDomElement& category)
{
    for (const QString& type : m_types) {
        QDomElement item = category.ownerDocument().createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("object"), QStringLiteral("ShowGrid.") + type);
        item.setAttribute(QStringLiteral("text"),
            QCoreApplication::translate("QGridLayoutTypeActionFactory", "Show grid ") + gridSize(type));
        item.setAttribute(QStringLiteral("icon"), type);
        category.appendChild(item);
    }
}

QAction* QGridLayoutActions::makeLayout(QHux* root, const QString& name, const QContextData& context, QObject* parent)
{
    return new QGridLayoutAction(root, name, context, parent);
}

QAction* QGridLayoutActions::makeGroup(QHux* root, const QString& name, const QContextData& context, QObject* parent)
{
    return new QGridLayoutGroupAction(root, name, context, parent);
}

QAction* QGridLayoutActions::makeNext(QHux* root, const QString& name, const QContextData& context, QObject* parent)
{
    return new QGridLayoutNextAction(root, name, context, parent);
}

QAction* QGridLayoutActions::makePrev(QHux* root, const QString& name, const QContextData& context, QObject* parent)
{
    return new QGridLayoutPrevAction(root, name, context, parent);
}

QAction* QGridLayoutActions::makeType(QHux* root, const QString& type, const QContextData& context, QObject* parent)
{
    if (type.isEmpty())
        return nullptr;
    return new QGridLayoutTypeAction(root, QStringLiteral("ShowGrid.") + type, context, parent, type);
}

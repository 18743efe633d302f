#include "layouts/qgridlayoutmanagerview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/dvrtreecontrollerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "qcoreutils.h"
#include "qgenericviewfactory.h"
#include "dialogs/qgeticondialog.h"
#include "files/qsystemreport.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmlmenu.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/windowmanagerinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QKeySequence>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <functional>

namespace {

const QString RootId = QStringLiteral("group.root");
const QString ExpandedKey = QStringLiteral("expandedItems");
const QString GroupPrefix = QStringLiteral("layoutGroup.");

QGridLayoutManagerView::TreeControllerMaker& controllerMaker()
{
    static QGridLayoutManagerView::TreeControllerMaker maker;
    return maker;
}

void forEachItem(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit)
{
    if (!item)
        return;
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        forEachItem(item->child(i), visit);
}

void forEachItem(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*)>& visit)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        forEachItem(tree->topLevelItem(i), visit);
}

QString itemObject(QTreeWidgetItem* item)
{
    auto* xml = dynamic_cast<QXmlTreeWidgetItem*>(item);
    return xml ? xml->object() : QString();
}

} // namespace

QGridLayoutManagerView::QGridLayoutManagerView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
    , m_window(context.value(QStringLiteral("window")).toString())
{
    // 1. The form.
    setObjectName(QStringLiteral("QGridLayoutManagerViewClass"));
    resize(494, 551);
    setWindowTitle(QCoreApplication::translate("QGridLayoutManagerViewClass", "QGridLayoutManagerView"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(6);
    vertical->setContentsMargins(11, 11, 11, 11);
    auto* horizontal = new QHBoxLayout;
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(6);
    m_combo = new QXmlComboBox(this);
    m_combo->setObjectName(QStringLiteral("comboBox"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    horizontal->addWidget(m_combo, 1);
    m_toolboxButton = new QPushButton(this);
    m_toolboxButton->setObjectName(QStringLiteral("toolboxButton"));
    m_toolboxButton->setIcon(QIcon(QStringLiteral(":/icons/config.png")));
    horizontal->addWidget(m_toolboxButton);
    vertical->addLayout(horizontal);
    m_tree = new QXmlTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->setVisible(false);
    m_tree->setHeaderLabel(tr("Layouts"));
    vertical->addWidget(m_tree);
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    m_saveExpansion = options ? options->value(QStringLiteral("layouts.saveExpansionSettings"), true).toBool() : true;
    m_tree->setProperty("flatPanel", true);

    // 2.-3.
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    if (!m_window.isEmpty() && windows) {
        if (auto* state = dynamic_cast<QObject*>(windows->windowState(m_window)))
            connect(state, SIGNAL(currentViewChanged(QString)), this, SLOT(setCurrentLayout(QString)));
        connect(m_tree, &QXmlTreeWidget::itemLeftClicked, this, &QGridLayoutManagerView::changeCurrentViewForWindow);
    }
    if (auto* admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(onAdminLogin(bool)));
    if (auto* layouts = m_app ? dynamic_cast<QObject*>(m_app->layouts()) : nullptr)
        connect(layouts, SIGNAL(layoutChanged(QString, int)), this, SLOT(refreshLater()));
    connect(m_tree, &QXmlTreeWidget::itemTextEdited, this, &QGridLayoutManagerView::onItemTextEdited);
    connect(m_tree, &QXmlTreeWidget::itemDroppedOnAnother, this, &QGridLayoutManagerView::moveElement);
    connect(m_tree, &QXmlTreeWidget::contextMenuRequested, this, &QGridLayoutManagerView::contextMenuForItem);
    connect(m_tree, &QXmlTreeWidget::toolButtonClicked, this, &QGridLayoutManagerView::showLayoutOnMonitor);
    connect(m_combo, &QXmlComboBox::currentItemChanged, this, &QGridLayoutManagerView::currentGroupChanged);
    connect(m_toolboxButton, &QPushButton::clicked, this, &QGridLayoutManagerView::showToolbox);

    // 4. The shortcut column follows the keyboard shortcuts and the input context.
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    if (QObject* keyboard = plugins ? plugins->object(QStringLiteral("ShortcutsKeyboard")) : nullptr) {
        m_shortcuts = qobject_cast<ActionShortcutManagerInterface*>(keyboard);
        if (m_shortcuts) {
            connect(keyboard, SIGNAL(shortcutsChanged()), this, SLOT(refreshShortcuts()));
            if (auto* input = m_app ? dynamic_cast<QObject*>(m_app->input()) : nullptr)
                connect(input, SIGNAL(contextChanged(InputContext)), this, SLOT(refreshShortcuts()));
        }
    }

    // 5. The server tree of this workstation's own controller object.
    if (controllerMaker())
        m_controller.reset(controllerMaker()(m_app, QStringLiteral("object.dvrController..hux"), this));
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &QGridLayoutManagerView::refresh);
    if (auto* windowManager = m_app ? dynamic_cast<QObject*>(m_app->windows()) : nullptr)
        connect(windowManager, SIGNAL(windowListChanged()), this, SLOT(updateShowLayoutButton()));
    updateShowLayoutButton();

    // 6.-7.
    if (m_saveExpansion && m_localSettings) {
        const QVariantHash stored = m_localSettings->value(ExpandedKey).toHash();
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            m_expanded.insert(it.key(), it.value().toBool());
    }
    onAdminLogin(m_app && m_app->admin() && m_app->admin()->isLoggedIn());
    m_tree->setIconManager(m_app ? m_app->icons() : nullptr);
    m_combo->setIconManager(m_app ? m_app->icons() : nullptr);
}

QGridLayoutManagerView::~QGridLayoutManagerView() { storeExpansion(); }

void QGridLayoutManagerView::setTreeControllerMaker(TreeControllerMaker maker) { controllerMaker() = std::move(maker); }

ViewFactoryInterface* QGridLayoutManagerView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QGridLayoutManagerView>(root, flags);
}

bool QGridLayoutManagerView::isAdmin() const { return m_app && m_app->admin() && m_app->admin()->isLoggedIn(); }

QDomElement QGridLayoutManagerView::layoutRoot() const
{
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    return layouts && layouts->layoutTree() ? *layouts->layoutTree() : QDomElement();
}

void QGridLayoutManagerView::onAdminLogin(bool loggedIn)
{
    m_tree->setAcceptDrops(loggedIn);
    m_tree->setDragEnabled(loggedIn);
    m_tree->setItemsTextEditable(loggedIn);
    m_toolboxButton->setVisible(loggedIn);
}

void QGridLayoutManagerView::refreshLater()
{
    if (isVisible())
        m_refreshTimer.start(1000);
    else
        m_refreshPending = true;
}

void QGridLayoutManagerView::showEvent(QShowEvent* event)
{
    if (m_refreshPending)
        refresh();
    QViewWidget::showEvent(event);
}

void QGridLayoutManagerView::refresh()
{
    ++m_refreshCount;
    m_refreshPending = false;
    QString group = m_combo->selectedObject();
    if (group.isEmpty())
        group = RootId;
    const QDomElement root = layoutRoot();
    QDomDocument groupsDocument;
    if (!root.isNull()) {
        QDomElement groups = groupsDocument.importNode(root, true).toElement();
        groupsDocument.appendChild(groups);
        removeElementsWithoutAttribute(groups, QStringLiteral("group"));
        const QSignalBlocker blocker(m_combo);
        m_combo->setContent(groups, true, false);
        m_combo->setSelectedObject(group);
    } else {
        const QSignalBlocker blocker(m_combo);
        m_combo->clear();
    }
    currentGroupChanged(group);
    refreshShortcuts();
    if (!m_window.isEmpty() && m_tree->selectedObject().isEmpty() && m_app && m_app->windows()) {
        if (WindowStateInterface* state = m_app->windows()->windowState(m_window))
            setCurrentLayout(state->view());
    }
}

void QGridLayoutManagerView::storeExpansion()
{
    if (!m_saveExpansion)
        return;
    forEachItem(m_tree, [this](QTreeWidgetItem* item) {
        const QString object = itemObject(item);
        if (item->childCount() > 0 && !object.isEmpty())
            m_expanded.insert(object, item->isExpanded());
    });
    if (!m_localSettings)
        return;
    QVariantHash stored;
    for (auto it = m_expanded.constBegin(); it != m_expanded.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    m_localSettings->setValue(ExpandedKey, stored);
}

void QGridLayoutManagerView::restoreExpansion()
{
    const bool animated = m_tree->isAnimated();
    m_tree->setAnimated(false);
    if (!m_saveExpansion || m_expanded.isEmpty()) {
        m_tree->expandAll();
    } else {
        forEachItem(m_tree, [this](QTreeWidgetItem* item) {
            if (item->childCount() > 0)
                item->setExpanded(m_expanded.value(itemObject(item), true));
        });
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            m_tree->topLevelItem(i)->setExpanded(true);
    }
    m_tree->setAnimated(animated);
}

void QGridLayoutManagerView::currentGroupChanged(QString group)
{
    const QString current = m_tree->selectedObject();
    storeExpansion();
    const QDomElement root = layoutRoot();
    QDomElement shown = root.isNull() ? QDomElement() : findObjectElement(root, group);
    if (shown.isNull())
        shown = root;
    if (shown.isNull())
        m_tree->clear();
    else
        m_tree->setContent(shown, true);
    m_tree->setSelectedObject(current);
    restoreExpansion();
}

void QGridLayoutManagerView::setCurrentLayout(const QString& view)
{
    if (!m_tree->setSelectedObject(view))
        m_tree->setSelectedObject(QString());
}

void QGridLayoutManagerView::changeCurrentViewForWindow(QString view)
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    if (WindowStateInterface* state = windows && !m_window.isEmpty() ? windows->windowState(m_window) : nullptr)
        state->setView(view);
    // A server, or a layout under it, makes that server the current device: the views that follow
    // it (plates, POS, analytics) waited for a choice in the Servers panel only.
    const QString device = serverOfItem(m_tree->findItem(view));
    if (!device.isEmpty() && m_app && m_app->current())
        m_app->current()->setDevice(device);
}

QString QGridLayoutManagerView::serverOfItem(QTreeWidgetItem* item)
{
    for (; item; item = item->parent()) {
        const QString object = itemObject(item);
        // Server groups are "layoutGroup.<device>"; groups of servers ("layoutGroup.group.<n>") are none.
        if (object.startsWith(GroupPrefix) && !object.contains(QLatin1String("group.")))
            return object.mid(GroupPrefix.size());
    }
    return QString();
}

void QGridLayoutManagerView::onItemTextEdited(const QString& object, const QString& text)
{
    if (!object.isEmpty() && m_app && m_app->layouts())
        m_app->layouts()->setText(object, text);
}

void QGridLayoutManagerView::refreshShortcuts()
{
    if (m_tree->columnCount() <= 1 || !m_shortcuts)
        return;
    forEachItem(m_tree, [this](QTreeWidgetItem* item) {
        const QString object = itemObject(item);
        if (object.isEmpty())
            return;
        const int key = m_shortcuts->shortcutForAction(object);
        item->setText(1, key ? QKeySequence(key).toString(QKeySequence::NativeText) : QString());
    });
}

void QGridLayoutManagerView::resizeEvent(QResizeEvent* event)
{
    QViewWidget::resizeEvent(event);
    if (m_tree->columnCount() > 1) {
        m_tree->setColumnWidth(0, contentsRect().width() - 50);
        m_tree->setColumnWidth(1, 50);
    }
}

void QGridLayoutManagerView::updateShowLayoutButton()
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    const int count = windows ? windows->windows().size() : 0;
    if (count > 1 && !m_tree->toolButton()) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("transparentButton"));
        button->setAutoRaise(true);
        if (IconManagerInterface* icons = m_app->icons())
            button->setIcon(icons->icon(QStringLiteral("disconnect")));
        m_tree->setToolButton(button);
    } else if (count <= 1 && m_tree->toolButton()) {
        m_tree->setToolButton(nullptr);
    }
}

void QGridLayoutManagerView::showLayoutOnMonitor(const QString& layout)
{
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    if (!windows)
        return;
    QMenu menu;
    for (const QString& window : windows->windows()) {
        MainApplicationWindowInterface* main = windows->window(window);
        QAction* entry = menu.addAction(main ? main->title() : windows->text(window));
        if (IconManagerInterface* icons = m_app->icons())
            entry->setIcon(icons->icon(main ? main->icon() : windows->icon(window)));
        entry->setData(window);
    }
    QAction* chosen = QModalLoops::execMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (WindowStateInterface* state = windows->windowState(chosen->data().toString()))
        state->setView(layout);
}

void QGridLayoutManagerView::showToolbox()
{
    if (ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr)
        actions->invokeAction(QStringLiteral("ToolboxViewAction"));
}

void QGridLayoutManagerView::moveElement(const QString& dropped, const QString& target)
{
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (!isAdmin() || !layouts)
        return;
    if (layouts->canMove(dropped, target)) {
        layouts->moveElement(dropped, target);
        return;
    }
    // Servers and groups move in the server tree, always into a group: dropped onto a layout or a
    // server, into the group that holds it.
    const QDomElement root = layoutRoot();
    if (!m_controller || !dropped.startsWith(GroupPrefix) || root.isNull())
        return;
    QDomElement into = findObjectElement(root, target);
    while (!into.isNull() && into.attribute(QStringLiteral("object")) != RootId && !into.hasAttribute(QStringLiteral("group")))
        into = into.parentNode().toElement();
    if (into.isNull())
        return;
    m_controller->moveDvr(
        QString(dropped).remove(GroupPrefix), into.attribute(QStringLiteral("object")).remove(GroupPrefix));
}

void QGridLayoutManagerView::removeCurrentElement()
{
    QMessageBox box(QMessageBox::Question, tr("Remove element"), tr("Do you really want to remove this element?"),
        QMessageBox::Ok | QMessageBox::Cancel);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    QHuxUtils::placeOnScreenOf(&box, this);
    if (QModalLoops::execDialog(&box) != QMessageBox::Ok || !m_app || !m_app->layouts())
        return;
    m_app->layouts()->removeElement(m_tree->selectedObject());
    changeCurrentViewForWindow(QString());
}

QString QGridLayoutManagerView::addLayoutOfType(const QString& parentId, const QString& gridType, const QString& name)
{
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (!layouts)
        return QString();
    const QString id = layouts->addLayout(createUniqueName(QStringLiteral("id")), gridType, name, 5, parentId);
    editName(id);
    return id;
}

void QGridLayoutManagerView::editName(const QString& id)
{
    if (!isAdmin() || id.isEmpty())
        return;
    QTreeWidgetItem* item = m_tree->findItem(id);
    if (!item)
        return;
    changeCurrentViewForWindow(id);
    m_tree->editItem(item, 0);
}

QStringList QGridLayoutManagerView::contextMenuEntries(const QString& id)
{
    QStringList entries;
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (!layouts)
        return entries;
    const QString name = QString(id).remove(QStringLiteral("layoutGroup."));
    QTreeWidgetItem* item = m_tree->findItem(id);
    if (item && !name.contains(QLatin1String("layout"))) {
        if (name.startsWith(QLatin1String("group"))) {
            entries << tr("Add group ...");
            if (name != RootId) {
                entries << tr("Edit group ...");
                if (item->childCount() == 0)
                    entries << tr("Remove group");
            }
            entries << QStringLiteral("-") << tr("Add DVR ...");
        } else {
            entries << tr("Edit DVR ...") << tr("Remove DVR");
        }
        entries << QStringLiteral("-");
    }
    if (layouts->isLayoutGroup(id))
        entries << tr("Add layout");
    if (layouts->isEditableLayout(id))
        entries << tr("Delete");
    entries << QStringLiteral("-");
    if (layouts->isLayout(id)) {
        entries << tr("Edit name...");
        if (!layouts->isGroup(id))
            entries << tr("Display time...");
    }
    entries << tr("Change icon...");
    if (id.startsWith(QLatin1String("layout")))
        entries << tr("Assign shortcut ...");
    return entries;
}

void QGridLayoutManagerView::contextMenuForItem(const QString& id)
{
    GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
    if (!isAdmin() || !layouts)
        return;
    IconManagerInterface* icons = m_app->icons();
    const auto icon = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name)) : QIcon(); };
    QMenu menu;
    QXmlMenu* gridMenu = nullptr;
    const QStringList entries = contextMenuEntries(id);
    struct Entry {
        QString text;
        const char* icon;
        Command command;
    };
    const QList<Entry> known = { { tr("Add group ..."), "add", AddGroup }, { tr("Edit group ..."), "edit", EditGroup },
        { tr("Remove group"), "delete", RemoveGroup }, { tr("Add DVR ..."), "add", AddDvr },
        { tr("Edit DVR ..."), "edit", EditDvr }, { tr("Remove DVR"), "delete", RemoveDvr },
        { tr("Delete"), "delete", Delete }, { tr("Edit name..."), "edit", EditName },
        { tr("Display time..."), "time", DisplayTime }, { tr("Change icon..."), "icon", ChangeIcon },
        { tr("Assign shortcut ..."), "keyboard", AssignShortcut } };
    for (const QString& text : entries) {
        if (text == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        if (text == tr("Add layout")) {
            gridMenu = new QXmlMenu(m_app, &menu);
            QDomDocument types;
            if (QDomElement* grid = layouts->gridTypes())
                types.appendChild(types.importNode(*grid, true));
            gridMenu->setContent(types.documentElement());
            // The content names the menu after the tree's top: the entry's own text and icon go last.
            gridMenu->setTitle(text);
            gridMenu->setIcon(icon("add"));
            menu.addMenu(gridMenu);
            continue;
        }
        for (const Entry& e : known) {
            if (e.text != text)
                continue;
            QAction* action = menu.addAction(icon(e.icon), text);
            action->setData(int(e.command));
            // Groups and servers live in the server tree: without its controller, no command.
            action->setEnabled(m_controller || e.command < AddGroup);
        }
    }
    if (ActionManagerInterface* actions = m_app->actions()) {
        if (QAction* toolbox = actions->createAction(&menu, QStringLiteral("ToolboxViewAction"), QContextData()))
            menu.addAction(toolbox);
    }
    if (menu.isEmpty())
        return;
    QAction* chosen = QModalLoops::execMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (auto* type = qobject_cast<QXmlAction*>(chosen)) {
        addLayoutOfType(id, type->object(), type->text());
        return;
    }
    switch (Command(chosen->data().toInt())) {
    case EditName:
        editName(id);
        break;
    case DisplayTime: {
        bool ok = false;
        const int seconds = QModalPrompts::getInt(this, tr("Layout display time"),
            tr("When the group is selected and administrator mode is off, \nall layouts in this group are displayed in "
               "sequence. \nEnter number of seconds this layout should be displayed:"),
            layouts->time(id), 0, 2147483647, 1, &ok);
        if (ok)
            layouts->setTime(id, seconds);
        break;
    }
    case ChangeIcon: {
        QGetIconDialog dialog(icons, this);
        if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
            layouts->setIcon(id, dialog.iconName());
        break;
    }
    case Delete:
        removeCurrentElement();
        break;
    case AssignShortcut:
        if (m_shortcuts)
            m_shortcuts->assignShortcut(id, this);
        break;
    case AddGroup:
    case EditGroup:
    case RemoveGroup:
    case AddDvr:
    case EditDvr:
    case RemoveDvr: {
        QTreeWidgetItem* item = m_tree->findItem(id);
        runServerCommand(Command(chosen->data().toInt()), QString(id).remove(GroupPrefix), item ? item->text(0) : QString());
        break;
    }
    default:
        break;
    }
}

void QGridLayoutManagerView::runServerCommand(Command command, const QString& name, const QString& itemText)
{
    if (!m_controller)
        return;
    const auto ask = [this](const QString& title, const QString& text) {
        return QHuxUtils::showMessage(
                   QMessageBox::Question, this, title, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    switch (command) {
    case AddGroup:
    case EditGroup: {
        const bool add = command == AddGroup;
        bool ok = false;
        const QString text = QModalPrompts::getText(this, add ? tr("New group") : tr("Edit group"), tr("Group name:"),
            QLineEdit::Normal, add ? QString() : itemText, &ok);
        if (!ok || text.isEmpty())
            return;
        if (add)
            m_controller->addGroup(name, text);
        else
            m_controller->setGroupName(name, text);
        break;
    }
    case RemoveGroup:
        if (ask(tr("Remove group"), tr("Do you really want to remove group: %1?").arg(itemText)))
            m_controller->removeGroup(name);
        break;
    case AddDvr: {
        QDvrInfo dvr;
        QCsServerAddress server;
        if (m_controller->newDvrDialog(this, dvr, server) && m_controller->configureDvr(server, dvr))
            m_controller->addDvr(name, dvr);
        break;
    }
    case EditDvr: {
        const QDvrInfo dvr = m_controller->dvr(name);
        if (dvr.dvrId.isEmpty())
            return;
        ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
        const bool simple = !(connection && connection->isServerConnection());
        QDvrEditData edited;
        if (m_controller->editDvrDialog(this, dvr, simple, edited))
            m_controller->updateDvr(edited);
        break;
    }
    case RemoveDvr: {
        if (!ask(tr("Remove DVR"), tr("Do you really want to remove DVR: %1?").arg(itemText)))
            return;
        const QDvrInfo dvr = m_controller->dvr(name);
        // Only an active server was configured to report; the others have nothing to undo.
        if (dvr.type == 0 && !m_controller->unconfigureDvr(dvr)
            && !ask(tr("Remove DVR"),
                tr("Can't connect to DVR. You will have to change its configuration manually. Do you still want to "
                   "remove this DVR?")))
            return;
        m_controller->removeDvr(name);
        break;
    }
    default:
        break;
    }
}

#include "qdvrtreeeditview.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qmodalloops.h"
#include "dialogs/qviewhostdialog.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "files/qsystemreport.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qdvrtreecontroller.h"
#include "qgenericviewfactory.h"
#include "qhuxutils.h"
#include "qnewdvrdialog.h"
#include "qobjectviewpoll.h"
#include "texts/qservertexts.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

namespace {

const QString kRootGroup = QStringLiteral("group.root");
const QString kGroupPrefix = QStringLiteral("group.");
constexpr int kColumnCount = 6;
constexpr int kStateColumn = 5;

QString objectOf(QTreeWidgetItem* item)
{
    return item && item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item)->object()
                                                            : QString();
}

template <class F> void forEachItem(QTreeWidget* tree, F f)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        f(*it);
}

void setTextIfChanged(QTreeWidgetItem* item, int column, const QString& text)
{
    if (item->text(column) != text)
        item->setText(column, text);
}

QPushButton* makeButton(const QString& text, const char* iconPath, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(QIcon(QLatin1String(iconPath)), text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

QDvrTreeEditView::QDvrTreeEditView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& parameters, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_parameters(parameters)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    m_tree->setIconManager(icons);
    m_combo->setIconManager(icons);
    m_tree->setAcceptDrops(true);

    const QString object = viewObjectName(name);
    Q_ASSERTL(!object.isEmpty());
    m_controller = new QDvrTreeController(m_app, object, this);
    const int device = name.lastIndexOf(QStringLiteral(".."));
    m_device = device < 0 ? QString() : name.mid(device + 2);
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    m_simple = !(connection && connection->isServerConnection());

    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects()) {
        const QConfigItemInfo info(QStringLiteral("object.KolsConnectionManager"), m_device);
        if (!Q_VERIFY(m_app->core()->objects()->object(info.name(), &m_kolsProxy)))
            m_kolsProxy = nullptr;
    }

    connect(m_controller, &QDvrTreeController::dvrListChanged, this, &QDvrTreeEditView::reloadTree);
    connect(m_controller, &QDvrTreeController::serversToConnectChanged, this,
        &QDvrTreeEditView::refreshCheckboxes);
    connect(m_controller, &QDvrTreeController::dvrChanged, this, &QDvrTreeEditView::onDvrChanged);
    connect(m_combo, &QXmlComboBox::currentItemChanged, this, &QDvrTreeEditView::setCurrentGroup);
    connect(m_addDvrButton, &QPushButton::clicked, this, &QDvrTreeEditView::addDvr);
    connect(m_addGroupButton, &QPushButton::clicked, this, &QDvrTreeEditView::addGroup);
    connect(m_delDvrButton, &QPushButton::clicked, this, &QDvrTreeEditView::delDvr);
    connect(m_delGroupButton, &QPushButton::clicked, this, &QDvrTreeEditView::delGroup);
    connect(m_editDvrButton, &QPushButton::clicked, this, &QDvrTreeEditView::editDvr);
    connect(m_editGroupButton, &QPushButton::clicked, this, &QDvrTreeEditView::editGroup);
    connect(m_tree, &QXmlTreeWidget::itemDroppedOnAnother, this, &QDvrTreeEditView::moveDvr);
    connect(m_tree, &QXmlTreeWidget::currentItemChanged, this, &QDvrTreeEditView::showEditButtonsForItem);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &QDvrTreeEditView::showContextMenu);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { editDvr(); });

    reloadTree();
    refreshCheckboxes();
    connect(m_tree, &QTreeWidget::itemChanged, this, &QDvrTreeEditView::onItemChanged);

    m_connectedIcon = icon(QStringLiteral("circle_green"));
    m_failedIcon = icon(QStringLiteral("circle_red"));
    m_connectingIcon = icon(QStringLiteral("circle_yellow"));
    const QVariant description = m_parameters.value(QStringLiteral("description"));
    if (description.type() == QVariant::String && !description.toString().isEmpty())
        m_descLabel->setText(description.toString());
    if (m_parameters.value(QStringLiteral("checkConnections")).toBool())
        m_initialServersToConnect = serversToConnectSnapshot();
    m_stateTimer = QViewHooks::startTimer(this, viewPollInterval(m_app, StateInterval), true, [this] { pollStates(); });
    // Made by a host dialog, the view acts on its Close and on its end, not in its own destructor.
    if (auto* host = qobject_cast<QViewHostDialog*>(parent)) {
        connect(host, &QViewHostDialog::closePressed, this, &QDvrTreeEditView::closePressed);
        connect(host, &QDialog::finished, this, &QDvrTreeEditView::hostFinished);
    }
}

QDvrTreeEditView::~QDvrTreeEditView()
{
    // Nothing here waits, asks or sends: a tick still pending went when the host ended.
    m_stateTimer.reset();
    m_serversToConnectTimer.reset();
    if (m_pendingStates) {
        m_pendingStates->cancel();
        m_pendingStates->release();
        m_pendingStates = nullptr;
    }
    disconnect(m_tree, nullptr, this, nullptr);
    delete m_controller;
    m_controller = nullptr;
    if (m_kolsProxy)
        m_kolsProxy->release();
}

void QDvrTreeEditView::closePressed()
{
    const QPointer<QDvrTreeEditView> self(this);
    if (m_serversToConnectTimer) {
        m_serversToConnectTimer.reset();
        setServersToConnect();
        if (!self || QModalLoops::ending())
            return;
    }
    if (m_parameters.value(QStringLiteral("checkConnections")).toBool())
        checkConnections();
}

void QDvrTreeEditView::hostFinished()
{
    if (!m_serversToConnectTimer)
        return;
    m_serversToConnectTimer.reset();
    m_controller->postServersToConnect(m_tree->checkedObjects(kGroupPrefix));
}

ViewFactoryInterface* QDvrTreeEditView::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QDvrTreeEditView>(app, flags);
}

void QDvrTreeEditView::buildForm()
{
    setObjectName(QStringLiteral("QDvrTreeEditView"));
    resize(1267, 863);
    auto* grid = new QGridLayout(this);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_combo = new QXmlComboBox(header);
    m_combo->setObjectName(QStringLiteral("groupComboBox"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    headerLayout->addWidget(m_combo);
    headerLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* buttons = new QWidget(header);
    buttons->setObjectName(QStringLiteral("buttonsWidget"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    m_addGroupButton = makeButton(tr("Add group"), ":/icons/add.png", "addGroupButton", buttons);
    m_editGroupButton = makeButton(tr("Edit group"), ":/icons/edit.png", "editGroupButton", buttons);
    m_delGroupButton = makeButton(tr("Remove group"), ":/icons/delete.png", "delGroupButton", buttons);
    m_addDvrButton = makeButton(tr("Add DVR"), ":/icons/add.png", "addDvrButton", buttons);
    m_editDvrButton = makeButton(tr("Edit DVR"), ":/icons/edit.png", "editDvrButton", buttons);
    m_delDvrButton = makeButton(tr("Remove DVR"), ":/icons/delete.png", "delDvrButton", buttons);
    buttonsLayout->addWidget(m_addGroupButton);
    buttonsLayout->addWidget(m_editGroupButton);
    buttonsLayout->addWidget(m_delGroupButton);
    buttonsLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* line = new QFrame(buttons);
    line->setObjectName(QStringLiteral("frame"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Raised);
    buttonsLayout->addWidget(line);
    buttonsLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    buttonsLayout->addWidget(m_addDvrButton);
    buttonsLayout->addWidget(m_editDvrButton);
    buttonsLayout->addWidget(m_delDvrButton);
    headerLayout->addWidget(buttons);
    grid->addWidget(header, 0, 0);

    m_tree = new QXmlTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setColumnCount(kColumnCount);
    m_tree->setHeaderLabels({ QStringLiteral("Name"), tr("Description"), tr("Address"), tr("Port"),
        tr("Backup port"), tr("State") });
    grid->addWidget(m_tree, 1, 0);

    m_descLabel = new QLabel(this);
    m_descLabel->setObjectName(QStringLiteral("descLabel"));
    m_descLabel->setWordWrap(true);
    m_descLabel->setText(
        tr("<b>DVR list</b> module. You can add DVRs you want to connect to here. DVR's can be "
           "optionally organized into groups in tree-like hierarchy using groups. "));
    grid->addWidget(m_descLabel, 2, 0);
}

QPushButton* QDvrTreeEditView::button(const char* objectName) const
{
    return findChild<QPushButton*>(QLatin1String(objectName));
}

QIcon QDvrTreeEditView::icon(const QString& name) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}

int QDvrTreeEditView::stateIconKind(const QString& state)
{
    const int primary = kolsStateCode(normalizeStateText(primaryStateText(state)));
    const int secondary = kolsStateCode(normalizeStateText(secondaryStateText(state)));
    if (primary == 4 && secondary == 4)
        return 1;
    if (primary != 0 || secondary != 0) {
        const auto failed = [](int code) { return code == 5 || code == 6; };
        return failed(primary) || failed(secondary) ? 3 : 2;
    }
    return 0;
}

void QDvrTreeEditView::reloadTree()
{
    m_document = QDomDocument();
    if (!qParseItemXml(m_controller->tree(), &m_document))
        m_document = QDomDocument();
    QString group = m_combo->selectedObject();
    if (group.isEmpty())
        group = kRootGroup;
    QDomElement groups = m_document.documentElement().cloneNode(true).toElement();
    if (!groups.isNull())
        removeElementsWithoutAttribute(groups, QStringLiteral("group"));
    m_combo->setContent(groups, true);
    m_combo->setSelectedObjectNoSignals(group);
    setCurrentGroup(group);
    resizeColumns();
    // The states once, in the foreground, so that the rebuilt rows do not wait for the timer. The
    // view may go while the wait's loop runs.
    const QPointer<QDvrTreeEditView> self(this);
    if (sendStateRequest() && executeCmd(m_pendingStates, this, m_app ? m_app->log() : nullptr) && self)
        applyServerStates(m_pendingStates->res());
}

void QDvrTreeEditView::setCurrentGroup(const QString& group)
{
    const QString remembered = m_tree->selectedObject();
    const QDomElement root = m_document.documentElement();
    QDomElement element = findObjectElement(root, group);
    if (element.isNull())
        element = root;
    m_settingChecks = true;
    if (element.isNull())
        m_tree->clear();
    else
        m_tree->setContent(element, true);
    m_tree->expandAll();
    forEachItem(m_tree, [this](QTreeWidgetItem* item) {
        if (!objectOf(item).startsWith(kGroupPrefix))
            fillServerItem(item);
    });
    // The rebuilt rows take their boxes from the list already known.
    m_tree->setCheckedObjects(
        QSet<QString>(m_controller->serversToConnect().cbegin(), m_controller->serversToConnect().cend()),
        kGroupPrefix);
    m_settingChecks = false;
    rememberChecks();
    resizeColumns();
    m_tree->setSelectedObject(remembered);
    showEditButtonsForItem(m_tree->selectedObject());
}

void QDvrTreeEditView::onDvrChanged(const QString& dvrId)
{
    if (QTreeWidgetItem* item = m_tree->findItem(dvrId)) {
        fillServerItem(item);
        resizeColumns();
    }
}

void QDvrTreeEditView::fillServerItem(QTreeWidgetItem* item)
{
    const QDvrInfo dvr = m_controller->dvr(objectOf(item));
    setTextIfChanged(item, 1, dvr.description);
    setTextIfChanged(item, 2, dvr.address);
    setTextIfChanged(item, 3, QString::number(dvr.port));
    setTextIfChanged(item, 4, dvr.type == 0 || dvr.type == 1 ? QString::number(dvr.backupPort) : QString());
    setTextIfChanged(item, kStateColumn, QString());
    // The next poll writes the state again, also when it has not changed.
    item->setData(kStateColumn, Qt::UserRole, QVariant());
    item->setToolTip(0, tr("Set the box checked if you want to be connected to the DVR."));
}

void QDvrTreeEditView::resizeColumns()
{
    for (int column = 0; column < kColumnCount; ++column) {
        if (column == kStateColumn)
            continue;
        m_tree->resizeColumnToContents(column);
        m_tree->setColumnWidth(column, m_tree->columnWidth(column) + 20);
    }
}

void QDvrTreeEditView::showEditButtonsForItem(const QString& object)
{
    if (object.isEmpty() || object.startsWith(QLatin1String("group"))) {
        QTreeWidgetItem* current = m_tree->currentItem();
        m_addGroupButton->setEnabled(true);
        m_editGroupButton->setEnabled(!object.isEmpty() && object != kRootGroup);
        m_delGroupButton->setEnabled(current && current->childCount() == 0);
        m_addDvrButton->setEnabled(true);
        m_editDvrButton->setEnabled(false);
        m_delDvrButton->setEnabled(false);
    } else {
        m_addGroupButton->setEnabled(true);
        m_editGroupButton->setEnabled(false);
        m_delGroupButton->setEnabled(false);
        m_addDvrButton->setEnabled(true);
        m_editDvrButton->setEnabled(true);
        m_delDvrButton->setEnabled(true);
    }
}

QString QDvrTreeEditView::currentParentId()
{
    QString id = m_tree->selectedObject();
    if (id.isEmpty())
        id = m_combo->selectedObject();
    Q_ASSERTL(!id.isEmpty());
    if (!id.isEmpty() && !id.startsWith(kGroupPrefix)) {
        const QDomElement element = findObjectElement(m_document.documentElement(), id);
        id = element.parentNode().toElement().attribute(QStringLiteral("object"));
        Q_ASSERTL(id.startsWith(kGroupPrefix));
    }
    return id;
}

void QDvrTreeEditView::addGroup()
{
    const QString parent = currentParentId();
    QString name;
    if (QViewHooks::askText(this, tr("New group"), tr("Group name:"), name) && !name.isEmpty())
        m_controller->addGroup(parent, name);
}

void QDvrTreeEditView::editGroup()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QString object = objectOf(item);
    QString name = item->text(0);
    if (QViewHooks::askText(this, tr("Edit group"), tr("Group name:"), name) && !name.isEmpty())
        m_controller->setGroupName(object, name);
}

void QDvrTreeEditView::delGroup()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QString object = objectOf(item);
    if (QViewHooks::message(QMessageBox::Question, this, tr("Remove group"),
            tr("Do you really want to remove group: %1?").arg(item->text(0)),
            QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        m_controller->removeGroup(object);
}

void QDvrTreeEditView::addDvr()
{
    const QString parent = currentParentId();
    QNewDvrDialog wizard(m_app, m_controller, this);
    if (QViewHooks::runDialog(&wizard) != QDialog::Accepted)
        return;
    QDvrInfo dvr = QNewDvrDialog::dvrInfo();
    if (!m_controller->configureDvr(QNewDvrDialog::serverInfo(), dvr) || !m_controller->addDvr(parent, dvr))
        return;
    if (!m_simple)
        QViewHooks::message(QMessageBox::Information, this, tr("Information"),
            tr("New DVR was added. To make it visible to the users you have to configure apropriate access "
               "rights in "
               "\"User accounts\" section."),
            QMessageBox::Ok);
}

void QDvrTreeEditView::editDvr()
{
    const QDvrInfo dvr = m_controller->dvr(m_tree->selectedObject());
    QDvrEditData edited;
    if (!dvr.dvrId.isEmpty() && m_controller->editDvrDialog(this, dvr, m_simple, edited))
        m_controller->updateDvr(edited);
}

void QDvrTreeEditView::delDvr()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QString object = objectOf(item);
    if (QViewHooks::message(QMessageBox::Question, this, tr("Remove DVR"),
            tr("Do you really want to remove DVR: %1?").arg(item->text(0)),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QDvrInfo dvr = m_controller->dvr(object);
    if (dvr.type == 0 && !m_controller->unconfigureDvr(dvr)
        && QViewHooks::message(QMessageBox::Question, this, tr("Remove DVR"),
               tr("Can't connect to DVR. You will have to change its configuration manually. Do you still "
                  "want to "
                  "remove this DVR?"),
               QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    m_controller->removeDvr(object);
}

void QDvrTreeEditView::moveDvr(const QString& droppedObject, const QString& targetObject)
{
    m_controller->moveDvr(droppedObject, targetObject);
}

void QDvrTreeEditView::refreshCheckboxes()
{
    const QStringList list = m_controller->serversToConnect();
    m_settingChecks = true;
    m_tree->setCheckedObjects(QSet<QString>(list.cbegin(), list.cend()), kGroupPrefix);
    m_settingChecks = false;
    rememberChecks();
}

void QDvrTreeEditView::rememberChecks()
{
    m_knownChecks.clear();
    forEachItem(m_tree, [this](QTreeWidgetItem* item) {
        const QString object = objectOf(item);
        if (!object.isEmpty() && !object.startsWith(kGroupPrefix))
            m_knownChecks.insert(object, item->data(0, Qt::CheckStateRole).toInt());
    });
}

void QDvrTreeEditView::onItemChanged(QTreeWidgetItem* item, int)
{
    if (m_settingChecks)
        return;
    const QString object = objectOf(item);
    if (object.isEmpty() || object.startsWith(kGroupPrefix))
        return;
    const int state = item->data(0, Qt::CheckStateRole).toInt();
    if (m_knownChecks.value(object, -1) == state)
        return;
    m_knownChecks.insert(object, state);
    m_serversToConnectTimer.reset();
    m_serversToConnectTimer = QViewHooks::startTimer(this, ServersToConnectDelay, false, [this] {
        m_serversToConnectTimer.reset();
        setServersToConnect();
    });
}

void QDvrTreeEditView::setServersToConnect()
{
    m_controller->setServersToConnect(m_tree->checkedObjects(kGroupPrefix));
}

void QDvrTreeEditView::showContextMenu(const QPoint& pos)
{
    QHuxUtils::treeSelectionMenu(this, pos, m_tree, kGroupPrefix);
}

void QDvrTreeEditView::pollStates()
{
    if (m_pendingStates && m_pendingStates->isSuccess())
        applyServerStates(m_pendingStates->res());
    if (!m_pendingStates || m_pendingStates->isFinished())
        sendStateRequest();
}

bool QDvrTreeEditView::sendStateRequest()
{
    if (m_pendingStates) {
        m_pendingStates->cancel();
        m_pendingStates->release();
        m_pendingStates = nullptr;
    }
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!m_kolsProxy || !io || m_controller->dvrIds().isEmpty())
        return false;
    IfKolsGetServerStates2* cmd = nullptr;
    if (!io->create(&cmd) || !cmd)
        return false;
    m_pendingStates = cmd;
    cmd->setRepeated();
    m_kolsProxy->send(cmd);
    return true;
}

void QDvrTreeEditView::applyServerStates(const QKolsGetServerStates2Response& response)
{
    QHash<QString, QString> states;
    const int count = qMin(response.ids.size(), response.serverStates.size());
    for (int i = 0; i < count; ++i)
        states.insert(response.ids.at(i), response.serverStates.at(i));
    forEachItem(m_tree, [&](QTreeWidgetItem* item) {
        const QString state = states.value(objectOf(item));
        if (item->data(kStateColumn, Qt::UserRole).toString() == state)
            return;
        item->setData(kStateColumn, Qt::UserRole, state);
        item->setText(kStateColumn, serverStateText(state));
        // The column elides a long reason at its end: the whole text is a hover away.
        item->setToolTip(kStateColumn, item->text(kStateColumn));
        switch (stateIconKind(state)) {
        case 1:
            item->setIcon(kStateColumn, m_connectedIcon);
            break;
        case 2:
            item->setIcon(kStateColumn, m_connectingIcon);
            break;
        case 3:
            item->setIcon(kStateColumn, m_failedIcon);
            break;
        default:
            item->setIcon(kStateColumn, QIcon());
            break;
        }
    });
}

QSet<QString> QDvrTreeEditView::serversToConnectSnapshot()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (m_device.isEmpty() || !core || !core->objects() || !core->ioManager())
        return {};
    const QConfigItemInfo info(QStringLiteral("object.dvrController"), m_device);
    IfObjectProxy* proxy = nullptr;
    if (!Q_VERIFY(m_app->core()->objects()->object(info.name(), &proxy)) || !proxy)
        return {};
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
    IfDvrGetServersToConnect* cmd = nullptr;
    if (!core->ioManager()->create(&cmd) || !cmd)
        return {};
    const QIfPtr<IfDvrGetServersToConnect> command = QIfPtr<IfDvrGetServersToConnect>::adopt(cmd);
    proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log(), QString()))
        return {};
    const QStringList ids = cmd->res().dvrIds;
    return QSet<QString>(ids.cbegin(), ids.cend());
}

void QDvrTreeEditView::checkConnections()
{
    // Every wait below runs a loop in which the view may go (its host deleted) or the closing may
    // end the check: after each, nothing of the view is touched unless it is still there, and
    // nothing more is sent or shown once the closing began.
    const QPointer<QDvrTreeEditView> self(this);
    const auto goneOrEnding = [&self] { return !self || QModalLoops::ending(); };
    const QSet<QString> now = serversToConnectSnapshot();
    if (goneOrEnding() || now == m_initialServersToConnect)
        return;
    {
        // On the heap: it goes with the view if the view goes first.
        const QPointer<QProgressDialog> progress
            = new QProgressDialog(tr("Waiting for servers to connect ..."), QString(), 0, CheckSteps, this);
        progress->setCancelButton(nullptr);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(1000);
        bool waited = true;
        for (int step = 0; step < CheckSteps && waited; ++step) {
            // A window-modal progress handles events in setValue too.
            if (progress)
                progress->setValue(step);
            waited = !goneOrEnding() && QViewHooks::waitStep(this, CheckStepMs) && !goneOrEnding();
        }
        delete progress.data();
        if (!waited)
            return;
    }
    if (!sendStateRequest() || !executeCmd(m_pendingStates, this, m_app ? m_app->log() : nullptr, QString())
        || goneOrEnding())
        return;
    int notConnected = 0;
    for (const QString& state : m_pendingStates->res().serverStates)
        if (kolsStateCode(normalizeStateText(primaryStateText(state))) != 4
            || kolsStateCode(normalizeStateText(secondaryStateText(state))) != 4)
            ++notConnected;
    if (notConnected > 0)
        QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"),
            tr("Not all DVRs are connected! Elements from these DVRs will be inaccessible."),
            QMessageBox::Ok);
}

#include "qdvrtreeview.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qviewhostdialog.h"
#include "files/qsystemreport.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/admininterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qdvrlistcolumndialog.h"
#include "qdvrtreecontroller.h"
#include "qgenericviewfactory.h"
#include "qhuxutils.h"
#include "qobjectviewpoll.h"
#include "texts/qeventtexts.h"
#include "texts/qservertexts.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"
#include "widgets/qflowlayout.h"

#include <QtGui/QCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kRootGroup = QStringLiteral("group.root");
const QString kLocalController = QStringLiteral("object.dvrController..hux");
constexpr int kMaskBits = QDvrTreeView::ColumnCount - 1;

// A text from a server shown as a tool tip: Qt would take one that looks like markup as rich text.
QString plainToolTip(const QString& text) { return text.isEmpty() ? text : Qt::convertFromPlainText(text); }

void setTextIfChanged(QTreeWidgetItem* item, int column, const QString& text)
{
    if (item->text(column) != text)
        item->setText(column, text);
}

void setNumber(QTreeWidgetItem* item, int column, const QString& text, int value)
{
    setTextIfChanged(item, column, text);
    if (item->data(column, Qt::UserRole) != QVariant(value))
        item->setData(column, Qt::UserRole, value);
}

template <class F> void forEachItem(QTreeWidget* tree, F f)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        f(*it);
}

QString objectOf(QTreeWidgetItem* item)
{
    return item && item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item)->object()
                                                            : QString();
}

// The state word, translated or as it is.
bool containsWord(const QString& state, const char* word)
{
    return state.contains(QDvrTreeView::tr(word)) || state.contains(QLatin1String(word));
}

} // namespace

QDvrTreeView::QDvrTreeView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    IfApp* core = m_app ? m_app->core() : nullptr;
    m_io = core ? core->ioManager() : nullptr;
    if (localSettings)
        m_settings.reset(localSettings);
    else if (m_app && m_app->settings())
        m_settings.reset(m_app->settings()->localSettings(QStringLiteral("DvrTreeView")));
    delete globalSettings;

    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    m_tree->setIconManager(icons);
    m_combo->setIconManager(icons);

    m_editButton->setVisible(isAdmin());
    if (auto* admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), m_editButton, SLOT(setVisible(bool)));
    connect(m_editButton, &QPushButton::clicked, this, &QDvrTreeView::editDvrs);
    connect(m_columnsButton, &QPushButton::clicked, this, &QDvrTreeView::chooseColumns);

    m_connectedIcon = icon(QStringLiteral("circle_green"));
    m_failedIcon = icon(QStringLiteral("circle_red"));
    m_connectingIcon = icon(QStringLiteral("circle_yellow"));

    QString controllerName = viewObjectName(name);
    if (controllerName.isEmpty())
        controllerName = kLocalController;
    m_editViewName = QStringLiteral("DvrTreeEditView.") + controllerName;
    m_controller = new QDvrTreeController(m_app, controllerName, this);
    connect(m_controller, &QDvrTreeController::dvrListChanged, this, &QDvrTreeView::reloadTree);
    connect(m_controller, &QDvrTreeController::dvrChanged, this, &QDvrTreeView::onDvrChanged);

    const QConfigItemInfo kolsManagerInfo(
        QStringLiteral("object.KolsConnectionManager"), QConfigItemInfo(controllerName).device);
    if (core && core->objects()) {
        if (!Q_VERIFY(m_app->core()->objects()->object(kolsManagerInfo.name(), &m_kolsProxy)))
            m_kolsProxy = nullptr;
    }

    const QBitArray mask = storedColumns();
    for (int i = 0; i < mask.size() && i < kMaskBits; ++i)
        m_tree->setColumnHidden(i + 1, !mask.testBit(i));
    if (!isServerManager())
        for (int column = TypeColumn; column < ColumnCount; ++column)
            m_tree->setColumnHidden(column, true);

    connect(m_combo, &QXmlComboBox::currentItemChanged, this, &QDvrTreeView::setCurrentGroup);
    connect(m_tree, &QXmlTreeWidget::contextMenuRequested, this, &QDvrTreeView::contextMenuForItem);
    m_tree->setAcceptDrops(true);
    reloadTree();
    m_tree->setSelectedObject(kRootGroup);
}

QDvrTreeView::~QDvrTreeView()
{
    m_stateTimer.reset();
    // Released without cancelling: the manager may still be answering it.
    if (m_pendingStates)
        m_pendingStates->release();
    m_pendingStates = nullptr;
    if (m_kolsProxy)
        m_kolsProxy->release();
}

ViewFactoryInterface* QDvrTreeView::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QDvrTreeView>(app, flags);
}

QString QDvrTreeView::durationText(int minutes)
{
    // The sign belongs to the whole value: -90 minutes is "-1 hour 30 mins", not "-30 mins".
    const qint64 total = qAbs(qint64(minutes));
    const qint64 days = total / 1440;
    const qint64 hours = (total / 60) % 24;
    const qint64 mins = total % 60;
    const auto count = [](qint64 n, const char* one, const char* many) {
        return QHuxUtils::countText("QDvrTreeView", n, one, many);
    };
    QString text;
    if (days > 0)
        text = count(days, QT_TR_NOOP("1 day"), QT_TR_NOOP("%1 days")) + QLatin1Char(' ')
            + count(hours, QT_TR_NOOP("1 hour"), QT_TR_NOOP("%1 hours"));
    else if (hours > 0)
        text = count(hours, QT_TR_NOOP("1 hour"), QT_TR_NOOP("%1 hours")) + QLatin1Char(' ')
            + count(mins, QT_TR_NOOP("1 min"), QT_TR_NOOP("%1 mins"));
    else
        text = count(mins, QT_TR_NOOP("1 min"), QT_TR_NOOP("%1 mins"));
    return minutes < 0 ? QLatin1Char('-') + text : text;
}

QString QDvrTreeView::recordSizeText(int megabytes)
{
    return tr("%1 GB").arg(QString::number(megabytes / 1024.0, 'f', 3));
}

void QDvrTreeView::buildForm()
{
    setObjectName(QStringLiteral("QDvrTreeView"));
    resize(1381, 851);
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    // Wraps in a side panel's width instead of squeezing the group chooser and the buttons.
    auto* headerLayout = new QFlowLayout(header);
    m_combo = new QXmlComboBox(header);
    m_combo->setObjectName(QStringLiteral("comboBox"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    headerLayout->addWidget(m_combo);
    headerLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* buttons = new QWidget(header);
    buttons->setObjectName(QStringLiteral("buttonsWidget"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    m_editButton = new QPushButton(QIcon(QStringLiteral(":/icons/edit.png")), tr("Edit"), buttons);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_columnsButton = new QPushButton(tr("Choose columns"), buttons);
    m_columnsButton->setObjectName(QStringLiteral("columnsButton"));
    buttonsLayout->addWidget(m_editButton);
    buttonsLayout->addWidget(m_columnsButton);
    headerLayout->addWidget(buttons);
    layout->addWidget(header);

    m_tree = new QXmlTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderLabels(
        { QStringLiteral("Name"), tr("Description"), tr("Address"), tr("Port"), tr("Backup port"),
            tr("State"), tr("Type"), tr("Report interval"), tr("Last alarm"), tr("Application uptime"),
            tr("System uptime"), tr("Record time"), tr("Record size"), tr("Record space used") });
    layout->addWidget(m_tree);
}

bool QDvrTreeView::isServerManager() const
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    return connection && connection->isServerConnection();
}

bool QDvrTreeView::isAdmin() const { return m_app && m_app->admin() && m_app->admin()->isLoggedIn(); }

QIcon QDvrTreeView::icon(const QString& name) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}

QBitArray QDvrTreeView::storedColumns()
{
    const QBitArray all(kMaskBits, true);
    if (!m_settings)
        return all;
    const QVariant value = m_settings->value(QStringLiteral("visibleColumns"), all);
    return value.canConvert<QBitArray>() ? value.toBitArray() : all;
}

void QDvrTreeView::reloadTree()
{
    m_document = QDomDocument();
    // A tree the item parser refuses (document type, entities) reads as empty.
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
}

void QDvrTreeView::setCurrentGroup(const QString& group)
{
    const QString remembered = m_tree->selectedObject();
    const QDomElement root = m_document.documentElement();
    QDomElement element = findObjectElement(root, group);
    if (element.isNull())
        element = root;
    if (element.isNull())
        m_tree->clear();
    else
        m_tree->setContent(element, true);
    // The rows are filled before they are expanded: until the tree lays its rows out, a changed
    // text does not make it measure the row again (with 2000 servers that measuring took most
    // of the fill).
    forEachItem(m_tree, [this](QTreeWidgetItem* item) {
        if (!objectOf(item).startsWith(QLatin1String("group.")))
            fillServerItem(item);
    });
    m_tree->expandAll();
    resizeColumns();
    m_tree->setSelectedObject(remembered);
}

void QDvrTreeView::onDvrChanged(const QString& dvrId)
{
    if (QTreeWidgetItem* item = m_tree->findItem(dvrId)) {
        fillServerItem(item);
        resizeColumns();
    }
}

void QDvrTreeView::fillServerItem(QTreeWidgetItem* item)
{
    const QDvrInfo dvr = m_controller->dvr(objectOf(item));
    setTextIfChanged(item, DescriptionColumn, dvr.description);
    setTextIfChanged(item, AddressColumn, dvr.address);
    setTextIfChanged(item, PortColumn, QString::number(dvr.port));
    setTextIfChanged(
        item, BackupPortColumn, dvr.type == 0 || dvr.type == 1 ? QString::number(dvr.backupPort) : QString());
    setTextIfChanged(item, StateColumn, QString());
    setTextIfChanged(item, TypeColumn, serverTypeName(dvr.type));
    item->setData(TypeColumn, Qt::UserRole, dvr.type);
    setTextIfChanged(item, ReportIntervalColumn,
        dvr.reportInterval > 0 ? tr("%1 min").arg(dvr.reportInterval) : QString());
    const QDvrLastAlarm alarm = m_controller->alarm(dvr.lastAlarmId);
    setTextIfChanged(item, LastAlarmColumn, alarm.alarmId > 0 ? alarm.message : QString());
    item->setData(LastAlarmColumn, Qt::UserRole, alarm.alarmId);
    if (dvr.type == 0) {
        QDvrReport report;
        parseDvrReport(dvr.lastReportData, report);
        setNumber(item, AppUptimeColumn, durationText(report.appUptime), report.appUptime);
        setNumber(item, SysUptimeColumn, durationText(report.sysUptime), report.sysUptime);
        setNumber(item, RecordTimeColumn, durationText(report.recordTime), report.recordTime);
        setNumber(item, RecordSizeColumn, recordSizeText(report.recordSize), report.recordSize);
        setNumber(item, RecordUsedColumn, tr("%1%").arg(report.recordUsed), report.recordUsed);
    }
    const QBrush red(Qt::red, Qt::SolidPattern);
    if (alarm.alarmId > 0) {
        for (int column = 0; column < ColumnCount; ++column)
            item->setForeground(column, red);
    } else if (item->foreground(0) == red) {
        const QBrush normal = m_tree->palette().brush(QPalette::Current, m_tree->foregroundRole());
        for (int column = 0; column < ColumnCount; ++column)
            item->setForeground(column, normal);
    }
}

void QDvrTreeView::resizeColumns()
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == StateColumn) {
            m_tree->setColumnWidth(column, 190);
            continue;
        }
        m_tree->resizeColumnToContents(column);
        m_tree->setColumnWidth(column, m_tree->columnWidth(column) + 15);
    }
}

void QDvrTreeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_tree->isColumnHidden(StateColumn))
        startPolling();
}

void QDvrTreeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopPolling();
}

void QDvrTreeView::startPolling()
{
    sendStateRequest();
    m_stateTimer = QViewHooks::startTimer(this, viewPollInterval(m_app, PollInterval), true, [this] { pollStates(); });
}

void QDvrTreeView::stopPolling()
{
    m_stateTimer.reset();
    if (m_pendingStates) {
        m_pendingStates->cancel();
        m_pendingStates->release();
        m_pendingStates = nullptr;
    }
}

void QDvrTreeView::sendStateRequest()
{
    if (m_pendingStates) {
        m_pendingStates->release();
        m_pendingStates = nullptr;
    }
    if (!m_kolsProxy || !m_io || m_controller->dvrIds().isEmpty())
        return;
    IfKolsGetServerStates2* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return;
    m_pendingStates = cmd;
    cmd->setRepeated();
    m_kolsProxy->send(cmd);
}

void QDvrTreeView::pollStates()
{
    if (m_pendingStates && m_pendingStates->isSuccess())
        applyServerStates(m_pendingStates->res());
    if (!m_pendingStates || m_pendingStates->isFinished())
        sendStateRequest();
}

void QDvrTreeView::applyServerStates(const QKolsGetServerStates2Response& response)
{
    QHash<QString, QString> states;
    const int count = qMin(response.ids.size(), response.serverStates.size());
    for (int i = 0; i < count; ++i)
        states.insert(response.ids.at(i), response.serverStates.at(i));
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    // Looked up once per answer, not once per row.
    const QString connected = tr("Connected");
    forEachItem(m_tree, [&](QTreeWidgetItem* item) {
        const QString object = objectOf(item);
        const QString state = states.value(object);
        if (item->text(StateColumn) == state)
            return;
        item->setText(StateColumn, state);
        if (state == connected || state == QLatin1String("Connected")) {
            item->setIcon(StateColumn, m_connectedIcon);
            IfDeviceInfo* device = nullptr;
            if (devices && devices->device(object, &device) && device) {
                device->release();
                const QString tip = plainToolTip(devices->deviceText(object));
                for (int column = 0; column < ColumnCount; ++column)
                    item->setToolTip(column, tip);
            }
        } else if (containsWord(state, "Connecting") || containsWord(state, "Logging in")
            || containsWord(state, "Initializing")) {
            item->setIcon(StateColumn, m_connectingIcon);
        } else if (!state.isEmpty()) {
            item->setIcon(StateColumn, m_failedIcon);
        } else {
            item->setIcon(StateColumn, QIcon());
        }
    });
}

void QDvrTreeView::chooseColumns()
{
    QBitArray stored = storedColumns();
    for (int i = 0; i < 5 && i < stored.size(); ++i)
        stored.clearBit(i);
    const bool manager = isServerManager();
    const int n = manager ? ColumnCount : StateColumn + 1;
    QBitArray bits(n - 1);
    QStringList names;
    for (int column = 1; column < n; ++column) {
        bits.setBit(column - 1, !m_tree->isColumnHidden(column));
        names << m_tree->headerItem()->text(column);
    }
    QDvrListColumnDialog dialog(bits, names, this);
    if (QViewHooks::runDialog(&dialog) == QDialog::Accepted) {
        bits = dialog.columnsMask();
        for (int j = 0; j < bits.size(); ++j)
            m_tree->setColumnHidden(j + 1, !bits.testBit(j));
        resizeColumns();
    }
    if (!manager) {
        // Keeps the stored choice of the columns this connection does not offer.
        const int size = qMax(bits.size(), stored.size());
        bits.resize(size);
        stored.resize(size);
        bits |= stored;
    }
    if (m_settings)
        m_settings->setValue(QStringLiteral("visibleColumns"), bits);
    if (m_tree->isColumnHidden(StateColumn))
        stopPolling();
    else
        startPolling();
}

void QDvrTreeView::contextMenuForItem(const QString& object)
{
    QTreeWidgetItem* item = m_tree->findItem(object);
    if (!item)
        return;
    QMenu menu(this);
    const bool admin = isAdmin();
    QAction* addGroup = nullptr;
    QAction* editGroup = nullptr;
    QAction* removeGroup = nullptr;
    QAction* editDvr = nullptr;
    QAction* confirmAlarm = nullptr;
    if (object.startsWith(QLatin1String("group"))) {
        if (admin) {
            addGroup = menu.addAction(icon(QStringLiteral("add")), tr("Add group ..."));
            if (object != kRootGroup) {
                editGroup = menu.addAction(icon(QStringLiteral("edit")), tr("Edit group ..."));
                if (item->childCount() == 0)
                    removeGroup = menu.addAction(icon(QStringLiteral("delete")), tr("Remove group"));
            }
        }
    } else {
        if (admin)
            editDvr = menu.addAction(icon(QStringLiteral("edit")), tr("Edit DVR ..."));
        if (m_controller->dvr(object).lastAlarmId != 0) {
            if (!menu.isEmpty())
                menu.addSeparator();
            confirmAlarm = menu.addAction(tr("Confirm alarm"));
        }
    }
    if (menu.isEmpty())
        return;
    QAction* chosen = QViewHooks::runMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (chosen == addGroup) {
        QString name;
        if (QViewHooks::askText(this, tr("New group"), tr("Group name:"), name) && !name.isEmpty())
            m_controller->addGroup(object, name);
    } else if (chosen == editGroup) {
        QString name = item->text(0);
        if (QViewHooks::askText(this, tr("Edit group"), tr("Group name:"), name) && !name.isEmpty())
            m_controller->setGroupName(object, name);
    } else if (chosen == removeGroup) {
        if (QViewHooks::message(QMessageBox::Question, this, tr("Remove group"),
                tr("Do you really want to remove group: %1?").arg(item->text(0)),
                QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes)
            m_controller->removeGroup(object);
    } else if (chosen == editDvr) {
        const QDvrInfo dvr = m_controller->dvr(object);
        QDvrEditData edited;
        if (!dvr.dvrId.isEmpty() && m_controller->editDvrDialog(this, dvr, !isServerManager(), edited))
            m_controller->updateDvr(edited);
    } else if (chosen == confirmAlarm) {
        m_controller->confirmAlarm(object);
    }
}

void QDvrTreeView::editDvrs()
{
    QViewHostDialog dialog(m_editViewName, tr("Edit DVR list"), m_app, nullptr, QContextData(), true);
    QViewHooks::runDialog(&dialog);
}

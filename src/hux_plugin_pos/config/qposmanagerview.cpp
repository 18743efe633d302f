#include "config/qposmanagerview.h"

#include "config/qposconfigurationdialog.h"
#include "config/qposconfighooks.h"
#include "config/qpositemdelegate.h"
#include "config/qposprotocolview.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "widgets/qxmltreewidget.h"

#include <QtGui/QHideEvent>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

// The element (the root itself or any below it) whose "object" attribute is the name; without
// recursion, as the list comes from the server.
QDomElement objectElement(const QDomElement& root, const QString& name)
{
    if (root.isNull() || name.isEmpty())
        return QDomElement();
    QDomNode node = root;
    while (!node.isNull()) {
        if (node.isElement() && node.toElement().attribute(QStringLiteral("object")) == name)
            return node.toElement();
        if (!node.firstChild().isNull()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node != root && node.nextSibling().isNull())
            node = node.parentNode();
        if (node.isNull() || node == root)
            break;
        node = node.nextSibling();
    }
    return QDomElement();
}

QString description()
{
    const QString bold = QStringLiteral("<span style=\" font-weight:600;\">%1</span>");
    return QStringLiteral("<html><head/><body><p>") + bold.arg(QPosManagerView::tr("Point of sale "))
        + QPosManagerView::tr("integrates POS cash registers and similar devices like scales with this applications.")
        + QStringLiteral("</p><p>")
        + QPosManagerView::tr("POS transactions will be overlayed on video for easy browsing. You can search "
                              "transaction logs using ")
        + bold.arg(QPosManagerView::tr("POS tab"))
        + QPosManagerView::tr(", program actions triggered by POS events using ")
        + bold.arg(QPosManagerView::tr("Task scheduler"))
        + QPosManagerView::tr(" or generate POS reports and charts based on aggregated data using ")
        + bold.arg(QPosManagerView::tr("Reports")) + QPosManagerView::tr(" module. ")
        + QStringLiteral("</p></body></html>");
}

} // namespace

QPosManagerView::QPosManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QItemContext& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    delete localSettings;
    delete globalSettings;
    IfApp* core = app ? app->core() : nullptr;
    m_io = core ? core->ioManager() : nullptr;
    buildForm();
    if (parent && parent->metaObject()->indexOfSignal("apply()") >= 0)
        connect(parent, SIGNAL(apply()), this, SLOT(savePosOverlay()));

    const QConfigItemInfo item(name.section(QLatin1Char('.'), 1, -1));
    if (!Q_ASSERTL(core && core->devices() && core->devices()->device(item.device, &m_device) && m_device))
        m_device = nullptr;
    m_delegate = new QPosItemDelegate(this, m_device);
    m_cameras->setItemDelegate(m_delegate);
    IfObjectManager* objects = core ? core->objects() : nullptr;
    if (!item.object.isEmpty() && objects && objects->object(item.name(), &m_proxy) && m_proxy) {
        // After a restart the view may come before the device's object is connected: the lists are
        // loaded when it connects (and again on every later connection).
        m_callback->connectEmpty(m_proxy->connectionNotify(), this, &QPosManagerView::proxyStateChanged);
        loadTerminals();
    } else {
        m_proxy = nullptr;
    }
    m_hardwareView = QStringLiteral("HardwareManagerConfigView.")
        + QConfigItemInfo(QStringLiteral("object.hardware"), item.device).name();
}

QPosManagerView::~QPosManagerView()
{
    m_callback->disconnectAll();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
}

void QPosManagerView::buildForm()
{
    setObjectName(QStringLiteral("QPosManagerView"));
    setWindowTitle(tr("POS Manager"));
    resize(1024, 768);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    outer->addWidget(tabs);

    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* layout = new QVBoxLayout(tab);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_table = new QTableWidget(tab);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({ tr("POS"), tr("Protocol"), tr("Serial Port"), tr("CR"), tr("Description") });
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setCornerButtonEnabled(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto button = [tab](const char* name, const QString& text, const char* icon) {
        auto* b = new QPushButton(QIcon(QLatin1String(icon)), text, tab);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto* add = button("addButton", tr("Add POS"), ":/icons/add.png");
    auto* remove = button("removeButton", tr("Remove POS"), ":/icons/delete.png");
    auto* edit = button("editButton", tr("Edit POS"), ":/icons/config.png");
    auto* protocols = button("protocolsButton", tr("Edit protocols ..."), ":/icons/pos.png");
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(edit);
    row->addStretch(1);
    row->addWidget(protocols);
    layout->addLayout(row);
    auto* desc = new QLabel(description(), tab);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setTextFormat(Qt::RichText);
    layout->addWidget(desc);
    tabs->addTab(tab, tr("General settings"));

    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("tab_2"));
    auto* layout2 = new QVBoxLayout(tab2);
    layout2->setObjectName(QStringLiteral("verticalLayout_2"));
    m_cameras = new QTreeWidget(tab2);
    m_cameras->setObjectName(QStringLiteral("posCamerasWidget"));
    m_cameras->setIndentation(0);
    m_cameras->header()->setDefaultSectionSize(88);
    m_cameras->header()->setStretchLastSection(true);
    m_cameras->setHeaderLabels({ tr("Camera"), tr("Overlay 1"), tr("Overlay 2"), tr("Overlay 3"), tr("Overlay 4"),
        tr("Overlay placement") });
    layout2->addWidget(m_cameras);
    auto* row2 = new QHBoxLayout;
    row2->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* info = new QLabel(tab2);
    info->setObjectName(QStringLiteral("label_2"));
    info->setPixmap(QPixmap(QStringLiteral(":/icons/info.png")));
    auto* hint = new QLabel(tr("Double click on selected field to edit value."), tab2);
    hint->setObjectName(QStringLiteral("label"));
    auto* save = new QPushButton(QIcon(QStringLiteral(":/icons/save.png")), tr("Save cameras settings"), tab2);
    save->setObjectName(QStringLiteral("saveCamerasButton"));
    row2->addWidget(info);
    row2->addWidget(hint);
    row2->addStretch(1);
    row2->addWidget(save);
    layout2->addLayout(row2);
    tabs->addTab(tab2, tr("Advanced display settings"));
    tabs->setCurrentIndex(0);

    connect(add, &QPushButton::clicked, this, &QPosManagerView::addPos);
    connect(remove, &QPushButton::clicked, this, &QPosManagerView::delPos);
    connect(edit, &QPushButton::clicked, this, &QPosManagerView::editPos);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int, int) { editPos(); });
    connect(protocols, &QPushButton::clicked, this, &QPosManagerView::showProtocols);
    connect(save, &QPushButton::clicked, this, &QPosManagerView::savePosOverlay);
    connect(m_cameras, &QTreeWidget::itemDoubleClicked, this, &QPosManagerView::configPosOverlay);
}

QList<QPosProtocolInfo> QPosManagerView::protocolList()
{
    QIfPtr<IfPosGetProtocolList> cmd = qCreateMessage<IfPosGetProtocolList>(m_app);
    if (!cmd || !runPosCmd(m_proxy, cmd, this, m_app->log(), tr("Unable to get POS protocol list!")))
        return {};
    return cmd->res().protocols;
}

QString QPosManagerView::serialPortsXml()
{
    QIfPtr<IfPosGetSerialPorts> cmd = qCreateMessage<IfPosGetSerialPorts>(m_app);
    if (!cmd || !runPosCmd(m_proxy, cmd, this, m_app->log()))
        return {};
    return cmd->res().xml;
}

QStringList QPosManagerView::lprChannelNames() const
{
    QStringList names;
    if (!m_device)
        return names;
    const QString video = QStringLiteral("video");
    const int count = m_device->mask(video, 1, -1).size();
    for (int i = 0; i < count; ++i)
        names << (m_device->hasItemProperty(video, i, QStringLiteral("lpr"))
                ? QStringLiteral("C%1 ").arg(i + 1) + m_device->itemName(video, i)
                : QString());
    return names;
}

void QPosManagerView::proxyStateChanged()
{
    if (m_proxy && m_proxy->isConnected())
        loadTerminals();
}

void QPosManagerView::loadTerminals()
{
    // Nothing is asked of an object not yet connected: it would only answer that it does not exist.
    if (!m_proxy || !m_proxy->isConnected())
        return;
    QIfPtr<IfPosGetList> cmd = qCreateMessage<IfPosGetList>(m_app);
    if (!cmd)
        return;
    const bool ok = runPosCmd(m_proxy, cmd, this, m_app->log(), tr("Unable to get POS list!"));
    m_table->clearContents();
    m_table->setRowCount(0);
    if (!ok)
        return;
    QDomDocument ports;
    const QString xml = serialPortsXml();
    qParseItemXml(xml, &ports);
    QList<int> ids;
    for (const QPosTerminalInfo& terminal : cmd->res().pos) {
        // A terminal number the server could not have stored is not shown (nor offered, nor sent).
        if (terminal.id < 0 || terminal.id > 999) {
            qWarning("POS manager: terminal id %d out of range, skipped", terminal.id);
            continue;
        }
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto cell = [this, row](int column, const QVariant& text) {
            auto* item = new QTableWidgetItem;
            item->setData(Qt::DisplayRole, text);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_table->setItem(row, column, item);
            return item;
        };
        cell(0, terminal.id + 1);
        cell(1, terminal.protocol);
        cell(2, objectElement(ports.documentElement(), terminal.serialPort).attribute(QStringLiteral("text")))
            ->setData(Qt::UserRole, terminal.serialPort);
        cell(3, terminal.additionalPosId);
        cell(4, terminal.description);
        m_terminals.insert(row, terminal);
        ids << terminal.id;
    }
    m_delegate->setPosIds(ids);
    for (int c = 0; c < m_table->columnCount() - 1; ++c)
        m_table->resizeColumnToContents(c);
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    loadPlacement();
}

void QPosManagerView::loadPlacement()
{
    m_cameras->clear();
    if (m_device) {
        const QString video = QStringLiteral("video");
        const QBitArray mask = m_device->mask(video, 3, -1);
        IconManagerInterface* icons = m_app->icons();
        for (int i = 0; i < mask.size(); ++i) {
            if (!mask.testBit(i))
                continue;
            auto* item = new QTreeWidgetItem(m_cameras);
            item->setText(0, m_device->itemName(video, i));
            if (icons) {
                item->setIcon(0, icons->icon(m_device->channelObject(video, i, -1)));
                item->setIcon(5, icons->icon(QStringLiteral("config")));
            }
            item->setData(0, Qt::UserRole, i);
            for (int c = 1; c <= 4; ++c)
                item->setData(c, Qt::UserRole, -1);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
    QIfPtr<IfPosGetCamOverlay> cmd = qCreateMessage<IfPosGetCamOverlay>(m_app);
    if (cmd && runPosCmd(m_proxy, cmd, this, m_app->log())) {
        for (const QPosCamOverlayInfo& record : cmd->res().list)
            for (const QPosCamOverlayItem& entry : record.info)
                setOverlayCell(entry.camera, entry.overlay, record.posId);
    }
    resizePlacement();
}

void QPosManagerView::setOverlayCell(int camera, int overlay, int posId)
{
    if (overlay < 0 || overlay > 3 || posId < 0 || posId > 999)
        return;
    for (int i = 0; i < m_cameras->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_cameras->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() != camera)
            continue;
        item->setText(overlay + 1, QPosItemDelegate::terminalText(m_device, posId));
        item->setData(overlay + 1, Qt::UserRole, posId);
        return;
    }
}

void QPosManagerView::resizePlacement()
{
    for (int c = 0; c <= 4; ++c) {
        m_cameras->resizeColumnToContents(c);
        m_cameras->setColumnWidth(c, m_cameras->columnWidth(c) + 10);
    }
}

void QPosManagerView::savePosOverlay()
{
    QIfPtr<IfPosSetCamOverlay> cmd = qCreateMessage<IfPosSetCamOverlay>(m_app);
    if (cmd && m_proxy) {
        // Records in the order their terminals are first met: rows top to bottom, overlays left
        // to right.
        QList<int> order;
        QHash<int, QList<QPosCamOverlayItem>> placed;
        for (int i = 0; i < m_cameras->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_cameras->topLevelItem(i);
            const int camera = item->data(0, Qt::UserRole).toInt();
            for (int c = 1; c <= 4; ++c) {
                const QVariant data = item->data(c, Qt::UserRole);
                if (!data.isValid() || data.toInt() < 0)
                    continue;
                const int id = data.toInt();
                if (!placed.contains(id))
                    order << id;
                QPosCamOverlayItem entry;
                entry.camera = camera;
                entry.overlay = c - 1;
                placed[id] << entry;
            }
        }
        for (int id : order) {
            QPosCamOverlayInfo record;
            record.posId = id;
            const QList<QPosCamOverlayItem>& items = placed[id];
            for (int k = 0; k < 4; ++k) {
                if (k < items.size()) {
                    record.info[k] = items[k];
                } else {
                    record.info[k].camera = -1;
                    record.info[k].overlay = 0;
                }
            }
            cmd->req().list << record;
        }
        // Once the server holds the placement there is nothing left to apply: a later hide does
        // not ask again (a question on hide also holds up the program's exit).
        if (runPosCmd(m_proxy, cmd, this, m_app->log()))
            m_placementEdited = false;
    }
    resizePlacement();
}

void QPosManagerView::configPosOverlay(QTreeWidgetItem* item, int column)
{
    m_placementEdited = true;
    if (!item || (column != 0 && column != 5))
        return;
    QItemContext context = m_context;
    context.setValue(QStringLiteral("videoChannel"),
        m_device ? m_device->channelObject(QStringLiteral("video"), item->data(0, Qt::UserRole).toInt(), -1) : QString());
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    QWidget* view
        = views ? views->createView(this, QStringLiteral("PosOverlaySettingsDialog"), nullptr, nullptr, context.data())
                : nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(view))
        QPosConfigHooks::runDialog(dialog);
}

void QPosManagerView::hideEvent(QHideEvent* event)
{
    if (m_placementEdited
        && QPosConfigHooks::message(QMessageBox::Question, this, tr("POS overlay settings"),
               tr("Do you want to apply changes ?"), QMessageBox::Apply | QMessageBox::Discard)
            == QMessageBox::Apply)
        savePosOverlay();
    QWidget::hideEvent(event);
}

bool QPosManagerView::runDialog(bool edit, const QPosTerminalInfo* config)
{
    QIfPtr<IfPosSet> cmd = qCreateMessage<IfPosSet>(m_app);
    if (!cmd)
        return false;
    QPosConfigurationDialog dialog(m_app, m_hardwareView, m_device, this);
    if (config)
        dialog.setConfig(*config);
    if (QPosConfigHooks::runDialog(&dialog) != QDialog::Accepted)
        return false;
    cmd->req().posDevice = dialog.terminalConfig();
    if (!runPosCmd(m_proxy, cmd, this, m_app->log(),
            edit ? tr("Unable to change POS configuration!") : tr("Unable to add POS!")))
        return false;
    loadTerminals();
    return true;
}

void QPosManagerView::addPos()
{
    if (!m_proxy)
        return;
    runDialog(false, nullptr);
}

void QPosManagerView::editPos()
{
    const int row = m_table->currentRow();
    if (!m_proxy || row < 0 || row >= m_table->rowCount())
        return;
    const QPosTerminalInfo config = m_terminals.value(row);
    runDialog(true, &config);
}

void QPosManagerView::delPos()
{
    const int row = m_table->currentRow();
    if (!m_proxy || row < 0 || row >= m_table->rowCount() || !m_table->item(row, 0))
        return;
    QIfPtr<IfPosDel> cmd = qCreateMessage<IfPosDel>(m_app);
    if (!cmd)
        return;
    cmd->req().id = m_table->item(row, 0)->data(Qt::DisplayRole).toInt() - 1;
    if (QPosConfigHooks::message(QMessageBox::Question, this, tr("Remove POS"),
            tr("Are you sure you want to remove this POS?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (runPosCmd(m_proxy, cmd, this, m_app->log(), tr("Unable to remove POS!")))
        loadTerminals();
}

void QPosManagerView::showProtocols()
{
    if (!m_protocols) {
        m_protocols = new QPosProtocolView(m_app, m_proxy, this);
        m_protocols->setWindowFlags(m_protocols->windowFlags() | Qt::Window);
    }
    m_protocols->showMaximized();
    m_protocols->activateWindow();
}

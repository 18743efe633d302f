#include "qarchivestorageview.h"

#include "app/qhuxfiledialog.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifmsg.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/userpresenceinterface.h"
#include "qarchiveviewsupport.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "qobjectviewpoll.h"
#include "widgets/qxmltreewidget.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QDateTime>
#include <QtCore/QStorageInfo>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

using namespace QArchiveViewSupport;

namespace {

QFont segoe(int pointSize = -1)
{
    QFont font(QStringLiteral("Segoe UI"));
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

UserPresenceInterface* userPresence(HuxInterface* app)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    return plugins ? qobject_cast<UserPresenceInterface*>(plugins->object(QStringLiteral("UserPresence")))
                   : nullptr;
}

} // namespace

QArchiveStorageView::QArchiveStorageView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    m_tree->setIconManager(app ? app->icons() : nullptr);
    setObjectName(QStringLiteral("ArchiveStorageView"));
    delete localSettings;
    delete globalSettings;

    QConfigItemInfo info;
    info.parse(name.section(QLatin1Char('.'), 1));
    Q_ASSERTL(info.name() == QConfigItemInfo::localArchiveStorage(info.device));
    m_storage = bindObject(app, QConfigItemInfo::localArchiveStorage(info.device));
    m_status = bindObject(app, QConfigItemInfo::localArchiveStatus(info.device));

    connect(m_cancel, &QPushButton::clicked, this, &QArchiveStorageView::cancelOperation);
    connect(m_addPath, &QPushButton::clicked, this, &QArchiveStorageView::addPath);
    connect(m_delPath, &QPushButton::clicked, this, &QArchiveStorageView::delPath);
    connect(m_changeSize, &QPushButton::clicked, this, &QArchiveStorageView::changeSize);
    connect(m_tree, &QXmlTreeWidget::contextMenuRequested, this, &QArchiveStorageView::channelRightClicked);
    if (m_storage)
        m_callback->connect(m_storage->messageNotify(), this, &QArchiveStorageView::onStorageMessage);

    // The first busy state waits for the first answer; nothing runs yet, so nothing is blocked.
    setBusy(true, false);
    refreshStatus();
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(viewPollInterval(app, 1000));
    connect(m_timer, &QTimer::timeout, this, &QArchiveStorageView::onTick);
    m_timer->start();
}

QArchiveStorageView::~QArchiveStorageView()
{
    m_callback->disconnectAll();
    if (m_storage)
        m_storage->release();
    m_storage = nullptr;
    // Lifts this view's inactivity block; the reload that follows finds no storage object.
    setBusy(false, false);
    if (m_status)
        m_status->release();
}

void QArchiveStorageView::buildForm()
{
    resize(967, 853);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(makeHeading(this, "configLabel_1", tr("General configuration")), 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 1);

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({ tr("Path"), tr("Size") });
    m_table->setMinimumWidth(500);
    m_table->setMaximumHeight(150);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(true);
    m_table->horizontalHeader()->setDefaultSectionSize(260);
    // The path takes the room and a long one is cut in its middle, where its folder's name stays; the
    // size needs only its number.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    grid->addWidget(m_table, 4, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const auto button = [this](const char* objectName, const QString& text, const char* icon) {
        auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), text, this);
        b->setObjectName(QString::fromLatin1(objectName));
        return b;
    };
    m_addPath = button("addPathButton", tr("Add a new path"), ":/icons/add.png");
    m_delPath = button("delPathButton", tr("Delete selected path"), ":/icons/delete.png");
    m_changeSize
        = button("changeSizeButton", tr("Change allocated disk space"), ":/icons/database_config.png");
    buttons->addWidget(m_addPath);
    buttons->addWidget(m_delPath);
    buttons->addWidget(m_changeSize);
    grid->addLayout(buttons, 5, 1);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 6, 1);

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("groupBox_2"));
    box->setMinimumHeight(90);
    auto* column = new QVBoxLayout(box);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setContentsMargins(20, 20, 20, 20);
    auto* labels = new QHBoxLayout();
    labels->setObjectName(QStringLiteral("horizontalLayout"));
    labels->setSpacing(20);
    m_sizeLabel = new QLabel(tr("Size : 23.34 GB"), box);
    m_sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    m_sizeLabel->setFont(segoe(16));
    m_sizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_durationLabel = new QLabel(tr("Duration: 23 days 12 hour(s)"), box);
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_durationLabel->setFont(segoe());
    m_durationLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_durationLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    labels->addWidget(m_sizeLabel);
    labels->addWidget(m_durationLabel);
    column->addLayout(labels);
    m_used = new QProgressBar(box);
    m_used->setObjectName(QStringLiteral("usedProgress"));
    m_used->setMaximumHeight(5);
    m_used->setTextVisible(false);
    m_used->setValue(24);
    column->addWidget(m_used);
    auto* statusRow = new QHBoxLayout();
    statusRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_statusLabel = new QLabel(tr("Archive empty"), box);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setFont(segoe());
    m_statusLabel->setMinimumHeight(30);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(QIcon(QStringLiteral(":/icons/cancel.png")), tr("Cancel"), box);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    statusRow->addWidget(m_statusLabel);
    statusRow->addWidget(m_cancel);
    column->addLayout(statusRow);
    grid->addWidget(box, 7, 1);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 8, 1);

    grid->addWidget(makeHeading(this, "configLabel_2", tr("Recorded channels")), 9, 0, 1, 3);
    m_tree = new QXmlTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabels({ tr("1") });
    m_tree->setHeaderHidden(true);
    grid->addWidget(m_tree, 10, 1);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 11, 1);

    auto* help = new QLabel(this);
    help->setObjectName(QStringLiteral("descLabel_2"));
    help->setWordWrap(true);
    help->setTextFormat(Qt::RichText);
    const QString bold = QStringLiteral("<span style=\" font-weight:600;\">%1</span>");
    help->setText(QStringLiteral("<p>") + bold.arg(tr("Local archive"))
        + tr(" module allows local recording of audio and video data received from connected DVRs. In this "
             "panel you can assign disk space to store audio and video data. To add or remove a camera go to "
             "DVR configuration, choose selected camera configuration panel and choose ")
        + bold.arg(tr("Local recording")) + tr(" tab. You can view created recordings using ")
        + bold.arg(tr("Local playback")) + tr(" tab.") + QStringLiteral("</p>"));
    grid->addWidget(help, 12, 0, 1, 3);

    setTabOrder(m_cancel, m_table);
    setTabOrder(m_table, m_addPath);
    setTabOrder(m_addPath, m_delPath);
    setTabOrder(m_delPath, m_changeSize);
    setTabOrder(m_changeSize, m_tree);
}

QString QArchiveStorageView::pathAt(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_table->rowCount() ? m_table->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

qint64 QArchiveStorageView::sizeMbAt(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_table->rowCount() ? m_table->item(row, 1) : nullptr;
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

void QArchiveStorageView::onTick()
{
    if (isVisible())
        refreshStatus();
}

void QArchiveStorageView::refreshStatus()
{
    if (!m_status)
        return;
    if (!isBound(m_status)) {
        m_sizeLabel->setText(tr("Error !"));
        m_statusLabel->setText(tr("Not ready!"));
        m_durationLabel->setText(tr("Archive module not initialized! Check your instalation."));
        // Nothing runs without a provider: the wait texts and disabled controls, but no block.
        setBusy(true, false);
        updateControls();
        m_used->setRange(0, 100);
        m_used->setValue(0);
        m_cancel->setEnabled(false);
        return;
    }
    QArchiveGetStatusRes res;
    if (!pollStatus(m_app, m_status, &res))
        return;
    m_cancel->setEnabled(true);
    m_statusLabel->clear();
    m_statusLabel->setText(res.status);
    if (res.isOpen) {
        m_sizeLabel->setText(storageSizeText(res.archiveSize));
        m_durationLabel->setText(storageDurationText(res.time1, QDateTime::currentMSecsSinceEpoch()));
        m_used->setValue(usedPercent(res.freePercent));
    }
    setBusy(res.isBusy, res.isBusy);
    updateControls();
}

void QArchiveStorageView::setBusy(bool busy, bool block)
{
    UserPresenceInterface* presence = userPresence(m_app);
    const quint64 owner = quint64(quintptr(this));
    if (busy == m_busy) {
        // Already busy: a storage operation that really starts now takes the block.
        if (busy && block && !m_blocking && presence) {
            presence->blockInactivity(owner, QStringLiteral("Archive rebuilding ..."));
            m_blocking = true;
        }
        return;
    }
    m_busy = busy;
    updateControls();
    if (busy) {
        m_sizeLabel->setText(tr("Please wait ..."));
        m_durationLabel->setText(tr("Rebuilding archive data"));
        if (block && presence) {
            presence->blockInactivity(owner, QStringLiteral("Archive rebuilding ..."));
            m_blocking = true;
        }
        return;
    }
    m_sizeLabel->clear();
    m_durationLabel->clear();
    if (m_blocking && presence)
        presence->releaseInactivity(owner);
    m_blocking = false;
    loadConfig();
}

void QArchiveStorageView::updateControls()
{
    const bool enabled = !m_masterPath.isEmpty() && !m_busy;
    for (QWidget* w :
        { static_cast<QWidget*>(m_table), static_cast<QWidget*>(m_tree), static_cast<QWidget*>(m_addPath),
            static_cast<QWidget*>(m_delPath), static_cast<QWidget*>(m_changeSize) })
        w->setEnabled(enabled);
    m_cancel->setVisible(m_busy);
    if (m_busy)
        m_used->setRange(0, 0);
    else
        m_used->setRange(0, 100);
}

void QArchiveStorageView::loadConfig()
{
    if (!isBound(m_storage))
        return;
    IfArchiveGetConfig* cmd = createCmd<IfArchiveGetConfig>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    m_storage->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        const QArchiveGetConfigRes res = cmd->res();
        m_masterPath = res.masterPath;
        fillPaths(res.locationPaths, res.pathSizesMb);
        cmd->release();
        loadChannels();
        return;
    }
    cmd->release();
}

void QArchiveStorageView::fillPaths(const QStringList& paths, const QList<qint64>& sizes)
{
    m_table->clearContents();
    m_table->setRowCount(0);
    if (!Q_ASSERTL(paths.size() == sizes.size()))
        return;
    for (int i = 0; i < paths.size(); ++i)
        insertPathRow(i, paths.at(i), sizes.at(i));
    m_table->resizeColumnToContents(1);
}

void QArchiveStorageView::insertPathRow(int row, const QString& path, qint64 sizeMb)
{
    m_table->insertRow(row);
    auto* pathItem = new QTableWidgetItem(path);
    pathItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    m_table->setItem(row, 0, pathItem);
    auto* sizeItem = new QTableWidgetItem(pathSizeText(sizeMb));
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeItem->setData(Qt::UserRole, sizeMb);
    m_table->setItem(row, 1, sizeItem);
}

void QArchiveStorageView::loadChannels()
{
    if (!isBound(m_storage))
        return;
    IfArchiveGetChannelList* cmd = createCmd<IfArchiveGetChannelList>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    m_storage->send(cmd);
    if (executeCmd(cmd, this, m_app->log()))
        fillChannels(cmd->res().channels);
    cmd->release();
}

void QArchiveStorageView::fillChannels(const QString& channels)
{
    // A text that is not item XML (or nests too deep) leaves an empty tree.
    fillChannelTree(m_tree, channels);
    m_tree->expandAll();
}

void QArchiveStorageView::addPath()
{
    const QString folder
        = QHuxFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly, 0);
    if (folder.isEmpty())
        return;
    // Sent without a provider test: a missing one completes the command at once, unshown.
    IfArchiveAddPath* cmd = createCmd<IfArchiveAddPath>(m_app);
    if (!m_storage || !Q_VERIFY(cmd)) {
        if (cmd)
            cmd->release();
        return;
    }
    cmd->req().path = folder;
    m_storage->send(cmd);
    cmd->release();
    setBusy(true, true);
}

void QArchiveStorageView::delPath()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_table->rowCount() || !m_storage)
        return;
    IfArchiveDelPath* cmd = createCmd<IfArchiveDelPath>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    cmd->req().path = pathAt(row);
    m_storage->send(cmd);
    cmd->release();
    setBusy(true, true);
}

void QArchiveStorageView::changeSize()
{
    const int row = m_table->currentRow();
    const qint64 sizeMb = sizeMbAt(row);
    if (sizeMb < 0 || !m_storage)
        return;
    const QString path = pathAt(row);
    const QStorageInfo volume(path);
    const qint64 gb = qint64(1) << 30;
    const QString prompt = tr("Enter new size [GB] \r\nFree space on %1 is %2 GB of total %3 GB")
                               .arg(volume.rootPath())
                               .arg(volume.bytesAvailable() / gb)
                               .arg(volume.bytesTotal() / gb);
    bool ok = false;
    const int entered = QModalPrompts::getInt(
        this, tr("Enter new path size:"), prompt, sizeDialogStartGb(sizeMb), 0, 2147483647, 1, &ok);
    if (!ok)
        return;
    // The engine would make files until the disk is full and then fail: said here, nothing is sent.
    const qint64 largest = largestPathSizeGb(sizeMb, volume.bytesAvailable());
    if (entered > largest) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Change allocated disk space"),
            tr("Not enough disk space! At most %1 GB fit on %2.").arg(largest).arg(volume.rootPath()));
        return;
    }
    IfArchiveSetPathSize* cmd = createCmd<IfArchiveSetPathSize>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    cmd->req().path = path;
    cmd->req().sizeMb = sizeMbOfGb(entered);
    m_storage->send(cmd);
    cmd->release();
    setBusy(true, true);
}

void QArchiveStorageView::cancelOperation()
{
    IfArchiveCancelOperation* cmd = m_status ? createCmd<IfArchiveCancelOperation>(m_app) : nullptr;
    if (cmd) {
        m_status->send(cmd);
        executeCmd(cmd, this, m_app->log());
        cmd->release();
    }
    refreshStatus();
}

void QArchiveStorageView::channelRightClicked(const QString& id)
{
    // Device and root items carry no object name.
    if (id.isEmpty())
        return;
    QMenu menu(this);
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    QAction* disable
        = menu.addAction(icons ? icons->icon(QStringLiteral("delete"), 0) : QIcon(), tr("Disable recording"));
    if (QHuxUtils::execMenu(&menu, QCursor::pos()) != disable || !m_storage)
        return;
    IfArchiveDelChannel* cmd = createCmd<IfArchiveDelChannel>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    cmd->req().id = id;
    m_storage->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log());
    cmd->release();
    if (ok)
        loadChannels();
}

void QArchiveStorageView::onStorageMessage(IfMsg* message)
{
    if (message && message->interfaceId()
        && *message->interfaceId() == IfArchiveNotifyChannelListChanged::IID)
        loadChannels();
}

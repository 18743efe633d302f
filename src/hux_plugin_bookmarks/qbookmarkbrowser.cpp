#include "qbookmarkbrowser.h"

#include "bookmark/qbookmarkmessages.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "qbookmarkactionrequest.h"
#include "dialogs/qviewhooks.h"
#include "qhuxutils.h"
#include "qviewhelper.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

QBookmarkBrowser::QBookmarkBrowser(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_context(context)
{
    buildForm();
    // The browser keeps no settings.
    delete localSettings;
    delete globalSettings;
    results()->setItemDelegateForColumn(TimeColumn, new QTimestampItemDelegate(results()));
    if (app)
        m_deviceBox->setIconManager(app->icons());
    m_player = app ? m_context.archivePlayer(app) : nullptr;

    connect(searchButton(), &QPushButton::clicked, this, &QBookmarkBrowser::searchBookmarks);
    connect(m_deviceBox, &QXmlComboBox::currentItemChanged, this, &QBookmarkBrowser::currentDeviceChanged);
    connect(results(), &QTreeWidget::itemDoubleClicked, this, &QBookmarkBrowser::bookmarkItemDoubleClicked);
    connect(m_cameras, &QWidget::customContextMenuRequested, this, &QBookmarkBrowser::camerasContextMenuRequested);
    connect(results(), &QWidget::customContextMenuRequested, this, &QBookmarkBrowser::bookmarkContextMenuRequested);
    connect(m_clearButton, &QPushButton::clicked, this, &QBookmarkBrowser::clearBookmarks);
    connect(m_cameraBox, &QCheckBox::clicked, this, &QBookmarkBrowser::cameraListEnabled);

    m_helper = new QViewHelper(this);
    // The base's time button runs the helper's menu (showTimeMenu).
    m_helper->setup(beginEdit(), endEdit(), timeButton(), m_player, true);
    m_cameraBox->setChecked(false);
    m_cameras->hide();
    paramsWidget()->setEnabled(false);
}

QBookmarkBrowser::~QBookmarkBrowser() { releaseDevice(); }

void QBookmarkBrowser::showTimeMenu()
{
    // The view helper's menu: coupled to the player from the start, and the range pushed into it.
    m_helper->showTimeMenu();
}

void QBookmarkBrowser::buildForm()
{
    setObjectName(QStringLiteral("QBookmarkBrowser"));
    resize(804, 403);
    setWindowTitle(tr("Bookmark browser"));
    // No stored searches and no export; the server beside the toggle, the clear button before
    // "Search".
    SearchBar bar;
    bar.storedSearches = false;
    bar.beginText = tr("Begin time:");
    bar.endText = tr("End time:");
    m_deviceBox = new QXmlComboBox(this);
    m_deviceBox->setObjectName(QStringLiteral("deviceComboBox"));
    m_deviceBox->setToolTip(tr("DVR"));
    m_deviceBox->setMinimumWidth(150);
    bar.afterSearches << m_deviceBox;
    m_clearButton = new QPushButton(this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    m_clearButton->setToolTip(tr("Clear result list"));
    m_clearButton->setIcon(QIcon(QStringLiteral(":/icons/delete.png")));
    bar.beforeSearch << m_clearButton;
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addWidget(buildSearchRow(bar));

    auto* params = new QWidget(this);
    params->setObjectName(QStringLiteral("paramsWidget"));
    auto* grid = new QGridLayout(params);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    auto* descriptionLabel = new QLabel(tr("Description:"), params);
    descriptionLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(descriptionLabel, 1, 0);
    m_description = new QLineEdit(params);
    m_description->setObjectName(QStringLiteral("descriptionLineEdit"));
    m_description->setClearButtonEnabled(true);
    grid->addWidget(m_description, 1, 1);
    m_private = new QCheckBox(tr("Show private bookmarks only"), params);
    m_private->setObjectName(QStringLiteral("privateCheckBox"));
    grid->addWidget(m_private, 2, 0, 1, 2);
    m_cameraBox = new QCheckBox(tr("Filter by camera"), params);
    m_cameraBox->setObjectName(QStringLiteral("cameraCheckBox"));
    grid->addWidget(m_cameraBox, 3, 0, 1, 3);
    m_cameras = new QListWidget(params);
    m_cameras->setObjectName(QStringLiteral("cameraListWidget"));
    m_cameras->setMaximumHeight(100);
    m_cameras->setContextMenuPolicy(Qt::CustomContextMenu);
    m_cameras->setFlow(QListView::LeftToRight);
    m_cameras->setWrapping(true);
    m_cameras->setResizeMode(QListView::Adjust);
    m_cameras->setUniformItemSizes(true);
    grid->addWidget(m_cameras, 4, 0, 3, 3);
    layout->addWidget(params);
    setHeader(params);

    adoptResults(new QTreeWidget(this));
    results()->setObjectName(QStringLiteral("bookmarkWidget"));
    results()->setContextMenuPolicy(Qt::CustomContextMenu);
    results()->setIndentation(0);
    results()->setSortingEnabled(true);
    results()->setHeaderLabels({ tr("Time"), tr("Camera"), tr("User"), tr("Description") });
    layout->addWidget(results(), 1);

    setTabOrder(hideButton(), m_deviceBox);
    setTabOrder(m_deviceBox, beginEdit());
    setTabOrder(beginEdit(), endEdit());
    setTabOrder(endEdit(), timeButton());
    setTabOrder(timeButton(), m_cameras);
    setTabOrder(m_cameras, searchButton());
    setTabOrder(searchButton(), results());
}

void QBookmarkBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QSignalBlocker blocker(m_deviceBox);
    const QString remembered = m_deviceBox->selectedObject();
    m_deviceBox->clear();
    IfApp* core = app() ? app()->core() : nullptr;
    IfDvrController* controller = nullptr;
    if (!core || !core->plugins() || !core->plugins()->object(QStringLiteral("DvrController"), &controller)
        || !controller) {
        logLine(QStringLiteral("Q_VERIFY(m_app->core()->plugins()->object(\"DvrController\", &controller))"));
    } else {
        m_deviceBox->setContent(controller->tree(IfDvrController::LocalRecordingServer), true, false);
    }
    if (!remembered.isEmpty()) {
        // The device and proxy held stay.
        m_deviceBox->setSelectedObject(remembered);
        return;
    }
    QString device;
    if (CurrentItemInterface* current = app() ? app()->current() : nullptr) {
        device = current->device();
        if (device.isEmpty())
            device = QChannelInfo(current->videoChannel()).device;
    }
    m_deviceBox->setSelectedObject(device);
    currentDeviceChanged(m_deviceBox->selectedObject());
}

void QBookmarkBrowser::releaseDevice()
{
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
    if (m_device)
        m_device->release();
    m_device = nullptr;
}

void QBookmarkBrowser::currentDeviceChanged(const QString& deviceId)
{
    releaseDevice();
    clearBookmarks();
    IfApp* core = app() ? app()->core() : nullptr;
    // Every recording server's id begins with "kols" ("kols", "kols.001"); other servers keep no
    // bookmarks.
    if (!deviceId.isEmpty() && deviceId.startsWith(QLatin1String("kols")) && core) {
        if (!core->devices() || !core->devices()->device(deviceId, &m_device) || !m_device) {
            m_device = nullptr;
            logLine(QStringLiteral("Q_VERIFY(m_app->core()->devices()->device(deviceId, &m_device))"));
        } else if (!core->objects()
            || !core->objects()->object(m_device->configItemObject(QStringLiteral("object.bookmarks")), &m_proxy)
            || !m_proxy) {
            m_proxy = nullptr;
            logLine(QStringLiteral(
                "Q_VERIFY(m_app->core()->objects()->object(m_device->configItemObject(\"object.bookmarks\"), &m_proxy))"));
        }
    }
    paramsWidget()->setEnabled(m_device && m_proxy);
    refillCameras();
}

void QBookmarkBrowser::refillCameras()
{
    m_cameras->clear();
    if (!m_device)
        return;
    IconManagerInterface* icons = app() ? app()->icons() : nullptr;
    const QBitArray bits = m_device->mask(QStringLiteral("video"));
    for (int i = 0; i < bits.size(); ++i) {
        if (!bits.testBit(i))
            continue;
        auto* item = new QListWidgetItem(m_device->itemName(QStringLiteral("video"), i), m_cameras);
        if (icons)
            item->setIcon(icons->icon(m_device->channelObject(QStringLiteral("video"), i, -1), 0));
        item->setData(Qt::UserRole, i);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

QBookmarkQueryReq QBookmarkBrowser::currentQuery() const
{
    QBookmarkQueryReq req;
    req.from = beginEdit()->dateTime().toMSecsSinceEpoch();
    req.to = endEdit()->dateTime().toMSecsSinceEpoch();
    req.description = m_description->text();
    req.privateOnly = m_private->isChecked();
    // Only a list the user can see filters: checked and with the panel shown.
    if (m_cameraBox->isChecked() && !paramsWidget()->isHidden()) {
        for (int i = 0; i < m_cameras->count(); ++i)
            if (m_cameras->item(i)->checkState() == Qt::Checked)
                req.cameras << m_cameras->item(i)->data(Qt::UserRole).toInt();
    }
    return req;
}

void QBookmarkBrowser::searchBookmarks()
{
    if (!m_device) {
        showBox(QMessageBox::Information, tr("Bookmarks"), tr("Please select DVR !"), QMessageBox::Ok);
        return;
    }
    m_helper->applyRange();
    IfApp* core = app() ? app()->core() : nullptr;
    IfBookmarkQuery* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfBookmarkQuery> held = QIfPtr<IfBookmarkQuery>::adopt(cmd);
    cmd->req() = currentQuery();
    m_proxy->send(cmd);
    clearBookmarks();
    if (executeCmd(cmd, this, app()->log()))
        showBookmarks(cmd->res().bookmarks);
}

void QBookmarkBrowser::showBookmarks(const QList<QBookmark>& bookmarks)
{
    clearBookmarks();
    const int archive = m_player ? m_player->playerNo() : 0;
    const QString deviceId = m_device ? m_device->id() : QString();
    QList<ArchivePlayerEvent> marks;
    QList<QTreeWidgetItem*> rows;
    // A server that answers more than was asked for is cut to what was asked.
    const int count = qMin(bookmarks.size(), MaxCount);
    results()->setSortingEnabled(false);
    for (int i = 0; i < count; ++i) {
        const QBookmark& b = bookmarks.at(i);
        const QString channel = QChannelInfo(deviceId, QStringLiteral("video"), b.camera, archive).name();
        auto* row = new QTreeWidgetItem();
        row->setData(TimeColumn, Qt::DisplayRole, b.time);
        row->setText(CameraColumn, m_device ? m_device->itemName(QStringLiteral("video"), b.camera) : QString());
        row->setData(CameraColumn, Qt::UserRole, channel);
        row->setText(UserColumn, b.user.isEmpty() ? tr("Everyone") : b.user);
        row->setData(UserColumn, Qt::UserRole, !b.user.isEmpty());
        row->setText(DescriptionColumn, b.description);
        rows << row;
        ArchivePlayerEvent mark;
        mark.owner = this;
        mark.startTime = b.time;
        mark.endTime = b.time;
        mark.text = b.description;
        mark.channel = channel;
        marks << mark;
    }
    results()->addTopLevelItems(rows);
    results()->setSortingEnabled(true);
    for (int c = 0; c < results()->columnCount(); ++c)
        results()->resizeColumnToContents(c);
    if (m_player && !marks.isEmpty())
        m_player->addEvents(marks);
}

void QBookmarkBrowser::bookmarkItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!m_player || !item)
        return;
    m_player->seek(item->data(TimeColumn, Qt::DisplayRole).toLongLong());
    if (app() && app()->current())
        app()->current()->setVideoChannel(item->data(CameraColumn, Qt::UserRole).toString());
}

void QBookmarkBrowser::camerasContextMenuRequested(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_cameras);
}

void QBookmarkBrowser::bookmarkContextMenuRequested(const QPoint& pos)
{
    QTreeWidgetItem* row = results()->itemAt(pos);
    ActionManagerInterface* actions = app() ? app()->actions() : nullptr;
    if (!row || !actions)
        return;
    QBookmarkActionRequest request;
    request.time = row->data(TimeColumn, Qt::DisplayRole).toLongLong();
    request.description = row->text(DescriptionColumn);
    request.isPrivate = row->data(UserColumn, Qt::UserRole).toBool();
    QContextData properties = m_context.data();
    const QContextData own = request.toContext(QBookmarkActionRequest::Edit);
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        properties.insert(it.key(), it.value());
    const QString channel = row->data(CameraColumn, Qt::UserRole).toString();
    QMenu menu;
    for (QBookmarkActionRequest::Kind kind : { QBookmarkActionRequest::Edit, QBookmarkActionRequest::Remove }) {
        if (QAction* action
            = actions->createAction(&menu, QBookmarkActionRequest::actionName(kind, channel), properties))
            menu.addAction(action);
    }
    if (menu.actions().isEmpty())
        return;
    // The menu triggers the chosen entry itself; triggering it again here removed a bookmark twice.
    if (!runMenu(&menu, results()->viewport()->mapToGlobal(pos)))
        return;
    // The list shows the server's new state once the action is done.
    QTimer::singleShot(0, this, &QBookmarkBrowser::searchBookmarks);
}

void QBookmarkBrowser::clearBookmarks()
{
    results()->clear();
    if (m_player)
        m_player->removeEvents(this);
}

void QBookmarkBrowser::cameraListEnabled() { m_cameras->setVisible(m_cameraBox->isChecked()); }

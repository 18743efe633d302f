#include "qposarchiveview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "pos/qposmessages.h"
#include "qposimagesclient.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QHideEvent>
#include <QtGui/QPixmap>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace QPosReceiptRows;

namespace {
constexpr int MaxRows = 100;
}

QPosArchiveView::QPosArchiveView(const QString& serverDevice, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_eventCallback(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_cashierCallback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    Q_UNUSED(serverDevice)
    Q_UNUSED(viewName)
    if (app && app->settings()) {
        m_settings = app->settings()->globalSettings(QStringLiteral("posSearches"));
        if (m_settings)
            m_settings->setParent(this);
    }
    setObjectName(QStringLiteral("QPosArchiveView"));
    resize(348, 657);
    setWindowTitle(tr("POS archive"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("posNameLabel"));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_nameLabel);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("posArchiveTableWidget"));
    setupTable(m_table, this);
    m_table->setHorizontalHeaderLabels({ tr("Margin"), tr("Text"), tr("Margin") });
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_table, 1);
    m_cashierName = new QLabel(this);
    m_cashierName->setObjectName(QStringLiteral("cashierNameLabel"));
    m_cashierName->setAlignment(Qt::AlignCenter);
    QFont statusFont = m_cashierName->font();
    statusFont.setPointSize(10);
    m_cashierName->setFont(statusFont);
    layout->addWidget(m_cashierName);
    auto* row = new QHBoxLayout();
    m_headerButton = new QToolButton(this);
    m_headerButton->setObjectName(QStringLiteral("headerButton"));
    m_headerButton->setText(QStringLiteral("..."));
    row->addWidget(m_headerButton);
    m_imageType = new QToolButton(this);
    m_imageType->setObjectName(QStringLiteral("imageTypeToolButton"));
    m_imageType->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_imageType->setAutoRaise(true);
    row->addWidget(m_imageType, 1);
    layout->addLayout(row);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("imageStackedWidget"));
    m_stack->setMinimumHeight(250);
    auto* page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("page"));
    auto* pageLayout = new QVBoxLayout(page);
    m_product = new QLabel(page);
    m_product->setObjectName(QStringLiteral("productLabel"));
    m_product->setAlignment(Qt::AlignCenter);
    pageLayout->addWidget(m_product);
    auto* page2 = new QWidget(m_stack);
    page2->setObjectName(QStringLiteral("page_2"));
    auto* page2Layout = new QVBoxLayout(page2);
    m_cashier = new QLabel(page2);
    m_cashier->setObjectName(QStringLiteral("cashierLabel"));
    m_cashier->setAlignment(Qt::AlignCenter);
    page2Layout->addWidget(m_cashier);
    m_stack->addWidget(page);
    m_stack->addWidget(page2);
    layout->addWidget(m_stack);
    // The pictures start visible with the cashier page: the toggles below run once from hidden.
    m_stack->hide();
    m_stack->setCurrentIndex(0);
    connect(m_imageType, &QToolButton::clicked, this, &QPosArchiveView::changeImageType);
    connect(m_headerButton, &QToolButton::clicked, this, &QPosArchiveView::showOrHideImages);
    connect(this, &QWidget::customContextMenuRequested, this, &QPosArchiveView::showContextMenu);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &QPosArchiveView::setPosImage);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &QPosArchiveView::onCellDoubleClicked);
    showOrHideImages();
    changeImageType();
    delete localSettings;
    delete globalSettings;
    const int number = context.value(QStringLiteral("archnum"), -1).toInt();
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    m_player = archive ? archive->player(number) : nullptr;
    if (!m_player)
        return;
    if (QObject* playerObject = archive->playerObject(number)) {
        connect(playerObject, SIGNAL(seeking(qint64)), this, SLOT(playerSeeking(qint64)));
        connect(playerObject, SIGNAL(stateChanged()), this, SLOT(playerStateCahnged()));
    }
    if (QObject* current = dynamic_cast<QObject*>(app->current()))
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(resetProxy()));
    resetProxy();
}

QPosArchiveView::~QPosArchiveView()
{
    m_eventCallback->disconnectAll();
    m_cashierCallback->disconnectAll();
    if (m_query) {
        m_query->cancel();
        m_query->release();
    }
    if (m_cashierQuery) {
        m_cashierQuery->cancel();
        m_cashierQuery->release();
    }
    if (m_proxy)
        m_proxy->release();
}

void QPosArchiveView::logAssert(const char* text) const
{
    const QString line
        = QString::fromLatin1(text) + QStringLiteral(" failed at ") + QString::fromLatin1(__FILE__);
    if (m_app && m_app->log())
        m_app->log()->write(line);
    else
        qWarning("%s", qPrintable(line));
}

void QPosArchiveView::resetProxy()
{
    m_critical = loadCritical(m_settings);
    const QChannelInfo info = currentTerminal(m_app, m_nameLabel);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (info.device != m_device) {
        m_device = info.device;
        if (m_proxy) {
            m_proxy->release();
            m_proxy = nullptr;
        }
        delete m_images;
        m_images = m_device.isEmpty() ? nullptr : new QPosImagesClient(m_device, m_app, this);
        const QString name = QConfigItemInfo(QStringLiteral("object.pos"), m_device).name();
        if (!core || !core->objects() || name.isEmpty() || !core->objects()->object(name, &m_proxy)
            || !m_proxy) {
            m_proxy = nullptr;
            logAssert("Q_VERIFY(m_app->core()->objects()->object(info.name(), &m_proxy))");
        }
        queryCashiers();
    }
    m_posNumber = info.number;
    playerSeeking(m_player ? m_player->currentTime() : 0);
}

void QPosArchiveView::queryCashiers()
{
    if (m_cashierQuery) {
        m_cashierCallback->disconnectAll();
        m_cashierQuery->cancel();
        m_cashierQuery->release();
        m_cashierQuery = nullptr;
    }
    m_cashierNames.clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPosCashiersQuery* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    m_cashierQuery = cmd;
    m_cashierCallback->connectEmpty(cmd->notifier(), this, &QPosArchiveView::onCashiersDone);
    // A provider may complete it inside send: the command outlives its own notification.
    cmd->addRef();
    m_proxy->send(cmd);
    cmd->release();
}

void QPosArchiveView::onCashiersDone()
{
    if (!m_cashierQuery || !m_cashierQuery->isFinished())
        return;
    if (m_cashierQuery->isSuccess()) {
        for (const QPosCashierInfo& cashier : m_cashierQuery->res().cashiers)
            m_cashierNames.insert(cashier.id, cashier.name);
    }
    m_cashierCallback->disconnectAll();
    m_cashierQuery->release();
    m_cashierQuery = nullptr;
    setPosImage();
}

void QPosArchiveView::clearRows()
{
    m_cursor = 0;
    m_table->setRowCount(0);
    m_product->clear();
    m_cashier->clear();
}

void QPosArchiveView::playerSeeking(qint64 time)
{
    if (time <= 0)
        return;
    clearRows();
    if (!isVisible()) {
        m_pendingSeek = time;
        return;
    }
    if (m_proxy) {
        m_cashierName->setText(tr("Seeking ..."));
        queryEvents(time);
    } else {
        m_cashierName->setText(tr("Select POS camera"));
    }
}

void QPosArchiveView::dropEventQuery()
{
    m_eventCallback->disconnectAll();
    if (m_query) {
        m_query->cancel();
        m_query->release();
        m_query = nullptr;
    }
}

void QPosArchiveView::queryEvents(qint64 time)
{
    dropEventQuery();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPosGetNextEvents* cmd = nullptr;
    if (!m_proxy || !core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    cmd->req().time = time;
    cmd->req().posId = m_posNumber;
    cmd->req().groupRange1 = 4;
    cmd->req().groupRange2 = 4;
    cmd->req().eventCount = 500;
    m_lastQueryTime = time;
    m_query = cmd;
    m_eventCallback->connectEmpty(cmd->notifier(), this, &QPosArchiveView::onEventsDone);
    cmd->addRef();
    m_proxy->send(cmd);
    cmd->release();
}

void QPosArchiveView::onEventsDone()
{
    if (!m_query || !m_query->isFinished())
        return;
    clearRows();
    m_eventCallback->disconnectAll();
    IfPosGetNextEvents* query = m_query;
    m_query = nullptr;
    if (query->isSuccess()) {
        // The rows follow the player by time: events in any other order are put in time order. Of
        // a long answer only the last rows stay, which at most the last hundred events make.
        QVector<QPosEventInfo> events = query->res().events;
        std::stable_sort(events.begin(), events.end(),
            [](const QPosEventInfo& a, const QPosEventInfo& b) { return a.time < b.time; });
        const int first = qMax(0, events.size() - MaxRows);
        for (int i = first; i < events.size(); ++i) {
            const QPosEventInfo& event = events.at(i);
            const bool afterEvent = m_table->rowCount() > 0 && m_table->item(m_table->rowCount() - 1, 1)
                && m_table->item(m_table->rowCount() - 1, 1)->data(IdRole).toLongLong() >= 1;
            if (event.type == 0 && afterEvent)
                appendBlank(m_table);
            appendEvent(m_table, event, m_critical, true);
            if (event.type == 6 || event.type == 7)
                appendBlank(m_table);
        }
        const bool lastIsEvent = m_table->rowCount() > 0 && m_table->item(m_table->rowCount() - 1, 1)
            && m_table->item(m_table->rowCount() - 1, 1)->data(IdRole).toLongLong() >= 1;
        if (lastIsEvent) {
            appendBlank(m_table);
            if (m_table->rowCount() > MaxRows)
                m_table->removeRow(0);
        }
        m_cashierName->clear();
        followPlayer(false);
        m_table->resizeColumnsToContents();
        m_table->setColumnWidth(0, 10);
    } else {
        m_cashierName->setText(tr("Cannot get POS events for this camera."));
    }
    query->release();
}

void QPosArchiveView::followPlayer(bool fromTimer)
{
    if (!m_player || m_table->rowCount() == 0)
        return;
    const qint64 t = m_player->currentTime();
    int i = qBound(0, m_cursor, m_table->rowCount());
    for (; i < m_table->rowCount(); ++i) {
        QTableWidgetItem* text = m_table->item(i, 1);
        if (text && text->data(TimeRole).toLongLong() > t)
            break;
    }
    m_cursor = qMax(i - 1, 0);
    m_table->selectRow(m_cursor);
    if (QTableWidgetItem* item = m_table->item(m_cursor, 1))
        m_table->scrollToItem(item);
    // Past the loaded events: asked again on a tick, and only once the player has moved on since
    // the last query, so that the end of the recording is not asked in a loop.
    if (i == m_table->rowCount() && fromTimer && !m_query && t > m_lastQueryTime)
        queryEvents(t);
}

void QPosArchiveView::followTick()
{
    if (!m_player)
        logAssert("Q_ASSERTL(m_player)");
    if (isVisible())
        followPlayer(true);
    else
        playerStateCahnged();
}

void QPosArchiveView::playerStateCahnged()
{
    if (!m_player)
        return;
    const ArchivePlayerInterface::State state = m_player->state();
    if (isVisible()
        && (state == ArchivePlayerInterface::PlayForw || state == ArchivePlayerInterface::FastPlayForw)) {
        if (m_timerId == -1)
            m_timerId = startTimer(FollowInterval, Qt::CoarseTimer);
    } else if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void QPosArchiveView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        followTick();
    else
        QWidget::timerEvent(event);
}

void QPosArchiveView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (m_pendingSeek != 0) {
        const qint64 time = m_pendingSeek;
        m_pendingSeek = 0;
        playerSeeking(time);
    }
    playerStateCahnged();
}

void QPosArchiveView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        playerStateCahnged();
}

void QPosArchiveView::onCellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    QTableWidgetItem* text = m_table->item(row, 1);
    if (!m_player || !text)
        return;
    const qint64 t = text->data(TimeRole).toLongLong();
    if (t > 0)
        m_player->seek(t);
}

void QPosArchiveView::setPosImage()
{
    QTableWidgetItem* text = selectedText(m_table);
    if (!text)
        return;
    QPixmap product;
    if (m_images)
        product.load(m_images->fileName(text->data(NameRole).toString(), QStringLiteral("products")));
    if (product.isNull())
        product.load(QStringLiteral(":/icons/help.png"));
    const QString name = m_cashierNames.value(text->data(CashierRole).toLongLong());
    QPixmap cashier;
    if (m_images && !name.isEmpty())
        cashier.load(m_images->fileName(name, QStringLiteral("cashiers")));
    if (cashier.isNull())
        cashier.load(QStringLiteral(":/icons/user.png"));
    m_product->setPixmap(product);
    m_cashier->setPixmap(cashier);
    m_cashierName->setText(name);
}

void QPosArchiveView::showContextMenu(const QPoint& position)
{
    imagesMenu(this, m_app, m_images, m_table, position);
}

void QPosArchiveView::changeImageType()
{
    if (m_stack->currentIndex() == 1) {
        m_stack->setCurrentIndex(0);
        m_imageType->setText(tr("Product photo"));
    } else {
        m_stack->setCurrentIndex(1);
        m_imageType->setText(tr("Cashier photo"));
    }
}

void QPosArchiveView::showOrHideImages()
{
    if (m_stack->isHidden()) {
        m_headerButton->setArrowType(Qt::DownArrow);
        m_imageType->show();
        m_stack->show();
    } else {
        m_headerButton->setArrowType(Qt::UpArrow);
        m_imageType->hide();
        m_stack->hide();
    }
}

#include "qposliveview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifposchannel.h"
#include "interfaces/settingsinterface.h"
#include "pos/qposmessages.h"
#include "qposimagesclient.h"

#include <QtCore/QFile>
#include <QtGui/QPixmap>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

using namespace QPosReceiptRows;

QPosLiveView::QPosLiveView(const QString& serverDevice, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    Q_UNUSED(serverDevice)
    Q_UNUSED(viewName)
    Q_UNUSED(context)
    setObjectName(QStringLiteral("QPosLiveView"));
    resize(355, 629);
    setWindowTitle(tr("POS live"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("posNameLabel"));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_nameLabel);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_table = new QTableWidget(m_splitter);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_picture = new QLabel(m_splitter);
    m_picture->setObjectName(QStringLiteral("label"));
    m_picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_splitter);
    setupTable(m_table, this);
    delete localSettings;
    delete globalSettings;
    if (app && app->settings()) {
        m_settings = app->settings()->globalSettings(QStringLiteral("posSearches"));
        if (m_settings)
            m_settings->setParent(this);
    }
    connect(this, &QWidget::customContextMenuRequested, this, &QPosLiveView::showContextMenu);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &QPosLiveView::setPosImage);
    updateVideoChannel();
    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(updateVideoChannel()));
}

QPosLiveView::~QPosLiveView()
{
    m_callback->disconnectAll();
    if (m_channel)
        m_channel->release();
}

void QPosLiveView::updateVideoChannel()
{
    m_callback->disconnectAll();
    m_table->setRowCount(0);
    m_picture->clear();
    if (m_channel) {
        m_channel->release();
        m_channel = nullptr;
    }
    m_critical = loadCritical(m_settings);
    const QChannelInfo info = currentTerminal(m_app, m_nameLabel);
    IfApp* core = m_app ? m_app->core() : nullptr;
    // The pictures are those of the shown terminal's server.
    if (info.device != m_imagesDevice) {
        delete m_images;
        m_images = nullptr;
        m_imagesDevice = info.device;
        if (!m_imagesDevice.isEmpty())
            m_images = new QPosImagesClient(m_imagesDevice, m_app, this);
    }
    if (info.isValid()) {
        QChannelInfo pos = info;
        pos.type = QStringLiteral("pos");
        IfPosChannel* channel = nullptr;
        if (core && core->objects()
            && core->objects()->object(pos.name(), IfPosChannel::IID, reinterpret_cast<void**>(&channel))
            && channel) {
            m_channel = channel;
            for (const QPosEventNotifyData& data : m_channel->events())
                appendEvent(data.event);
            m_callback->connect(m_channel->messageNotify(), this, &QPosLiveView::onMessage);
        }
    }
    fitColumns();
}

void QPosLiveView::fitColumns()
{
    m_table->resizeColumnsToContents();
    m_table->setColumnWidth(0, 10);
}

void QPosLiveView::onMessage(IfPosEventNotify* message)
{
    if (!message)
        return;
    appendEvent(message->data().event);
    fitColumns();
}

void QPosLiveView::appendEvent(const QPosEventInfo& event)
{
    if (event.type == 0)
        appendBlank(m_table);
    const int row = QPosReceiptRows::appendEvent(m_table, event, m_critical, false);
    if (event.type == 1 && m_images) {
        const QString file = m_images->fileName(event.name, QStringLiteral("products"));
        if (!file.isEmpty() && QFile::exists(file)) {
            if (QTableWidgetItem* text = m_table->item(row, 1))
                text->setToolTip(QStringLiteral("<img src='%1' width='128' height='128'/>").arg(file));
        }
    }
    if (event.type == 6 || event.type == 7)
        appendBlank(m_table);
}

void QPosLiveView::setPosImage()
{
    QTableWidgetItem* text = selectedText(m_table);
    if (!text)
        return;
    const QString folder
        = text->data(IdRole).isValid() ? pictureFolder(text->data(TypeRole).toInt()) : QString();
    if (folder.isEmpty() || !m_images) {
        m_picture->clear();
        return;
    }
    m_picture->setPixmap(QPixmap(m_images->fileName(text->data(NameRole).toString(), folder)));
}

void QPosLiveView::showContextMenu(const QPoint& position)
{
    imagesMenu(this, m_app, m_images, m_table, position);
}

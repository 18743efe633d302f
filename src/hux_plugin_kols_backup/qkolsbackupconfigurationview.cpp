#include "qkolsbackupconfigurationview.h"

#include "app/qhuxfiledialog.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "qaddbackuptaskdialog.h"
#include "qassert.h"
#include "dialogs/qviewhooks.h"
#include "qkolsbackuptexts.h"
#include "qwinhelpers.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

std::function<bool(const QString&)>& playerStarter()
{
    static std::function<bool(const QString&)> starter;
    return starter;
}

std::function<QDateTime()>& viewClock()
{
    static std::function<QDateTime()> now;
    return now;
}

QDateTime now() { return viewClock() ? viewClock()() : QDateTime::currentDateTime(); }

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

void QKolsBackupConfigurationView::setPlayerStarter(std::function<bool(const QString&)> starter)
{
    playerStarter() = std::move(starter);
}

void QKolsBackupConfigurationView::setClock(std::function<QDateTime()> c) { viewClock() = std::move(c); }

QKolsBackupConfigurationView::QKolsBackupConfigurationView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    delete localSettings;
    delete globalSettings;
    setObjectName(QStringLiteral("QKolsBackupConfigurationView"));
    resize(969, 630);
    setWindowTitle(tr("Backup"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* controls = new QHBoxLayout();
    controls->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_queue = new QComboBox(this);
    m_queue->setObjectName(QStringLiteral("queueComboBox"));
    m_queue->addItems({ tr("Queue 1"), tr("Queue 2"), tr("Queue 3") });
    m_add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add task"), this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setToolTip(tr("Add backup task"));
    m_remove = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove task"), this);
    m_remove->setObjectName(QStringLiteral("ramoceButton"));
    m_remove->setToolTip(tr("Remove backup task"));
    controls->addWidget(m_queue);
    controls->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    controls->addWidget(m_add);
    controls->addWidget(m_remove);
    layout->addLayout(controls);
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(true);
    m_table->setCornerButtonEnabled(false);
    m_table->horizontalHeader()->setDefaultSectionSize(110);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalHeaderLabels({ tr("Task Id"), tr("Name"), tr("DVR"), tr("Destination"), tr("Size"),
        tr("Files"), tr("Progress"), tr("Start time"), tr("Finish time"), tr("State"), tr("Message") });
    m_table->hideColumn(IdColumn);
    layout->addWidget(m_table);
    m_desc = new QLabel(this);
    m_desc->setObjectName(QStringLiteral("descLabel"));
    m_desc->setTextFormat(Qt::RichText);
    m_desc->setText(
        QStringLiteral(
            "<span style=\"font-weight:600;\">%1</span>%2<span style=\"font-weight:600;\">%3</span>.")
            .arg(tr("Video backup"),
                tr(" is used to create video and audio database backup. To backup system events use"),
                tr(" Database backup")));
    layout->addWidget(m_desc);
    setTabOrder(m_queue, m_add);
    setTabOrder(m_add, m_remove);
    setTabOrder(m_remove, m_table);
    connect(m_queue, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QKolsBackupConfigurationView::getBackupStatus);
    connect(m_add, &QPushButton::clicked, this, &QKolsBackupConfigurationView::addTask);
    connect(m_remove, &QPushButton::clicked, this, &QKolsBackupConfigurationView::delTask);
    connect(m_table, &QTableWidget::customContextMenuRequested, this,
        &QKolsBackupConfigurationView::showContextMenu);

    IfApp* core = app ? app->core() : nullptr;
    const QString object = viewName.section(QLatin1Char('.'), 1, -1);
    IfObjectProxy* proxy = nullptr;
    if (core && core->objects() && !object.isEmpty() && core->objects()->object(object, &proxy) && proxy) {
        m_proxy = proxy;
        m_callback->connect(m_proxy->messageNotify(), this, &QKolsBackupConfigurationView::onTaskState);
    }
    IfDvrController* controller = nullptr;
    if (core && core->plugins() && core->plugins()->object(QStringLiteral("DvrController"), &controller))
        m_controller = controller;
    Q_ASSERTL(m_controller);
    getBackupStatus(0);
}

QKolsBackupConfigurationView::~QKolsBackupConfigurationView()
{
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

template <class I> I* QKolsBackupConfigurationView::create() const
{
    I* cmd = nullptr;
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

QString QKolsBackupConfigurationView::serverName(const QString& serverId) const
{
    // Without the server list the id is all there is to show.
    if (!m_controller)
        return serverId;
    return m_controller->server(serverId).name;
}

void QKolsBackupConfigurationView::getBackupStatus(int queue)
{
    m_table->clearContents();
    m_table->setRowCount(0);
    m_shown.clear();
    // Without the manager's object the table stays empty and nothing is sent.
    if (m_proxy) {
        if (IfKolsBackupTaskState* cmd = create<IfKolsBackupTaskState>()) {
            cmd->req().queue = queue;
            m_proxy->send(cmd);
            if (executeCmd(cmd, this, m_app->log(), tr("Unable to get backup state!")))
                showTasks(cmd->res().status);
            cmd->release();
        }
    }
    resizeColumns();
}

void QKolsBackupConfigurationView::showTasks(const QList<QKolsBackupTaskStateData>& states)
{
    for (const QKolsBackupTaskStateData& state : states)
        appendRow(state);
}

void QKolsBackupConfigurationView::resizeColumns()
{
    m_table->resizeColumnToContents(NameColumn);
    m_table->setColumnWidth(NameColumn, m_table->columnWidth(NameColumn) + 20);
    m_table->resizeColumnToContents(FilesColumn);
    m_table->resizeColumnToContents(DestinationColumn);
}

void QKolsBackupConfigurationView::appendRow(const QKolsBackupTaskStateData& state)
{
    m_shown.insert(state.data.taskId);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, IdColumn, cell(state.data.taskId));
    QTableWidgetItem* name = cell(state.data.taskName);
    name->setBackground(Qt::black);
    name->setForeground(Qt::white);
    name->setTextAlignment(Qt::AlignCenter);
    name->setToolTip(QKolsBackupTexts::summary(state.data));
    m_table->setItem(row, NameColumn, name);
    m_table->setItem(row, DvrColumn, cell(serverName(state.data.serverId)));
    m_table->setItem(row, DestinationColumn, cell(state.data.destinationPath));
    for (int c : { SizeColumn, FilesColumn, StartColumn, FinishColumn, StateColumn, MessageColumn })
        m_table->setItem(row, c, cell(QString()));
    m_table->item(row, SizeColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->item(row, FilesColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* bar = new QProgressBar();
    bar->setRange(0, 100);
    m_table->setCellWidget(row, ProgressColumn, bar);
    updateRow(row, state);
}

void QKolsBackupConfigurationView::updateRow(int row, const QKolsBackupTaskStateData& state)
{
    const QDateTime at = now();
    m_table->item(row, SizeColumn)->setText(QKolsBackupTexts::sizeText(state.size));
    m_table->item(row, FilesColumn)->setText(QString::number(state.files));
    m_table->item(row, MessageColumn)->setText(state.message);
    m_table->item(row, StateColumn)->setText(QKolsBackupTexts::stateText(state.state));
    m_table->item(row, StateColumn)->setData(Qt::UserRole, state.state);
    m_table->item(row, StartColumn)->setText(QKolsBackupTexts::timeText(state.startTime, at));
    m_table->item(row, FinishColumn)->setText(QKolsBackupTexts::timeText(state.finnishTime, at));
    if (auto* bar = qobject_cast<QProgressBar*>(m_table->cellWidget(row, ProgressColumn)))
        bar->setValue(int(qBound<qint64>(0, qint32(state.progress), 100)));
}

void QKolsBackupConfigurationView::onTaskState(IfKolsBackupTaskStateNotifyMsg* message)
{
    if (message)
        applyTaskState(message->data().state);
}

void QKolsBackupConfigurationView::applyTaskState(const QKolsBackupTaskStateData& state)
{
    if (!m_shown.contains(state.data.taskId)) {
        getBackupStatus(m_queue->currentIndex());
        return;
    }
    // Each row's id cell is looked up once: the lookup is most of a notification's cost.
    int row = -1;
    const int rows = m_table->rowCount();
    for (int r = 0; r < rows && row < 0; ++r) {
        const QTableWidgetItem* id = m_table->item(r, IdColumn);
        if (id && id->text() == state.data.taskId)
            row = r;
    }
    if (!Q_ASSERTL(row >= 0))
        return;
    updateRow(row, state);
    // Of the three columns a refresh fits, a notification changes only the file count: that
    // column grows to the new text, without measuring every row of a long queue again.
    const int needed = m_table->fontMetrics().horizontalAdvance(m_table->item(row, FilesColumn)->text())
        + 2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) + 4;
    if (needed > m_table->columnWidth(FilesColumn))
        m_table->setColumnWidth(FilesColumn, needed);
    if (state.state == 4)
        takeRowToEnd(row);
}

void QKolsBackupConfigurationView::takeRowToEnd(int row)
{
    const int last = m_table->rowCount() - 1;
    if (row >= last)
        return;
    QList<QTableWidgetItem*> items;
    for (int c = 0; c < ColumnCount; ++c)
        items << m_table->takeItem(row, c);
    int progress = 0;
    if (auto* bar = qobject_cast<QProgressBar*>(m_table->cellWidget(row, ProgressColumn)))
        progress = bar->value();
    m_table->removeRow(row);
    const int end = m_table->rowCount();
    m_table->insertRow(end);
    for (int c = 0; c < ColumnCount; ++c)
        if (items[c])
            m_table->setItem(end, c, items[c]);
    auto* bar = new QProgressBar();
    bar->setRange(0, 100);
    bar->setValue(progress);
    m_table->setCellWidget(end, ProgressColumn, bar);
}

void QKolsBackupConfigurationView::addTask()
{
    QAddBackupTaskDialog dialog(m_app, m_context, this);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    if (!m_proxy)
        return;
    IfKolsBackupTaskAdd* cmd = create<IfKolsBackupTaskAdd>();
    if (!cmd)
        return;
    cmd->req().data = dialog.task();
    cmd->req().queue = m_queue->currentIndex();
    Q_ASSERTL(m_proxy->isConnected());
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log(), tr("Unable to add task!"));
    cmd->release();
    if (ok)
        getBackupStatus(m_queue->currentIndex());
}

void QKolsBackupConfigurationView::delTask()
{
    if (QViewHooks::message(QMessageBox::Question, this, tr("Backup"),
            tr("Are you sure you want to remove this task from the list ? Backup files will remain on disk."),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    const int row = m_table->currentRow();
    if (row < 0 || !m_proxy || !m_table->item(row, IdColumn))
        return;
    IfKolsBackupTaskDel* cmd = create<IfKolsBackupTaskDel>();
    if (!cmd)
        return;
    cmd->req().queue = m_queue->currentIndex();
    cmd->req().taskId = m_table->item(row, IdColumn)->text();
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log(), tr("Unable to remove task!"));
    cmd->release();
    if (ok)
        getBackupStatus(m_queue->currentIndex());
}

void QKolsBackupConfigurationView::moveUp() { move(-1); }

void QKolsBackupConfigurationView::moveDown() { move(1); }

void QKolsBackupConfigurationView::move(int delta)
{
    const int row = m_table->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= m_table->rowCount() || !m_proxy || !m_table->item(row, IdColumn))
        return;
    IfKolsBackupTaskSetQueuePosition* cmd = create<IfKolsBackupTaskSetQueuePosition>();
    if (!cmd)
        return;
    cmd->req().taskId = m_table->item(row, IdColumn)->text();
    cmd->req().queue = m_queue->currentIndex();
    cmd->req().queuePosition = to;
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log());
    cmd->release();
    if (!ok)
        return;
    getBackupStatus(m_queue->currentIndex());
    if (m_table->rowCount() > 0)
        m_table->selectRow(qBound(0, to, m_table->rowCount() - 1));
}

void QKolsBackupConfigurationView::showContextMenu(const QPoint& pos)
{
    QTableWidgetItem* item = m_table->itemAt(pos);
    if (!item)
        return;
    const int row = item->row();
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const auto icon
        = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name)) : QIcon(); };
    QMenu menu(this);
    QAction* play = menu.addAction(icon("play"), tr("Play ..."));
    QAction* open = menu.addAction(icon("folder"), tr("Open destination folder ..."));
    menu.addSeparator();
    QAction* up = menu.addAction(icon("up"), tr("Move up"));
    QAction* down = menu.addAction(icon("down"), tr("Move down"));
    QAction* chosen = QViewHooks::runMenu(&menu, m_table->viewport()->mapToGlobal(pos));
    const QString destination
        = m_table->item(row, DestinationColumn) ? m_table->item(row, DestinationColumn)->text() : QString();
    if (chosen == play) {
        const QString folder = QDir::toNativeSeparators(destination + QStringLiteral("/data"));
        const bool started = playerStarter() ? playerStarter()(folder) : QWinHelpers::startPlayer(folder);
        if (!started)
            QViewHooks::message(QMessageBox::Critical, this, tr("Error"),
                tr("Can't run player! Make sure application is installed correctly."), QMessageBox::Ok);
    } else if (chosen == open) {
        QHuxFileDialog::openUrl(QUrl(QStringLiteral("file:///%1").arg(destination)));
    } else if (chosen == up) {
        moveUp();
    } else if (chosen == down) {
        moveDown();
    }
}

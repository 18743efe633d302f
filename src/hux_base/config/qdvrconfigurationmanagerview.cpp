#include "config/qdvrconfigurationmanagerview.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "dialogs/qcmddialog.h"
#include "callbacks/qcorecallbackqueued.h"
#include "config/qdvrconfigmessages.h"
#include "qgenericviewfactory.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>

namespace {

void startSingleShot(QObject* owner, int ms, std::function<void()> fire)
{
    QTimer::singleShot(ms, owner, std::move(fire));
}

QAction* execMenu(QMenu* menu, const QPoint& at) { return QModalLoops::execMenu(menu, at); }

QDvrConfigurationManagerView::TimerStarter& timerStarter()
{
    static QDvrConfigurationManagerView::TimerStarter starter = &startSingleShot;
    return starter;
}

QDvrConfigurationManagerView::MenuRunner& menuRunner()
{
    static QDvrConfigurationManagerView::MenuRunner runner = &execMenu;
    return runner;
}

} // namespace

QDvrConfigurationManagerView::QDvrConfigurationManagerView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    // The page keeps no view state.
    delete localSettings;
    delete globalSettings;

    m_objectName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects() && !m_objectName.isEmpty()) {
        IfObjectProxy* proxy = nullptr;
        if (core->objects()->object(m_objectName, &proxy) && proxy)
            m_proxy = proxy;
    }
    loadSyncHour();
}

QDvrConfigurationManagerView::~QDvrConfigurationManagerView()
{
    m_rows.clear();
    // The callback goes first, so that a late answer cannot reach a page being destroyed.
    m_callback->disconnectAll();
    if (m_getStatusCmd) {
        m_getStatusCmd->cancel();
        m_getStatusCmd->release();
        m_getStatusCmd = nullptr;
    }
    if (m_proxy)
        m_proxy->release();
}

ViewFactoryInterface* QDvrConfigurationManagerView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QDvrConfigurationManagerView>(root, flags);
}

void QDvrConfigurationManagerView::setTimerStarter(TimerStarter starter)
{
    timerStarter() = starter ? std::move(starter) : TimerStarter(&startSingleShot);
}

void QDvrConfigurationManagerView::setMenuRunner(MenuRunner runner)
{
    menuRunner() = runner ? std::move(runner) : MenuRunner(&execMenu);
}

void QDvrConfigurationManagerView::buildForm()
{
    auto* grid = new QGridLayout(this);
    m_syncCheckBox = new QCheckBox(tr("Synchronize databases everyday at:"), this);
    m_syncCheckBox->setObjectName(QStringLiteral("syncCheckBox"));
    m_syncCheckBox->setChecked(true);
    m_syncTimeEdit = new QTimeEdit(this);
    m_syncTimeEdit->setObjectName(QStringLiteral("syncTimeEdit"));
    m_syncTimeEdit->setWrapping(true);
    m_syncTimeEdit->setTime(QTime(0, 0));
    m_applyButton = new QPushButton(tr("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_updateAllNowButton = new QPushButton(QIcon(QStringLiteral(":/icons/sync.png")), tr("Update now"), this);
    m_updateAllNowButton->setObjectName(QStringLiteral("updateAllNowButton"));
    m_refreshButton = new QPushButton(tr("Refresh DVR list"), this);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_syncStatusWidget = new QTreeWidget(this);
    m_syncStatusWidget->setObjectName(QStringLiteral("syncStatusWidget"));
    m_syncStatusWidget->setFrameShape(QFrame::NoFrame);
    m_syncStatusWidget->setHeaderLabels({ tr("DVR"), tr("Status"), tr("Last Try"), tr("Last Success"), tr("Last Error") });
    m_syncStatusWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_syncStatusWidget->setIndentation(0);
    m_syncStatusWidget->setRootIsDecorated(false);
    m_syncStatusWidget->setUniformRowHeights(true);
    m_syncStatusWidget->setSortingEnabled(true);
    m_syncStatusWidget->setContextMenuPolicy(Qt::CustomContextMenu);

    grid->addWidget(m_syncCheckBox, 1, 0);
    grid->addWidget(m_syncTimeEdit, 1, 1);
    grid->addWidget(m_applyButton, 1, 2);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);
    grid->addWidget(m_updateAllNowButton, 1, 4);
    grid->addWidget(m_refreshButton, 1, 5);
    grid->addWidget(m_syncStatusWidget, 2, 0, 1, 7);

    connect(m_syncCheckBox, &QCheckBox::toggled, m_syncTimeEdit, &QWidget::setEnabled);
    connect(m_applyButton, &QPushButton::clicked, this, &QDvrConfigurationManagerView::setSyncHour);
    connect(m_refreshButton, &QPushButton::clicked, this, &QDvrConfigurationManagerView::clearStatusWidget);
    connect(m_updateAllNowButton, &QPushButton::clicked, this, &QDvrConfigurationManagerView::updateAllDvrs);
    connect(m_syncStatusWidget, &QWidget::customContextMenuRequested, this,
        &QDvrConfigurationManagerView::showContextMenu);
}

IfIoManager* QDvrConfigurationManagerView::messages() const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    return core ? core->ioManager() : nullptr;
}

void QDvrConfigurationManagerView::loadSyncHour()
{
    IfIoManager* io = messages();
    IfDvrConfigGetUpdateHour* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        const QDvrConfigGetUpdateHourRes& res = cmd->res();
        if (res.hour == -1 && res.minute == -1) {
            m_syncCheckBox->setChecked(false);
            m_syncTimeEdit->setTime(QTime(0, 0));
        } else {
            m_syncCheckBox->setChecked(true);
            m_syncTimeEdit->setTime(QTime(res.hour, res.minute));
        }
    }
    cmd->release();
}

void QDvrConfigurationManagerView::setSyncHour()
{
    IfIoManager* io = messages();
    IfDvrConfigSetUpdateHour* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    if (m_syncCheckBox->isChecked()) {
        cmd->req().hour = m_syncTimeEdit->time().hour();
        cmd->req().minute = m_syncTimeEdit->time().minute();
    } else {
        cmd->req().hour = -1;
        cmd->req().minute = -1;
    }
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}

void QDvrConfigurationManagerView::sendUpdate(const QStringList& ids, bool full)
{
    IfIoManager* io = messages();
    IfDvrConfigUpdateDvrs* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().dvrList = ids;
    cmd->req().fullUpdate = full;
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}

void QDvrConfigurationManagerView::updateAllDvrs() { sendUpdate(QStringList(), false); }

void QDvrConfigurationManagerView::updateSelectedDvrs()
{
    QStringList ids;
    for (QTreeWidgetItem* item : m_syncStatusWidget->selectedItems())
        ids << item->data(0, Qt::UserRole).toString();
    if (!ids.isEmpty())
        sendUpdate(ids, false);
}

void QDvrConfigurationManagerView::updateSelectedDvrsFull()
{
    QStringList ids;
    for (QTreeWidgetItem* item : m_syncStatusWidget->selectedItems())
        ids << item->data(0, Qt::UserRole).toString();
    if (!ids.isEmpty())
        sendUpdate(ids, true);
}

void QDvrConfigurationManagerView::showContextMenu()
{
    if (m_syncStatusWidget->selectedItems().isEmpty())
        return;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    QMenu menu(this);
    QAction* update = menu.addAction(icons ? icons->icon(QStringLiteral("sync")) : QIcon(), tr("Update selected DVRs"));
    QAction* full
        = menu.addAction(icons ? icons->icon(QStringLiteral("database")) : QIcon(), tr("Full update selected DVRs"));
    QAction* chosen = menuRunner()(&menu, QCursor::pos());
    if (chosen == update)
        updateSelectedDvrs();
    else if (chosen == full)
        updateSelectedDvrsFull();
}

void QDvrConfigurationManagerView::clearStatusWidget()
{
    m_rows.clear();
    m_syncStatusWidget->clear();
}

void QDvrConfigurationManagerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    getUpdateStatus();
}

void QDvrConfigurationManagerView::dropPendingStatus()
{
    if (!m_getStatusCmd)
        return;
    m_callback->disconnect(m_getStatusCmd->notifier());
    m_getStatusCmd->cancel();
    m_getStatusCmd->release();
    m_getStatusCmd = nullptr;
}

void QDvrConfigurationManagerView::getUpdateStatus()
{
    dropPendingStatus();
    IfIoManager* io = messages();
    IfDvrConfigGetUpdateStatus* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    m_getStatusCmd = cmd;
    // Asked again after every answer while shown: the log keeps only a changed failure.
    cmd->setRepeated();
    m_callback->connectEmpty(cmd->notifier(), this, &QDvrConfigurationManagerView::onStatusDone);
    m_proxy->send(cmd);
}

void QDvrConfigurationManagerView::onStatusDone()
{
    IfDvrConfigGetUpdateStatus* cmd = m_getStatusCmd;
    if (!cmd || !cmd->isFinished())
        return;
    m_callback->disconnect(cmd->notifier());
    if (cmd->isSuccess())
        mergeStatus(cmd->res().status);
    m_getStatusCmd = nullptr;
    cmd->release();
    if (isVisible())
        timerStarter()(this, PollInterval, [this] {
            if (isVisible())
                getUpdateStatus();
        });
}

void QDvrConfigurationManagerView::mergeStatus(const QVector<QDvrConfigStatus>& list)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const QLocale locale = QLocale::system();
    // A cell is set only when its value changed: most servers look the same from one poll to the
    // next, and every set cell costs the view a change signal.
    const auto setText = [](QTreeWidgetItem* item, int column, const QString& text) {
        if (item->text(column) != text)
            item->setText(column, text);
    };
    // The short format shows minutes, and the servers of one synchronisation run finish within a
    // few of them: each minute is formatted once (the local-time conversion is the costly part).
    const QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    const qint64 unit = format.contains(QLatin1Char('s')) || format.contains(QLatin1Char('z')) ? 1 : 60000;
    if (format != m_timeFormat || m_timeTexts.size() > 4096) {
        m_timeTexts.clear();
        m_timeFormat = format;
    }
    const auto timeText = [&](qint64 ms) {
        if (ms <= 0)
            return QString();
        const qint64 key = ms / unit;
        auto found = m_timeTexts.constFind(key);
        if (found == m_timeTexts.constEnd())
            found = m_timeTexts.insert(
                key, locale.toString(QDateTime::fromMSecsSinceEpoch(key * unit, Qt::LocalTime), format));
        return *found;
    };
    // Status texts and icons, once per code and merge.
    QHash<qint32, QPair<QString, QIcon>> statusShown;
    const auto status = [&](qint32 code) -> const QPair<QString, QIcon>& {
        auto found = statusShown.constFind(code);
        if (found == statusShown.constEnd()) {
            const QString text = dvrConfigStatusText(code);
            const QString icon = dvrConfigStatusIcon(code);
            found = statusShown.insert(code,
                { text.isEmpty() ? QString()
                                 : QCoreApplication::translate("QDvrConfigurationManagerView", text.toUtf8().constData()),
                    icons && !icon.isEmpty() ? icons->icon(icon) : QIcon() });
        }
        return *found;
    };
    // Sorting while rows change would move them under the loop; it is restored at the end.
    const bool sorting = m_syncStatusWidget->isSortingEnabled();
    m_syncStatusWidget->setSortingEnabled(false);
    // New rows are made whole and inserted together: one insertion for the view, not one per cell.
    QList<QTreeWidgetItem*> added;
    for (const QDvrConfigStatus& s : list) {
        Row& row = m_rows[s.dvrId];
        const QPair<QString, QIcon>& shown = status(s.status);
        if (!row.item) {
            row.item = new QTreeWidgetItem(
                { s.dvrName, shown.first, timeText(s.lastTry), timeText(s.lastSuccess), s.message });
            row.item->setData(0, Qt::UserRole, s.dvrId);
            row.item->setIcon(1, shown.second);
            row.status = s.status;
            row.lastTry = s.lastTry;
            row.lastSuccess = s.lastSuccess;
            added << row.item;
            continue;
        }
        QTreeWidgetItem* item = row.item;
        setText(item, 0, s.dvrName);
        if (row.status != s.status) {
            row.status = s.status;
            item->setText(1, shown.first);
            item->setIcon(1, shown.second);
        }
        if (row.lastTry != s.lastTry) {
            row.lastTry = s.lastTry;
            setText(item, 2, timeText(s.lastTry));
        }
        if (row.lastSuccess != s.lastSuccess) {
            row.lastSuccess = s.lastSuccess;
            setText(item, 3, timeText(s.lastSuccess));
        }
        setText(item, 4, s.message);
    }
    m_syncStatusWidget->addTopLevelItems(added);
    m_syncStatusWidget->setSortingEnabled(sorting);
}

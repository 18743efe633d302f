#include "current/qdvrcurrentalarmmanagerview.h"

#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qcmdutils.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"

#include <QtCore/QBitArray>
#include <QtWidgets/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

int g_lastCloseStatus = 3;

const char* const ActionProperty = "action";
const char* const ValueProperty = "value";

} // namespace

int QDvrCurrentAlarmManagerView::lastCloseStatus() { return g_lastCloseStatus; }
void QDvrCurrentAlarmManagerView::setLastCloseStatus(int status) { g_lastCloseStatus = status; }

QDvrCurrentAlarmManagerView::QDvrCurrentAlarmManagerView(QDvrAlarmManager* manager, HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_alarmManager(manager)
    , m_app(app)
    , m_context(context)
{
    Q_UNUSED(name)
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    buildForm();

    m_replayTimer.setSingleShot(true);
    connect(&m_replayTimer, &QTimer::timeout, this, &QDvrCurrentAlarmManagerView::stopReplay);
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    if (QObject* playerObject = archive ? archive->playerObject(m_context.validArchNumber(m_app)) : nullptr)
        Q_VERIFYL(connect(playerObject, SIGNAL(stateChanged()), this, SLOT(cancelReplay())));
    Q_ASSERTL(m_alarmManager);
    if (m_alarmManager) {
        connect(m_alarmManager, &QDvrAlarmManager::stateChanged, this,
            &QDvrCurrentAlarmManagerView::refreshState);
        connect(m_alarmManager, &QDvrAlarmManager::currentAlarmChanged, this,
            &QDvrCurrentAlarmManagerView::onCurrentAlarmChanged);
        connect(m_alarmManager, &QDvrAlarmManager::currentAlarmHistoryChanged, this,
            &QDvrCurrentAlarmManagerView::onCurrentAlarmHistoryChanged);
    }
    connect(m_commentButton, &QPushButton::clicked, this, &QDvrCurrentAlarmManagerView::addComment);
    connect(m_commitButton, &QPushButton::clicked, this, &QDvrCurrentAlarmManagerView::commitAlarm);
    connect(m_replayButton, &QPushButton::clicked, this, &QDvrCurrentAlarmManagerView::replayAlarm);
    refreshState();
}

void QDvrCurrentAlarmManagerView::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrCurrentAlarmManagerView"));
    resize(596, 327);
    setWindowTitle(tr("Form"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_configLabel = new QLabel(this);
    m_configLabel->setObjectName(QStringLiteral("configLabel"));
    m_configLabel->setIndent(10);
    top->addWidget(m_configLabel, 1);
    const QSize iconSize(24, 24);
    m_channelInfoButton = new QToolButton(this);
    m_channelInfoButton->setObjectName(QStringLiteral("channelInfoButton"));
    m_channelInfoButton->setMinimumSize(0, 35);
    m_channelInfoButton->setIcon(QIcon(QStringLiteral(":/icons/info.png")));
    m_channelInfoButton->setIconSize(iconSize);
    m_channelInfoButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_channelInfoButton->setText(tr("Channel info"));
    m_channelInfoButton->hide();
    top->addWidget(m_channelInfoButton);
    m_replayButton
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Replay"), this);
    m_replayButton->setObjectName(QStringLiteral("replayPushButton"));
    m_replayButton->setIconSize(iconSize);
    top->addWidget(m_replayButton);
    m_commitButton = new QPushButton(QIcon(QStringLiteral(":/icons/ok.png")), tr("Close alarm"), this);
    m_commitButton->setObjectName(QStringLiteral("commitPushButton"));
    m_commitButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_commitButton->setIconSize(iconSize);
    top->addWidget(m_commitButton);
    vertical->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    QFont tabFont = m_tabs->font();
    tabFont.setPointSize(10);
    tabFont.setBold(false);
    m_tabs->setFont(tabFont);
    m_tabs->setIconSize(iconSize);
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* tabLayout = new QHBoxLayout(tab);
    tabLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_actionTree = new QTreeWidget(tab);
    m_actionTree->setObjectName(QStringLiteral("actionTreeWidget"));
    QFont treeFont = m_actionTree->font();
    treeFont.setPointSize(10);
    treeFont.setBold(true);
    m_actionTree->setFont(treeFont);
    m_actionTree->setFrameShape(QFrame::NoFrame);
    m_actionTree->setIndentation(0);
    m_actionTree->setRootIsDecorated(false);
    m_actionTree->setColumnCount(3);
    m_actionTree->setHeaderLabels({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
    m_actionTree->header()->setVisible(false);
    m_actionTree->header()->setDefaultSectionSize(50);
    m_actionTree->header()->setStretchLastSection(false);
    m_actionTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tabLayout->addWidget(m_actionTree);
    m_tabs->addTab(tab, QIcon(QStringLiteral(":/icons/output_check_box.png")), tr("Check list"));

    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("tab_2"));
    auto* tab2Layout = new QHBoxLayout(tab2);
    tab2Layout->setObjectName(QStringLiteral("horizontalLayout_4"));
    auto* commentColumn = new QVBoxLayout;
    commentColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* label = new QLabel(tr("Enter your comment"), tab2);
    label->setObjectName(QStringLiteral("label_5"));
    commentColumn->addWidget(label);
    m_commentEdit = new QTextEdit(tab2);
    m_commentEdit->setObjectName(QStringLiteral("commentTextEdit"));
    m_commentEdit->setAcceptRichText(false);
    commentColumn->addWidget(m_commentEdit);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(306, 29, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_commentButton
        = new QPushButton(QIcon(QStringLiteral(":/icons/message.png")), tr("Add comment ..."), tab2);
    m_commentButton->setObjectName(QStringLiteral("commentPushButton"));
    m_commentButton->setIconSize(iconSize);
    buttons->addWidget(m_commentButton);
    commentColumn->addLayout(buttons);
    tab2Layout->addLayout(commentColumn);
    m_tabs->addTab(tab2, QIcon(QStringLiteral(":/icons/message.png")), tr("Comments"));
    m_tabs->setCurrentIndex(0);
    vertical->addWidget(m_tabs);
}

QIcon QDvrCurrentAlarmManagerView::icon(const QString& name) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    return icons ? icons->icon(name, 0, 0) : QIcon();
}

ArchivePlayerInterface* QDvrCurrentAlarmManagerView::player() const { return m_context.archivePlayer(m_app); }

QPushButton* QDvrCurrentAlarmManagerView::answerButton(int row, bool yes) const
{
    QTreeWidgetItem* item = m_actionTree->topLevelItem(row);
    return item ? qobject_cast<QPushButton*>(m_actionTree->itemWidget(item, yes ? 1 : 2)) : nullptr;
}

void QDvrCurrentAlarmManagerView::refreshState()
{
    const int state = m_alarmManager ? m_alarmManager->state() : 9;
    const bool ok = state == 0;
    m_tabs->setVisible(ok);
    m_commitButton->setVisible(ok);
    if (ok)
        m_configLabel->clear();
    else
        m_configLabel->setText(tr("%1 - Click `Replay` to reload alarms.").arg(QCmdUtils::statusText(state)));
}

void QDvrCurrentAlarmManagerView::onCurrentAlarmChanged()
{
    m_actionTree->clear();
    if (!m_alarmManager || !m_alarmManager->hasCurrentAlarm()) {
        m_configLabel->clear();
        m_commitButton->setEnabled(false);
        m_channelInfoButton->hide();
        m_answered = m_total = 0;
        return;
    }
    const QDvrEvent alarm = m_alarmManager->currentAlarm();
    m_configLabel->setText(m_alarmManager->configuration(alarm.data).name);
    m_commitButton->setEnabled(true);
    setUpChannelInfo();
    refreshActionWidget();
}

void QDvrCurrentAlarmManagerView::setUpChannelInfo()
{
    const QDvrEvent alarm = m_alarmManager->currentAlarm();
    m_channelInfoButton->setDefaultAction(nullptr);
    for (QAction* old : m_channelInfoButton->actions())
        m_channelInfoButton->removeAction(old);
    QAction* action = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (core && core->devices() && core->devices()->device(alarm.dvrId, &device) && device) {
        // The channel counts as accessible when the device offers it live or recorded.
        const QBitArray mask = device->mask(alarm.sourceType, 3);
        const bool accessible = alarm.source >= 0 && alarm.source < mask.size() && mask.testBit(alarm.source);
        const QString channel = device->channelObject(alarm.sourceType, alarm.source, -1);
        device->release();
        ActionManagerInterface* actions = m_app->actions();
        if (accessible && actions && !channel.isEmpty())
            action
                = actions->createAction(this, QStringLiteral("ShowChannelInfo.") + channel, m_context.data());
    }
    if (action) {
        m_channelInfoButton->setDefaultAction(action);
        // The default action brings its own text and icon: the button keeps the form's.
        m_channelInfoButton->setText(tr("Channel info"));
        m_channelInfoButton->setIcon(QIcon(QStringLiteral(":/icons/info.png")));
    }
    m_channelInfoButton->setVisible(action != nullptr);
}

void QDvrCurrentAlarmManagerView::refreshActionWidget()
{
    m_actionTree->clear();
    const QStringList actions = m_alarmManager && m_alarmManager->hasCurrentAlarm()
        ? m_alarmManager->configuration(m_alarmManager->currentAlarm().data).data.actions
        : QStringList();
    for (const QString& text : actions) {
        auto* item = new QTreeWidgetItem(m_actionTree);
        item->setText(0, text);
        item->setData(0, Qt::UserRole, false);
        for (const bool yes : { true, false }) {
            auto* button = new QPushButton(m_actionTree);
            button->setFlat(true);
            button->setIcon(icon(yes ? QStringLiteral("yes_off") : QStringLiteral("no_off")));
            button->setMaximumWidth(50);
            button->setIconSize(QSize(24, 24));
            button->setProperty(ActionProperty, text);
            button->setProperty(ValueProperty, yes);
            connect(button, &QPushButton::clicked, this, &QDvrCurrentAlarmManagerView::actionClicked);
            m_actionTree->setItemWidget(item, yes ? 1 : 2, button);
        }
        new QTreeWidgetItem(item);
    }
    refreshActionStates();
}

void QDvrCurrentAlarmManagerView::onCurrentAlarmHistoryChanged() { refreshActionStates(); }

void QDvrCurrentAlarmManagerView::refreshActionStates()
{
    m_answered = 0;
    m_total = m_actionTree->topLevelItemCount();
    for (int i = 0; i < m_total; ++i)
        m_actionTree->topLevelItem(i)->setData(0, Qt::UserRole, false);
    const QList<QDvrEvent> history
        = m_alarmManager ? m_alarmManager->currentAlarmHistory() : QList<QDvrEvent>();
    // Newest first: walked from the oldest answer, so the newest one draws the icons last.
    for (int h = history.size() - 1; h >= 0; --h) {
        const QDvrEvent& entry = history.at(h);
        if (entry.value != 4 && entry.value != 5)
            continue;
        for (int i = 0; i < m_total; ++i) {
            QTreeWidgetItem* item = m_actionTree->topLevelItem(i);
            if (item->text(0) != entry.data)
                continue;
            if (QPushButton* yes = answerButton(i, true))
                yes->setIcon(icon(entry.value == 4 ? QStringLiteral("yes") : QStringLiteral("yes_off")));
            if (QPushButton* no = answerButton(i, false))
                no->setIcon(icon(entry.value == 5 ? QStringLiteral("no") : QStringLiteral("no_off")));
            if (!item->data(0, Qt::UserRole).toBool()) {
                item->setData(0, Qt::UserRole, true);
                ++m_answered;
            }
            break;
        }
    }
    m_tabs->setTabText(0, tr("Check list (%1/%2)").arg(m_answered).arg(m_total));
}

void QDvrCurrentAlarmManagerView::actionClicked()
{
    QObject* button = sender();
    if (!button || !m_alarmManager || !m_alarmManager->hasCurrentAlarm())
        return;
    // Nothing changes here: the icons follow the server's history entry.
    m_alarmManager->checkAlarmAction(m_alarmManager->currentAlarm().id,
        button->property(ActionProperty).toString(), button->property(ValueProperty).toBool(), nullptr);
}

void QDvrCurrentAlarmManagerView::addComment()
{
    if (!m_alarmManager || !m_alarmManager->hasCurrentAlarm())
        return;
    const QString text = m_commentEdit->toPlainText();
    if (text.isEmpty()) {
        QViewHooks::message(
            QMessageBox::Warning, this, tr("Warning"), tr("Comment must not be empty!"), QMessageBox::Ok);
        return;
    }
    if (m_alarmManager->commentAlarm(m_alarmManager->currentAlarm().id, text, this))
        m_commentEdit->clear();
}

void QDvrCurrentAlarmManagerView::commitAlarm()
{
    if (!m_alarmManager || !m_alarmManager->hasCurrentAlarm())
        return;
    const QDvrEvent alarm = m_alarmManager->currentAlarm();
    if (m_answered < m_total) {
        const QMessageBox::StandardButton answer
            = QViewHooks::message(QMessageBox::Question, this, tr("Warning"),
                tr("There are still %1 uncompleded actions on check list. Do you wish to continue ?")
                    .arg(m_total - m_answered),
                QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            m_tabs->setCurrentIndex(0);
            return;
        }
    }
    const QMap<int, QString> statuses = m_alarmManager->closableStatusNames();
    const QString name = m_alarmManager->configuration(alarm.data).name;
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Close alarm"));
    dialog.setLabelText(tr("%1 \r\n Close this alarm with status :").arg(name));
    dialog.setComboBoxItems(statuses.values());
    dialog.setComboBoxEditable(false);
    // The last status by its id: ids may have gaps, so its position is not id - 3.
    if (statuses.contains(g_lastCloseStatus))
        dialog.setTextValue(statuses.value(g_lastCloseStatus));
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    const QString chosen = dialog.textValue();
    int status = -1;
    for (auto it = statuses.constBegin(); it != statuses.constEnd(); ++it) {
        if (it.value() == chosen) {
            status = it.key();
            break;
        }
    }
    if (status < 3)
        return;
    g_lastCloseStatus = status;
    m_alarmManager->handleAlarm(alarm.id, status, QString(), this);
    m_alarmManager->clearCurrentAlarm();
}

void QDvrCurrentAlarmManagerView::replayAlarm()
{
    if (m_tabs->isHidden()) {
        if (m_alarmManager)
            m_alarmManager->reload();
        return;
    }
    if (!m_alarmManager || !m_alarmManager->hasCurrentAlarm())
        return;
    ArchivePlayerInterface* archivePlayer = player();
    if (!archivePlayer)
        return;
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    const int shift = options ? options->value(QStringLiteral("alarm.replayShiftSec"), 5).toInt() : 5;
    const qint64 time = m_alarmManager->currentAlarm().time1;
    if (archivePlayer->state() == ArchivePlayerInterface::Stopped) {
        archivePlayer->seek(time - qint64(shift) * 1000);
        archivePlayer->playForw();
        m_replayTimer.start(shift * 2000);
    } else {
        archivePlayer->stop();
        archivePlayer->seek(time);
    }
}

void QDvrCurrentAlarmManagerView::stopReplay()
{
    if (ArchivePlayerInterface* archivePlayer = player())
        archivePlayer->stop();
}

void QDvrCurrentAlarmManagerView::cancelReplay() { m_replayTimer.stop(); }

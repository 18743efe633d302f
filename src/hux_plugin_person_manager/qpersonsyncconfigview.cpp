#include "qpersonsyncconfigview.h"
#include "qobjectviewpoll.h"

#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/settingsinterface.h"
#include "persons/qpersonmessages.h"
#include "qassert.h"
#include "qcmdutils.h"
#include "qpersonmanagerstate.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString DefaultMessage = QStringLiteral("DEFAULT_MESSAGE");

} // namespace

QPersonSyncConfigView::QPersonSyncConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;

    m_objectName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (core && core->objects() && !m_objectName.isEmpty() && core->objects()->object(m_objectName, &proxy) && proxy)
        m_proxy = proxy;

    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    void* controller = nullptr;
    if (!qAssertL(plugins && plugins->object(QStringLiteral("DvrController"), IfDvrController::IID, &controller)
                && controller,
            "Q_VERIFY(m_app->core()->plugins()->object(\"DvrController\", &m_dvrController)) failed at "
            "qpersonsyncconfigview:37",
            "qpersonsyncconfigview", 37))
        controller = nullptr;
    m_dvrController = static_cast<IfDvrController*>(controller);

    if (m_proxy) {
        m_callback->connect(m_proxy->messageNotify(), this, &QPersonSyncConfigView::onSyncFinished);
    } else {
        // Nothing could reach the object: the form stays in sight but does nothing.
        m_missingLabel->setText(QCmdUtils::statusText(10));
        m_missingLabel->show();
        m_form->setEnabled(false);
    }
    if (m_dvrController)
        m_callback->connectEmpty(m_dvrController->listNotifier(), this, &QPersonSyncConfigView::setupView);
    setupView();
}

QPersonSyncConfigView::~QPersonSyncConfigView()
{
    // The subscriptions end before the proxy goes, so no late message reaches a view being destroyed.
    m_callback.reset();
    if (m_proxy)
        m_proxy->release();
}

void QPersonSyncConfigView::buildForm()
{
    setWindowTitle(tr("Person sync configuration"));
    resize(720, 521);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_missingLabel = new QLabel(this);
    m_missingLabel->setObjectName(QStringLiteral("missingObjectLabel"));
    m_missingLabel->setAlignment(Qt::AlignCenter);
    m_missingLabel->hide();
    outer->addWidget(m_missingLabel);
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("formWidget"));
    outer->addWidget(m_form, 1);
    auto* grid = new QGridLayout(m_form);
    grid->setObjectName(QStringLiteral("gridLayout"));

    m_syncCheckBox = new QCheckBox(tr("Synchronize persons database everyday at:"), m_form);
    m_syncCheckBox->setObjectName(QStringLiteral("syncCheckBox"));
    m_syncCheckBox->setChecked(true);
    m_syncTimeEdit = new QTimeEdit(m_form);
    m_syncTimeEdit->setObjectName(QStringLiteral("syncTimeEdit"));
    m_syncTimeEdit->setTime(QTime(0, 0));
    m_syncTimeEdit->setMaximumWidth(100);
    m_syncTimeEdit->setWrapping(true);
    m_syncTimeEdit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_applyHourButton = new QPushButton(tr("Apply"), m_form);
    m_applyHourButton->setObjectName(QStringLiteral("applyHourButton"));
    m_syncDvrButton = new QPushButton(tr("Synchronize now..."), m_form);
    m_syncDvrButton->setObjectName(QStringLiteral("syncDvrButton"));
    m_clearSyncTimeButton = new QPushButton(tr("Clear last sync time"), m_form);
    m_clearSyncTimeButton->setObjectName(QStringLiteral("clearSyncTimeButton"));
    m_treeWidget = new QTreeWidget(m_form);
    m_treeWidget->setObjectName(QStringLiteral("treeWidget"));
    m_treeWidget->setFrameShape(QFrame::NoFrame);
    m_treeWidget->setRootIsDecorated(false);
    m_treeWidget->setHeaderLabels({ tr("DVR"), tr("Last sync time") });

    grid->addWidget(m_syncCheckBox, 0, 0);
    grid->addWidget(m_syncTimeEdit, 0, 1);
    grid->addWidget(m_applyHourButton, 0, 2);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(m_syncDvrButton, 0, 4);
    grid->addWidget(m_clearSyncTimeButton, 0, 5);
    grid->addWidget(m_treeWidget, 2, 0, 1, 7);
    setTabOrder(m_syncCheckBox, m_syncTimeEdit);
    setTabOrder(m_syncTimeEdit, m_applyHourButton);
    setTabOrder(m_applyHourButton, m_treeWidget);

    connect(m_applyHourButton, &QPushButton::clicked, this, &QPersonSyncConfigView::applySettings);
    connect(m_syncDvrButton, &QPushButton::clicked, this, &QPersonSyncConfigView::synchronizePersonsOnCurrentDvr);
    connect(m_clearSyncTimeButton, &QPushButton::clicked, this, &QPersonSyncConfigView::clearLastSyncTime);
    connect(m_treeWidget, &QTreeWidget::currentItemChanged, this, &QPersonSyncConfigView::onCurrentItemChanged);
}

template <class I> I* QPersonSyncConfigView::create() const
{
    I* cmd = nullptr;
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

void QPersonSyncConfigView::onSyncFinished(IfPersonSyncFinishedNotify* message)
{
    // The subscription hands on only this notification; every other message of the object is
    // dropped before it gets here.
    if (message)
        setupView();
}

void QPersonSyncConfigView::setupView()
{
    IfGetPersonsSyncConfig* cmd = m_proxy ? create<IfGetPersonsSyncConfig>() : nullptr;
    if (cmd) {
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), DefaultMessage)) {
            IfDvrController* controller = m_dvrController;
            const QStringList ids = controller ? controller->serverIds() : QStringList();
            const QPersonSync::State state = QPersonSync::stateFrom(cmd->res(), ids,
                [controller](const QString& id) { return controller ? controller->server(id).name : QString(); });
            m_syncCheckBox->setChecked(state.enabled);
            if (state.enabled && state.time.isValid())
                m_syncTimeEdit->setTime(state.time);
            m_treeWidget->clear();
            for (const QPersonSync::Row& row : state.rows) {
                auto* item = new QTreeWidgetItem(m_treeWidget);
                item->setText(0, row.name);
                item->setData(0, Qt::UserRole, row.dvrId);
                if (row.lastSyncTime > 0) {
                    item->setText(1, QPersonSync::syncTimeText(row.lastSyncTime));
                    item->setData(1, Qt::UserRole, row.lastSyncTime);
                }
            }
            m_treeWidget->resizeColumnToContents(0);
            m_treeWidget->setColumnWidth(0, m_treeWidget->columnWidth(0) + 20);
        }
        cmd->release();
    }
    if (QTreeWidgetItem* first = m_treeWidget->topLevelItem(0))
        m_treeWidget->setCurrentItem(first);
}

void QPersonSyncConfigView::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current) {
        m_syncDvrButton->hide();
        m_clearSyncTimeButton->hide();
        return;
    }
    m_syncDvrButton->show();
    m_clearSyncTimeButton->setVisible(current->data(1, Qt::UserRole).toLongLong() > 0);
}

void QPersonSyncConfigView::applySettings()
{
    IfSetPersonsSyncConfig* cmd = m_proxy ? create<IfSetPersonsSyncConfig>() : nullptr;
    if (!cmd)
        return;
    if (m_syncCheckBox->isChecked()) {
        cmd->req().hour.h = m_syncTimeEdit->time().hour();
        cmd->req().hour.m = m_syncTimeEdit->time().minute();
    } else {
        cmd->req().hour.h = -1;
        cmd->req().hour.m = -1;
    }
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), DefaultMessage);
    cmd->release();
}

void QPersonSyncConfigView::clearLastSyncTime()
{
    QTreeWidgetItem* current = m_treeWidget->currentItem();
    if (!current)
        return;
    IfClearLastSyncTime* cmd = m_proxy ? create<IfClearLastSyncTime>() : nullptr;
    if (!cmd)
        return;
    cmd->req().dvrId = current->data(0, Qt::UserRole).toString();
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log(), DefaultMessage);
    cmd->release();
    if (!ok)
        return;
    current->setText(1, QString());
    current->setData(1, Qt::UserRole, qint64(0));
    m_clearSyncTimeButton->hide();
}

void QPersonSyncConfigView::synchronize(const QString& dvrId)
{
    IfSynchronizePersonsOnDvr* cmd = m_proxy ? create<IfSynchronizePersonsOnDvr>() : nullptr;
    if (!cmd)
        return;
    cmd->req().dvrId = dvrId;
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), DefaultMessage);
    cmd->release();
}

void QPersonSyncConfigView::synchronizePersonsOnCurrentDvr()
{
    // The new time arrives with the reload that the finished synchronisation brings.
    if (QTreeWidgetItem* current = m_treeWidget->currentItem())
        synchronize(current->data(0, Qt::UserRole).toString());
}

void QPersonSyncConfigView::synchronizePersonsOnAllDvrs() { synchronize(QString()); }

#include "dialogs/qschedulereventparamdialog.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "dialogs/qcmddialog.h"
#include "qhuxutils.h"
#include "scheduler/qschedulermessages.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

QSchedulerEventParamDialog::QSchedulerEventParamDialog(HuxInterface* app, const QString& schedulerName,
    const QString& taskId, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_schedulerName(schedulerName)
    , m_taskId(taskId)
{
    setupUi();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_treeWidget, &QTreeWidget::itemDoubleClicked, this, &QSchedulerEventParamDialog::onItemDoubleClicked);
    fill();
}

QSchedulerEventParamDialog::~QSchedulerEventParamDialog() = default;

void QSchedulerEventParamDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QSchedulerEventParamDialog"));
    resize(453, 343);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_treeWidget = new QTreeWidget(this);
    m_treeWidget->setObjectName(QStringLiteral("treeWidget"));
    m_treeWidget->setColumnCount(3);
    m_treeWidget->setHeaderLabels(
        { QString(), QString(), QCoreApplication::translate("QSchedulerEventParamDialog", "Parameter") });
    m_treeWidget->setAlternatingRowColors(true);
    m_treeWidget->setRootIsDecorated(false);
    m_treeWidget->setUniformRowHeights(true);
    m_treeWidget->setSortingEnabled(true);
    m_treeWidget->header()->setDefaultSectionSize(30);
    verticalLayout->addWidget(m_treeWidget);
    setWindowTitle(
        QCoreApplication::translate("QSchedulerEventParamDialog", "Double click to insert selected parameter"));
}

void QSchedulerEventParamDialog::fill()
{
    if (m_app && m_app->core() && m_app->core()->objects() && m_app->core()->ioManager()) {
        IfObjectProxy* proxy = nullptr;
        if (m_app->core()->objects()->object(m_schedulerName, &proxy) && proxy) {
            const QIfPtr<IfObjectProxy> heldProxy = QIfPtr<IfObjectProxy>::adopt(proxy);
            IfSchedulerGetTaskItem* cmd = nullptr;
            if (m_app->core()->ioManager()->create(&cmd) && cmd) {
                const QIfPtr<IfSchedulerGetTaskItem> held = QIfPtr<IfSchedulerGetTaskItem>::adopt(cmd);
                cmd->req().id = m_taskId;
                proxy->send(cmd);
                if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
                    for (const QSchedulerEventParam& param : cmd->res().paramList) {
                        auto* item = new QTreeWidgetItem(m_treeWidget);
                        item->setText(0, param.param);
                        item->setText(2, QHuxUtils::tr(param.description));
                        QFont font = item->font(2);
                        font.setItalic(true);
                        item->setFont(2, font);
                        if (!param.allEvents) {
                            if (m_app->icons())
                                item->setIcon(1, m_app->icons()->icon(QStringLiteral("warning")));
                            item->setToolTip(1,
                                QCoreApplication::translate("QSchedulerEventParamDialog",
                                    "Not available when triggered by : \r\n %1")
                                    .arg(param.info));
                        }
                    }
                }
            }
        }
    }
    m_treeWidget->hideColumn(0);
    m_treeWidget->sortItems(2, Qt::AscendingOrder);
}

void QSchedulerEventParamDialog::onItemDoubleClicked(QTreeWidgetItem* item)
{
    if (!item || item->text(0).isEmpty())
        return;
    m_result = QStringLiteral("%") + item->text(0) + QStringLiteral("%");
    accept();
}

#include "qschedulerdooractionconfigview.h"

#include "dialogs/qcmddialog.h"
#include "door/qdoormessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "texts/qstatetexts.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

void selectData(QComboBox* box, int value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : (box->count() > 0 ? 0 : -1));
}

} // namespace

QSchedulerDoorActionConfigView::QSchedulerDoorActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_modes({ 1, 2, 3, 4, 5, 6, 7 })
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QSchedulerDoorActionConfigView"));
    resize(340, 240);
    setWindowTitle(tr("Configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_door = new QXmlComboBox(this);
    m_door->setObjectName(QStringLiteral("doorComboBox"));
    if (app)
        m_door->setIconManager(app->icons());
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("stateComboBox"));
    form->addRow(label("doorLabel", tr("Door:"), this), m_door);
    form->addRow(label("stateLabel", tr("New state:"), this), m_state);
    layout->addLayout(form);
    m_persist = new QCheckBox(tr("Change permanently"), this);
    m_persist->setObjectName(QStringLiteral("persistCheckBox"));
    m_persist->setChecked(true);
    layout->addWidget(m_persist);
    m_delayWidget = new QWidget(this);
    m_delayWidget->setObjectName(QStringLiteral("delayWidget"));
    m_delayWidget->setEnabled(false);
    auto* delayForm = new QFormLayout(m_delayWidget);
    delayForm->setObjectName(QStringLiteral("formLayout_2"));
    delayForm->setContentsMargins(0, 0, 0, 0);
    m_delay = new QSpinBox(m_delayWidget);
    m_delay->setObjectName(QStringLiteral("delaySpinBox"));
    m_after = new QComboBox(m_delayWidget);
    m_after->setObjectName(QStringLiteral("stateAfterReleaseComboBox"));
    delayForm->addRow(label("releaseAfterLabel", tr("Release after:"), m_delayWidget), m_delay);
    delayForm->addRow(label("stateAfterReleaseLabel", tr("State after release:"), m_delayWidget), m_after);
    layout->addWidget(m_delayWidget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    setTabOrder(m_door, m_state);
    setTabOrder(m_state, m_persist);
    setTabOrder(m_persist, m_delay);
    setTabOrder(m_delay, m_after);
    connect(buttons, &QDialogButtonBox::accepted, this, &QSchedulerDoorActionConfigView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_persist, &QCheckBox::clicked, m_delayWidget, &QWidget::setDisabled);
    connect(m_state, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QSchedulerDoorActionConfigView::refreshStateAfterBox);
}

QSchedulerDoorActionConfigView::~QSchedulerDoorActionConfigView() = default;

void QSchedulerDoorActionConfigView::loadItem()
{
    // Without the scheduler or the command nothing is sent: the form keeps its first state.
    if (!Q_ASSERTL(m_proxy))
        return;
    IfDoorGetSchedulerAction* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!Q_ASSERTL(messages && messages->create(&cmd)) || !cmd)
        return;
    const QIfPtr<IfDoorGetSchedulerAction> held = QIfPtr<IfDoorGetSchedulerAction>::adopt(cmd);
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!"));
    const QDoorGetSchedulerActionRes res = ok ? cmd->res() : QDoorGetSchedulerActionRes();
    {
        const QSignalBlocker blocker(m_state);
        m_state->clear();
        for (int mode : qAsConst(m_modes))
            m_state->addItem(doorStateText(mode), mode);
    }
    refreshStateAfterBox(0);
    QDomDocument doc;
    doc.setContent(res.doors);
    m_door->setContent(doc.documentElement(), true, false);
    m_door->setSelectedObject(res.doorObject);
    if (!ok)
        return;
    selectData(m_state, res.newState);
    selectData(m_after, res.afterState);
    m_delay->setValue(res.delayTime);
    m_persist->setChecked(res.persistent);
    m_delayWidget->setDisabled(res.persistent);
}

void QSchedulerDoorActionConfigView::refreshStateAfterBox(int index)
{
    m_after->clear();
    const int state = m_state->itemData(index).toInt();
    if (state == 5) {
        m_after->addItem(doorStateText(1), 1);
    } else if (state == 6) {
        m_after->addItem(doorStateText(2), 2);
    } else {
        for (int mode : qAsConst(m_modes)) {
            if (mode == state || (state == 4 && mode == 3))
                continue;
            m_after->addItem(doorStateText(mode), mode);
        }
    }
}

void QSchedulerDoorActionConfigView::accept()
{
    // Nothing is sent without the scheduler; the dialog still closes as the editor expects.
    IfDoorSetSchedulerAction* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (Q_ASSERTL(m_proxy) && Q_ASSERTL(messages && messages->create(&cmd)) && cmd) {
        const QIfPtr<IfDoorSetSchedulerAction> held = QIfPtr<IfDoorSetSchedulerAction>::adopt(cmd);
        cmd->req().taskId = m_taskId;
        cmd->req().actionId = m_itemId;
        cmd->req().doorObject = m_door->selectedObject();
        cmd->req().newState = m_state->currentData().toInt();
        cmd->req().afterState = m_after->count() > 0 ? m_after->currentData().toInt() : 0;
        cmd->req().delayTime = m_delay->value();
        cmd->req().persistent = m_persist->isChecked();
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
    }
    QDialog::accept();
}

#include "qbookmarkscheduleractionconfigview.h"

#include "bookmark/qbookmarkmessages.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtXml/QDomDocument>

QBookmarkSchedulerActionConfigView::QBookmarkSchedulerActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QBookmarkSchedulerActionConfigView"));
    setWindowTitle(tr("Add bookmark"));
    resize(400, 100);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    auto* cameraLabel = new QLabel(tr("Camera:"), this);
    cameraLabel->setObjectName(QStringLiteral("cameraLabel"));
    m_camera = new QXmlComboBox(this);
    m_camera->setObjectName(QStringLiteral("cameraComboBox"));
    form->addRow(cameraLabel, m_camera);
    auto* textLabel = new QLabel(tr("Text:"), this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("textLineEdit"));
    m_param = new QToolButton(this);
    m_param->setObjectName(QStringLiteral("paramButton"));
    m_param->setText(QStringLiteral("%"));
    m_param->setToolTip(tr("Parameters"));
    m_param->setAutoRaise(true);
    row->addWidget(m_text);
    row->addWidget(m_param);
    form->addRow(textLabel, row);
    grid->addLayout(form, 0, 0);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 1, 0);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QBookmarkSchedulerActionConfigView::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QBookmarkSchedulerActionConfigView::reject);
    if (app)
        m_camera->setIconManager(app->icons());
    connect(m_param, &QToolButton::clicked, this, &QBookmarkSchedulerActionConfigView::insertParam);
}

void QBookmarkSchedulerActionConfigView::logLine(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

void QBookmarkSchedulerActionConfigView::load()
{
    if (!m_proxy) {
        logLine(QStringLiteral("Q_VERIFY(m_proxy)"));
        return;
    }
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfBookmarkGetSchedulerAction* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        logLine(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    const QIfPtr<IfBookmarkGetSchedulerAction> held = QIfPtr<IfBookmarkGetSchedulerAction>::adopt(cmd);
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log()))
        showAction(cmd->res());
}

void QBookmarkSchedulerActionConfigView::showAction(const QBookmarkGetSchedulerActionRes& res)
{
    // The server's camera list is outside input: a text that does not parse (or holds a DTD) gives
    // an empty list, and the text is still shown.
    QDomDocument document;
    if (qParseItemXml(res.cameras, &document))
        m_camera->setContent(document.documentElement(), true, false);
    else
        m_camera->clear();
    m_camera->setSelectedObject(res.camera);
    m_text->setText(res.description);
}

void QBookmarkSchedulerActionConfigView::accept()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfBookmarkSetSchedulerAction* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        // Nothing could be stored: the dialog stays open with what the user entered.
        logLine(QStringLiteral("Q_VERIFY(m_app->core()->ioManager()->create(&cmd))"));
        return;
    }
    const QIfPtr<IfBookmarkSetSchedulerAction> held = QIfPtr<IfBookmarkSetSchedulerAction>::adopt(cmd);
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    cmd->req().camera = m_camera->selectedObject();
    cmd->req().description = m_text->text();
    if (m_proxy) {
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log());
    } else {
        logLine(QStringLiteral("Q_VERIFY(m_proxy)"));
    }
    // Closed whatever the server answered; a failure has been shown.
    QDialog::accept();
}

void QBookmarkSchedulerActionConfigView::insertParam()
{
    QSchedulerEventParamDialog dialog(m_app, m_schedulerName, m_taskId, this);
    if (QViewHooks::runDialog(&dialog) == QDialog::Accepted)
        m_text->insert(dialog.result());
}

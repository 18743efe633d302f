#include "qarchiveschedulerconfigview.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qarchiveviewsupport.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtXml/QDomDocument>

using namespace QArchiveViewSupport;

QArchiveSchedulerConfigView::QArchiveSchedulerConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QArchiveSchedulerConfigView"));
    resize(368, 154);
    setWindowTitle(tr("Configure action"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const auto label = [this](const char* objectName, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
    };
    m_camera = new QXmlComboBox(this);
    m_camera->setObjectName(QStringLiteral("comboBox"));
    m_camera->setIconManager(app ? app->icons() : nullptr);
    m_time = new QLineEdit(this);
    m_time->setObjectName(QStringLiteral("timeLineEdit"));
    m_time->setToolTip(tr("Video wi after event ends "));
    grid->addWidget(label("label", tr("Camera :")), 0, 0);
    grid->addWidget(m_camera, 0, 1);
    grid->addWidget(label("label_3", tr("*")), 0, 2);
    grid->addWidget(label("label_2", tr("Recording time after event ends :")), 2, 0);
    grid->addWidget(m_time, 2, 1);
    grid->addWidget(label("label_4", tr("sec.")), 2, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    QLabel* note = label("label_5",
        tr("* Camera must have local recording enabled. If camera has local recording disabled it will not "
           "appear on the list."));
    QFont small = note->font();
    small.setPointSize(7);
    note->setFont(small);
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 3);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 5, 1);
    setTabOrder(m_camera, m_time);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QArchiveSchedulerConfigView::configureEvent);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QArchiveSchedulerConfigView::~QArchiveSchedulerConfigView()
{
    if (m_proxy2)
        m_proxy2->release();
}

void QArchiveSchedulerConfigView::load()
{
    Q_ASSERTL(m_proxy);
    if (!m_proxy2) {
        m_proxy2 = bindObject(m_app, QConfigItemInfo::localArchiveStorage(localDevice()));
        Q_VERIFY(m_proxy2);
    }
    loadChannels();
    IfGetSchedulerArchiveRecordAction* cmd = createCmd<IfGetSchedulerArchiveRecordAction>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    if (m_proxy) {
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log())) {
            m_time->setText(QString::number(cmd->res().time));
            m_camera->setSelectedObject(cmd->res().channelId);
        }
    }
    cmd->release();
}

void QArchiveSchedulerConfigView::loadChannels()
{
    if (!m_proxy2)
        return;
    // Sent without a provider test: the wait dialog reports a storage object without one.
    IfArchiveGetChannelList* cmd = createCmd<IfArchiveGetChannelList>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    m_proxy2->send(cmd);
    if (executeCmd(cmd, this, m_app->log()))
        fillChannels(cmd->res().channels);
    cmd->release();
}

void QArchiveSchedulerConfigView::fillChannels(const QString& channels)
{
    QDomDocument document;
    parseChannels(channels, &document);
    m_camera->setContent(document.documentElement(), false, false);
}

void QArchiveSchedulerConfigView::configureEvent()
{
    if (m_time->text().isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("Record action"),
            tr("Time field can't be empty !"), QMessageBox::Ok);
        return;
    }
    IfSetSchedulerArchiveRecordAction* cmd = createCmd<IfSetSchedulerArchiveRecordAction>(m_app);
    if (!Q_VERIFY(cmd))
        return;
    QSetSchedulerArchiveRecordActionReq& req = cmd->req();
    req.taskId = m_taskId;
    req.actionId = m_itemId;
    req.channelId = m_camera->selectedObject();
    req.mode = 0;
    req.time = actionTimeOf(m_time->text());
    if (m_proxy) {
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_app->log());
    }
    cmd->release();
    // A failed store has been shown by the wait dialog; the dialog closes either way.
    accept();
}

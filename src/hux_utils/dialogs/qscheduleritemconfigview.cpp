#include "dialogs/qscheduleritemconfigview.h"

#include "dvrmanager/qdvrmanagermessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qmodalloops.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qviewhostdialog.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QPointer>

namespace {

void execDialog(QDialog* dialog) { QModalLoops::execDialog(dialog); }

QSchedulerItemConfigView::DialogRunner g_runner = &execDialog;

QString controllerName(const QString& device)
{
    return QConfigItemInfo(QStringLiteral("object.dvrController"), device).name();
}

} // namespace

QSchedulerItemConfigView::QSchedulerItemConfigView(HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QDialog(parent)
    , m_app(app)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // An item dialog keeps no settings of its own.
    delete localSettings;
    delete globalSettings;
}

QSchedulerItemConfigView::~QSchedulerItemConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QSchedulerItemConfigView::setDialogRunner(DialogRunner runner)
{
    g_runner = runner ? runner : &execDialog;
}

void QSchedulerItemConfigView::setSchedulerName(const QString& name)
{
    m_schedulerName = name;
    if (m_proxy) {
        m_proxy->release();
        m_proxy = nullptr;
    }
    if (!m_app || !m_app->core() || !m_app->core()->objects())
        return;
    if (!Q_VERIFY(m_app->core()->objects()->object(m_schedulerName, &m_proxy)))
        m_proxy = nullptr;
}

bool QSchedulerItemConfigView::isLocalItem() const
{
    QConfigItemInfo info;
    if (!info.parse(m_schedulerName) || info.object.isEmpty() || info.device.isEmpty())
        return false;
    return m_app && m_app->core() && info.device == m_app->core()->name();
}

QSet<QString> QSchedulerItemConfigView::remoteElements()
{
    const QString device = m_schedulerName.section(QStringLiteral(".."), -1, -1);
    if (device.isEmpty() || !m_app || !m_app->core())
        return {};
    const QConfigItemInfo info(QStringLiteral("object.dvrController"), device);
    IfObjectProxy* proxy = nullptr;
    if (!Q_VERIFY(m_app->core()->objects()->object(info.name(), &proxy)) || !proxy)
        return {};
    const QIfPtr<IfObjectProxy> heldProxy = QIfPtr<IfObjectProxy>::adopt(proxy);
    IfDvrGetServersToConnect* cmd = nullptr;
    if (!m_app->core()->ioManager()->create(&cmd) || !cmd)
        return {};
    const QIfPtr<IfDvrGetServersToConnect> held = QIfPtr<IfDvrGetServersToConnect>::adopt(cmd);
    proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log(), QString()))
        return {};
    const QStringList ids = cmd->res().dvrIds;
    return QSet<QString>(ids.cbegin(), ids.cend());
}

void QSchedulerItemConfigView::addRemoteElements()
{
    const QString device = m_schedulerName.section(QStringLiteral(".."), -1, -1);
    if (device.isEmpty())
        return;
    const QSet<QString> before = remoteElements();
    QContextData context;
    context.insert(QStringLiteral("checkConnections"), true);
    context.insert(QStringLiteral("description"),
        tr("In this window you can configure remote DVR list. It will allow you to receive all events "
           "and invoke all actions on selected remote DVRs. "));
    auto* dialog = new QViewHostDialog(QStringLiteral("DvrTreeEditView.") + controllerName(device),
        tr("DVR connection list"), m_app, this, context, true);
    const QPointer<QViewHostDialog> held(dialog);
    g_runner(dialog);
    delete held.data();
    // Ended by the closing: no more commands or waits.
    if (QModalLoops::ending())
        return;
    if (remoteElements() != before)
        load();
}

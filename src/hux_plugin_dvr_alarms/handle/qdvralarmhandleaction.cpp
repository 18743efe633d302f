#include "handle/qdvralarmhandleaction.h"

#include "handle/qdvralarmstatusdialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qdvralarmmanager.h"
#include "dialogs/qviewhooks.h"

namespace {

int g_lastStatus = 3;
QString& lastCommentStore()
{
    static QString comment;
    return comment;
}

} // namespace

QDvrAlarmHandleAction::QDvrAlarmHandleAction(
    QDvrAlarmManager* manager, HuxInterface* app, const QString& name, QObject* parent)
    : QAction(parent)
    , m_alarmManager(manager)
    , m_app(app)
    , m_eventId(eventIdOf(name))
{
    setObjectName(name);
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("confirm"), 0, 0));
    if (m_eventId > 0)
        connect(this, &QAction::triggered, this, &QDvrAlarmHandleAction::onTriggered);
}

qint64 QDvrAlarmHandleAction::eventIdOf(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    bool ok = false;
    const qint64 id = name.mid(dot + 1).toLongLong(&ok, 10);
    return ok ? id : 0;
}

int QDvrAlarmHandleAction::lastStatus() { return g_lastStatus; }
QString QDvrAlarmHandleAction::lastComment() { return lastCommentStore(); }
void QDvrAlarmHandleAction::resetLastValues()
{
    g_lastStatus = 3;
    lastCommentStore().clear();
}

void QDvrAlarmHandleAction::onTriggered()
{
    if (!m_alarmManager || m_eventId <= 0)
        return;
    QDvrAlarmStatusDialog dialog(m_alarmManager, lastCommentStore(), g_lastStatus);
    dialog.setModal(true);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return;
    g_lastStatus = dialog.status();
    lastCommentStore() = dialog.comment();
    m_alarmManager->handleAlarm(m_eventId, g_lastStatus, lastCommentStore(), nullptr);
}

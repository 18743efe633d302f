#include "widgets/qdvreventsstatuslabel.h"
#include "dialogs/qmodalloops.h"

#include "dvrevents/qdvreventsmessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qeventtexts.h"
#include "dialogs/qviewhostdialog.h"

#include <QtWidgets/QDialog>

#include <algorithm>

namespace {

void execDialog(QDialog* dialog) { QModalLoops::execDialog(dialog); }

QDvrEventsStatusLabel::DialogRunner g_runner = &execDialog;

} // namespace

QDvrEventsStatusLabel::QDvrEventsStatusLabel(QWidget* parent, HuxInterface* app, const QString& device)
    : QLabel(parent)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setWordWrap(true);
    if (app)
        setApp(app);
    if (!device.isEmpty())
        setDevice(device);
}

QDvrEventsStatusLabel::~QDvrEventsStatusLabel()
{
    dropPending();
    if (m_callback)
        m_callback->disconnectAll();
    if (m_events)
        m_events->release();
}

void QDvrEventsStatusLabel::setDialogRunner(DialogRunner runner)
{
    g_runner = runner ? runner : &execDialog;
}

void QDvrEventsStatusLabel::setApp(HuxInterface* app)
{
    m_app = app;
    if (m_callback)
        m_callback->disconnectAll();
    m_callback.reset(new QCoreCallback(app ? app->guiThread() : nullptr));
}

void QDvrEventsStatusLabel::setDevice(const QString& device)
{
    if (device == m_device)
        return;
    dropPending();
    if (m_callback)
        m_callback->disconnectAll();
    if (m_events) {
        m_events->release();
        m_events = nullptr;
    }
    m_device = device;
    if (device.isEmpty())
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectProxy* events = nullptr;
    const QString name = QConfigItemInfo(QStringLiteral("object.events"), device).name();
    // The workstation's own objects are all known here: one it does not run is never asked (a
    // device's is, since it lives on its server).
    if (core && core->objects() && device == core->name() && !core->objects()->contains(name))
        return;
    if (core && core->objects() && core->objects()->object(name, &events) && events) {
        m_events = events;
        if (m_callback) {
            m_callback->connect(m_events->messageNotify(), this, &QDvrEventsStatusLabel::onErrorNotify);
            m_callback->connectEmpty(m_events->connectionNotify(), this, &QDvrEventsStatusLabel::onConnection);
        }
    }
    refresh();
}

void QDvrEventsStatusLabel::onErrorNotify(IfDvrEventErrorNotify* notify)
{
    if (notify)
        refresh();
}

void QDvrEventsStatusLabel::onConnection() { refresh(); }

void QDvrEventsStatusLabel::dropPending()
{
    if (!m_pending)
        return;
    if (m_callback)
        m_callback->disconnect(m_pending->notifier());
    m_pending->cancel();
    m_pending->release();
    m_pending = nullptr;
}

void QDvrEventsStatusLabel::refresh()
{
    dropPending();
    if (!m_events || !m_app || !m_app->core() || !m_app->core()->ioManager())
        return;
    // Without a provider the request could only fail: an object another view asked for first is
    // registered all the same (a workstation without an event server), and its provider may bind later.
    if (!m_events->isConnected()) {
        clear();
        applyVisible(false);
        return;
    }
    IfDvrEventGetErrors* cmd = nullptr;
    if (!m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    m_pending = cmd;
    if (m_callback)
        m_callback->connectEmpty(cmd->notifier(), this, &QDvrEventsStatusLabel::showResult);
    m_events->send(cmd);
}

void QDvrEventsStatusLabel::applyVisible(bool visible)
{
    if (m_autoVisible)
        setVisible(visible);
}

void QDvrEventsStatusLabel::showResult()
{
    if (!m_pending || !m_pending->isFinished())
        return;
    if (!m_pending->isSuccess()) {
        clear();
        applyVisible(false);
        return;
    }
    const QList<QDvrEvent> list = m_pending->res().list;
    if (list.isEmpty()) {
        clear();
        applyVisible(false);
        setToolTip(problemList(list));
        return;
    }
    const QString count = tr("%1 problem(s) detected!").arg(list.size());
    if (m_mode == 2)
        setText(QStringLiteral("<table><tr><td align=center><img src='icons:warning_small.png'/></td></tr>"
                               "<tr><td align=center>%1</td></tr></table>")
                    .arg(count));
    else
        setText(QStringLiteral("<table cellpadding=5><tr><td align=center valign=middle>"
                               "<img src='icons:warning_small.png'/></td><th align=center valign=middle>%1</th>"
                               "</tr></table>")
                    .arg(count));
    applyVisible(true);
    setToolTip(problemList(list));
}

QString QDvrEventsStatusLabel::problemList(QList<QDvrEvent> events)
{
    if (events.isEmpty())
        return QString();
    std::sort(events.begin(), events.end(), [](const QDvrEvent& a, const QDvrEvent& b) {
        if (a.severity != b.severity)
            return a.severity > b.severity;
        if (a.sourceType != b.sourceType)
            return a.sourceType < b.sourceType;
        if (a.source != b.source)
            return a.source < b.source;
        if (a.sourceName != b.sourceName)
            return a.sourceName < b.sourceName;
        return a.message < b.message;
    });
    QString html = QStringLiteral("<html>"
                                  "<table text-align=\"left\" border=0 cellspacing=2 cellpadding=5 valign=middle>"
                                  "<tr><th colspan=3 bgcolor=black><big><font color=white>Problems:</font></big></th></tr>");
    const int shown = qMin(events.size(), int(MaxRows));
    for (int i = 0; i < shown; ++i) {
        const QDvrEvent& e = events[i];
        // Server texts go into HTML: escaped, so that they cannot add markup or load pictures.
        html += QStringLiteral("<tr><td><img src='icons:%1.png'/></td><td><p style='white-space:pre'>%2</p></td>"
                               "<td bgcolor=lightgray align=center><p style='white-space:pre'><small>%3</small></p>"
                               "</td></tr>")
                    .arg(e.severity == 3 ? QStringLiteral("error_small") : QStringLiteral("warning_small"),
                         dvrEventDescription(e).toHtmlEscaped(), e.sourceName.toHtmlEscaped());
    }
    if (events.size() > MaxRows)
        html += QStringLiteral("<tr><td></td><td><p style='white-space:pre'>%1</p></td><td></td></tr>")
                    .arg(tr("%1 more problem(s) ...").arg(events.size() - MaxRows));
    html += QStringLiteral("</table></html>");
    return html;
}

void QDvrEventsStatusLabel::mousePressEvent(QMouseEvent*)
{
    QViewHostDialog dialog(QStringLiteral("DvrEventsStatusView.") + QConfigItemInfo(QStringLiteral("app"), m_device).name(),
                           tr("Informations"), m_app, this, QContextData(), false);
    g_runner(&dialog);
}

void setWidgetBackgroundColor(QWidget* widget, const QColor& color)
{
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(widget->backgroundRole(), color);
    widget->setPalette(p);
    widget->update();
}

void setWidgetForegroundColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(widget->foregroundRole(), color);
    widget->setPalette(p);
    widget->update();
}

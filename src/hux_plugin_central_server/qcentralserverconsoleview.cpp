#include "qcentralserverconsoleview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qcentralserverlogfiles.h"

#include "app/qhuxfiledialog.h"
#include "callbacks/qcorecallbackqueued.h"
#include "centralserver/qcentralservermessages.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollBar>

namespace {

void startSingleShot(QObject* owner, int ms, std::function<void()> fire)
{
    QTimer::singleShot(ms, owner, std::move(fire));
}

QCentralServerConsoleView::TimerStarter& timerStarter()
{
    static QCentralServerConsoleView::TimerStarter starter = &startSingleShot;
    return starter;
}

QCentralServerConsoleView::Prompts defaultPrompts()
{
    QCentralServerConsoleView::Prompts p;
    p.item = [](QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                 int current) {
        bool ok = false;
        const QString answer = QModalPrompts::getItem(parent, title, label, items, current, false, &ok);
        return ok ? answer : QString();
    };
    p.warning = [](QWidget* parent, const QString& title, const QString& text) {
        QHuxUtils::showMessage(QMessageBox::Warning, parent, title, text);
    };
    return p;
}

QCentralServerConsoleView::Prompts& prompts()
{
    static QCentralServerConsoleView::Prompts p = defaultPrompts();
    return p;
}

const char kProxyName[] = "object.console..centralServer";

} // namespace

QCentralServerConsoleView::QCentralServerConsoleView(HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QPlainTextEdit(parent)
    , m_app(app)
    , m_queryCallbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_stateCallbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    // The console keeps no view state.
    delete localSettings;
    delete globalSettings;
    setObjectName(QStringLiteral("CesConsoleView"));

    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    if (options) {
        bool ok = false;
        const int lines = options->value(QStringLiteral("logMaxLines"), DefaultMaxLines).toInt(&ok);
        if (ok && lines >= 1 && lines <= MaxMaxLines) {
            m_maxLines = lines;
        } else if (m_app->log()) {
            m_app->log()->warning(
                QStringLiteral("logMaxLines '%1' is outside 1 to %2; the console keeps %3 lines")
                    .arg(options->value(QStringLiteral("logMaxLines")).toString())
                    .arg(MaxMaxLines)
                    .arg(DefaultMaxLines),
                QStringLiteral("CesConsoleView"));
        }
        // The test configuration's roads poll faster than the operator's console.
        if (options->value(QStringLiteral("debug.Hux.testConfig"), false).toBool()) {
            const int ms
                = options->value(QStringLiteral("debug.Hux.cesConsolePollMsec"), PollInterval).toInt(&ok);
            if (ok && ms >= 1 && ms <= PollInterval)
                m_pollInterval = ms;
        }
    }
    document()->setMaximumBlockCount(m_maxLines);
    setReadOnly(true);
    setFont(QFont(QStringLiteral("Lucida Console"), 9));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette colours = palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        colours.setColor(group, QPalette::Base, Qt::black);
        colours.setColor(group, QPalette::Text, Qt::white);
    }
    setPalette(colours);
    // The program's style sheet would paint over the palette.
    setStyleSheet(QStringLiteral("QPlainTextEdit#CesConsoleView { background-color: black; color: white; }"));

    if (!m_app || !m_app->core() || !m_app->core()->objects())
        return;
    const QString proxyName = QString::fromLatin1(kProxyName);
    if (!Q_VERIFY(m_app->core()->objects()->object(proxyName, &m_proxy)) || !m_proxy) {
        m_proxy = nullptr;
        return;
    }
    m_stateCallbacks->connectEmpty(
        m_proxy->connectionNotify(), this, &QCentralServerConsoleView::proxyStateChanged);
    getLastEntries();
    loadConfiguration();
}

QCentralServerConsoleView::~QCentralServerConsoleView()
{
    // The callbacks go first, so that a late reply or state change cannot reach a view being destroyed.
    m_stateCallbacks->disconnectAll();
    dropQuery();
    if (m_proxy)
        m_proxy->release();
}

void QCentralServerConsoleView::setTimerStarter(TimerStarter starter)
{
    timerStarter() = starter ? std::move(starter) : TimerStarter(&startSingleShot);
}

void QCentralServerConsoleView::setPrompts(const Prompts& p)
{
    const Prompts defaults = defaultPrompts();
    prompts().item = p.item ? p.item : defaults.item;
    prompts().warning = p.warning ? p.warning : defaults.warning;
}

void QCentralServerConsoleView::resetPrompts() { prompts() = defaultPrompts(); }

void QCentralServerConsoleView::dropQuery()
{
    m_queryCallbacks->disconnectAll();
    if (m_query) {
        m_query->release();
        m_query = nullptr;
    }
}

void QCentralServerConsoleView::getLastEntries()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    dropQuery();
    IfIoManager* io = m_app->core()->ioManager();
    IfCesConsoleGetLastEntries* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    m_query = cmd;
    cmd->req().startLine = m_currentLine;
    cmd->setRepeated();
    m_queryCallbacks->connectEmpty(cmd->notifier(), this, &QCentralServerConsoleView::lastEntriesReceived);
    m_proxy->send(cmd);
}

void QCentralServerConsoleView::lastEntriesReceived()
{
    IfCesConsoleGetLastEntries* cmd = m_query;
    if (!cmd || !cmd->isFinished())
        return;
    m_queryCallbacks->disconnectAll();
    if (cmd->isSuccess()) {
        const QCesLastEntriesRes& res = cmd->res();
        // A counter below zero is no position in any log: the reply is dropped. One that goes
        // backwards means the server's log started anew: shown as a first reply.
        if (res.currentLine >= 0) {
            if (m_currentLine == 0 || res.currentLine < m_currentLine)
                clear();
            m_currentLine = res.currentLine;
            appendEntries(res.entries);
        }
    }
    m_query = nullptr;
    cmd->release();
    timerStarter()(this, m_pollInterval, [this] { getLastEntries(); });
}

void QCentralServerConsoleView::appendEntries(const QStringList& entries)
{
    if (entries.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    // Only the last maximum-lines entries can stay; the reply's lines go in as one insertion.
    int first = 0;
    if (entries.size() > m_maxLines)
        first = entries.size() - m_maxLines;
    QString text;
    for (int i = first; i < entries.size(); ++i)
        text += entries.at(i);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    if (atBottom)
        bar->setValue(bar->maximum());
}

void QCentralServerConsoleView::proxyStateChanged()
{
    if (!m_proxy)
        return;
    if (m_proxy->isConnected())
        getLastEntries();
    else
        m_currentLine = 0;
}

void QCentralServerConsoleView::loadConfiguration()
{
    IfIoManager* io = m_app->core()->ioManager();
    IfCesGetConfiguration* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log()))
        m_reportErrors = cmd->res().reportErrors;
    cmd->release();
}

void QCentralServerConsoleView::sendConfiguration()
{
    IfIoManager* io = m_app->core()->ioManager();
    IfCesSetConfiguration* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().reportErrors = m_reportErrors;
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}

void QCentralServerConsoleView::saveFiles()
{
    const QString folder = QHuxFileDialog::getExistingDirectory(this, tr("Choose Directory"),
        QDir::homePath(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks, 0);
    if (folder.isEmpty())
        return;
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfCesGetLogs* cmd = nullptr;
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (!executeCmd(cmd, this, m_app->log(), tr("Unable to get Hux VUR log files!"))) {
        cmd->release();
        return;
    }
    const QCentralServerLogFiles::Result result = QCentralServerLogFiles::write(folder, cmd->res().logs);
    cmd->release();
    if (!result.skipped.isEmpty()) {
        QStringList lines;
        for (const QCentralServerLogFiles::Skipped& skipped : result.skipped) {
            switch (skipped.reason) {
            case QCentralServerLogFiles::Skipped::Damaged:
                lines << tr("%1: the file sent by Hux VUR is damaged or too large.").arg(skipped.fileName);
                break;
            case QCentralServerLogFiles::Skipped::SymbolicLink:
                lines << tr("%1: a symbolic link of this name is in the folder.").arg(skipped.fileName);
                break;
            case QCentralServerLogFiles::Skipped::NotWritable:
                lines << tr("%1: the file could not be written.").arg(skipped.fileName);
                break;
            }
        }
        prompts().warning(this, tr("Download server logs"),
            tr("These log files were skipped and left as they were:\n%1").arg(lines.join(QLatin1Char('\n'))));
    }
    if (result.written.isEmpty()) {
        // Nothing to show in the folder: the operator hears why instead of a folder left as it was.
        if (result.skipped.isEmpty())
            prompts().warning(
                this, tr("Download server logs"), tr("Hux VUR sent no log files: nothing was downloaded."));
        return;
    }
    QHuxFileDialog::openUrl(QUrl::fromLocalFile(folder));
}

void QCentralServerConsoleView::reportErrors()
{
    const QStringList items = { tr("No, do not send any reports."), tr("Yes, send error reports.") };
    const QString choice = prompts().item(this, tr("Error reporting policy"),
        tr("Send error reports to help troubleshoot application problems :"), items, m_reportErrors ? 1 : 0);
    if (choice.isEmpty())
        return;
    m_reportErrors = choice == items.at(1);
    sendConfiguration();
}

QMenu* QCentralServerConsoleView::createConsoleMenu(const QPoint& at)
{
    QMenu* menu = createStandardContextMenu(at);
    menu->setParent(nullptr, Qt::Popup);
    menu->addSeparator();
    menu->addAction(tr("Download server logs"), this, &QCentralServerConsoleView::saveFiles);
    menu->addAction(tr("Error reporting"), this, &QCentralServerConsoleView::reportErrors);
    return menu;
}

void QCentralServerConsoleView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createConsoleMenu(event->pos()));
    QModalLoops::execMenu(menu.get(), event->globalPos());
    event->accept();
}

#include "archive/qarchiveactions.h"

#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "actions/qbuiltinactions.h"
#include "app/qhux.h"
#include "windows/qwindowcontexts.h"
#include "qwinhelpers.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <mutex>

namespace {

struct Command
{
    const char* kind;
    ArchivePlayerInterface::State state;
    const char* text;
};

const Command commands[] = {
    { "stop", ArchivePlayerInterface::Stopped, QT_TRANSLATE_NOOP("QArchiveAction", "Stop") },
    { "play_back", ArchivePlayerInterface::PlayBack, QT_TRANSLATE_NOOP("QArchiveAction", "Play Back") },
    { "play_forw", ArchivePlayerInterface::PlayForw, QT_TRANSLATE_NOOP("QArchiveAction", "Play Forward") },
    { "step_back", ArchivePlayerInterface::StepBack, QT_TRANSLATE_NOOP("QArchiveAction", "Step Back") },
    { "step_forward", ArchivePlayerInterface::StepForw, QT_TRANSLATE_NOOP("QArchiveAction", "Step Forward") },
};

QIcon iconOf(HuxInterface* app, const QString& name, int mode)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name, mode, 0) : QIcon();
}

int windowArchNumber(HuxInterface* app, const QString& window)
{
    QWindowContexts* contexts = QWindowContexts::of(app);
    return contexts ? contexts->context(window)->archNumber() : -1;
}

std::mutex folderLock;
QString programFolder;

} // namespace

QArchiveAction::QArchiveAction(
    HuxInterface* app, const QString& kind, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_context(context)
    , m_kind(kind)
{
    for (const Command& command : commands) {
        if (kind == QLatin1String(command.kind)) {
            m_command = command.state;
            setText(tr(command.text));
        }
    }
    setIcon(iconOf(m_app, m_kind, 0));
    connect(this, &QAction::triggered, this, &QArchiveAction::performAction);
    if (m_context.archNumber() != -1 && playerObject(m_context.archNumber())) {
        bind(m_context.archNumber());
        return;
    }
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    if (!windows)
        return;
    changeCurrentContext(windows->current());
    if (auto* object = dynamic_cast<QObject*>(windows))
        connect(object, SIGNAL(currentWindowChanged(QString)), this, SLOT(changeCurrentContext(QString)));
}

QObject* QArchiveAction::playerObject(int number) const
{
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    return archive ? archive->playerObject(number) : nullptr;
}

void QArchiveAction::bind(int number)
{
    if (number == -1)
        return;
    if (QObject* player = playerObject(number)) {
        resetIcon();
        connect(player, SIGNAL(stateChanged()), this, SLOT(resetIcon()), Qt::UniqueConnection);
    }
}

void QArchiveAction::unbind(int number)
{
    if (number == -1)
        return;
    if (QObject* player = playerObject(number))
        disconnect(player, SIGNAL(stateChanged()), this, SLOT(resetIcon()));
}

void QArchiveAction::changeCurrentContext(const QString& currWin)
{
    QWindowContexts* contexts = QWindowContexts::of(m_app);
    if (!contexts)
        return;
    const QItemContext window = *contexts->context(currWin);
    const int own = m_context.archNumber();
    if (window.archNumber() == own)
        return;
    unbind(own);
    m_context = window;
    bind(m_context.archNumber());
}

void QArchiveAction::performAction()
{
    int number = m_context.archNumber();
    if (number == -1) {
        WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
        number = windows ? windowArchNumber(m_app, windows->current()) : -1;
    }
    auto* player = dynamic_cast<ArchivePlayerInterface*>(playerObject(number));
    if (!player)
        return;
    switch (m_command) {
    case ArchivePlayerInterface::PlayForw:
        player->playForw();
        break;
    case ArchivePlayerInterface::PlayBack:
        player->playBack();
        break;
    case ArchivePlayerInterface::StepForw:
        player->stepForw();
        break;
    case ArchivePlayerInterface::StepBack:
        player->stepBack();
        break;
    case ArchivePlayerInterface::Stopped:
        player->stop();
        break;
    default:
        break;
    }
}

void QArchiveAction::resetIcon()
{
    auto* player = dynamic_cast<ArchivePlayerInterface*>(playerObject(m_context.archNumber()));
    if (!player)
        return;
    setIcon(iconOf(m_app, m_kind, player->state() == m_command ? 1 : 2));
}

QArchiveRunPlayerAction::QArchiveRunPlayerAction(
    HuxInterface* app, const QString&, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_program(programPath())
{
    setText(tr("Browse archive from disk..."));
    setIcon(iconOf(m_app, QStringLiteral("hdd"), 0));
    setEnabled(QFileInfo(m_program).isFile());
    connect(this, &QAction::triggered, this, &QArchiveRunPlayerAction::runPlayer);
}

void QArchiveRunPlayerAction::setProgramFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(folderLock);
    programFolder = folder;
}

QString QArchiveRunPlayerAction::programPath()
{
    QString folder;
    {
        std::lock_guard<std::mutex> lock(folderLock);
        folder = programFolder;
    }
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("revuon"));
}

void QArchiveRunPlayerAction::runPlayer()
{
    // The program's own path and no arguments: a folder with blanks or quotes stays one path, and
    // nothing in it is read as a command line.
    if (QWinHelpers::shellExecute(m_program, QStringList(), false))
        return;
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->error(tr("Cannot start the archive player \"%1\"").arg(m_program), QStringLiteral("Archive"));
}

namespace QArchiveActions {

void addMakers(QVector<QBuiltInActionRow>& rows)
{
    const QHash<QString, QActionMaker> makers {
        { QStringLiteral("ArchiveAction"),
            [](QHux* root, const QString& kind, const QContextData& context, QObject* parent) -> QAction* {
                return new QArchiveAction(root, kind, context, parent);
            } },
        { QStringLiteral("ArchiveRunPlayer"),
            [](QHux* root, const QString& name, const QContextData& context, QObject* parent) -> QAction* {
                return new QArchiveRunPlayerAction(root, name, context, parent);
            } },
    };
    for (QBuiltInActionRow& row : rows) {
        const auto it = makers.constFind(QLatin1String(row.name));
        if (it != makers.constEnd())
            row.maker = it.value();
    }
}

} // namespace QArchiveActions

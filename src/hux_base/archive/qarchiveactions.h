#pragma once

#include "interfaces/archiveinterface.h"
#include "qcontextdata.h"
#include "qitemcontext.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVector>
#include <QtWidgets/QAction>

class HuxInterface;
class QHux;
struct QBuiltInActionRow;

// One playback command of an archive player on a tool bar, menu or key: stop, play back, play
// forward, step back or step forward. Its icon shows whether the player is in the command's state.
// Bound to the player its context names ("archnum"), or, without one, to the player of whichever
// window is current.
class QArchiveAction : public QAction
{
    Q_OBJECT

public:
    // kind: "stop", "play_back", "play_forw", "step_back" or "step_forward".
    QArchiveAction(HuxInterface* app, const QString& kind, const QContextData& context, QObject* parent);

    QString kind() const { return m_kind; }
    ArchivePlayerInterface::State command() const { return m_command; }
    // The player number the action acts on now; -1 when it follows a window without one.
    int archNumber() const { return m_context.archNumber(); }
    // The context it follows (base and overrides merged).
    QContextData contextData() const { return m_context.data(); }

public slots:
    void performAction();

private slots:
    void resetIcon();
    void changeCurrentContext(const QString& currWin);

private:
    QObject* playerObject(int number) const;
    void bind(int number);
    void unbind(int number);

    HuxInterface* m_app = nullptr;
    QItemContext m_context;
    QString m_kind;
    ArchivePlayerInterface::State m_command = ArchivePlayerInterface::Stopped;
};

// Starts the separate archive player program to browse recordings on a disk. Enabled only when the
// program lies next to this one.
class QArchiveRunPlayerAction : public QAction
{
    Q_OBJECT

public:
    QArchiveRunPlayerAction(
        HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

    QString program() const { return m_program; }

    // The folder the program is looked for in; empty restores the application's own folder. Read
    // at construction (tests point it elsewhere).
    static void setProgramFolder(const QString& folder);
    // "revuon" in that folder.
    static QString programPath();

protected slots:
    void runPlayer();

private:
    HuxInterface* m_app = nullptr;
    QString m_program;
};

namespace QArchiveActions {

// Gives the "ArchiveAction" and "ArchiveRunPlayer" rows their makers.
void addMakers(QVector<QBuiltInActionRow>& rows);

} // namespace QArchiveActions

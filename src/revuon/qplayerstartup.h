#pragma once

// Revuon's start-up steps, as plain functions so that the folder choice, the argument list and the
// plugin sets are tested without running the program.

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QApp;
class QHux;

namespace QPlayerStartup {

// Shows the folder chooser and answers its result (empty when cancelled).
using FolderChooser = std::function<QString()>;

// The standard chooser: no parent, "Open video logs", the current folder, folders only.
QString showFolderChooser();

// The folder to open: the argument after the first "-path"; else, with "-backup", "data" beside the
// program folder (its parent when there is no "data"); else the chooser's answer. Flags are whole,
// case-sensitive arguments.
QString chooseArchiveFolder(const QStringList& arguments, const QString& programFolder,
    const FolderChooser& chooser = showFolderChooser);

// The process arguments, with "-settings_path" and folder + "/playerSettings" appended when the
// folder exists and is writable.
QStringList playerArguments(const QStringList& arguments, const QString& folder);

// The two engine plugins ("ArchiveFile" before the motion search), then the engine's init.
// libraryFolder is where the storage library is loaded from (empty: the program folder).
void addEnginePlugins(QApp& engine, const QString& libraryFolder = QString());

// The three built-in GUI plugins, the plugin libraries of programFolder + "/huxplugins" and the
// views file "player.xml" of the program folder.
void addGuiPlugins(QHux& hux);

// The local device "hux" goes offline and the administrator is logged in without a password.
void prepareLocalDevice(QHux& hux);

// The identifiers the player's start-up and window share.
inline QString localDevice() { return QStringLiteral("hux"); }
inline QString connectionEntry() { return QStringLiteral("PlayerSettings"); }

} // namespace QPlayerStartup

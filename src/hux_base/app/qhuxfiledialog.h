#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtWidgets/QFileDialog>

#include <functional>

class HuxInterface;
class QWidget;

// The file and folder choosers of the whole GUI. Outside the restricted state (system shell mode
// without administrator mode) they are Qt's; in it every choice is confined to three preset
// folders (kind 0 export, 1 video export, 2 backup; any other kind is the export folder) and
// nothing is opened with other programs. GUI thread only.
class QHuxFileDialog
{
public:
    // The dialogs themselves, replaceable (tests answer them without a screen).
    struct Prompts
    {
        std::function<QString(QWidget*, const QString&, const QString&, QFileDialog::Options)> existingDirectory;
        std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options)>
            openFileName;
        std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options)>
            saveFileName;
        // title, label, items, first selected; empty when cancelled.
        std::function<QString(QWidget*, const QString&, const QString&, const QStringList&)> item;
        std::function<void(QWidget*, const QString&, const QString&)> information;
        std::function<void(QWidget*, const QString&, const QString&)> warning;
        std::function<bool(const QUrl&)> openUrl;
    };
    static void setPrompts(const Prompts& prompts);
    static void resetPrompts();

    static void setSystemShellMode(bool on);
    static bool systemShellMode();
    static void setAdminMode(bool on);
    static bool adminMode();
    static bool isRestricted();

    static QString getExistingDirectory(QWidget* parent = nullptr, const QString& caption = QString(),
        const QString& directory = QString(), QFileDialog::Options options = QFileDialog::ShowDirsOnly, int kind = 0);
    static QString getOpenFileName(QWidget* parent = nullptr, const QString& caption = QString(),
        const QString& directory = QString(), const QString& filter = QString(), QString* selectedFilter = nullptr,
        QFileDialog::Options options = QFileDialog::Options());
    static QString getSaveFileName(QWidget* parent = nullptr, const QString& caption = QString(),
        const QString& directory = QString(), const QString& filter = QString(), QString* selectedFilter = nullptr,
        QFileDialog::Options options = QFileDialog::Options(), int kind = 0);
    static QString videoExportPath(const QString& path);
    static bool openUrl(const QUrl& url);
    static QString presetPath(int kind);
    static void showAccessBlocked(QWidget* parent);

    static void loadPaths(HuxInterface* hux);
    static void setPaths(const QString& exportPath, const QString& videoExportPath, const QString& backupPath);
    static void savePaths(HuxInterface* hux);

    // The restricted chooser: a plain file name in directory (no separator, not "." or "..", not an
    // existing symbolic link); empty after the warning otherwise.
    static QString chooseFileIn(QWidget* parent, const QString& caption, const QString& suggested,
        const QString& filter, const QString& directory);
};

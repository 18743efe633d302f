#include "app/qhuxfiledialog.h"
#include "qhuxutils.h"

#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QMessageBox>

#include <memory>

namespace {

struct State
{
    bool shellMode = false;
    bool adminMode = false;
    QString paths[3];
    QHuxFileDialog::Prompts prompts;
};

QHuxFileDialog::Prompts defaultPrompts()
{
    QHuxFileDialog::Prompts p;
    p.existingDirectory = [](QWidget* parent, const QString& caption, const QString& dir, QFileDialog::Options o) {
        return QModalPrompts::existingDirectory(parent, caption, dir, o);
    };
    p.openFileName = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                         QString* selected, QFileDialog::Options o) {
        return QModalPrompts::openFileName(parent, caption, dir, filter, selected, o);
    };
    p.saveFileName = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                         QString* selected, QFileDialog::Options o) {
        return QModalPrompts::saveFileName(parent, caption, dir, filter, selected, o);
    };
    p.item = [](QWidget* parent, const QString& title, const QString& label, const QStringList& items) {
        bool ok = false;
        const QString answer = QModalPrompts::getItem(parent, title, label, items, 0, true, &ok);
        return ok ? answer : QString();
    };
    p.information = [](QWidget* parent, const QString& title, const QString& text) {
        QHuxUtils::showMessage(QMessageBox::Information, parent, title, text, QMessageBox::Ok);
    };
    p.warning = [](QWidget* parent, const QString& title, const QString& text) {
        QHuxUtils::showMessage(QMessageBox::Warning, parent, title, text, QMessageBox::Ok);
    };
    p.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return p;
}

State& state()
{
    static State s { false, false, {}, defaultPrompts() };
    return s;
}

int kindIndex(int kind) { return kind == 1 || kind == 2 ? kind : 0; }

const char* const Keys[3] = { "exportPath", "exportVideosPath", "backupPath" };

} // namespace

void QHuxFileDialog::setPrompts(const Prompts& prompts) { state().prompts = prompts; }

void QHuxFileDialog::resetPrompts() { state().prompts = defaultPrompts(); }

void QHuxFileDialog::setSystemShellMode(bool on) { state().shellMode = on; }

bool QHuxFileDialog::systemShellMode() { return state().shellMode; }

void QHuxFileDialog::setAdminMode(bool on) { state().adminMode = on; }

bool QHuxFileDialog::adminMode() { return state().adminMode; }

bool QHuxFileDialog::isRestricted() { return state().shellMode && !state().adminMode; }

QString QHuxFileDialog::presetPath(int kind) { return state().paths[kindIndex(kind)]; }

QString QHuxFileDialog::getExistingDirectory(
    QWidget* parent, const QString& caption, const QString& directory, QFileDialog::Options options, int kind)
{
    if (!isRestricted())
        return state().prompts.existingDirectory(parent, caption, directory, options);
    const QString preset = presetPath(kind);
    if (preset.isEmpty()) {
        showAccessBlocked(parent);
        return QString();
    }
    state().prompts.information(parent, QObject::tr("Information"), QObject::tr("Path will be set to:\r\n%1...").arg(preset));
    return preset;
}

QString QHuxFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
    const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    if (!isRestricted())
        return state().prompts.openFileName(parent, caption, directory, filter, selectedFilter, options);
    const QString preset = presetPath(0);
    if (preset.isEmpty()) {
        showAccessBlocked(parent);
        return QString();
    }
    return chooseFileIn(parent, caption, directory, filter, preset);
}

QString QHuxFileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
    const QString& filter, QString* selectedFilter, QFileDialog::Options options, int kind)
{
    if (!isRestricted())
        return state().prompts.saveFileName(parent, caption, directory, filter, selectedFilter, options);
    const QString preset = presetPath(kind);
    if (preset.isEmpty()) {
        showAccessBlocked(parent);
        return QString();
    }
    return chooseFileIn(parent, caption, directory, filter, preset);
}

QString QHuxFileDialog::videoExportPath(const QString& path) { return isRestricted() ? presetPath(1) : path; }

bool QHuxFileDialog::openUrl(const QUrl& url)
{
    if (!isRestricted())
        return state().prompts.openUrl(url);
    state().prompts.information(nullptr, QObject::tr("Information"),
        QObject::tr("File was saved but can't be open when in system shell mode.\r\nPlease contact your system "
                    "administrator..."));
    return true;
}

void QHuxFileDialog::showAccessBlocked(QWidget* parent)
{
    state().prompts.warning(parent, QObject::tr("Warning !"),
        QObject::tr("Disk access is blocked when not in administrator mode!\r\nPlease contact your system "
                    "administrator..."));
}

QString QHuxFileDialog::chooseFileIn(
    QWidget* parent, const QString& caption, const QString& suggested, const QString& filter, const QString& directory)
{
    QStringList names = QDir(directory).entryList(QDir::Files, QDir::Name);
    const QString first = QFileInfo(suggested).fileName();
    names.removeAll(first);
    if (!first.isEmpty())
        names.prepend(first);
    const QString answer = state().prompts.item(
        parent, caption, QObject::tr("Enter file %1 name in directory: %2").arg(filter, directory), names);
    if (answer.isEmpty())
        return QString();
    // One plain name: no separator of either kind, nothing that steps out of the folder.
    const bool plain = !answer.contains(QLatin1Char('/')) && !answer.contains(QLatin1Char('\\'))
        && answer != QLatin1String(".") && answer != QLatin1String("..") && !answer.contains(QChar(0));
    const QString path = QDir::toNativeSeparators(directory + QLatin1Char('/') + answer);
    const QFileInfo target(path);
    if (!plain || QDir::toNativeSeparators(QDir::cleanPath(path)) != path || target.isSymLink()) {
        showAccessBlocked(parent);
        return QString();
    }
    return path;
}

void QHuxFileDialog::loadPaths(HuxInterface* hux)
{
    if (!hux || !hux->settings())
        return;
    std::unique_ptr<LocalSettingsInterface> settings(hux->settings()->localSettings(QStringLiteral("huxFileDialog")));
    if (!settings)
        return;
    for (int i = 0; i < 3; ++i)
        state().paths[i] = settings->value(QLatin1String(Keys[i]), QString()).toString();
}

void QHuxFileDialog::setPaths(const QString& exportPath, const QString& videoExportPath, const QString& backupPath)
{
    state().paths[0] = QDir::toNativeSeparators(exportPath);
    state().paths[1] = QDir::toNativeSeparators(videoExportPath);
    state().paths[2] = QDir::toNativeSeparators(backupPath);
}

void QHuxFileDialog::savePaths(HuxInterface* hux)
{
    if (!hux || !hux->settings())
        return;
    std::unique_ptr<LocalSettingsInterface> settings(hux->settings()->localSettings(QStringLiteral("huxFileDialog")));
    if (!settings)
        return;
    for (int i = 0; i < 3; ++i)
        settings->setValue(QLatin1String(Keys[i]), state().paths[i]);
}

#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// Decisions that must be made before the Qt application object exists.
namespace QHuxStartup {

// The folder of the running program, from /proc/self/exe (no application object needed).
QString programFolder();
// "hux.highdpi" of group [Hux] in the program folder's hux.ini; false when missing or unreadable.
bool readHighDpiSetting(const QString& programFolder);
// The OpenGL implementation named by the engine option "opengl": "angle" in any case is OpenGL ES,
// exactly "software" the software renderer, exactly "desktop" desktop OpenGL; anything else leaves
// the choice to Qt.
std::optional<Qt::ApplicationAttribute> openGlAttribute(const QString& value);
// Sets the attribute (before the application object exists, where Qt honours it); "software" also
// sets LIBGL_ALWAYS_SOFTWARE=1 so that Mesa renders in software as well.
void selectOpenGlMode(const QString& value);
// Passes the standard layout titles through the translator, so that translation files carry them.
void registerLayoutTitles();

} // namespace QHuxStartup

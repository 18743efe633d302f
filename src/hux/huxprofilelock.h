#pragma once

#include <QtCore/QString>

#include "app/qprofilelock.h"

// One running hux per profile (QProfileLock): a second start on a profile in use would load the
// settings the first holds and later write its own over the first's changes (and share its log,
// archive and ports). The lock is held for the whole run.
namespace huxprofilelock {

// The exit code of a start that found its profile in use.
constexpr int ProfileInUseExitCode = 4;

// A start that found its profile in use: the text on the error output and in a box on the screen,
// in the style the profile's GUI settings chose, which SIGINT and SIGTERM close as they close hux;
// returns ProfileInUseExitCode. Nothing of the profile is written. After huxsignals::install.
int refuse(const QProfileLock::Holder& holder, const QString& guiFolder, const QString& programFolder);

} // namespace huxprofilelock

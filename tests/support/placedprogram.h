#pragma once

#include <QtCore/QString>

// Puts a built program at `to`, in a test's own folder, for the tests of what the program reads
// beside itself. A hard link where both are on one file system: a copy of the sanitized hux is some
// 230 MB, and a failed road keeps its folder, so a run whose roads failed for want of disk filled it
// further. Elsewhere a copy that its owner may run. Only for programs the test never writes to: a
// link is the built file itself.
bool placeProgram(const QString& from, const QString& to);

#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QTime>

// What the program knows of its own build: one definition for the crash reports, the about box and
// the start lines.
// The version "major.minor.build.revision" (empty when the build has none).
QString buildFileVersion();
// The build's date, "yyyy_MM_dd".
QString buildDate();
// "64-bit" (or "32-bit").
QString buildArchitecture();
// The build's date and time of day.
QDate buildDay();
QTime buildTime();
// The architecture as it stands in crash file names: "x64" on x86-64.
QString buildArchitectureName();

#pragma once

#include <QtCore/QSettings>
#include <QtCore/QString>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QVariantHash>

#include <functional>

class IfSettings;

// Whether the settings files reached the disk, for the engine's groups and the GUI's files alike: a
// failed write (a full disk, a folder that cannot be written) logs one warning naming the file and
// why; a file stays quiet while it keeps failing, until a write to it succeeds again. The operator's
// notice hears each cause once, until no file fails for it, and later files of a cause it was told.
// What a failing file could not take stays pending in memory until a write of it succeeds.
class QSettingsWrites
{
public:
    // After a write of settings (sync). Qt keeps an object's first error for good: a fresh object
    // judges one that failed once, and writes what is still pending. Answers whether the file holds
    // what was written.
    static bool reportWrite(const QSettings& settings);
    // A file that cannot be written now (said before a change is lost).
    static void reportFailure(const QString& file);
    // Why a settings file cannot be written now, for the operator: its folder (or the file) is
    // read-only, its disk is full, or else that writing it failed.
    static QString whyNotWritten(const QString& file);
    // Writes what every object of a settings file holds now, and whether it reached the disk (else
    // *why says why).
    static bool syncFile(const QString& file, QString* why = nullptr);
    // The answer of a command whose change the settings group's file could not take, for what
    // was changed ("The camera"): "<what> cannot be saved: "<file>": <why>.".
    static QString refusal(const QString& what, const IfSettings* settings);
    // Removes the group's subgroup and answers whether its file took that; one it could not take
    // has its keys put back in memory as the file still holds them, lest a later write carry the
    // removal after all (deeper subgroups are not).
    static bool removeSubgroup(IfSettings* settings, const QString& name);
    // Sets the values in the group and answers whether its file took them; what it could not take
    // is set back as the file keeps it (a key it did not hold is removed again).
    static bool storeValues(IfSettings* settings, const QVariantHash& values);
    // The same, the values set in this order (a reader that keeps the order of its keys).
    static bool storeValuesInOrder(IfSettings* settings, const QList<QPair<QString, QVariant>>& values);
    // What the operator is told when settings cannot be saved (the GUI root shows it); both may be
    // called on any thread and must not show anything there and then. notice hears the first file
    // of a cause; further hears, for a cause told with told, the text that names every file failing
    // for it now (a bounded list). Null: nothing is told.
    static void setFailureNotice(std::function<void(const QString& text)> notice,
        std::function<void(const QString& told, const QString& text)> further = {});
    // Whether a file's last write failed (a command answers with why); the files that fail now, in
    // the order they failed.
    static bool isFailing(const QString& file);
    static QStringList failingFiles();
};

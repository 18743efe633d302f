#pragma once

#include "interfaces/settingsinterface.h"

#include <QtCore/QSettings>

#include <functional>

// A group of the local settings file, hux.ini of the GUI settings folder: a Qt INI file of this
// computer and user, never synchronised. Child groups are top-level sections (parent.child). The
// file holds the administrator digest and scrambled profile passwords, so it is kept 0600.
class QSettingsLocal : public QSettings, public LocalSettingsInterface
{
    Q_OBJECT

public:
    explicit QSettingsLocal(const QString& group = QString(), QObject* parent = nullptr);
    ~QSettingsLocal() override;

    // The process-wide file: folder + "/hux.ini"; the folder is made (0700) and the file made 0600.
    static void setDirectory(const QString& folder);
    static QString fileName();
    // After a write of settings (sync): a failed one (a full disk, a folder that cannot be written)
    // logs one warning naming the file and why; a file stays quiet while it keeps failing, until a
    // write to it succeeds again. The notice below hears each cause once, until no file fails for it.
    static void reportWrite(const QSettings& settings);
    // Why a settings file cannot be written now, for the operator: its folder (or the file) is
    // read-only, its disk is full, or else that writing it failed.
    static QString whyNotWritten(const QString& file);
    // What the operator is told when settings cannot be saved (the GUI root shows it); it may be
    // called on any thread and must not show anything there and then. Null: nothing is told.
    static void setFailureNotice(std::function<void(const QString& text)> notice);
    // Writes what every object of a settings file holds now, and whether it reached the disk (else
    // *why says why). A fresh object judges: Qt keeps an object's first error for good.
    static bool syncFile(const QString& file, QString* why = nullptr);

    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString& name) override;
    void setValue(const QString& key, const QVariant& value) override { QSettings::setValue(key, value); }
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) override
    {
        return QSettings::value(key, defaultValue);
    }
    void setValues(const QHash<QString, QVariant>& values) override;
    QHash<QString, QVariant> values() override;
    LocalSettingsInterface* subgroup(const QString& name) override;

private:
    bool m_hasGroup = false;
};

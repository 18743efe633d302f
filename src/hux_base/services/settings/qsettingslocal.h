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
    // The settings writes' report (QSettingsWrites), which the engine's groups share: a failed
    // write logs once naming the file and why, the notice hears each cause once.
    static void reportWrite(const QSettings& settings);
    static QString whyNotWritten(const QString& file);
    // What the operator is told of a cause's first file; the GUI root's notice hears further files
    // of a cause through QSettingsWrites. Null: nothing is told.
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

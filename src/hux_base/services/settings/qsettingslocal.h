#pragma once

#include "interfaces/settingsinterface.h"

#include <QtCore/QSettings>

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
    // logs one warning naming the file; a file stays quiet while it keeps failing, until a write
    // to it succeeds again.
    static void reportWrite(const QSettings& settings);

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

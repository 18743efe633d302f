#pragma once

#include "qarchivepluginbase.h"

#include <QtCore/QString>

class QArchiveStorageController;

// The engine plugin "Archive": the local archive of the workstation. Init registers the archive
// family, the device's two configuration items, the storage library binding and the record action;
// the archive thread "coreArchiveThread" runs from load to save, and the storage controller lives on
// it.
class QPluginArchive : public QArchivePluginBase
{
public:
    // libraryFolder: where the storage library is loaded from; the program's folder when empty.
    explicit QPluginArchive(const QString& device, const QString& libraryFolder = QString());

    QString name() const override { return QStringLiteral("Archive"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void started() override;
    IfArchiveStorage* storage() override;

    QArchiveStorageController* controller() const;
};

#pragma once

#include "qarchivepluginbase.h"

#include <QtCore/QString>

class QArchiveStorageControllerFile;

// The engine plugin "ArchiveFile" of the player: reads an archive folder the user picks at run time
// through the storage library. Init registers the archive family and loads the library; the archive
// thread "archiveFileThread" runs from load to save with the folder controller on it. It records
// nothing and keeps no settings.
class QPluginArchiveFile final : public QArchivePluginBase
{
public:
    // libraryFolder: where the storage library is loaded from; the program's folder when empty.
    explicit QPluginArchiveFile(const QString& device, const QString& libraryFolder = QString());

    QString name() const override { return QStringLiteral("ArchiveFile"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void started() override;
    IfArchiveStorage* storage() override;

    QArchiveStorageControllerFile* controller() const;
};

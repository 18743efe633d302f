#pragma once

#include "core_utils/interfaces/ifarchive.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

class IfApp;
class QCoreArchiveReader;

// The engine's archive service: a fixed list of readers made at construction. The engine root makes it
// with ReaderCount readers and names them with setReaderName.
class QCoreArchive : public IfArchive
{
public:
    static constexpr int RemoteReader = 0;
    static constexpr int LocalReader = 1;
    static constexpr int ReaderCount = 2;

    QCoreArchive(IfApp* app, int readerCount);
    ~QCoreArchive() override;
    QCoreArchive(const QCoreArchive&) = delete;
    QCoreArchive& operator=(const QCoreArchive&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    int readerCount() const override;
    IfArchiveReader* reader(int index) override;

    // Ignored for an index out of range.
    void setReaderName(int index, const QString& name);
    QCoreArchiveReader* coreReader(int index) const;

private:
    std::vector<std::unique_ptr<QCoreArchiveReader>> m_readers;
};

#include "archive/qcorearchive.h"

#include "archive/qcorearchivereader.h"

#include <algorithm>

namespace {
// A bound on a count that comes from the caller, far above what any program asks for.
constexpr int MaxReaders = 64;
}

QCoreArchive::QCoreArchive(IfApp* app, int readerCount)
{
    const int count = std::clamp(readerCount, 0, MaxReaders);
    for (int i = 0; i < count; ++i)
        m_readers.emplace_back(new QCoreArchiveReader(app));
}

QCoreArchive::~QCoreArchive() = default;

bool QCoreArchive::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchive, IfUnknownInterface>(this, iid, out);
}

int QCoreArchive::readerCount() const { return int(m_readers.size()); }

IfArchiveReader* QCoreArchive::reader(int index) { return coreReader(index); }

QCoreArchiveReader* QCoreArchive::coreReader(int index) const
{
    if (index < 0 || index >= int(m_readers.size()))
        return nullptr;
    return m_readers[size_t(index)].get();
}

void QCoreArchive::setReaderName(int index, const QString& name)
{
    if (QCoreArchiveReader* r = coreReader(index))
        r->setName(name);
}

#pragma once

#include <strongbox/sbhost.h>

#include <QtCore/QString>

class IfArchiveStorageObserver;

// Progress of a library operation as texts to the storage observer ("<prefix> 25%" or "<prefix> 7
// items processed."); the observer's answer continues or cancels. Not counted; owned by the storage
// or builder adapter while an operation is open.
class CProgressCallbackWrapper final : public IProgressCallback
{
public:
    CProgressCallbackWrapper(IfArchiveStorageObserver* observer, const QString& prefix);

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    int32_t Progress(int32_t context, int64_t current, int64_t minimum, int64_t maximum) noexcept override;

    static QString text(const QString& prefix, int64_t current, int64_t minimum, int64_t maximum);

private:
    IfArchiveStorageObserver* const m_observer;
    const QString m_prefix;
};

#pragma once

#include <strongbox/sbhost.h>

class IfAppLog;

// The engine log as the library writes to it: 8-bit Latin-1 texts, null meaning empty; the level
// is not used. Not counted; owned by the storage factory.
class CAppLogWrapper final : public IAppLog
{
public:
    explicit CAppLogWrapper(IfAppLog* log);

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    // An information line (text, source, detail as category); 0 without a log.
    int32_t Write(int32_t level, const char* text, const char* source, const char* detail) noexcept override;
    int32_t Event(int32_t kind, const char16_t* text, int32_t severity, const char* source, int32_t a, int32_t b,
        int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) noexcept override;

    // The engine side's own warnings, in the same argument shape.
    void warning(int32_t level, const char* text, const char* source, const char* detail);

    IfAppLog* engineLog() const { return m_log; }

private:
    IfAppLog* const m_log;
};

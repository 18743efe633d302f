#pragma once

#include <string>

#include "cobject.h"

namespace strongbox {

// Lets a library operation fill or read a caller's wide string through an interface.
class CWrapStringW : public TObject<IStringW> {
public:
    explicit CWrapStringW(std::u16string* target) : m_target(target) {}
    int32_t SetBytes(const void* data, int32_t byteCount) noexcept override;
    void Set(const char16_t* text) noexcept override;
    const char16_t* Get() noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

private:
    std::u16string* m_target;
};

} // namespace strongbox

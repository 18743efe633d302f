#include "cwrapstringw.h"

#include <cstring>

namespace strongbox {

int32_t CWrapStringW::SetBytes(const void* data, int32_t byteCount) noexcept
{
    if (!data || byteCount < 0)
        return 0;
    try {
        std::u16string s(size_t(byteCount / 2), u'\0');
        if (!s.empty())
            std::memcpy(&s[0], data, s.size() * 2);
        *m_target = std::move(s);
    } catch (...) {
        return 0;
    }
    return 1;
}

void CWrapStringW::Set(const char16_t* text) noexcept
{
    try {
        *m_target = text ? std::u16string(text) : std::u16string();
    } catch (...) {
    }
}

const char16_t* CWrapStringW::Get() noexcept { return m_target->c_str(); }

HRESULT CWrapStringW::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IStringW*>(this), iid, out, {IID_IUnknown, IID_IStringW});
}

} // namespace strongbox

#include "channel/cmask.h"

#include <string>

#include "base/cwrapstringw.h"

namespace strongbox {

template <class Lock>
int32_t CMask<Lock>::GetSize() noexcept
{
    std::lock_guard<Lock> g(m_lock);
    return m_size;
}

template <class Lock>
int32_t CMask<Lock>::GetBit(int32_t i) noexcept
{
    std::lock_guard<Lock> g(m_lock);
    if (i < 0 || i >= m_size)
        return 0;
    return (m_words[i / 32] >> (i % 32)) & 1u;
}

template <class Lock>
int32_t CMask<Lock>::GetWordCount() noexcept
{
    std::lock_guard<Lock> g(m_lock);
    return wordCount();
}

template <class Lock>
uint32_t CMask<Lock>::GetWord(int32_t i) noexcept
{
    std::lock_guard<Lock> g(m_lock);
    return i >= 0 && i < wordCount() ? m_words[i] : 0;
}

template <class Lock>
int32_t CMask<Lock>::IsEqual(IMaskRO* other) noexcept
{
    if (!other)
        return 0;
    // The other's state is read first, so that two masks compared both ways never wait on each other.
    int32_t size = other->GetSize();
    uint32_t words[Words] = {};
    int32_t n = (size + 31) / 32;
    for (int32_t i = 0; i < n && i < Words; ++i)
        words[i] = other->GetWord(i);
    std::lock_guard<Lock> g(m_lock);
    if (size != m_size)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t keep = (i == n - 1 && m_size % 32) ? (1u << (m_size % 32)) - 1 : 0xFFFFFFFFu;
        if ((words[i] & keep) != m_words[i])
            return 0;
    }
    return 1;
}

template <class Lock>
void CMask<Lock>::GetWords(uint32_t* words, int32_t count) noexcept
{
    if (!words)
        return;
    std::lock_guard<Lock> g(m_lock);
    for (int32_t i = 0; i < count; ++i)
        words[i] = i < wordCount() ? m_words[i] : 0;
}

template <class Lock>
std::u16string CMask<Lock>::Text()
{
    std::lock_guard<Lock> g(m_lock);
    std::u16string text;
    text.reserve(size_t(m_size));
    for (int32_t i = m_size - 1; i >= 0; --i)
        text.push_back(((m_words[i / 32] >> (i % 32)) & 1u) ? u'1' : u'0');
    return text;
}

template <class Lock>
void CMask<Lock>::ToString(IStringW* text) noexcept
{
    if (!text)
        return;
    try {
        std::u16string t = Text();
        text->Set(t.c_str());
    } catch (...) {
    }
}

template <class Lock>
void CMask<Lock>::Clear() noexcept
{
    std::lock_guard<Lock> g(m_lock);
    for (uint32_t& w : m_words)
        w = 0;
}

template <class Lock>
void CMask<Lock>::Assign(IMaskRO* other) noexcept
{
    if (!other)
        return;
    int32_t size = other->GetSize();
    uint32_t words[Words] = {};
    other->GetWords(words, Words);
    std::lock_guard<Lock> g(m_lock);
    m_size = size < 0 ? 0 : (size > MaxBits ? MaxBits : size);
    for (int32_t i = 0; i < Words; ++i)
        m_words[i] = words[i];
    trim();
}

template <class Lock>
HRESULT CMask<Lock>::SetSize(int32_t bits) noexcept
{
    if (bits > MaxBits || bits < 0)
        return E_FAIL;
    std::lock_guard<Lock> g(m_lock);
    m_size = bits;
    // Bits beyond the old size were cleared when it was set, so a grown mask starts with 0 there.
    trim();
    return S_OK;
}

template <class Lock>
void CMask<Lock>::SetBit(int32_t i, int32_t value) noexcept
{
    std::lock_guard<Lock> g(m_lock);
    if (i < 0 || i >= m_size)
        return;
    if (value)
        m_words[i / 32] |= 1u << (i % 32);
    else
        m_words[i / 32] &= ~(1u << (i % 32));
}

template <class Lock>
void CMask<Lock>::SetWords(const uint32_t* words, int32_t count) noexcept
{
    if (!words)
        return;
    std::lock_guard<Lock> g(m_lock);
    for (int32_t i = 0; i < count && i < wordCount(); ++i)
        m_words[i] = words[i];
    trim();
}

template <class Lock>
void CMask<Lock>::Invert() noexcept
{
    std::lock_guard<Lock> g(m_lock);
    for (uint32_t& w : m_words)
        w = ~w;
    trim();
}

template <class Lock>
void CMask<Lock>::combine(IMaskRO* other, int op)
{
    if (!other)
        return;
    uint32_t words[Words] = {};
    other->GetWords(words, Words);
    std::lock_guard<Lock> g(m_lock);
    for (int32_t i = 0; i < wordCount(); ++i) {
        if (op == 0)
            m_words[i] |= words[i];
        else if (op == 1)
            m_words[i] &= words[i];
        else
            m_words[i] ^= words[i];
    }
    trim();
}

template <class Lock>
void CMask<Lock>::FromString(const char16_t* text) noexcept
{
    std::lock_guard<Lock> g(m_lock);
    for (uint32_t& w : m_words)
        w = 0;
    if (!text) {
        return;
    }
    size_t length = std::char_traits<char16_t>::length(text);
    // Only the last 127 characters fit: they are the lowest bits.
    const char16_t* t = length > size_t(MaxBits) ? text + (length - size_t(MaxBits)) : text;
    m_size = int32_t(length > size_t(MaxBits) ? size_t(MaxBits) : length);
    for (int32_t i = 0; i < m_size; ++i)
        if (t[i] != u'0') {
            int32_t bit = m_size - 1 - i;
            m_words[bit / 32] |= 1u << (bit % 32);
        }
}

template <class Lock>
HRESULT CMask<Lock>::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IMaskRW*>(this), iid, out, {IID_IUnknown, IID_IMaskRW, IID_IMaskRO});
}

template <class Lock>
void CMask<Lock>::trim()
{
    for (int32_t i = 0; i < Words; ++i) {
        int32_t low = i * 32;
        if (m_size <= low)
            m_words[i] = 0;
        else if (m_size < low + 32)
            m_words[i] &= (1u << (m_size - low)) - 1;
    }
}

template class CMask<CMaskNormCS>;

} // namespace strongbox

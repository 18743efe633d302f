#pragma once

// The linked-channel mask: up to 127 bits in four words, every operation under the mask's own
// lock. Bits at and above the size are always 0 inside the words in use.

#include <mutex>

#include "base/cobject.h"

namespace strongbox {

// A recursive lock, so that a mask may be given itself as the other operand.
struct CMaskNormCS {
    void lock() { m.lock(); }
    void unlock() { m.unlock(); }
    std::recursive_mutex m;
};

template <class Lock>
class CMask : public TObject<IMaskRW> {
public:
    static constexpr int32_t MaxBits = 127;
    static constexpr int32_t Words = 4;

    int32_t GetSize() noexcept override;
    int32_t GetBit(int32_t i) noexcept override;
    int32_t GetWordCount() noexcept override;
    uint32_t GetWord(int32_t i) noexcept override;
    int32_t IsEqual(IMaskRO* other) noexcept override;
    void GetWords(uint32_t* words, int32_t count) noexcept override;
    void ToString(IStringW* text) noexcept override;
    void Clear() noexcept override;
    void Assign(IMaskRO* other) noexcept override;
    HRESULT SetSize(int32_t bits) noexcept override;
    void SetBit(int32_t i, int32_t value) noexcept override;
    void SetWords(const uint32_t* words, int32_t count) noexcept override;
    void Invert() noexcept override;
    void Or(IMaskRO* other) noexcept override { combine(other, 0); }
    void And(IMaskRO* other) noexcept override { combine(other, 1); }
    void Xor(IMaskRO* other) noexcept override { combine(other, 2); }
    void FromString(const char16_t* text) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    std::u16string Text();

private:
    int32_t wordCount() const { return (m_size + 31) / 32; }
    void trim();
    void combine(IMaskRO* other, int op);

    Lock m_lock;
    int32_t m_size = 32;
    uint32_t m_words[Words] = {0, 0, 0, 0};
};

using CMaskNorm = CMask<CMaskNormCS>;
extern template class CMask<CMaskNormCS>;

} // namespace strongbox

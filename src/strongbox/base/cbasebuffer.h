#pragma once

#include <cstdint>

// A growable byte buffer: size, owned data, capacity.
class CBaseBuffer {
public:
    CBaseBuffer() = default;
    CBaseBuffer(const CBaseBuffer&) = delete;
    CBaseBuffer& operator=(const CBaseBuffer&) = delete;
    virtual ~CBaseBuffer();

    // Grows (zero-filled) when forced or beyond the capacity; otherwise only the size changes and
    // bytes past the old size keep what they held.
    void SetSize(uint32_t n, bool force = false);
    void Reserve(uint32_t n);
    void Assign(const void* bytes, uint32_t n);

    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }

private:
    uint32_t m_size = 0;
    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
};

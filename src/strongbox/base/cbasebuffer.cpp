#include "cbasebuffer.h"

#include <algorithm>
#include <cstring>

CBaseBuffer::~CBaseBuffer() { delete[] m_data; }

void CBaseBuffer::SetSize(uint32_t n, bool force)
{
    if (n == m_size)
        return;
    if (force || m_capacity < n) {
        uint8_t* fresh = new uint8_t[n ? n : 1];
        uint32_t keep = std::min(m_size, n);
        if (keep)
            std::memcpy(fresh, m_data, keep);
        std::memset(fresh + keep, 0, n - keep);
        delete[] m_data;
        m_data = fresh;
        m_capacity = n;
    }
    m_size = n;
}

void CBaseBuffer::Reserve(uint32_t n)
{
    if (m_capacity >= n)
        return;
    uint8_t* fresh = new uint8_t[n];
    if (m_size)
        std::memcpy(fresh, m_data, m_size);
    delete[] m_data;
    m_data = fresh;
    m_capacity = n;
}

void CBaseBuffer::Assign(const void* bytes, uint32_t n)
{
    Reserve(n);
    m_size = n;
    if (bytes && n)
        std::memcpy(m_data, bytes, n);
}

#include "qlendablebuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// The bytes start on a 16-byte boundary after the header.
constexpr size_t HeaderRoom = (sizeof(QArrayData) + 15) & ~size_t(15);

thread_local QLendableBuffer* t_current = nullptr;

} // namespace

QLendableBuffer::QLendableBuffer(size_t capacity)
{
    if (capacity == 0)
        return;
    void* memory = std::malloc(HeaderRoom + capacity);
    if (!memory)
        throw std::bad_alloc();
    m_block = new (memory) QArrayData;
    m_block->ref.atomic.storeRelaxed(1);
    m_block->size = 0;
    m_block->alloc = 0;
    m_block->capacityReserved = 0;
    m_block->offset = qptrdiff(HeaderRoom);
    m_bytes = static_cast<char*>(memory) + HeaderRoom;
    m_capacity = capacity;
}

QLendableBuffer::~QLendableBuffer()
{
    release();
}

QLendableBuffer::QLendableBuffer(QLendableBuffer&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr))
    , m_bytes(std::exchange(other.m_bytes, nullptr))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_lent(std::exchange(other.m_lent, false))
{
}

QLendableBuffer& QLendableBuffer::operator=(QLendableBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_block = std::exchange(other.m_block, nullptr);
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_lent = std::exchange(other.m_lent, false);
    }
    return *this;
}

void QLendableBuffer::release()
{
    // The same test and the same free() as the array's own destructor.
    if (m_block && !m_block->ref.deref())
        std::free(m_block);
    m_block = nullptr;
    m_bytes = nullptr;
    m_capacity = 0;
    m_lent = false;
}

QByteArray QLendableBuffer::lend(const char* at, int size)
{
    if (!m_block || m_lent || size < MinLend || 2 * size_t(size) < m_capacity)
        return QByteArray();
    // Compared as addresses: a pointer into another object says nothing about this block.
    const auto begin = reinterpret_cast<std::uintptr_t>(m_bytes);
    const auto first = reinterpret_cast<std::uintptr_t>(at);
    if (first < begin || first - begin > m_capacity || m_capacity - (first - begin) < size_t(size))
        return QByteArray();
    m_block->size = size;
    m_block->offset = qptrdiff(HeaderRoom + (first - begin));
    m_block->ref.ref();
    m_lent = true;
    QByteArrayDataPtr shared = { static_cast<QByteArrayData*>(m_block) };
    return QByteArray(shared);
}

QLendableBuffer::Scope::Scope(QLendableBuffer* buffer)
    : m_previous(t_current)
{
    t_current = buffer;
}

QLendableBuffer::Scope::~Scope()
{
    t_current = m_previous;
}

QLendableBuffer* QLendableBuffer::current()
{
    return t_current;
}

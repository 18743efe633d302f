#pragma once

#include <QtCore/QByteArray>

#include <cstddef>

// A read buffer whose bytes can pass to one decoded byte array without a copy. The block starts with
// the header Qt keeps in front of an array's bytes; a lent slice becomes an array over that header
// whose bytes lie further in the block. Qt treats such an array as raw data (every change copies
// first, nothing writes into the block) and frees the block, as any array's, with free() on the
// header: whichever lets go last, the buffer or the array, frees it.
class QLendableBuffer
{
public:
    // Smaller arrays are copied: lending pins the whole block.
    static constexpr int MinLend = 16384;

    QLendableBuffer() = default;
    // Uninitialised bytes; throws std::bad_alloc as new would.
    explicit QLendableBuffer(size_t capacity);
    ~QLendableBuffer();
    QLendableBuffer(QLendableBuffer&& other) noexcept;
    QLendableBuffer& operator=(QLendableBuffer&& other) noexcept;
    QLendableBuffer(const QLendableBuffer&) = delete;
    QLendableBuffer& operator=(const QLendableBuffer&) = delete;

    char* data() const { return m_bytes; }
    size_t capacity() const { return m_capacity; }
    // Once lent, the block's bytes must not change: the owner moves on to a new buffer.
    bool isLent() const { return m_lent; }

    // [at, at + size) as an array that shares the block. Null when the slice is not inside the block,
    // the block was lent already, or the slice is less than half of it (it would pin more memory
    // than it saves) or smaller than MinLend.
    QByteArray lend(const char* at, int size);

    // While a scope lives, byte arrays read on its thread may be lent from its buffer.
    class Scope
    {
    public:
        explicit Scope(QLendableBuffer* buffer);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QLendableBuffer* m_previous;
    };
    static QLendableBuffer* current();

private:
    void release();

    QArrayData* m_block = nullptr;
    char* m_bytes = nullptr;
    size_t m_capacity = 0;
    bool m_lent = false;
};

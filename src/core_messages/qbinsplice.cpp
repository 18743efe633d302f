#include "qbinsplice.h"

#include <cstdint>

namespace {

thread_local QBinSplices* t_current = nullptr;

} // namespace

bool QBinSplices::take(char* at, const QByteArray& bytes)
{
    const int size = bytes.size();
    if (size < MinSplice)
        return false;
    // Only an array with its own block: a raw-data array (fromRawData, or one lent by a read
    // buffer) has no capacity, and the bytes of the first kind belong to someone who may change them.
    const QByteArrayData* data = const_cast<QByteArray&>(bytes).data_ptr();
    if (data->alloc == 0 || data->ref.isStatic())
        return false;
    const auto first = reinterpret_cast<std::uintptr_t>(at);
    const auto begin = reinterpret_cast<std::uintptr_t>(m_begin);
    const auto end = reinterpret_cast<std::uintptr_t>(m_end);
    if (first < begin || first > end || end - first < std::uintptr_t(size))
        return false;
    m_taken.push_back({ at, bytes });
    return true;
}

QBinSplices::Scope::Scope(QBinSplices* splices)
    : m_previous(t_current)
{
    t_current = splices;
}

QBinSplices::Scope::~Scope()
{
    t_current = m_previous;
}

QBinSplices* QBinSplices::current()
{
    return t_current;
}

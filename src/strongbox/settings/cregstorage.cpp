#include "cregstorage.h"

#include <cstring>

#include "base/cbasebuffer.h"
#include "modulesettings.h"
#include "text.h"

namespace strongbox {

namespace {
// Ten fixed constants of the guarded-value scrambling; writer and reader share them.
const int8_t kScramble[10] = {37, -91, 113, -7, 59, -128, 17, 101, -53, 83};

std::string flattenText(std::string s)
{
    // Names and strings stay one line each in every store this library writes.
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return s;
}
} // namespace

uint32_t crc32Mpeg2(const uint8_t* data, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void scrambleGuarded(uint8_t* data, size_t n)
{
    const int64_t len = int64_t(n);
    for (size_t i = 0; i < n; ++i) {
        const int64_t k = int64_t(i);
        uint64_t v = uint64_t(k) * uint64_t(k * kScramble[i % 10] * len - 1);
        data[i] ^= uint8_t(v & 0xFF);
    }
}

CRegStorage::CRegStorage(const std::string& subkey) : m_baseKey(registryBaseKey()), m_subkey(subkey)
{
    openKey();
}

CRegStorage::~CRegStorage() = default;

bool CRegStorage::openKey()
{
    // Every key lies under the current user's root; the store has no other hive.
    m_fullKey = m_subkey.empty() ? m_baseKey : m_baseKey + "\\" + m_subkey;
    return m_store.open(m_fullKey);
}

HRESULT CRegStorage::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (m_base.m_outer && m_base.m_delegate)
        return m_base.m_outer->QueryInterface(iid, out);
    return _QueryInterface(iid, out);
}

uint32_t CRegStorage::AddRef() noexcept { return baseAddRef(m_base); }

uint32_t CRegStorage::Release() noexcept
{
    bool end = false;
    IReleaseHook* hook = m_base.m_hook;
    uint32_t n = baseRelease(m_base, end);
    if (end) {
        if (hook)
            hook->FinalRelease(static_cast<IStorageRead*>(this));
        else
            delete this;
    }
    return n;
}

HRESULT CRegStorage::_QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStorageRead)
        *out = static_cast<IStorageRead*>(this);
    else if (iid == IID_IStorageWrite)
        *out = static_cast<IStorageWrite*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

int32_t CRegStorage::SetSubkey(const char16_t* subkey) noexcept
{
    try {
        m_subkey = archiveos::utf16ToUtf8(subkey);
        openKey();
    } catch (...) {
    }
    return 1;
}

bool CRegStorage::readRaw(const char* name, CFileStore::Value& v)
{
    try {
        return name && m_store.isOpen() && m_store.get(name, v);
    } catch (...) {
        return false;
    }
}

int32_t CRegStorage::write(const char* name, uint32_t type, const void* data, size_t n)
{
    if (!name || !m_store.isOpen())
        return 0;
    try {
        std::string bytes(static_cast<const char*>(data), n);
        return m_store.set(flattenText(name), type, bytes) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t CRegStorage::readAtMost4(const char* name, uint32_t* value)
{
    CFileStore::Value v;
    if (!value || !readRaw(name, v) || v.data.size() > 4)
        return 0;
    uint32_t x = 0;
    std::memcpy(&x, v.data.data(), v.data.size());
    *value = x;
    return 1;
}

int32_t CRegStorage::readExact(const char* name, void* out, size_t n)
{
    CFileStore::Value v;
    if (!out || !readRaw(name, v) || v.data.size() != n)
        return 0;
    std::memcpy(out, v.data.data(), n);
    return 1;
}

int32_t CRegStorage::ReadDword(const char* name, uint32_t* value) noexcept { return readAtMost4(name, value); }
int32_t CRegStorage::ReadWord(const char* name, uint16_t* value) noexcept { return readExact(name, value, 2); }
int32_t CRegStorage::ReadInt(const char* name, int32_t* value) noexcept
{
    return readAtMost4(name, reinterpret_cast<uint32_t*>(value));
}
int32_t CRegStorage::ReadLong(const char* name, int32_t* value) noexcept
{
    return readAtMost4(name, reinterpret_cast<uint32_t*>(value));
}
int32_t CRegStorage::ReadULong(const char* name, uint32_t* value) noexcept { return readAtMost4(name, value); }
int32_t CRegStorage::ReadQword(const char* name, uint64_t* value) noexcept { return readExact(name, value, 8); }
int32_t CRegStorage::ReadDouble(const char* name, double* value) noexcept { return readExact(name, value, 8); }

int32_t CRegStorage::ReadBool(const char* name, int32_t* value) noexcept
{
    uint32_t x = 0;
    if (!value || !readAtMost4(name, &x))
        return 0;
    *value = x ? 1 : 0;
    return 1;
}

int32_t CRegStorage::ReadSysString(const char* name, char16_t** value) noexcept
{
    CFileStore::Value v;
    if (!value || !readRaw(name, v) || v.type != RegString)
        return 0;
    try {
        std::string text = v.data.substr(0, v.data.find('\0'));
        std::u16string wide = archiveos::utf8ToUtf16(text);
        *value = sbSysAllocStringLen(wide.data(), uint32_t(wide.size()));
    } catch (...) {
        return 0;
    }
    return *value ? 1 : 0;
}

int32_t CRegStorage::ReadStringW(const char* name, IStringW* value) noexcept
{
    char16_t* s = nullptr;
    if (!value || !ReadSysString(name, &s))
        return 0;
    value->Set(s);
    sbSysFreeString(s);
    return 1;
}

int32_t CRegStorage::ReadBytes(const char* name, void* buffer, uint32_t size, uint32_t* length) noexcept
{
    if (length)
        *length = 0;
    CFileStore::Value v;
    if (!buffer || !readRaw(name, v))
        return 0;
    if (length ? v.data.size() > size : v.data.size() != size)
        return 0;
    std::memcpy(buffer, v.data.data(), v.data.size());
    if (length)
        *length = uint32_t(v.data.size());
    return 1;
}

int32_t CRegStorage::ReadGuarded(const char* name, void* buffer, uint32_t size, uint32_t* length) noexcept
{
    CFileStore::Value v;
    if (!buffer || !readRaw(name, v) || v.data.size() > size_t(size) + 4 || v.data.size() <= 3)
        return 0;
    std::string bytes = v.data;
    auto* p = reinterpret_cast<uint8_t*>(&bytes[0]);
    const size_t n = bytes.size();
    scrambleGuarded(p, n);
    uint32_t stored = uint32_t(p[n - 4]) | (uint32_t(p[n - 3]) << 8) | (uint32_t(p[n - 2]) << 16) |
                      (uint32_t(p[n - 1]) << 24);
    if (crc32Mpeg2(p, n - 4) != stored)
        return 0;
    std::memcpy(buffer, p, n - 4);
    if (length)
        *length = uint32_t(n - 4);
    return 1;
}

int32_t CRegStorage::ReadBuffer(const char* name, CBaseBuffer* buffer) noexcept
{
    CFileStore::Value v;
    if (!buffer || !readRaw(name, v))
        return 0;
    try {
        buffer->SetSize(uint32_t(v.data.size()));
        if (!v.data.empty())
            std::memcpy(buffer->data(), v.data.data(), v.data.size());
        buffer->SetSize(uint32_t(v.data.size()));
    } catch (...) {
        return 0;
    }
    return 1;
}

int32_t CRegStorage::ReadStringA(const char* name, char* buffer, uint32_t size) noexcept
{
    CFileStore::Value v;
    if (!buffer || size == 0 || !readRaw(name, v) || v.type != RegString)
        return 0;
    std::string text = v.data.substr(0, v.data.find('\0'));
    const size_t limit = size < 4096 ? size : 4096;
    if (text.size() + 1 > limit)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

int32_t CRegStorage::WriteStringA(const char* name, const char* text) noexcept
{
    if (!text)
        return 0;
    try {
        std::string s = flattenText(text);
        return write(name, RegString, s.c_str(), s.size() + 1);
    } catch (...) {
        return 0;
    }
}

int32_t CRegStorage::WriteDword(const char* name, uint32_t value) noexcept { return write(name, RegDword, &value, 4); }
int32_t CRegStorage::WriteWord(const char* name, uint16_t value) noexcept { return write(name, RegBinary, &value, 2); }
int32_t CRegStorage::WriteInt(const char* name, int32_t value) noexcept { return write(name, RegDword, &value, 4); }
int32_t CRegStorage::WriteLong(const char* name, int32_t value) noexcept { return write(name, RegDword, &value, 4); }
int32_t CRegStorage::WriteULong(const char* name, uint32_t value) noexcept { return write(name, RegDword, &value, 4); }
int32_t CRegStorage::WriteQword(const char* name, uint64_t value) noexcept { return write(name, RegBinary, &value, 8); }
int32_t CRegStorage::WriteDouble(const char* name, double value) noexcept { return write(name, RegBinary, &value, 8); }

int32_t CRegStorage::WriteBool(const char* name, int32_t value) noexcept
{
    uint32_t v = value ? 1 : 0;
    return write(name, RegDword, &v, 4);
}

int32_t CRegStorage::WriteStringW(const char* name, IStringW* value) noexcept
{
    return value ? WriteWString(name, value->Get()) : 0;
}

int32_t CRegStorage::WriteWString(const char* name, const char16_t* text) noexcept
{
    if (!text)
        return 0;
    try {
        return WriteStringA(name, archiveos::utf16ToUtf8(text).c_str());
    } catch (...) {
        return 0;
    }
}

int32_t CRegStorage::WriteBytes(const char* name, const void* data, uint32_t length) noexcept
{
    if (!data && length)
        return 0;
    return write(name, RegBinary, data, length);
}

int32_t CRegStorage::WriteGuarded(const char* name, const void* data, uint32_t length) noexcept
{
    if (!data && length)
        return 0;
    try {
        std::string bytes(static_cast<const char*>(data), length);
        uint32_t crc = crc32Mpeg2(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes += char((crc >> (8 * i)) & 0xFF);
        scrambleGuarded(reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size());
        return write(name, RegBinary, bytes.data(), bytes.size());
    } catch (...) {
        return 0;
    }
}

int32_t CRegStorage::WriteBuffer(const char* name, CBaseBuffer* buffer) noexcept
{
    return buffer ? write(name, RegBinary, buffer->data(), buffer->size()) : 0;
}

int32_t CRegStorage::ValueName(uint32_t index, char* buffer, uint32_t size) noexcept
{
    if (!buffer || size == 0 || !m_store.isOpen())
        return 0;
    try {
        std::string name;
        if (!m_store.nameAt(index, name) || name.size() + 1 > size)
            return 0;
        std::memcpy(buffer, name.c_str(), name.size() + 1);
    } catch (...) {
        return 0;
    }
    return 1;
}

int32_t CRegStorage::DeleteValue(const char* name) noexcept
{
    try {
        return name && m_store.isOpen() && m_store.remove(name) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace strongbox

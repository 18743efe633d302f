#pragma once

// Registry storage of one key: IStorageRead first, IStorageWrite second, over the file store.

#include <string>

#include "base/cobject.h"
#include "cfilestore.h"

namespace strongbox {

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, most significant bit first, initial 0xFFFFFFFF, no
// reflection, no final exclusive-or).
uint32_t crc32Mpeg2(const uint8_t* data, size_t n);
// The scrambling of guarded values; applying it twice gives the bytes back.
void scrambleGuarded(uint8_t* data, size_t n);

class CRegStorage : public IStorageRead, public IStorageWrite {
public:
    // Opens the process-wide base key (+ "\" + subkey when not empty).
    explicit CRegStorage(const std::string& subkey = std::string());
    ~CRegStorage() override;

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override;
    uint32_t Release() noexcept override;
    int32_t SetSubkey(const char16_t* subkey) noexcept override;

    int32_t ReadDword(const char* name, uint32_t* value) noexcept override;
    int32_t ReadWord(const char* name, uint16_t* value) noexcept override;
    int32_t ReadInt(const char* name, int32_t* value) noexcept override;
    int32_t ReadLong(const char* name, int32_t* value) noexcept override;
    int32_t ReadULong(const char* name, uint32_t* value) noexcept override;
    int32_t ReadQword(const char* name, uint64_t* value) noexcept override;
    int32_t ReadDouble(const char* name, double* value) noexcept override;
    int32_t ReadBool(const char* name, int32_t* value) noexcept override;
    int32_t ReadStringW(const char* name, IStringW* value) noexcept override;
    int32_t ReadSysString(const char* name, char16_t** value) noexcept override;
    int32_t ReadBytes(const char* name, void* buffer, uint32_t size, uint32_t* length) noexcept override;
    int32_t ReadGuarded(const char* name, void* buffer, uint32_t size, uint32_t* length) noexcept override;
    int32_t ReadBuffer(const char* name, CBaseBuffer* buffer) noexcept override;
    int32_t ReadStringA(const char* name, char* buffer, uint32_t size) noexcept override;
    int32_t WriteStringA(const char* name, const char* text) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    int32_t WriteDword(const char* name, uint32_t value) noexcept override;
    int32_t WriteWord(const char* name, uint16_t value) noexcept override;
    int32_t WriteInt(const char* name, int32_t value) noexcept override;
    int32_t WriteLong(const char* name, int32_t value) noexcept override;
    int32_t WriteULong(const char* name, uint32_t value) noexcept override;
    int32_t WriteQword(const char* name, uint64_t value) noexcept override;
    int32_t WriteDouble(const char* name, double value) noexcept override;
    int32_t WriteBool(const char* name, int32_t value) noexcept override;
    int32_t WriteStringW(const char* name, IStringW* value) noexcept override;
    int32_t WriteWString(const char* name, const char16_t* text) noexcept override;
    int32_t WriteBytes(const char* name, const void* data, uint32_t length) noexcept override;
    int32_t WriteGuarded(const char* name, const void* data, uint32_t length) noexcept override;
    int32_t WriteBuffer(const char* name, CBaseBuffer* buffer) noexcept override;

    // Name of the index-th value of the open key (from 0) into a buffer of `size` bytes.
    int32_t ValueName(uint32_t index, char* buffer, uint32_t size) noexcept;
    int32_t DeleteValue(const char* name) noexcept;

    const std::string& fullKey() const { return m_fullKey; }
    bool isOpen() const { return m_store.isOpen(); }

    CObjectBase m_base;

private:
    bool openKey();
    bool readRaw(const char* name, CFileStore::Value& v);
    int32_t write(const char* name, uint32_t type, const void* data, size_t n);
    int32_t readAtMost4(const char* name, uint32_t* value);
    int32_t readExact(const char* name, void* out, size_t n);

    std::string m_baseKey;
    std::string m_subkey;
    std::string m_fullKey;
    CFileStore m_store;
};

} // namespace strongbox

#pragma once

// Library interfaces: module entry, factory, index, strings, frame queue, notifiers, registry
// storage and bookmarks. Slot order is declaration order; a virtual destructor stands where the
// interface has its deleting destructor.

#include <atomic>

#include "sbguids.h"
#include "sbhost.h"

#define SB_EXPORT __attribute__((visibility("default")))

struct IArchive {
    // One media file: the row of the index database.
    struct FILE_STRUCT {
        int64_t time;    // start time (file time, local), or a serial number below 1900-01-01 for free files
        int32_t folder;  // 0: in the data path folder; 1..99999: data/%05d
        int32_t channel; // -1 free preallocated file, -2 multi-channel file
        int32_t path;    // index of the data path in archive.vini
        int32_t flags;   // bit 0: protected
    };
};
static_assert(sizeof(IArchive::FILE_STRUCT) == 24, "FILE_STRUCT is 24 bytes");

namespace strongbox {
// Times below this (1900-01-01 00:00:00) are serial numbers of free preallocated files.
constexpr int64_t FirstRealTime = 94354848000000000LL;
constexpr int32_t ChannelFree = -1;
constexpr int32_t ChannelMulti = -2;
constexpr int32_t ChannelAll = -100;
} // namespace strongbox

// Called instead of destroying an object whose last reference went away (slot 0).
class IReleaseHook {
public:
    virtual void FinalRelease(IUnknown* object) noexcept = 0;

protected:
    ~IReleaseHook() = default;
};

// The five members every library object carries behind its interface pointers.
struct CObjectBase {
    std::atomic<int32_t> m_refs{0};
    IReleaseHook* m_hook = nullptr;
    IUnknown* m_outer = nullptr;
    int32_t m_owned = 0;
    int32_t m_delegate = 1;
};

class IArchiveFactory;
class IArchiveStorage;
class IArchiveRepair;
class IArchiveBuilder;
class IArchiveBackupSrc;
class IArchiveBackupDst;
class IArchiveBackupFiles;
class IArchiveInfo;
class CBaseBuffer;

class IDllBase : public IUnknown {
public:
    virtual int32_t Initialize() noexcept = 0;
    virtual void Deinitialize() noexcept = 0;
    virtual void* GetInterface(const GUID& iid) noexcept = 0;
    virtual const char16_t* Name() noexcept = 0;
    virtual ~IDllBase() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class IDllLogEx : public IUnknown {
public:
    virtual void SetLog(IAppLog* log) noexcept = 0;
};

class IArchiveFactory : public IUnknown {
public:
    enum ARCHIVE_OBJECT : int32_t {
        ArchiveStorage = 0,
        ArchiveRepair = 1,
        ArchiveBuilder = 2,
        ArchiveBackupSrcLocal = 3,
        ArchiveBackupDstLocal = 4,
        ArchiveBackupDstSplit = 5,
        ArchiveBackupFiles = 6,
        ArchiveInfo = 7,
    };
    virtual void* Create(ARCHIVE_OBJECT kind, IFrameAllocator* allocator) noexcept = 0;
    virtual ~IArchiveFactory() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// The archive factory; exported by name so that a host linked against the library can use it
// directly. Create members hand out one reference, or null for kinds whose objects this build
// does not make yet.
class SB_EXPORT CImplArchiveFactory : public IArchiveFactory {
public:
    CImplArchiveFactory() noexcept;
    CImplArchiveFactory(const CImplArchiveFactory& other) noexcept;
    CImplArchiveFactory& operator=(const CImplArchiveFactory& other) noexcept;
    ~CImplArchiveFactory() override;

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override;
    uint32_t Release() noexcept override;
    void* Create(ARCHIVE_OBJECT kind, IFrameAllocator* allocator) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    IArchiveStorage* CreateArchive(IFrameAllocator* allocator) noexcept;
    IArchiveRepair* CreateRepair(IFrameAllocator* allocator) noexcept;
    IArchiveBuilder* CreateBuilder(IFrameAllocator* allocator) noexcept;
    IArchiveBackupSrc* CreateBackupSrcLocal(IFrameAllocator* allocator) noexcept;
    IArchiveBackupDst* CreateBackupDstLocal(IFrameAllocator* allocator) noexcept;
    IArchiveBackupDst* CreateBackupDstSplit() noexcept;
    IArchiveBackupFiles* CreateBackupFiles() noexcept;
    IArchiveInfo* CreateInfo() noexcept;

    IUnknown* this_IUnknown() noexcept;
    operator IUnknown*() noexcept;

    CObjectBase m_base;
};

class IStringW : public IUnknown {
public:
    virtual int32_t SetBytes(const void* data, int32_t byteCount) noexcept = 0;
    virtual void Set(const char16_t* text) noexcept = 0;
    virtual const char16_t* Get() noexcept = 0;
    virtual ~IStringW() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class IFrameQueue : public IUnknown {
public:
    virtual int32_t Push(IFrame* frame) noexcept = 0;
    virtual IFrame* Pop() noexcept = 0;
    virtual ~IFrameQueue() = default;
};

// A subscriber of the callback registry: notify(first value, context, second value, third value).
class ICallback : public IUnknown {
public:
    virtual void Notify(int64_t first, uint64_t context, int64_t second, int64_t third) noexcept = 0;
};

// A subscriber of the extended registry.
class INotifySink : public IUnknown {
public:
    virtual void Notify(IUnknown* context, uint64_t cookie, int64_t first, int64_t second, int64_t third) noexcept = 0;
};

// A dispatcher delivers to a sink later (slot 4) and hears of a removed subscription (slot 5).
class INotifyDispatcher : public INotifySink {
public:
    virtual void DeliverLater(IUnknown* context, uint64_t cookie, int64_t first, int64_t second, int64_t third,
                              INotifySink* sink, int32_t one) noexcept = 0;
    virtual void SubscriptionEnded(IUnknown* context, uint64_t cookie, INotifySink* sink) noexcept = 0;
};

class INotifyMessage : public IUnknown {
public:
    virtual int32_t Register(uint64_t window, uint32_t message, uint64_t first, uint64_t second) noexcept = 0;
    virtual int32_t Unregister(uint64_t window, uint32_t message, uint64_t first, uint64_t second) noexcept = 0;
    virtual ~INotifyMessage() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class INotifyCallback : public IUnknown {
public:
    virtual int32_t Register(ICallback* callback, uint64_t context) noexcept = 0;
    virtual int32_t Unregister(ICallback* callback, uint64_t context) noexcept = 0;
    virtual ~INotifyCallback() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class INotifyCallbackEx : public IUnknown {
public:
    virtual int32_t Register(INotifySink* sink, IUnknown* context, uint64_t cookie) noexcept = 0;
    virtual int32_t RegisterEx(INotifySink* sink, IUnknown* context, uint64_t cookie, INotifyDispatcher* dispatcher,
                               int32_t notifyOnRemoval) noexcept = 0;
    virtual int32_t Unregister(INotifySink* sink, IUnknown* context, uint64_t cookie) noexcept = 0;
    virtual ~INotifyCallbackEx() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class INotify : public IUnknown {
public:
    virtual INotifyMessage* Messages() noexcept = 0;
    virtual INotifyCallback* Callbacks() noexcept = 0;
    virtual INotifyCallbackEx* CallbacksEx() noexcept = 0;
    virtual ~INotify() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Registry storage: reads and writes typed values of one key; nonzero on success.
class IStorageRead : public IUnknown {
public:
    virtual int32_t SetSubkey(const char16_t* subkey) noexcept = 0;
    virtual int32_t ReadDword(const char* name, uint32_t* value) noexcept = 0;
    virtual int32_t ReadWord(const char* name, uint16_t* value) noexcept = 0;
    virtual int32_t ReadInt(const char* name, int32_t* value) noexcept = 0;
    virtual int32_t ReadLong(const char* name, int32_t* value) noexcept = 0;
    virtual int32_t ReadULong(const char* name, uint32_t* value) noexcept = 0;
    virtual int32_t ReadQword(const char* name, uint64_t* value) noexcept = 0;
    virtual int32_t ReadDouble(const char* name, double* value) noexcept = 0;
    virtual int32_t ReadBool(const char* name, int32_t* value) noexcept = 0;
    virtual int32_t ReadStringW(const char* name, IStringW* value) noexcept = 0;
    virtual int32_t ReadSysString(const char* name, char16_t** value) noexcept = 0;
    virtual int32_t ReadBytes(const char* name, void* buffer, uint32_t size, uint32_t* length) noexcept = 0;
    virtual int32_t ReadGuarded(const char* name, void* buffer, uint32_t size, uint32_t* length) noexcept = 0;
    virtual int32_t ReadBuffer(const char* name, CBaseBuffer* buffer) noexcept = 0;
    virtual ~IStorageRead() = default;
    virtual int32_t ReadStringA(const char* name, char* buffer, uint32_t size) noexcept = 0;
    virtual int32_t WriteStringA(const char* name, const char* text) noexcept = 0;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class IStorageWrite : public IUnknown {
public:
    virtual int32_t SetSubkey(const char16_t* subkey) noexcept = 0;
    virtual int32_t WriteDword(const char* name, uint32_t value) noexcept = 0;
    virtual int32_t WriteWord(const char* name, uint16_t value) noexcept = 0;
    virtual int32_t WriteInt(const char* name, int32_t value) noexcept = 0;
    virtual int32_t WriteLong(const char* name, int32_t value) noexcept = 0;
    virtual int32_t WriteULong(const char* name, uint32_t value) noexcept = 0;
    virtual int32_t WriteQword(const char* name, uint64_t value) noexcept = 0;
    virtual int32_t WriteDouble(const char* name, double value) noexcept = 0;
    virtual int32_t WriteBool(const char* name, int32_t value) noexcept = 0;
    virtual int32_t WriteStringW(const char* name, IStringW* value) noexcept = 0;
    virtual int32_t WriteWString(const char* name, const char16_t* text) noexcept = 0;
    virtual int32_t WriteBytes(const char* name, const void* data, uint32_t length) noexcept = 0;
    virtual int32_t WriteGuarded(const char* name, const void* data, uint32_t length) noexcept = 0;
    virtual int32_t WriteBuffer(const char* name, CBaseBuffer* buffer) noexcept = 0;
};

class IArchiveLocationIndex : public IUnknown {
public:
    virtual int32_t CountFiles() noexcept = 0;
    virtual int32_t CountFreeFiles() noexcept = 0;
    virtual int32_t ChannelHasFiles(int32_t channel) noexcept = 0;
    virtual int32_t AddFiles(const IArchive::FILE_STRUCT* files, int32_t count, IArchive::FILE_STRUCT* out) noexcept = 0;
    virtual int32_t DeleteFiles(const IArchive::FILE_STRUCT* files, int32_t count,
                                IArchive::FILE_STRUCT* out) noexcept = 0;
    virtual int32_t SetFlags(const IArchive::FILE_STRUCT* files, int32_t count) noexcept = 0;
    virtual int32_t QueryForward(int32_t channel, int64_t time, int32_t limit, IArchive::FILE_STRUCT* out,
                                 int32_t take) noexcept = 0;
    virtual int32_t QueryBackward(int32_t channel, int64_t time, int32_t limit, IArchive::FILE_STRUCT* out,
                                  int32_t take) noexcept = 0;
    virtual void SetFullSync(int32_t on) noexcept = 0;
    virtual void SetFileName(const char* path) noexcept = 0;
    virtual void GetFileName(char* buffer) noexcept = 0; // 260 bytes
    virtual int32_t Open(int32_t readOnly, int32_t fast) noexcept = 0;
    virtual void Close() noexcept = 0;
    virtual int32_t Recreate(int32_t fast) noexcept = 0;
    virtual int32_t IsOpen() noexcept = 0;
    virtual int64_t LastWriteTime() noexcept = 0;
    virtual int32_t SetPathGuids(const GUID* guids, int32_t count) noexcept = 0;
    virtual int32_t GetPathGuids(GUID* guids, int32_t capacity) noexcept = 0;
    virtual int32_t AddPathGuid(const GUID& guid) noexcept = 0;
    virtual int32_t RemovePath(int32_t path) noexcept = 0;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class IArchiveEvBookmarks : public IUnknown {
public:
    virtual int32_t Count() noexcept = 0;
    virtual int64_t* GetRange(int64_t from, int64_t to, int32_t* count, int64_t* out) noexcept = 0;
    virtual int64_t At(int32_t index) noexcept = 0;
    virtual void Add(int64_t time, const char* text) noexcept = 0;
    virtual int32_t Remove(int64_t time) noexcept = 0;
    virtual int32_t GetText(int64_t time, char* buffer) noexcept = 0; // 127 bytes
    virtual int64_t Next(int64_t time) noexcept = 0;
    virtual int64_t Prev(int64_t time) noexcept = 0;
    virtual ~IArchiveEvBookmarks() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class IArchiveEvLog : public IUnknown {
public:
    virtual IArchiveEvBookmarks* Bookmarks() noexcept = 0;
    virtual ~IArchiveEvLog() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// A channel's timeline map: one flag byte per half second, read at any scale. Channel answers the
// channel object the reader belongs to (no reference added), null where there is none.
class IArchiveMapReader : public IUnknown {
public:
    virtual IUnknown* Channel() noexcept = 0;
    virtual int32_t ReadFine(int64_t time, uint8_t* buffer, int32_t count) noexcept = 0;
    virtual int32_t Read(int64_t from, int64_t to, uint8_t* buffer, int32_t count) noexcept = 0;
    virtual ~IArchiveMapReader() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
    // As Read, of the second pass of local times the clock repeated when it was put back, kept
    // apart from the day map (whose slots hold the first). 0: this reader keeps no second pass.
    virtual int32_t ReadLater(int64_t, int64_t, uint8_t*, int32_t) noexcept { return 0; }
    // A read since the last call passed over a media file changed a moment ago whose end may still
    // be written: a read once it has been left alone two seconds may mark less.
    virtual bool Settling() noexcept { return false; }
};

class IArchiveMapWriter : public IUnknown {
public:
    virtual void* Owner() noexcept = 0;
    virtual int32_t Write(int64_t time, const uint8_t* flags, int32_t count) noexcept = 0;
    virtual int32_t Clear(int64_t from, int64_t to) noexcept = 0;
    virtual ~IArchiveMapWriter() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// The data paths of a location (folder buffers hold 260 characters).
class IArchiveLocationPaths : public IUnknown {
public:
    virtual int32_t LocationFolder(char* buffer) noexcept = 0;
    virtual int32_t Count() noexcept = 0;
    virtual int64_t Size(int32_t index) noexcept = 0;
    virtual void Folder(int32_t index, char* buffer) noexcept = 0;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// The per-channel day-map writers of a location. MapsFolder hands out a system string the caller
// frees; MapWriter adds no reference.
class IArchiveLocationMaps : public IUnknown {
public:
    virtual char16_t* MapsFolder() noexcept = 0;
    virtual IArchiveMapWriter* MapWriter(int32_t channel) noexcept = 0;
    virtual ~IArchiveLocationMaps() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// One archive location; the getters add no reference.
class IArchiveLocation : public IUnknown {
public:
    virtual IArchiveLocationMaps* Maps() noexcept = 0;
    virtual IArchiveLocationPaths* Paths() noexcept = 0;
    virtual IArchiveLocationIndex* Index() noexcept = 0;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Administration of a location: data paths, their sizes and the location-wide settings.
class IArchiveBuilder : public IUnknown {
public:
    virtual int32_t SetProgress(IProgressCallback* progress) noexcept = 0;
    virtual int32_t Open(const char* folder, int32_t create, IAppLog* log) noexcept = 0;
    virtual int32_t Close() noexcept = 0;
    virtual int32_t IsOpen() noexcept = 0;
    virtual void SetType(int32_t type) noexcept = 0;
    virtual int32_t GetType() noexcept = 0;
    virtual void SetDays(int32_t days) noexcept = 0;
    virtual int32_t GetDays() noexcept = 0;
    virtual void SetPreallocated(int32_t on) noexcept = 0;
    virtual int32_t GetPreallocated() noexcept = 0;
    virtual int32_t AddPath(const char* path) noexcept = 0;
    virtual int32_t DeletePath(const char* path) noexcept = 0;
    virtual int32_t SetPathSize(const char* path, int64_t sizeMb, int32_t quick) noexcept = 0;
    virtual int32_t GetPathSizeInfo(const char* path, int64_t sizeMb, int64_t* total, int64_t* toDelete) noexcept = 0;
    virtual IArchiveLocationPaths* Paths() noexcept = 0;
    virtual IArchiveFactory* Factory() noexcept = 0;
    virtual ~IArchiveBuilder() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Recording of one channel: frames are queued without waiting for the disk. Close(0) closes the
// current segment, Close(1) the current file.
class IArchiveWriter : public IUnknown {
public:
    virtual IUnknown* Channel() noexcept = 0;
    virtual int32_t Write(IFrame* frame) noexcept = 0;
    virtual int32_t Close(int32_t what) noexcept = 0;
    virtual ~IArchiveWriter() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// A byte buffer handed in by a caller: its length is set first, then its bytes are filled.
class IArchiveByteBuffer {
public:
    virtual ~IArchiveByteBuffer() = default;
    virtual int32_t SetLength(int32_t length) noexcept = 0;
    virtual uint8_t* Bytes() noexcept = 0;
};

// Playback of one recorded channel in time order across its media files.
class IArchiveReader : public IUnknown {
public:
    virtual IUnknown* Channel() noexcept = 0;
    virtual int32_t Seek(int64_t time) noexcept = 0;
    virtual int32_t SetDirection(int32_t direction) noexcept = 0;
    virtual int32_t ReadFrame(IFrame** out) noexcept = 0;
    virtual int32_t ReadRaw(int64_t* time, IArchiveByteBuffer* payload, int32_t* kind,
                            IArchiveByteBuffer* extra) noexcept = 0;
    virtual ~IArchiveReader() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Timelines of 32 consecutive channels as bit masks: A any recording, B alarm, C alternate or
// marked recording; bit i stands for channel first + i. ReadMasks only ORs into the arrays.
class IArchiveReaderMap : public IUnknown {
public:
    virtual IUnknown* Storage() noexcept = 0;
    virtual int32_t ReadMasks(int32_t count, int64_t from, int64_t to, int32_t* a, int32_t* b, int32_t* c) noexcept = 0;
    virtual ~IArchiveReaderMap() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Whether the recording thread's last frame write succeeded (1) or failed (0).
class IArchiveRecord : public IUnknown {
public:
    virtual int32_t GetWriteState() noexcept = 0;
    virtual ~IArchiveRecord() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
    // What the index owes while recording goes on: 0 nothing; 1 file changes are held until it can
    // be written (its disk full); 2 it missed file changes of an earlier run and waits for room on
    // its disk to be repaired. Last in the table: hosts built before it call nothing new.
    virtual int32_t GetIndexState() noexcept = 0;
};

// A bit mask of up to 127 bits (channels linked to a channel). Bit i lives in word i / 32.
class IMaskRO : public IUnknown {
public:
    virtual int32_t GetSize() noexcept = 0;
    virtual int32_t GetBit(int32_t i) noexcept = 0;
    virtual int32_t GetWordCount() noexcept = 0;
    virtual uint32_t GetWord(int32_t i) noexcept = 0;
    virtual int32_t IsEqual(IMaskRO* other) noexcept = 0;
    virtual void GetWords(uint32_t* words, int32_t count) noexcept = 0;
    virtual void ToString(IStringW* text) noexcept = 0;
};

class IMaskRW : public IMaskRO {
public:
    virtual void Clear() noexcept = 0;
    virtual void Assign(IMaskRO* other) noexcept = 0;
    virtual HRESULT SetSize(int32_t bits) noexcept = 0;
    virtual void SetBit(int32_t i, int32_t value) noexcept = 0;
    virtual void SetWords(const uint32_t* words, int32_t count) noexcept = 0;
    virtual void Invert() noexcept = 0;
    virtual void Or(IMaskRO* other) noexcept = 0;
    virtual void And(IMaskRO* other) noexcept = 0;
    virtual void Xor(IMaskRO* other) noexcept = 0;
    virtual void FromString(const char16_t* text) noexcept = 0;
    virtual ~IMaskRW() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Everything per channel: writer, readers, map objects, name, parameters and linked channels.
// Getters add no reference; the create members hand out one.
class IArchiveChannel : public IUnknown {
public:
    virtual IArchiveLocation* Location() noexcept = 0;
    virtual void SetName(const char16_t* name) noexcept = 0;
    virtual void GetName(IStringW* name) noexcept = 0;
    virtual void SetParam(const char* key, const char16_t* value) noexcept = 0;
    virtual void GetParam(const char* key, IStringW* value) noexcept = 0;
    virtual int32_t Number() noexcept = 0;
    virtual int32_t IsEmpty() noexcept = 0;
    virtual IArchiveWriter* Writer() noexcept = 0;
    virtual IArchiveMapWriter* MapWriter() noexcept = 0;
    virtual int32_t CreateReader(IArchiveReader** out, int32_t merging) noexcept = 0;
    virtual int32_t CreateMapReader(IArchiveMapReader** out, int32_t merging) noexcept = 0;
    virtual void SetLinkedChannels(IMaskRO* mask) noexcept = 0;
    virtual IMaskRW* LinkedChannels() noexcept = 0;
    virtual ~IArchiveChannel() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Checks an archive's index against its media files, rebuilds the index and the day maps, and moves
// preallocated files into numbered folders and back. Statuses are the library's codes.
class IArchiveRepair : public IUnknown {
public:
    virtual int32_t Open(const char* folder, int32_t driveFixup, IAppLog* log) noexcept = 0;
    virtual int32_t OpenData(const char* folder, const char* dataFolder, IAppLog* log) noexcept = 0;
    virtual int32_t Close() noexcept = 0;
    virtual int32_t IsOpen() noexcept = 0;
    // 0 when the index can be used unchanged, 1 when it must be rebuilt.
    virtual int32_t CheckIndex(int32_t readOnly) noexcept = 0;
    virtual int32_t RebuildIndex(IProgressCallback* progress) noexcept = 0;
    // first and last 0: every day.
    virtual int32_t RebuildMaps(int64_t first, int64_t last, IProgressCallback* progress) noexcept = 0;
    virtual int32_t MoveFilesIntoFolders(IProgressCallback* progress) noexcept = 0;
    virtual int32_t MoveFilesOutOfFolders(IProgressCallback* progress) noexcept = 0;
    virtual IArchiveFactory* Factory() noexcept = 0;
    virtual ~IArchiveRepair() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// Cached figures of an open archive, refreshed at most every five minutes.
class IArchiveStatistics : public IUnknown {
public:
    virtual int64_t OldestTime() noexcept = 0;
    virtual int64_t NewestTime() noexcept = 0;
    virtual int64_t TotalBytes() noexcept = 0;
    virtual int64_t FreeBytes() noexcept = 0;
    virtual int32_t FreePercent() noexcept = 0;
    virtual uint32_t ChannelMask() noexcept = 0; // channels 0..31 that hold recordings
    virtual ~IArchiveStatistics() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
    // 1 when OldestTime, a local time the zone shows twice, is of its second showing (the hour
    // repeated after the clock was put back). Last in the table: hosts built before it call nothing new.
    virtual int32_t OldestInLaterPass() noexcept = 0;
    // Of NewestTime, a local time the zone shows twice: 1 of its second showing, 0 of its first,
    // -1 when the files do not tell (0 for any other time).
    virtual int32_t NewestInLaterPass() noexcept = 0;
};

// Media files of a growing archive managed by the caller. Name buffers hold 260 bytes.
class IArchiveFiles : public IUnknown {
public:
    virtual int32_t IsGrowing() noexcept = 0;
    virtual int64_t FreeSpace() noexcept = 0;
    virtual int32_t PrepareFile(const IArchive::FILE_STRUCT* in, IArchive::FILE_STRUCT* out) noexcept = 0;
    virtual int32_t FileName(const IArchive::FILE_STRUCT* file, char* buffer) noexcept = 0;
    virtual int32_t FilePath(const IArchive::FILE_STRUCT* file, char* buffer) noexcept = 0;
    virtual int32_t AddFile(const IArchive::FILE_STRUCT* file) noexcept = 0;
    virtual int32_t DeleteFile(const IArchive::FILE_STRUCT* file) noexcept = 0;
    virtual int32_t SetFlags(const IArchive::FILE_STRUCT* file, int32_t flags) noexcept = 0;
    virtual ~IArchiveFiles() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// The settings and paths of an archive folder read without opening it, and a count of media files.
class IArchiveInfo : public IUnknown {
public:
    virtual int32_t Load(const char* folder) noexcept = 0;
    virtual int32_t GetType() noexcept = 0;
    virtual int32_t GetDays() noexcept = 0;
    virtual int32_t GetPreallocated() noexcept = 0;
    virtual IArchiveLocationPaths* Paths() noexcept = 0;
    virtual int32_t Scan(const char* folder, uint32_t* count, int64_t* bytes, IProgressCallback* progress) noexcept = 0;
    virtual IArchiveFactory* Factory() noexcept = 0;
    virtual ~IArchiveInfo() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// The archive as a recording and playback service. Objects handed out without a reference live
// as long as the storage. Path hands out a system string the caller frees.
class IArchiveStorage : public IUnknown {
public:
    virtual int32_t Open(const char* folder, int32_t readOnly, int32_t check, int32_t driveFixup,
                         IProgressCallback* progress, IAppLog* log, int32_t sevenDayCap) noexcept = 0;
    virtual int32_t OpenData(const char* dataFolder, int32_t rebuildMaps, IProgressCallback* progress,
                             IAppLog* log) noexcept = 0;
    virtual char16_t* Path() noexcept = 0;
    virtual int32_t Close() noexcept = 0;
    virtual int32_t IsOpen() noexcept = 0;
    virtual int32_t IsReadOnly() noexcept = 0;
    virtual int32_t ChannelCount() noexcept = 0;
    virtual IArchiveChannel* Channel(int32_t number) noexcept = 0;
    virtual int32_t One() noexcept = 0;
    virtual IArchiveLocation* Location(int32_t which) noexcept = 0;
    virtual IArchiveReaderMap* CreateReaderMap(int32_t first) noexcept = 0;
    virtual IArchiveFiles* Files() noexcept = 0;
    virtual IArchiveStatistics* Statistics() noexcept = 0;
    virtual IArchiveEvLog* EvLog() noexcept = 0;
    virtual IArchiveRecord* Record() noexcept = 0;
    virtual IArchiveFactory* Factory() noexcept = 0;
    virtual ~IArchiveStorage() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// The caller's notification object of backup operations: Started, Progress (followed by Pump),
// Finished with a library status, a system error number and the final flag.
class IBackupNotify {
public:
    virtual ~IBackupNotify() = default;
    virtual void Started(int32_t id) noexcept = 0;
    virtual void Progress(int32_t id, int64_t position, int64_t minimum, int64_t maximum) noexcept = 0;
    virtual void Pump() noexcept = 0;
    virtual void Finished(int32_t id, int32_t status, int32_t error, int32_t final) noexcept = 0;
};

// The media files of one backup, in order, with a cursor and done counters.
class IArchiveBackupFiles : public IUnknown {
public:
    virtual void Clear() noexcept = 0;
    virtual void Sort() noexcept = 0;
    virtual void Add(const IArchive::FILE_STRUCT* file, int64_t size, int64_t key) noexcept = 0;
    virtual int64_t TotalCount() noexcept = 0;
    virtual int64_t TotalSize() noexcept = 0;
    virtual int64_t DoneCount() noexcept = 0;
    virtual int64_t DoneSize() noexcept = 0;
    virtual int64_t RemainingCount() noexcept = 0;
    virtual int64_t RemainingSize() noexcept = 0;
    virtual void Rewind() noexcept = 0;
    virtual int32_t Step() noexcept = 0;
    virtual void SetEnd() noexcept = 0;
    virtual int32_t RemoveCurrent() noexcept = 0;
    virtual int32_t GetCurrent(IArchive::FILE_STRUCT* out) noexcept = 0;
    virtual int64_t CurrentSize() noexcept = 0;
    virtual int32_t SetCurrentState(int32_t state) noexcept = 0;
    virtual int32_t SetAllStates(int32_t state) noexcept = 0;
    virtual int32_t CurrentState() noexcept = 0;
    virtual ~IArchiveBackupFiles() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

// An archive folder backed up from: channels and a span chosen, matching files collected.
class IArchiveBackupSrc : public IUnknown {
public:
    virtual int32_t SelectChannel(int32_t channel, int32_t value) noexcept = 0;
    virtual int32_t IsSelected(int32_t channel) noexcept = 0;
    virtual int32_t NoneSelected() noexcept = 0;
    virtual int32_t SetFrom(int64_t time) noexcept = 0;
    virtual int32_t SetTo(int64_t time) noexcept = 0;
    virtual int64_t GetFrom() noexcept = 0;
    virtual int64_t GetTo() noexcept = 0;
    virtual void SetMode(int32_t mode) noexcept = 0;
    virtual int32_t GetMode() noexcept = 0;
    virtual void SetOption(int32_t option) noexcept = 0;
    virtual int32_t GetOption() noexcept = 0;
    virtual int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept = 0;
    virtual int32_t IsOpen() noexcept = 0;
    virtual int32_t IsBusy() noexcept = 0;
    virtual int32_t IsGrowing() noexcept = 0;
    virtual void Cancel() noexcept = 0;
    virtual int64_t OldestTime() noexcept = 0;
    virtual int64_t NewestTime() noexcept = 0;
    virtual int32_t HasData(int32_t channel) noexcept = 0;
    virtual int32_t GetChannelName(int32_t channel, char16_t** out) noexcept = 0;
    virtual int32_t GetChannelParam(int32_t channel, const char* key, char16_t** out) noexcept = 0;
    virtual int32_t CollectFiles(IBackupNotify* notify, int32_t id) noexcept = 0;
    virtual int32_t DeleteFile(const IArchive::FILE_STRUCT* file, IBackupNotify* notify, int32_t id) noexcept = 0;
    virtual int32_t Ping(int32_t ignored, IBackupNotify* notify, int32_t id) noexcept = 0;
    virtual int32_t GetFilePath(const IArchive::FILE_STRUCT* file, char16_t** out) noexcept = 0;
    virtual void Reserved() noexcept = 0;
    virtual IArchiveBackupFiles* Files() noexcept = 0;
    virtual void Close() noexcept = 0;
    virtual ~IArchiveBackupSrc() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class IArchiveBackupSrcLocal : public IUnknown {
public:
    virtual void SetFolder(const char16_t* folder) noexcept = 0;
    virtual const char16_t* GetFolder() noexcept = 0;
};

// Where a backup goes: another growing archive, or two plain folders whose timelines only go forward.
class IArchiveBackupDst : public IUnknown {
public:
    virtual int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept = 0;
    virtual int32_t IsOpen() noexcept = 0;
    virtual int32_t IsBusy() noexcept = 0;
    virtual void SetOption(int32_t option) noexcept = 0;
    virtual int32_t GetOption() noexcept = 0;
    virtual void Cancel() noexcept = 0;
    virtual int64_t FreeSpace() noexcept = 0;
    virtual int64_t BackupFolderSize() noexcept = 0;
    virtual int32_t SetChannelName(int32_t channel, const char16_t* name) noexcept = 0;
    virtual int32_t SetChannelParam(int32_t channel, const char* key, const char16_t* value) noexcept = 0;
    virtual int32_t CopyFile(const IArchive::FILE_STRUCT* file, const char16_t* source, int32_t* started,
                             IBackupNotify* notify, int32_t id) noexcept = 0;
    virtual int32_t CopyBackupFolder(IBackupNotify* notify, int32_t id) noexcept = 0;
    virtual void Close() noexcept = 0;
    virtual ~IArchiveBackupDst() = default;
    virtual HRESULT _QueryInterface(const GUID& iid, void** out) noexcept = 0;
};

class IArchiveBackupDstLocal : public IUnknown {
public:
    virtual void SetFolder(const char16_t* folder) noexcept = 0;
    virtual const char16_t* GetFolder() noexcept = 0;
};

// The library's single plain entry: its static module object.
extern "C" SB_EXPORT IDllBase* GetDllIfBase();

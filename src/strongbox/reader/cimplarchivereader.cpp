#include "cimplarchivereader.h"

#include "frames/framebuilders.h"
#include "location/carchlocation.h"
#include "maps/cimplarchivemap.h"
#include "media/sblayout.h"

#include <algorithm>
#include <climits>

namespace strongbox {

CImplArchiveReader::CImplArchiveReader(IUnknown* channelObject, int32_t channel, CArchLocation* location)
    : m_channel(channel)
    , m_channelObject(channelObject)
    , m_location(location)
    , m_cursor(location ? location->Index() : nullptr, channel)
    , m_file(channel)
{
    m_allocator = location ? location->Allocator() : nullptr;
    if (m_allocator)
        m_allocator->AddRef();
}

CImplArchiveReader::~CImplArchiveReader()
{
    m_file.Close();
    if (m_allocator)
        m_allocator->Release();
}

HRESULT CImplArchiveReader::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveReader*>(this), iid, out, {IID_IUnknown, IID_IArchiveReader});
}

bool CImplArchiveReader::openRow(const IArchive::FILE_STRUCT& row)
{
    m_file.Close();
    const std::string path = m_location ? m_location->FileName(row) : std::string();
    m_fileOpen = !path.empty() && m_file.Open(path);
    // A file whose row came while it is written ends where the writing is.
    if (m_fileOpen)
        m_file.SetBeingWritten(m_location->WritingFiles().Contains(path));
    m_fileStart = row.time;
    m_rowPath = path;
    m_rowDamage.clear();
    if (!m_fileOpen && !path.empty()) {
        // The index lists the file, so its time holds pictures no one can see: said, not skipped.
        m_rowDamage = !archiveos::exists(path) ? std::string("it is missing")
            : m_file.Damage().empty()           ? std::string("it cannot be opened")
                                                : m_file.Damage();
        reportDamage(path, m_rowDamage);
    }
    return m_fileOpen;
}

bool CImplArchiveReader::openWriting(const std::string& path, int64_t start)
{
    m_file.Close();
    m_fileOpen = m_file.Open(path);
    m_file.SetBeingWritten(true);
    m_fileStart = start;
    return m_fileOpen;
}

void CImplArchiveReader::reportDamage(const std::string& path, const std::string& why)
{
    if (why.empty() || !m_location || m_reported.size() >= ReportedFiles || !m_reported.insert(path).second)
        return;
    m_location->Reporter().Line("Media file %s cannot be read: %s", path.c_str(), why.c_str());
}

bool CImplArchiveReader::tell(const std::string& path, int64_t time)
{
    if (m_told.size() >= ReportedFiles || !m_told.insert(path).second)
        return false;
    // The name alone: a text frame holds at most 99 characters; the log has the path.
    const size_t slash = path.rfind('/');
    m_telling = "Media file " + (slash == std::string::npos ? path : path.substr(slash + 1)) + " cannot be read";
    // Never before what was handed out or sought: the views' time goes on from there.
    m_tellTime = std::max({time, m_lastTime, m_soughtTime});
    return true;
}

bool CImplArchiveReader::writingFile(int64_t after, int64_t upTo, bool newest, std::string& path, int64_t& start)
{
    bool found = false;
    if (!m_location)
        return false;
    for (const std::string& p : m_location->WritingFiles().Paths()) {
        const size_t slash = p.rfind('/');
        int32_t channel = 0;
        int64_t t = 0;
        if (!vsd::ParseFileName(slash == std::string::npos ? p : p.substr(slash + 1), channel, t) ||
            channel != m_channel || t <= after || t > upTo)
            continue;
        if (!found || (newest ? t > start : t < start)) {
            path = p;
            start = t;
            found = true;
        }
    }
    return found;
}

int32_t CImplArchiveReader::Seek(int64_t time) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_ready = 0;
    m_told.clear();
    m_telling.clear();
    m_lastTime = INT64_MIN;
    m_soughtTime = INT64_MIN;
    const int64_t sought = time;
    for (int32_t round = 0; round < SeekRounds; ++round) {
        IArchive::FILE_STRUCT row{};
        const bool indexed = m_cursor.Seek(time, row) != 0;
        // A new file's row reaches the index at the file manager's next flush (every 10 s): until
        // then the file being written is found among the files open for writing.
        std::string path;
        int64_t start = 0;
        if (writingFile(indexed ? row.time : INT64_MIN, time, true, path, start)) {
            if (openWriting(path, start) && m_file.Seek(time, m_direction)) {
                m_ready = 1;
                break;
            }
            time = start - 1;
            continue;
        }
        if (!indexed)
            break;
        // A time that falls where its file cannot be read (missing, without a media header,
        // damaged, or cut before it) is said there, by a text frame at the time sought in place of
        // a picture of another time, and reading goes on with the next file. The file is named
        // in the log too.
        const bool opened = openRow(row);
        if (opened && m_file.Seek(time, m_direction)) {
            m_ready = 1;
            break;
        }
        const std::string why = opened ? m_file.Damage() : m_rowDamage;
        reportDamage(m_rowPath, why);
        // The file the time itself falls in (a file further back only ends before a gap).
        if (!why.empty() && round == 0) {
            m_file.Close();
            m_fileOpen = false;
            tell(m_rowPath, sought);
            m_ready = 1;
            break;
        }
        // In a gap after this file's end: the end of the file before it.
        time = row.time - 1;
    }
    m_soughtTime = sought;
    return m_ready;
}

int32_t CImplArchiveReader::SetDirection(int32_t direction) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_direction = direction;
    return 1;
}

bool CImplArchiveReader::readRecord(Record& r, bool keyOnly, int32_t steps, bool tellFrames)
{
    uint8_t header[vsd::RecordHeaderSize];
    for (int32_t step = 0; step <= steps; ++step) {
        if (m_fileOpen &&
            m_file.ReadNext(r.time, m_payload, r.length, r.kind, header, &m_extra, keyOnly, &m_view)) {
            r.header.decode(header);
            if (r.length < 0)
                r.length = 0;
            m_lastTime = std::max(m_lastTime, r.time);
            return true;
        }
        if (m_fileOpen && !m_file.Damage().empty()) {
            const std::string path = m_file.Path();
            reportDamage(path, m_file.Damage());
            if (tellFrames && tell(path, m_fileStart)) {
                r.time = m_tellTime;
                return true;
            }
        }
        if (step == steps)
            break;
        IArchive::FILE_STRUCT row{};
        // Rows up to the open file's start were read (the file being written may have got its
        // row since it was opened).
        bool indexed = false;
        while ((indexed = m_cursor.Next(row) != 0) && row.time <= m_fileStart) {
        }
        std::string path;
        int64_t start = 0;
        if (writingFile(m_fileStart, indexed ? row.time - 1 : INT64_MAX, false, path, start)) {
            openWriting(path, start);
        } else if (indexed) {
            // One that cannot be opened is passed by as an empty one, said in its place.
            if (!openRow(row) && !m_rowDamage.empty() && tellFrames && tell(m_rowPath, row.time)) {
                r.time = m_tellTime;
                return true;
            }
        } else {
            return false;
        }
    }
    return false;
}

IFrame* CImplArchiveReader::buildFrame(const Record& r)
{
    // The payload where the file reader left it (mostly the bytes it read ahead): one copy, into the frame.
    const uint8_t* data = m_view;
    int32_t length = r.length;
    int32_t codec = 0;
    int32_t s1 = r.header.size1, s2 = r.header.size2;
    if (m_channel < PrefixChannels && s1 != 0 && s2 != 0 && length > 7) {
        ReadPrefix(m_prefix, data, length);
        if (m_prefix.codec != 0) {
            codec = m_prefix.codec;
            data += 8;
            length -= 8;
        }
    }
    bool audio = vsd::isAudioKind(r.kind);
    const uint8_t* extra = r.header.hasExtra() && !m_extra.empty() ? m_extra.data() : nullptr;
    int32_t extraLength = extra ? int32_t(m_extra.size()) : 0;
    return BuildFrameWithData(m_allocator, m_channel, r.time, codec, r.kind, audio ? 0 : s1, audio ? 0 : s2, length,
                              0, r.header.flags, audio ? s1 : 0, audio ? s2 : 0, extra, extraLength, data);
}

int32_t CImplArchiveReader::ReadFrameMode(IFrame** out, bool keyOnly) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_allocator || !out || !m_ready)
        return 0;
    *out = nullptr;
    Record r;
    // A seek into what cannot be read says so first.
    if (!m_telling.empty())
        r.time = m_tellTime;
    else
        m_ready = readRecord(r, keyOnly, FileSteps, true) ? 1 : 0;
    if (!m_ready)
        return 0;
    if (!m_telling.empty()) {
        IFrame* text = BuildTextFrame(m_allocator, m_channel, r.time, m_telling.c_str(), 0, 0);
        m_telling.clear();
        if (!text)
            return 0;
        *out = text;
        return 1;
    }
    IFrame* f = buildFrame(r);
    if (!f)
        return 0;
    *out = f;
    return 1;
}

int32_t CImplArchiveReader::ReadRaw(int64_t* time, IArchiveByteBuffer* payload, int32_t* kind,
                                    IArchiveByteBuffer* extra) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_ready)
        return 0;
    // Raw records are pictures only: a seek's text is not one.
    m_telling.clear();
    Record r;
    m_ready = readRecord(r, false, 1) ? 1 : 0;
    if (!m_ready)
        return 0;
    if (time)
        *time = r.time;
    if (kind)
        *kind = r.kind;
    if (payload && payload->SetLength(r.length) && r.length > 0)
        std::copy(m_view, m_view + r.length, payload->Bytes());
    if (extra) {
        int32_t n = r.header.hasExtra() ? int32_t(m_extra.size()) : 0;
        if (extra->SetLength(n) && n > 0)
            std::copy(m_extra.begin(), m_extra.end(), extra->Bytes());
    }
    return 1;
}

CImplArchiveReaderEx::CImplArchiveReaderEx(IUnknown* channelObject, int32_t channel, CArchLocation* location)
    : m_channel(channel), m_channelObject(channelObject)
{
    m_readers[0] = new CImplArchiveReader(channelObject, channel, location);
    if (channel < CImplArchiveReader::AlternateOffset)
        m_readers[1] = new CImplArchiveReader(channelObject, channel + CImplArchiveReader::AlternateOffset, location);
}

CImplArchiveReaderEx::~CImplArchiveReaderEx()
{
    for (int i = 0; i < 2; ++i) {
        dropPending(i);
        delete m_readers[i];
    }
}

HRESULT CImplArchiveReaderEx::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveReader*>(this), iid, out, {IID_IUnknown, IID_IArchiveReader});
}

void CImplArchiveReaderEx::dropPending(int side)
{
    if (m_pending[side])
        m_pending[side]->Release();
    m_pending[side] = nullptr;
}

int32_t CImplArchiveReaderEx::SetDirection(int32_t direction) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (CImplArchiveReader* r : m_readers)
        if (r)
            r->SetDirection(direction);
    return 1;
}

int32_t CImplArchiveReaderEx::Seek(int64_t time) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_active = 0;
    int64_t t[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        dropPending(i);
        m_has[i] = m_readers[i] && m_readers[i]->Seek(time) && m_readers[i]->ReadFrameMode(&m_pending[i], false);
        if (m_pending[i])
            t[i] = m_pending[i]->Meta()->Time();
    }
    if (m_has[0] && t[1] < t[0] && time >= t[0]) {
        m_active = 0;
        dropPending(1);
    } else if (m_has[1] && t[0] < t[1] && time >= t[1]) {
        m_active = 1;
        dropPending(0);
    }
    return m_has[0] || m_has[1] ? 1 : 0;
}

bool CImplArchiveReaderEx::nextMerged(IFrame*& frame, int& side)
{
    for (int i = 0; i < 2; ++i)
        if (!m_pending[i] && m_has[i] && m_readers[i])
            m_has[i] = m_readers[i]->ReadFrameMode(&m_pending[i], i != m_active);
    if (m_pending[0] && m_pending[1])
        side = m_pending[1]->Meta()->Time() <= m_pending[0]->Meta()->Time() ? 1 : 0;
    else if (m_pending[0] || m_pending[1])
        side = m_pending[0] ? 0 : 1;
    else
        return false;
    frame = m_pending[side];
    m_pending[side] = nullptr;
    return true;
}

int32_t CImplArchiveReaderEx::ReadFrame(IFrame** out) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!out)
        return 0;
    *out = nullptr;
    for (int32_t skipped = 0; skipped < MaxSkipped;) {
        IFrame* f = nullptr;
        int side = 0;
        if (!nextMerged(f, side))
            return 0;
        IFrameMeta* meta = f->Meta();
        if (meta && meta->FrameType() == FrameKey && side != m_active)
            m_active = side;
        if (side == m_active) {
            if (side == 1 && meta)
                meta->SetFieldA(m_channel);
            *out = f;
            return 1;
        }
        f->Release();
        ++skipped;
    }
    return 0;
}

IArchiveReader* CreateArchiveReader(IUnknown* channelObject, int32_t channel, CArchLocation* location, bool merging)
{
    if (merging && channel < CImplArchiveReader::AlternateOffset)
        return createObject<CImplArchiveReaderEx, IArchiveReader>(
            new (std::nothrow) CImplArchiveReaderEx(channelObject, channel, location), IID_IArchiveReader);
    return createObject<CImplArchiveReader, IArchiveReader>(
        new (std::nothrow) CImplArchiveReader(channelObject, channel, location), IID_IArchiveReader);
}

CImplArchiveReaderMap::CImplArchiveReaderMap(IUnknown* storage, CArchLocation* location, int32_t first)
    : m_storage(storage)
{
    std::string root = location ? location->Folder() : std::string();
    CArchDayMapFile::Refused refused = location ? location->MapSet().RefusedReport() : CArchDayMapFile::Refused();
    auto plain = [&](int32_t channel) {
        auto* r = new (std::nothrow) CImplArchiveMapReader(nullptr, channel, root, refused, location);
        if (r) {
            r->m_base.m_owned = 1;
            r->AddRef();
        }
        return r;
    };
    for (int32_t i = 0; i < Channels; ++i) {
        int32_t channel = first + i;
        CImplArchiveMapReader* main = plain(channel);
        CImplArchiveMapReader* alternate = channel < AlternateChannelOffset ? plain(channel + AlternateChannelOffset) : nullptr;
        if (main) {
            m_readers[i] = new (std::nothrow) CImplArchiveMapReaderEx(nullptr, channel, main, alternate);
            if (m_readers[i]) {
                m_readers[i]->m_base.m_owned = 1;
                m_readers[i]->AddRef();
            }
        }
        // The merging reader holds its own references.
        if (main)
            main->Release();
        if (alternate)
            alternate->Release();
    }
}

CImplArchiveReaderMap::~CImplArchiveReaderMap()
{
    for (CImplArchiveMapReaderEx* r : m_readers)
        if (r)
            r->Release();
}

HRESULT CImplArchiveReaderMap::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveReaderMap*>(this), iid, out, {IID_IUnknown, IID_IArchiveReaderMap});
}

int32_t CImplArchiveReaderMap::ReadMasks(int32_t count, int64_t from, int64_t to, int32_t* a, int32_t* b,
                                        int32_t* c) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (count <= 0 || !a || !b || !c)
        return 1;
    for (int32_t i = 0; i < Channels; ++i) {
        if (!m_readers[i])
            continue;
        m_buffer.assign(size_t(count), 0);
        m_readers[i]->Read(from, to, m_buffer.data(), count);
        int32_t bit = int32_t(uint32_t(1) << i);
        for (int32_t j = 0; j < count; ++j) {
            uint8_t flags = m_buffer[size_t(j)];
            if (flags & 0x0F)
                a[j] |= bit;
            if (flags & 0x80)
                b[j] |= bit;
            if (flags & 0x60)
                c[j] |= bit;
        }
    }
    return 1;
}

int32_t CImplArchiveRecord::GetWriteState() noexcept
{
    return m_location ? m_location->WriteState() : 0;
}

int32_t CImplArchiveRecord::GetIndexState() noexcept
{
    return m_location && m_location->IsOpen() ? m_location->IndexState() : 0;
}

HRESULT CImplArchiveRecord::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveRecord*>(this), iid, out, {IID_IUnknown, IID_IArchiveRecord});
}

} // namespace strongbox

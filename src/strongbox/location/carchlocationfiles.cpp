#include "carchlocationfiles.h"

#include <cstdio>

#include "carchmasterfile.h"
#include "guid.h"
#include "ini.h"

namespace strongbox {

LocationSettings CArchLocationFiles::ReadSettings(const std::string& location)
{
    const std::string file = IniFile(location);
    std::string content;
    LocationSettings s;
    if (!archiveos::readWholeFile(file, content))
        return s;
    archiveos::IniDocument doc;
    doc.parse(content);
    auto get = [&](const char* key, int32_t& field) {
        std::string value;
        if (doc.get("LOCATION", key, value))
            field = int32_t(archiveos::parseLeadingInt(value));
    };
    get("DAYS", s.days);
    get("MARGIN1", s.margin1);
    get("MARGIN2", s.margin2);
    get("MAX_FILE_SIZE_MB", s.maxFileSizeMb);
    get("MAX_FILE_LEN_SEC", s.maxFileLenSec);
    get("MAX_SEGMENT_LEN_SEC", s.maxSegmentLenSec);
    get("TYPE", s.type);
    get("PREALLOCATED", s.preallocated);
    get("VERBOSE", s.verbose);
    return s;
}

bool CArchLocationFiles::WriteSetting(const std::string& location, const char* key, int32_t value)
{
    return archiveos::iniWriteInt(IniFile(location), "LOCATION", key, value);
}

bool CArchLocationFiles::WritePreallocated(const std::string& location, bool on)
{
    return WriteSetting(location, "PREALLOCATED", on ? 1 : 0);
}

std::string CArchLocationFiles::ChannelSection(int32_t channel)
{
    char text[32];
    std::snprintf(text, sizeof text, "CHANNEL%03d", channel);
    return text;
}

std::string CArchLocationFiles::ChannelName(const std::string& location, int32_t channel)
{
    return archiveos::iniReadString(IniFile(location), ChannelSection(channel), "NAME", "");
}

bool CArchLocationFiles::SetChannelName(const std::string& location, int32_t channel, const std::string& name)
{
    return archiveos::iniWriteString(IniFile(location), ChannelSection(channel), "NAME", name);
}

std::string CArchLocationFiles::LinkedChannels(const std::string& location, int32_t channel)
{
    return archiveos::iniReadString(IniFile(location), ChannelSection(channel), "LINKED_CHANNELS", "");
}

bool CArchLocationFiles::SetLinkedChannels(const std::string& location, int32_t channel, const std::string& mask)
{
    return archiveos::iniWriteString(IniFile(location), ChannelSection(channel), "LINKED_CHANNELS", mask);
}

bool CArchLocationFiles::CreateMarker(const std::string& path)
{
    archiveos::Handle h;
    if (!archiveos::createForWriting(h, path))
        return false;
    archiveos::closeHandle(h);
    return true;
}

GUID CArchLocationFiles::ReadPathId(const std::string& dataPath)
{
    archiveos::Handle h;
    if (!archiveos::openForReading(h, dataPath + "/path.vid"))
        return archiveos::nilGuid();
    char text[37] = {};
    int64_t n = archiveos::read(h, text, 37);
    archiveos::closeHandle(h);
    if (n != 36)
        return archiveos::nilGuid();
    return archiveos::guidFromText(std::string(text, 36));
}

GUID CArchLocationFiles::EnsurePathId(const std::string& dataPath)
{
    GUID id = ReadPathId(dataPath);
    if (!archiveos::isNilGuid(id))
        return id;
    id = archiveos::newGuid();
    archiveos::Handle h;
    if (!archiveos::createForWriting(h, dataPath + "/path.vid"))
        return archiveos::nilGuid();
    std::string text = archiveos::guidToText(id);
    bool ok = archiveos::writeExactly(h, text.data(), text.size());
    archiveos::closeHandle(h);
    return ok ? id : archiveos::nilGuid();
}

bool CArchLocationFiles::LockPath(const std::string& dataPath, archiveos::Handle& lock)
{
    return archiveos::openWithOptions(lock, dataPath + "/path.vlock", archiveos::AccessReadWrite,
                                      archiveos::Disposition::CreateAlways, archiveos::Lock::Exclusive);
}

std::string CArchLocationFiles::MakeTemporaryIndexFolder(const std::string& openedFolder)
{
    std::string folder = archiveos::uniqueFolder("kols_index_");
    if (folder.empty())
        return folder;
    CArchMasterFile master;
    ArchPathEntry entry;
    entry.folder = openedFolder;
    bool ok = master.Open(folder, true, true) == 0 && master.Write({entry});
    master.Close();
    std::string ini;
    if (ok && archiveos::readWholeFile(IniFile(openedFolder), ini))
        ok = archiveos::replaceFile(IniFile(folder), ini);
    if (!ok) {
        archiveos::deleteFolderTree(folder);
        return std::string();
    }
    return folder;
}

} // namespace strongbox

#pragma once

// The other entries of a location and of its data paths: location.ini, the marker files, the
// identity file path.vid, the lock file path.vlock and the temporary index folder.

#include <cstdint>
#include <string>

#include <strongbox/sbtypes.h>

#include "files.h"

namespace strongbox {

struct LocationSettings {
    int32_t days = 0;
    int32_t margin1 = 5000;
    int32_t margin2 = 5500;
    int32_t maxFileSizeMb = 64;
    int32_t maxFileLenSec = 900;
    int32_t maxSegmentLenSec = 300;
    int32_t type = 0;
    int32_t preallocated = 0;
    int32_t verbose = 0;
};

class CArchLocationFiles {
public:
    static std::string IniFile(const std::string& location) { return location + "/location.ini"; }
    static std::string IndexFile(const std::string& location) { return location + "/index.vdb"; }
    static std::string Check1(const std::string& location) { return location + "/check1.vlock"; }
    static std::string Check2(const std::string& location) { return location + "/check2.vlock"; }
    static std::string MapFolder(const std::string& location) { return location + "/map"; }

    // [LOCATION] of location.ini; a missing file or key gives the default.
    static LocationSettings ReadSettings(const std::string& location);
    static bool WriteSetting(const std::string& location, const char* key, int32_t value);
    static bool WritePreallocated(const std::string& location, bool on);

    // [CHANNEL%03d]: NAME (8-bit text passed through) and LINKED_CHANNELS (mask text).
    static std::string ChannelSection(int32_t channel);
    static std::string ChannelName(const std::string& location, int32_t channel);
    static bool SetChannelName(const std::string& location, int32_t channel, const std::string& name);
    static std::string LinkedChannels(const std::string& location, int32_t channel);
    static bool SetLinkedChannels(const std::string& location, int32_t channel, const std::string& mask);

    // Markers: created always and closed at once; removing a missing marker succeeds.
    static bool CreateMarker(const std::string& path);
    static bool HasMarker(const std::string& path) { return archiveos::exists(path); }
    static void RemoveMarker(const std::string& path) { archiveos::deleteFile(path); }

    // path.vid: the path's GUID; nil when unreadable or not a GUID.
    static GUID ReadPathId(const std::string& dataPath);
    // Reads path.vid and writes a new random GUID when it holds none.
    static GUID EnsurePathId(const std::string& dataPath);

    // path.vlock: the held handle is the lock; false when another opener holds it.
    static bool LockPath(const std::string& dataPath, archiveos::Handle& lock);
    static void UnlockPath(archiveos::Handle& lock) { archiveos::closeHandle(lock); }

    // An entry of a data path's own folder that the archive keeps there besides its media files:
    // ".", "..", path.vid, path.vlock and the data folder.
    static bool IsPathEntry(const std::string& name)
    {
        return name == "." || name == ".." || name == "path.vid" || name == "path.vlock" || name == "data";
    }

    // A private folder $TMPDIR/kols_index_<guid> with an archive.vini naming `openedFolder` (size 0)
    // and a copy of its location.ini; empty on failure.
    static std::string MakeTemporaryIndexFolder(const std::string& openedFolder);
};

} // namespace strongbox

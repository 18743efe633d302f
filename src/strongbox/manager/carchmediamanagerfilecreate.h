#pragma once

// Where the media writer thread gets the next media file of a channel: a preallocated location
// recycles the oldest file (free files first), a growing location creates a new file on the current
// data path. New rows wait in the list of new files for the index; recycled rows wait in the list
// of removed files for their map ranges to be cleared.

#include <map>
#include <string>

#include "manager/carchmediafileops.h"

namespace strongbox {

class CArchMediaFileRecorder;

class CArchMediaManagerFileCreate {
public:
    virtual bool GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time) = 0;
    // The channel's file `path` got no byte on disk (its first write failed): a created file is
    // removed with its row, so that a full disk leaves no empty recordings behind.
    virtual void DropUnwritten(int32_t channel, const std::string& path)
    {
        (void)channel;
        (void)path;
    }
    virtual ~CArchMediaManagerFileCreate() = default;
};

// A start time whose file name is not taken yet in that folder (the repeated hour of a clock set
// back would otherwise name an existing recording): moved on by one unit at a time.
int64_t FreeStartTime(const CArchPathComposer& names, IArchive::FILE_STRUCT row);

// Tells the location how many rows of a ring wait in its lists (for the statistics).
void noteWaiting(CArchLocation& location, CArchMediaManagerList& added, CArchMediaManagerList& held);

class CArchMediaManagerFileCreate1 final : public CArchMediaManagerFileCreate, public IArchive {
public:
    // `unindexed` receives the rows of reused files the index could not delete.
    CArchMediaManagerFileCreate1(CArchLocation& location, CArchMediaManagerList& removed, CArchMediaManagerList& added,
                                 CArchMediaManagerList& unindexed);
    bool GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time) override;

private:
    bool getNext(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time);
    CArchLocation& m_location;
    CArchMediaFileOps m_ops;
    CArchPathComposer m_names;
    CArchMediaManagerList& m_removed;
    CArchMediaManagerList& m_added;
    CArchMediaManagerList& m_unindexed;
};

class CArchMediaManagerFileCreate2 final : public CArchMediaManagerFileCreate, public IArchive {
public:
    CArchMediaManagerFileCreate2(CArchLocation& location, CArchMediaManagerList& added);
    bool GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time) override;
    void DropUnwritten(int32_t channel, const std::string& path) override;

private:
    std::map<int32_t, FILE_STRUCT> m_created; // each channel's last created file (the media thread's)
    CArchLocation& m_location;
    CArchMediaFileOps m_ops;
    CArchPathComposer m_names;
    CArchMediaManagerList& m_added;
};

} // namespace strongbox

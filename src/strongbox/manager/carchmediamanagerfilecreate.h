#pragma once

// Where the media writer thread gets the next media file of a channel: a preallocated location
// recycles the oldest file (free files first), a growing location creates a new file on the current
// data path. New rows wait in the list of new files for the index; recycled rows wait in the list
// of removed files for their map ranges to be cleared.

#include <string>

#include "manager/carchmediafileops.h"

namespace strongbox {

class CArchMediaFileRecorder;

class CArchMediaManagerFileCreate {
public:
    virtual bool GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time) = 0;
    virtual ~CArchMediaManagerFileCreate() = default;
};

// A start time whose file name is not taken yet in that folder (the repeated hour of a clock set
// back would otherwise name an existing recording): moved on by one unit at a time.
int64_t FreeStartTime(const CArchPathComposer& names, IArchive::FILE_STRUCT row);

class CArchMediaManagerFileCreate1 final : public CArchMediaManagerFileCreate, public IArchive {
public:
    CArchMediaManagerFileCreate1(CArchLocation& location, CArchMediaManagerList& removed, CArchMediaManagerList& added);
    bool GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time) override;

private:
    bool getNext(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time);
    CArchLocation& m_location;
    CArchMediaFileOps m_ops;
    CArchPathComposer m_names;
    CArchMediaManagerList& m_removed;
    CArchMediaManagerList& m_added;
};

class CArchMediaManagerFileCreate2 final : public CArchMediaManagerFileCreate, public IArchive {
public:
    CArchMediaManagerFileCreate2(CArchLocation& location, CArchMediaManagerList& added);
    bool GetNextFileForWrite(CArchMediaFileRecorder* recorder, int32_t channel, int64_t time) override;

private:
    CArchLocation& m_location;
    CArchMediaFileOps m_ops;
    CArchPathComposer m_names;
    CArchMediaManagerList& m_added;
};

} // namespace strongbox

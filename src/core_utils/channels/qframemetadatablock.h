#pragma once

#include <QtCore/QByteArray>

class IfFrameAllocator;
class IfFrameMeta;
class QMetaCache;

// The extended data of a frame as one binary block, as the local archive stores it next to the frame
// and recording servers send it. All integers are signed 32-bit little-endian:
//   magic 12345, count (the metadata's slot count), then per slot in order: size, and size bytes of
//   the slot's message in binary form when size > 0 (0 marks an empty slot).
// Metadata whose slots are all empty gives an empty block, not a header of zero sizes.
//
// Blocks come from peers and files: a block with more than IfFrameMeta::ExDataSlots slots (or more
// than the metadata has), a negative count, or an entry whose size runs past the end is refused.

constexpr qint32 metaBlockMagic = 12345;

// 0 when the metadata has no slots or the sum of its slots' extended-data sizes is below 1, else
// 8 + 4 x count + that sum; -1 when the block would not fit a byte array.
int metaBlockSize(const IfFrameMeta* meta);

// Writes the block into output (emptied first). True with an empty array when every slot is empty;
// false when the metadata is null, a slot's message does not write the size it claims, or the block
// is too large.
bool metaToBytes(IfFrameMeta* meta, QByteArray& output);

// Reads a block into the metadata's slots, making and decoding a new message through the allocator
// for every non-empty entry. False for a refused block or an entry that cannot be made or decoded;
// slots read before that keep their new messages. Bytes after the last entry are ignored.
bool metaFromBytes(IfFrameAllocator* allocator, IfFrameMeta* meta, const QByteArray& input);

// The same, taking each entry's message from the cache, so frames with equal entries share one
// message.
bool metaFromBytesCached(QMetaCache* cache, IfFrameMeta* meta, const QByteArray& input);

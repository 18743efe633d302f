#pragma once

#include <QtCore/QByteArray>

// Reads a qCompress record (4-byte big-endian length, then a zlib stream) without trusting it:
// the declared length must be at most maxSize (0 only for qCompress's bare header of empty content), and the stream must inflate to exactly that
// many bytes. Inflation stops as soon as the output would pass the declared length, so a lying
// record never costs more memory than it declares. False (and out cleared) on any mismatch.
bool qBoundedUncompress(const QByteArray& record, qint64 maxSize, QByteArray* out);

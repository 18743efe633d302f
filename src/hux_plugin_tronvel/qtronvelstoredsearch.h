#pragma once

// The stored form of a predefined search: the binary form of the browse request.

#include "tronvel/qtronvelrecords.h"

#include <QtCore/QByteArray>

namespace QTronvelStoredSearch {

// Empty when the request does not fit its computed size.
QByteArray encode(const QTronvelBrowseDatabaseReq& request);
// As far as the bytes hold it: fewer than 8 bytes give an empty request, 8 to 15 only time1; then
// time2, the text filters, the number filters and the operations, stopping at the first list that
// cannot be read whole and keeping everything read before it.
QTronvelBrowseDatabaseReq decode(const QByteArray& bytes);

} // namespace QTronvelStoredSearch

#pragma once

#include "browser/qsearchbrowser.h"
#include "pos/qposrecords.h"

// The POS browser's stored searches as the group "posSearches" keeps them: each the binary
// QPosEventQueryRequest (117 bytes plus its variable parts), without its time range.
class QPosStoredSearches : public QStoredSearches<QPosEventQueryRequest>
{
public:
    QPosStoredSearches();

    static QByteArray encode(const QPosEventQueryRequest& request);
    // The fields that the bytes hold completely, over a cleared request: a cut record keeps what
    // it has whole.
    static QPosEventQueryRequest decode(const QByteArray& bytes);
    static QPosEventQueryRequest cleared() { return QPosEventQueryRequest(); }
};

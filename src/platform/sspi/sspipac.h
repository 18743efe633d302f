#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wsspi {

// The group SIDs of a Kerberos PAC's logon information buffer (an NDR-serialised validation
// record): the domain groups, the extra SIDs and the resource groups that are enabled and not
// deny-only, in that order, as "S-1-..." texts. False, and no groups, for a malformed buffer.
bool pacLogonInfoGroupSids(const QByteArray& logonInfo, QStringList* sids);

// The text form of a binary SID (revision, count, 48-bit authority, sub-authorities); empty when
// the bytes are not a SID.
QString sidText(const QByteArray& sid);

} // namespace wsspi

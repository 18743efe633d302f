#include "sspipac.h"

#include <QtCore/QVector>
#include <QtCore/QtEndian>

namespace wsspi {

namespace {

const quint32 kGroupEnabled = 0x4;
const quint32 kGroupUseForDenyOnly = 0x10;
// No real token has more; a larger count is a hostile buffer.
const quint32 kMaxSubAuthorities = 15;

// Little-endian NDR reader that refuses to step outside the buffer.
class NdrReader
{
public:
    explicit NdrReader(const QByteArray& data)
        : m_data(data)
    {
    }

    bool ok() const { return m_ok; }
    void invalidate() { m_ok = false; }
    int remaining() const { return m_ok ? m_data.size() - m_pos : 0; }

    void skip(int count)
    {
        if (!m_ok || count < 0 || count > m_data.size() - m_pos)
            m_ok = false;
        else
            m_pos += count;
    }
    void align(int to)
    {
        const int pad = (to - m_pos % to) % to;
        if (pad > 0 && pad <= m_data.size() - m_pos)
            m_pos += pad;
        else if (pad > 0)
            m_pos = m_data.size(); // trailing padding may be cut off; a later read fails
    }
    quint8 u8()
    {
        if (!m_ok || m_data.size() - m_pos < 1)
            return fail<quint8>();
        return quint8(m_data.at(m_pos++));
    }
    quint16 u16()
    {
        align(2);
        if (!m_ok || m_data.size() - m_pos < 2)
            return fail<quint16>();
        const quint16 v = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return v;
    }
    quint32 u32()
    {
        align(4);
        if (!m_ok || m_data.size() - m_pos < 4)
            return fail<quint32>();
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    QByteArray bytes(int count)
    {
        if (!m_ok || count < 0 || count > m_data.size() - m_pos) {
            m_ok = false;
            return QByteArray();
        }
        const QByteArray v = m_data.mid(m_pos, count);
        m_pos += count;
        return v;
    }

private:
    template <class T> T fail()
    {
        m_ok = false;
        return T(0);
    }

    const QByteArray& m_data;
    int m_pos = 0;
    bool m_ok = true;
};

struct GroupId
{
    quint32 rid = 0;
    quint32 attributes = 0;
};

bool usable(quint32 attributes)
{
    return (attributes & kGroupEnabled) && !(attributes & kGroupUseForDenyOnly);
}

// A deferred conformant string: max count, offset, actual count, then UTF-16 units.
void skipString(NdrReader& r)
{
    const quint32 max = r.u32();
    const quint32 offset = r.u32();
    const quint32 actual = r.u32();
    if (offset > max || actual > max - offset || quint64(actual) * 2 > quint64(r.remaining())) {
        r.invalidate();
        return;
    }
    r.skip(int(actual * 2));
}

// A deferred RPC_SID: conformance count, then the SID itself.
QByteArray readSid(NdrReader& r)
{
    const quint32 count = r.u32();
    if (count > kMaxSubAuthorities) {
        r.invalidate();
        return QByteArray();
    }
    const QByteArray sid = r.bytes(8 + int(count) * 4);
    if (r.ok() && quint8(sid.at(1)) != count) {
        r.invalidate();
        return QByteArray();
    }
    return sid;
}

QVector<GroupId> readGroupIds(NdrReader& r, quint32 expected)
{
    QVector<GroupId> groups;
    const quint32 count = r.u32();
    if (count != expected || quint64(count) * 8 > quint64(r.remaining())) {
        r.invalidate();
        return groups;
    }
    for (quint32 i = 0; i < count && r.ok(); ++i) {
        GroupId g;
        g.rid = r.u32();
        g.attributes = r.u32();
        groups.append(g);
    }
    return groups;
}

QString ridSid(const QByteArray& domainSid, quint32 rid)
{
    const QString domain = sidText(domainSid);
    return domain.isEmpty() ? QString() : domain + QLatin1Char('-') + QString::number(rid);
}

} // namespace

QString sidText(const QByteArray& sid)
{
    if (sid.size() < 8)
        return QString();
    const quint8 revision = quint8(sid.at(0));
    const quint8 count = quint8(sid.at(1));
    if (count > kMaxSubAuthorities || sid.size() != 8 + int(count) * 4)
        return QString();
    quint64 authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = (authority << 8) | quint8(sid.at(i));
    QString text = QStringLiteral("S-") + QString::number(revision) + QLatin1Char('-');
    if (authority >> 32)
        text += QStringLiteral("0x")
            + QString::number(authority, 16).rightJustified(12, QLatin1Char('0')).toUpper();
    else
        text += QString::number(authority);
    for (int i = 0; i < count; ++i)
        text += QLatin1Char('-') + QString::number(qFromLittleEndian<quint32>(sid.constData() + 8 + i * 4));
    return text;
}

bool pacLogonInfoGroupSids(const QByteArray& logonInfo, QStringList* sids)
{
    if (!sids)
        return false;
    sids->clear();
    NdrReader r(logonInfo);
    // Type serialisation header: version 1, little endian, 8-byte common header; then the private
    // header and the referent of the top-level pointer.
    if (r.u8() != 1 || r.u8() != 0x10 || r.u16() != 8)
        return false;
    r.skip(4 + 8);
    if (r.u32() == 0 || !r.ok())
        return false;

    r.skip(6 * 8); // the six logon times
    quint32 stringPointers[8];
    int stringCount = 0;
    for (int i = 0; i < 6; ++i) { // user, full name, script, profile, home directory and drive
        r.skip(4);
        stringPointers[stringCount++] = r.u32();
    }
    r.skip(4); // logon and bad-password counts
    r.skip(4 + 4); // user RID, primary group RID
    const quint32 groupCount = r.u32();
    const quint32 groupIdsPointer = r.u32();
    r.skip(4 + 16); // user flags, session key
    r.skip(4);
    stringPointers[stringCount++] = r.u32(); // logon server
    r.skip(4);
    stringPointers[stringCount++] = r.u32(); // logon domain name
    const quint32 domainSidPointer = r.u32();
    r.skip(8 + 4 + 4 + 8 + 8 + 4 + 4); // reserved, account control, sub-auth status, logon times, counts
    const quint32 extraSidCount = r.u32();
    const quint32 extraSidsPointer = r.u32();
    const quint32 resourceDomainPointer = r.u32();
    const quint32 resourceGroupCount = r.u32();
    const quint32 resourceGroupsPointer = r.u32();
    if (!r.ok())
        return false;

    // Deferred referents, in the order of their pointers.
    for (int i = 0; i < 6; ++i)
        if (stringPointers[i])
            skipString(r);
    QVector<GroupId> groups;
    if (groupIdsPointer)
        groups = readGroupIds(r, groupCount);
    else if (groupCount != 0)
        return false;
    for (int i = 6; i < 8; ++i)
        if (stringPointers[i])
            skipString(r);
    QByteArray domainSid;
    if (domainSidPointer)
        domainSid = readSid(r);

    QStringList extra;
    if (extraSidsPointer) {
        const quint32 count = r.u32();
        if (count != extraSidCount || quint64(count) * 8 > quint64(r.remaining()))
            return false;
        QVector<quint32> attributes;
        QVector<bool> present;
        for (quint32 i = 0; i < count && r.ok(); ++i) {
            present.append(r.u32() != 0);
            attributes.append(r.u32());
        }
        for (int i = 0; i < present.size() && r.ok(); ++i) {
            if (!present.at(i))
                continue;
            const QByteArray sid = readSid(r);
            if (r.ok() && usable(attributes.at(i)))
                extra << sidText(sid);
        }
    } else if (extraSidCount != 0) {
        return false;
    }

    QByteArray resourceDomainSid;
    if (resourceDomainPointer)
        resourceDomainSid = readSid(r);
    QVector<GroupId> resourceGroups;
    if (resourceGroupsPointer)
        resourceGroups = readGroupIds(r, resourceGroupCount);
    else if (resourceGroupCount != 0)
        return false;
    if (!r.ok() || (!groups.isEmpty() && domainSid.isEmpty())
        || (!resourceGroups.isEmpty() && resourceDomainSid.isEmpty()))
        return false;

    QStringList result;
    for (const GroupId& g : groups)
        if (usable(g.attributes))
            result << ridSid(domainSid, g.rid);
    result << extra;
    for (const GroupId& g : resourceGroups)
        if (usable(g.attributes))
            result << ridSid(resourceDomainSid, g.rid);
    if (result.contains(QString()))
        return false;
    *sids = result;
    return true;
}

} // namespace wsspi

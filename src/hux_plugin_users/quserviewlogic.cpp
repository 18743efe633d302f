#include "quserviewlogic.h"
#include "qobjectviewpoll.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>

#include <algorithm>

namespace QUserViewLogic {

const char* const DetailIds[5] = { "fullName", "email", "phone", "address", "organization" };

QString objectName(const QString& viewName)
{
    return viewObjectName(viewName);
}

QString deviceSection(const QString& viewName)
{
    const int at = viewName.lastIndexOf(QLatin1String(".."));
    return at < 0 ? viewName : viewName.mid(at + 2);
}

bool rowMatches(const QString& filter, const QString& first, const QString& second)
{
    return filter.isEmpty() || first.startsWith(filter, Qt::CaseSensitive)
        || second.startsWith(filter, Qt::CaseSensitive);
}

qint64 nextGroupId(const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return 1;
    return *std::max_element(ids.cbegin(), ids.cend()) + 1;
}

QString authTypeText(int authType)
{
    switch (authType) {
    case 0:
        return QCoreApplication::translate("QUserManagerView", "Password");
    case 1:
        return QCoreApplication::translate("QUserManagerView", "ActiveDirectory");
    case 2:
        return QCoreApplication::translate("QUserManagerView", "Any");
    default:
        return QStringLiteral("?");
    }
}

QString hashPassword(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool parseIpv4(const QString& text, qint32* address)
{
    // Only the four dotted decimal parts: QHostAddress also takes "1" or "0x7f.1" as IPv4.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const uint octet = part.toUInt();
        if (octet > 255)
            return false;
        value = (value << 8) | octet;
    }
    if (address)
        *address = qint32(value);
    return true;
}

QString ipv4Text(qint32 address)
{
    const quint32 v = quint32(address);
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

QBitArray weekFromAccess(const QList<bool>& timeAccess, bool* wrongLength)
{
    const int cells = 7 * 96;
    if (wrongLength)
        *wrongLength = !timeAccess.isEmpty() && timeAccess.size() != cells;
    if (timeAccess.isEmpty())
        return QBitArray(cells, true);
    QBitArray week(cells, false);
    for (int i = 0; i < cells && i < timeAccess.size(); ++i)
        week.setBit(i, timeAccess.at(i));
    return week;
}

QList<bool> accessFromWeek(const QBitArray& week)
{
    QList<bool> flags;
    flags.reserve(week.size());
    for (int i = 0; i < week.size(); ++i)
        flags.append(week.testBit(i));
    return flags;
}

QString forbiddenLoginCharacters()
{
    return QStringLiteral("/\\[]\":;|<>+=,?*%");
}

QString checkUserForm(const UserForm& form, const QSet<QString>& existingLogins)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("QSetUserDialog", text); };
    if (form.login.isEmpty())
        return tr("User name cannot be empty!");
    const QString forbidden = forbiddenLoginCharacters();
    for (QChar c : form.login)
        if (forbidden.contains(c))
            return tr("User name cannot contain following characters: `%1`!").arg(forbidden);
    if (!form.existing && form.passwordShown() && form.password.isEmpty())
        return tr("Password cannot be empty!");
    if (form.passwordShown() && form.confirmation != form.password)
        return tr("Passwords must match!");
    if (!form.hasGroup)
        return tr("Please select user group!");
    if (form.type != 0 && form.sid.isEmpty())
        return tr("Invalid ActiveDirectory user. Please select correct ActiveDirectory user!");
    // UserSetUser replaces by login: a new user must not take over an existing account.
    if (!form.existing && existingLogins.contains(form.login))
        return tr("A user with the login `%1` already exists!").arg(form.login);
    return QString();
}

QUserData toUser(const UserForm& form)
{
    QUserData user;
    user.login = form.login;
    user.passwordMd5 = form.password.isEmpty() ? form.storedDigest : hashPassword(form.password);
    if (form.hasGroup)
        user.groupId = form.groupId;
    user.authType = form.type;
    if (form.type == 1)
        user.passwordMd5.clear();
    if (form.type != 0) {
        user.sid = form.sid;
        user.domain = form.domain;
    }
    for (const QString& text : form.addresses) {
        qint32 address = 0;
        parseIpv4(text, &address);
        user.ipList.append(address);
    }
    user.timeAccess = accessFromWeek(form.week);
    for (int i = 0; i < 5; ++i)
        if (!form.details[i].isEmpty())
            user.data.append(QUserAuxItem { QString::fromLatin1(DetailIds[i]), form.details[i] });
    user.description = form.description;
    return user;
}

void fromUser(const QUserData& user, UserForm& form)
{
    form.sid = user.sid;
    form.domain = user.domain;
    form.description = user.description;
    form.groupId = user.groupId; // the dialog sets hasGroup when its list holds that id
    form.storedDigest = user.passwordMd5;
    form.type = user.authType;
    for (int i = 0; i < 5; ++i) {
        form.details[i].clear();
        for (const QUserAuxItem& item : user.data) {
            if (item.id == QLatin1String(DetailIds[i])) {
                form.details[i] = item.value;
                break;
            }
        }
    }
    form.addresses.clear();
    for (qint32 address : user.ipList)
        form.addresses.append(ipv4Text(address));
    form.week = weekFromAccess(user.timeAccess);
}

} // namespace QUserViewLogic

namespace QUserViewLogic {

QList<QPair<QString, QString>> defaultRightItems(const QStringList& rights, const QStringList& descriptions)
{
    QList<QPair<QString, QString>> items;
    const int count = qMin(rights.size(), descriptions.size());
    for (int i = 0; i < count; ++i) {
        items.append({ rights.at(i), descriptions.at(i) });
        if (rights.at(i) == QLatin1String("video"))
            items.append({ QStringLiteral("video.arch"),
                QCoreApplication::translate("QSetUserGroupDialog", "Archive video") });
        else if (rights.at(i) == QLatin1String("audio"))
            items.append({ QStringLiteral("audio.arch"),
                QCoreApplication::translate("QSetUserGroupDialog", "Archive sound") });
    }
    return items;
}

QStringList typeRights(QStringList types, bool* hadDuplicates)
{
    std::sort(types.begin(), types.end());
    QStringList rights;
    for (const QString& type : types) {
        rights.append(type);
        if (type == QLatin1String("video"))
            rights.append(QStringLiteral("video.arch"));
        else if (type == QLatin1String("audio"))
            rights.append(QStringLiteral("audio.arch"));
    }
    const int removed = rights.removeDuplicates();
    if (hadDuplicates)
        *hadDuplicates = removed != 0;
    return rights;
}

QList<bool> maskFromItems(const QList<QPair<int, bool>>& items)
{
    QList<bool> mask;
    for (const auto& item : items) {
        while (mask.size() < item.first)
            mask.append(false);
        mask.append(item.second);
    }
    return mask;
}

DeviceModes deviceModes(const QString& deviceId, int serverType)
{
    DeviceModes modes;
    if (deviceId == QLatin1String("centralServer")) {
        modes.defaultShown = false;
    } else if (!deviceId.startsWith(QLatin1String("subdevice.")) && serverType != 0) {
        modes.customShown = false;
        modes.defaultIsUser = true;
    }
    return modes;
}

AccessMode shownMode(const QUserDeviceData* entry, const DeviceModes& modes)
{
    AccessMode mode = AccessMode::Default;
    if (entry)
        mode = entry->admin ? AccessMode::Admin : entry->defaultRights ? AccessMode::Default : AccessMode::Custom;
    if (mode == AccessMode::Default && !modes.defaultShown)
        return AccessMode::Custom;
    if (mode == AccessMode::Custom && !modes.customShown)
        return AccessMode::Default;
    return mode;
}

} // namespace QUserViewLogic

namespace QUserViewLogic {

namespace {

bool wordStarts(const QString& text, const QString& filter)
{
    const QString lower = text.toLower();
    return lower.startsWith(filter) || lower.contains(QLatin1Char(' ') + filter);
}

} // namespace

bool domainUserMatches(const QString& filter, const QDomainUserData& user)
{
    const QString f = filter.toLower().trimmed();
    return f.isEmpty() || user.login.toLower().startsWith(f) || wordStarts(user.fullName, f);
}

bool domainGroupMatches(const QString& filter, const QDomainGroupData& group)
{
    const QString f = filter.toLower().trimmed();
    return f.isEmpty() || wordStarts(group.name, f);
}

} // namespace QUserViewLogic

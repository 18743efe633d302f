#include "qkolsusersedit.h"

#include <QtCore/QCoreApplication>

namespace QKolsUsersEdit {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QKolsUsersView", text); }

// Bits 0-25: the rights the list shows.
constexpr quint32 RightsBits = (1u << SpecialRights) - 1;

} // namespace

const char* channelPrefix(int list)
{
    static const char* const prefixes[] = { "C", "S", "C", "S", "IN", "OUT", "C" };
    return list >= 0 && list < ChannelListCount ? prefixes[list] : "";
}

const char* channelKind(int list)
{
    static const char* const kinds[] = { "video", "audio", "video", "audio", "input", "output", "video" };
    return list >= 0 && list < ChannelListCount ? kinds[list] : "";
}

qint32& mask(QKolsUser& u, int list)
{
    switch (list) {
    case LiveCameras:
        return u.liveCamMask;
    case LiveSounds:
        return u.liveSoundMask;
    case ArchCameras:
        return u.archCamMask;
    case ArchSounds:
        return u.archSoundMask;
    case Inputs:
        return u.inputMask;
    case Outputs:
        return u.outputMask;
    default:
        return u.domeMask;
    }
}

qint32 mask(const QKolsUser& u, int list) { return mask(const_cast<QKolsUser&>(u), list); }

bool Form::operator==(const Form& o) const
{
    return login == o.login && password == o.password && repeatPassword == o.repeatPassword
        && autoLog == o.autoLog && admin == o.admin && masks == o.masks && ipCheck == o.ipCheck
        && connectionLimited == o.connectionLimited && connectionLimit == o.connectionLimit
        && archiveLimited == o.archiveLimited && archiveLimit == o.archiveLimit
        && ipAddresses == o.ipAddresses && rights == o.rights && week == o.week && presence == o.presence
        && checkEvery == o.checkEvery && randomness == o.randomness && alertAfter == o.alertAfter
        && logout == o.logout;
}

QBitArray unpackWeek(const std::array<qint32, QKolsUser::TimeWords>& words)
{
    QBitArray week(QKolsUser::TimeCells);
    for (int c = 0; c < QKolsUser::TimeCells; ++c)
        week.setBit(c, (quint32(words[size_t(c / 32)]) >> (c % 32)) & 1u);
    return week;
}

std::array<qint32, QKolsUser::TimeWords> packWeek(const QBitArray& week)
{
    std::array<qint32, QKolsUser::TimeWords> words {};
    for (int w = 0; w < QKolsUser::TimeWords; ++w) {
        quint32 v = 0;
        for (int b = 0; b < 32; ++b) {
            const int c = 32 * w + b;
            if (c < week.size() && week.testBit(c))
                v |= 1u << b;
        }
        words[size_t(w)] = qint32(v);
    }
    return words;
}

Form show(const QKolsUser& u)
{
    Form f;
    f.login = u.login;
    f.password = u.password;
    f.repeatPassword = u.password;
    f.autoLog = u.autoLog;
    f.admin = u.admin;
    for (int l = 0; l < ChannelListCount; ++l)
        f.masks[size_t(l)] = mask(u, l);
    f.ipCheck = u.ipCheck;
    // The spin boxes hold 0 to 99999: a larger limit shows as 99999, a negative one as none.
    f.connectionLimited = u.connectionLimit > 0;
    f.connectionLimit = qBound(0, u.connectionLimit, LimitMax);
    f.archiveLimited = u.archiveLimit > 0;
    f.archiveLimit = qBound(0, u.archiveLimit, LimitMax);
    f.ipAddresses = u.ipAddressList;
    f.rights = qint32(quint32(u.specialRightsMask) & RightsBits);
    f.week = unpackWeek(u.timeAccess);
    const QKolsCheckPresence& p = u.checkPresence;
    f.presence = p.alert > 0 || p.plus > 0 || p.timeBetween > 0 || p.logout;
    f.checkEvery = qBound(0, p.timeBetween, PresenceMinutesMax);
    f.randomness = qBound(0, p.plus, PresenceMinutesMax);
    f.alertAfter = qBound(0, p.alert, PresenceSecondsMax);
    f.logout = p.logout;
    return f;
}

QKolsUser save(const QKolsUser& base, const Form& f)
{
    QKolsUser u = base;
    if (!f.login.isEmpty())
        u.login = f.login;
    if (f.password == f.repeatPassword)
        u.password = f.password;
    u.autoLog = f.autoLog;
    u.admin = f.admin;
    for (int l = 0; l < ChannelListCount; ++l)
        mask(u, l) = f.masks[size_t(l)];
    u.ipCheck = f.ipCheck;
    u.connectionLimit = f.connectionLimited ? f.connectionLimit : 0;
    u.archiveLimit = f.archiveLimited ? f.archiveLimit : 0;
    u.ipAddressList = f.ipAddresses;
    u.specialRightsMask = f.admin ? -1 : qint32(quint32(f.rights) & RightsBits);
    u.timeAccess = packWeek(f.week);
    if (f.presence)
        u.checkPresence = { f.alertAfter, f.randomness, f.checkEvery, f.logout };
    else
        u.checkPresence = QKolsCheckPresence();
    return u;
}

QKolsUser merge(const QKolsUser& read, const Form& shown, const Form& now)
{
    if (shown == now)
        return read;
    const QKolsUser before = save(read, shown);
    const QKolsUser after = save(read, now);
    QKolsUser out = read;
    // A field is the operator's when the form's account differs there from the one it showed.
#define QKOLS_TAKE(field)                                                                                    \
    if (!(after.field == before.field))                                                                      \
    out.field = after.field
    QKOLS_TAKE(login);
    QKOLS_TAKE(password);
    QKOLS_TAKE(admin);
    QKOLS_TAKE(autoLog);
    QKOLS_TAKE(liveCamMask);
    QKOLS_TAKE(archCamMask);
    QKOLS_TAKE(liveSoundMask);
    QKOLS_TAKE(archSoundMask);
    QKOLS_TAKE(outputMask);
    QKOLS_TAKE(inputMask);
    QKOLS_TAKE(domeMask);
    QKOLS_TAKE(timeAccess);
    QKOLS_TAKE(connectionLimit);
    QKOLS_TAKE(archiveLimit);
    QKOLS_TAKE(ipCheck);
    QKOLS_TAKE(ipAddressList);
#undef QKOLS_TAKE
    const QKolsCheckPresence& a = after.checkPresence;
    const QKolsCheckPresence& b = before.checkPresence;
    if (a.alert != b.alert || a.plus != b.plus || a.timeBetween != b.timeBetween || a.logout != b.logout)
        out.checkPresence = a;
    // The rights are the form's once anything changed: all bits for an administrator, the list's
    // 26 otherwise.
    out.specialRightsMask = after.specialRightsMask;
    return out;
}

QString loginError(const QString& login, const QList<QKolsUser>& users)
{
    if (login.size() > NameMax)
        return tr("Login name too long!");
    if (login.contains(QLatin1Char(' ')))
        return tr("Invalid login!");
    for (const QKolsUser& u : users)
        if (u.login == login)
            return tr("User with this login already exists!");
    return QString();
}

QString passwordError(const QString& password)
{
    if (password.size() > NameMax)
        return tr("Password too long!");
    if (password.contains(QLatin1Char(' ')))
        return tr("Invalid password!");
    return QString();
}

QKolsUser newUser(const QString& login, const QString& password)
{
    QKolsUser u;
    u.clear();
    u.login = login;
    u.password = password;
    for (int l = 0; l < ChannelListCount; ++l)
        mask(u, l) = -1;
    u.specialRightsMask = 0;
    u.timeAccess.fill(-1);
    return u;
}

} // namespace QKolsUsersEdit

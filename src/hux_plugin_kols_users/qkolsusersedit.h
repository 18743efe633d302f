#pragma once

#include "kolsusers/qkolsusersrecords.h"

#include <QtCore/QBitArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>

// What the user accounts view decides, without widgets: the form's values for one account, the
// account they make, which fields the operator changed, and the checks of a new account.
namespace QKolsUsersEdit {

constexpr int Channels = 32;
constexpr int SpecialRights = 26;
constexpr int LimitMax = 99999;
constexpr int PresenceMinutesMax = 9999;
constexpr int PresenceSecondsMax = 99999;
constexpr int NameMax = 29;

// The seven channel lists in the form's order, with their mask, entry prefix and device item kind.
enum ChannelList {
    LiveCameras,
    LiveSounds,
    ArchCameras,
    ArchSounds,
    Inputs,
    Outputs,
    Domes,
    ChannelListCount
};
const char* channelPrefix(int list);
const char* channelKind(int list);
qint32& mask(QKolsUser& user, int list);
qint32 mask(const QKolsUser& user, int list);

// Everything the form holds for one account, as the widgets would hold it (spin boxes clamp).
struct Form
{
    QString login;
    QString password;
    QString repeatPassword;
    bool autoLog = false;
    bool admin = false;
    std::array<qint32, ChannelListCount> masks {};
    bool ipCheck = false;
    bool connectionLimited = false;
    int connectionLimit = 0;
    bool archiveLimited = false;
    int archiveLimit = 0;
    QStringList ipAddresses;
    qint32 rights = 0; // the 26 entries of the special rights list
    QBitArray week = QBitArray(QKolsUser::TimeCells);
    bool presence = false;
    int checkEvery = 0;
    int randomness = 0;
    int alertAfter = 0;
    bool logout = false;

    bool operator==(const Form& other) const;
    bool operator!=(const Form& other) const { return !(*this == other); }
};

// The form showing the account.
Form show(const QKolsUser& user);
// The account made from the form on top of base (the stored record): an empty login and differing
// passwords keep the stored ones; an administrator's rights are all bits.
QKolsUser save(const QKolsUser& base, const Form& form);
// The account to send: the fields the operator changed between shown and now are taken from the
// form, every other field stays as read, so that showing an account never rewrites it. An edited
// account's rights follow the form (all bits for an administrator, bits 26-31 clear otherwise).
QKolsUser merge(const QKolsUser& read, const Form& shown, const Form& now);

QBitArray unpackWeek(const std::array<qint32, QKolsUser::TimeWords>& words);
std::array<qint32, QKolsUser::TimeWords> packWeek(const QBitArray& week);

// The checks of the add dialog: the error text, empty when the value passes.
QString loginError(const QString& login, const QList<QKolsUser>& users);
QString passwordError(const QString& password);
// A new account: every channel, no special rights, every quarter-hour.
QKolsUser newUser(const QString& login, const QString& password);

} // namespace QKolsUsersEdit

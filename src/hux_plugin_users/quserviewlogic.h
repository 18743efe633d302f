#pragma once

// What the users views and dialogs decide, apart from their widgets: names taken from a view name,
// the list filters, the next group id, the checks of the user form and the record it becomes.

#include "users/quserfamilyrecords.h"

#include <QtCore/QBitArray>
#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace QUserViewLogic {

// Everything after the first "." of a view name; empty without a ".".
QString objectName(const QString& viewName);
// The last section of a view name split at ".."; the whole name when it holds none.
QString deviceSection(const QString& viewName);

// A list row matches when the filter is empty or one of its two texts starts with it (case-sensitive).
bool rowMatches(const QString& filter, const QString& first, const QString& second);
// The highest id plus one; 1 for no group.
qint64 nextGroupId(const QList<qint64>& ids);
// "Password", "ActiveDirectory", "Any" (translated in the view's context), else "?".
QString authTypeText(int authType);

QString hashPassword(const QString& password);
// A dotted IPv4 address as the wire's int32 (first octet most significant); false for other text.
bool parseIpv4(const QString& text, qint32* address);
QString ipv4Text(qint32 address);

// 672 flags from a received week: an empty list allows the whole week; a list of another length is
// copied as far as it goes (wrongLength tells the caller to log it).
QBitArray weekFromAccess(const QList<bool>& timeAccess, bool* wrongLength = nullptr);
QList<bool> accessFromWeek(const QBitArray& week);

// The six detail ids in the order the dialog sends them.
extern const char* const DetailIds[5];

// The user dialog's form as a plain state.
struct UserForm
{
    QString login;
    bool existing = false; // the login came from the list and is read-only
    bool loadFailed = false; // UserGetUser of an existing user did not succeed
    int type = 0; // 0 password, 1 ActiveDirectory, 2 both
    QString password;
    QString confirmation;
    bool hasGroup = false;
    qint64 groupId = 0;
    QString domain;
    QString sid;
    QStringList addresses; // the entries of the address list, as shown
    QBitArray week { 672, true };
    QString details[5];
    QString description;
    QString storedDigest; // passwordMd5 of the loaded user

    bool passwordShown() const { return type != 1; }
};

// The warning the OK button shows, in the order of the checks, or an empty text when the form may
// be sent. A new user may not take a login the list already has.
QString checkUserForm(const UserForm& form, const QSet<QString>& existingLogins);
// The record UserSetUser sends.
QUserData toUser(const UserForm& form);
// Loads a received user into the form (login and mode stay as they are).
void fromUser(const QUserData& user, UserForm& form);

// The characters a login may not hold, as one text in their order.
QString forbiddenLoginCharacters();

} // namespace QUserViewLogic

namespace QUserViewLogic {

// The default rights list: the engine's rights with "video.arch" after "video" and "audio.arch"
// after "audio". Ids and texts pair up as far as the shorter list goes.
QList<QPair<QString, QString>> defaultRightItems(const QStringList& rights, const QStringList& descriptions);
// The type rights of a device's schema: its types in ascending order, each video and audio type
// followed by its archive right, without duplicates (hadDuplicates tells the caller to log).
QStringList typeRights(QStringList types, bool* hadDuplicates = nullptr);
// A mask from a page's (channel index, checked) items in page order: false up to each index.
QList<bool> maskFromItems(const QList<QPair<int, bool>>& items);

// The modes the access panel offers for a device, and the one it shows.
enum class AccessMode { Admin, Default, Custom };
struct DeviceModes
{
    bool defaultShown = true;
    bool customShown = true;
    bool defaultIsUser = false; // the Default button reads "User" (a passive server)
};
// serverType is the type of the server record (0 active); ignored for the central server and
// sub-devices.
DeviceModes deviceModes(const QString& deviceId, int serverType);
// The mode a stored entry is shown in (no entry: Default), moved to one the device offers.
AccessMode shownMode(const QUserDeviceData* entry, const DeviceModes& modes);

} // namespace QUserViewLogic

namespace QUserViewLogic {

// The pickers' filter, lower-cased and trimmed: an empty one passes everything; a user passes on
// its login or full name starting with it or a later word of the full name starting with it; a
// group on its name or a later word of it.
bool domainUserMatches(const QString& filter, const QDomainUserData& user);
bool domainGroupMatches(const QString& filter, const QDomainGroupData& group);

} // namespace QUserViewLogic

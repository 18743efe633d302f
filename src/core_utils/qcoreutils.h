#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

class IfMsgBase;
class IfUserEx;

// Shared helpers of the engine, its plugins and the GUI. None of them keeps state.

// "hux", the local device.
bool isLocalDeviceId(const QString& id);
bool isCentralServerId(const QString& id);
// A login of "@" and 28 more characters selects the simple login of recording servers.
bool isSimpleLoginName(const QString& login);

// The data folder of a device: "VANTORData" for the central server, else the identifier in upper case
// followed by "Data" ("HUXData"). Characters that would leave the folder or are not allowed in a file
// name are replaced by "_".
QString dataFolderName(const QString& deviceId);
// "D" when the volume D: is valid, ready and writable, otherwise "C".
QString preferredDataDrive();

// Deletes the stale "*.lock" files under the folder and its subfolders: lock files whose owning
// process has ended. A lock held by a running process, or one whose owner cannot be told, is kept.
// Returns how many were deleted.
int removeLockFiles(const QString& folder);

// The prefix ("_" when empty) followed by 32 hexadecimal digits of a new random UUID.
QString createUniqueName(const QString& prefix);

// "@" and the address (without a leading "::ffff:" of an IPv4-mapped address); empty for none.
QString addressSuffix(const QString& address);
// "fullName(name)" of the user followed by addressSuffix; "Local System" when that is empty.
QString userDisplayName(const IfUserEx* user, const QString& address);
// userDisplayName of the message's user and remote address; empty for no message.
QString messageUserName(const IfMsgBase* message);
// "(name)" followed by addressSuffix.
QString nameWithAddress(const QString& name, const QString& address);

using QStringPairList = QList<QPair<QString, QString>>;
// The value of the first pair with the key; empty when there is none.
QString findPairValue(const QString& key, const QStringPairList& pairs);

// The translation of text in the context; the text itself when the translation is the same.
QString translateText(const char* context, const QString& text);
// translateText in the default context, for stored texts such as a system event's description.
QString translateObjectText(const QString& text);

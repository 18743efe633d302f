#include "qcoreutils.h"

#include "ifmsg.h"
#include "interfaces/ifuserex.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QLockFile>
#include <QtCore/QStorageInfo>
#include <QtCore/QUuid>

namespace {
const QString localDeviceId() { return QStringLiteral("hux"); }
const QString centralServerId() { return QStringLiteral("centralServer"); }
constexpr int simpleLoginLength = 29;
const char* const defaultTranslationContext = "QObject";
} // namespace

bool isLocalDeviceId(const QString& id) { return id == localDeviceId(); }

bool isCentralServerId(const QString& id) { return id == centralServerId(); }

bool isSimpleLoginName(const QString& login)
{
    return login.size() == simpleLoginLength && login.startsWith(QLatin1Char('@'));
}

QString dataFolderName(const QString& deviceId)
{
    if (isCentralServerId(deviceId))
        return QStringLiteral("VANTOR") + QStringLiteral("Data");
    // Device identifiers come from configurations and peers; the result is one path component.
    QString name = deviceId.toUpper();
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('*')
            || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    return name + QStringLiteral("Data");
}

QString preferredDataDrive()
{
    const QStorageInfo volume(QStringLiteral("D:/"));
    return volume.isValid() && volume.isReady() && !volume.isReadOnly() ? QStringLiteral("D")
                                                                        : QStringLiteral("C");
}

int removeLockFiles(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    QDirIterator it(folder, { QStringLiteral("*.lock") }, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // QLockFile takes over a lock whose process is gone; with no stale age a live owner's lock,
        // however old, is never taken. Unlocking then deletes the file.
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            ++removed;
        }
    }
    return removed;
}

QString createUniqueName(const QString& prefix)
{
    const QString id = QUuid::createUuid()
                           .toString()
                           .remove(QLatin1Char('{'))
                           .remove(QLatin1Char('}'))
                           .remove(QLatin1Char('-'));
    return (prefix.isEmpty() ? QStringLiteral("_") : prefix) + id;
}

QString addressSuffix(const QString& address)
{
    if (address.isEmpty())
        return QString();
    static const QLatin1String mapped("::ffff:");
    const QString plain
        = address.startsWith(mapped, Qt::CaseInsensitive) ? address.mid(mapped.size()) : address;
    return QLatin1Char('@') + plain;
}

QString userDisplayName(const IfUserEx* user, const QString& address)
{
    QString text;
    if (user) {
        text = QStringLiteral("%1(%2)").arg(user->fullName(), user->name());
    }
    text += addressSuffix(address);
    return text.isEmpty() ? QStringLiteral("Local System") : text;
}

QString messageUserName(const IfMsgBase* message)
{
    if (!message)
        return QString();
    QIfPtr<IfUserEx> user;
    if (IfUnknownObject* object = message->user())
        object->query(user.out());
    return userDisplayName(user.get(), message->address());
}

QString nameWithAddress(const QString& name, const QString& address)
{
    return QStringLiteral("(%1)").arg(name) + addressSuffix(address);
}

QString findPairValue(const QString& key, const QStringPairList& pairs)
{
    for (const auto& pair : pairs) {
        if (pair.first == key)
            return pair.second;
    }
    return QString();
}

QString translateText(const char* context, const QString& text)
{
    const QByteArray source = text.toUtf8();
    const QString translated = QCoreApplication::translate(context ? context : "", source.constData());
    return translated.toUtf8() == source ? text : translated;
}

QString translateObjectText(const QString& text) { return translateText(defaultTranslationContext, text); }

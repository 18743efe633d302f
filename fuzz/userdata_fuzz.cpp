// The account a central server sends with its login status: userData inflated within its bound,
// the user and group records read, and the user built from them answering every access question.

#include "qcmdclient.h"
#include "qassert.h"
#include "quserex.h"

#include <QtCore/QByteArray>

#include <cstdint>

namespace {
void quiet(const char*, const char*, int) { }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    const QByteArray raw(reinterpret_cast<const char*>(data), int(size));
    // Both the compressed form a server sends and records that were never compressed.
    for (const QByteArray& userData : { raw, qCompress(raw) }) {
        QUserData user;
        QUserGroupData group;
        QCmdClient::readUserData(userData, &user, &group);
        QUserEx* made = nullptr;
        if (!createUserObjects(user, group, &made) || !made)
            continue;
        const QIfPtr<QUserEx> held = QIfPtr<QUserEx>::adopt(made);
        for (const QString& device : { QStringLiteral("centralServer"), QStringLiteral("hux"), group.devices.isEmpty()
                     ? QString() : group.devices.first().device }) {
            (void)held->isAdmin(device);
            (void)held->hasAccess(device);
            (void)held->rights(device);
            for (const QString& right : group.defaultRights.mid(0, 4))
                (void)held->hasRight(device, right, 0);
            (void)held->hasRightByIndex(device, 0, 1);
        }
        (void)held->isAddressAllowed(QStringLiteral("10.1.2.3"));
        (void)held->isTimeAllowed();
        (void)held->name();
    }
    return 0;
}

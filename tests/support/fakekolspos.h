#pragma once

// The fake recorder's point-of-sale side (fakekols/families/kolspos.py) driven from a test: the
// picture store "object.pos.images" on a folder, and the receipt metadata behind live frames.
// Header only: its users link core_messages, where the family lives.

#include "fakekolsserver.h"
#include "pos/qposmessages.h"

#include <QtCore/QJsonArray>

namespace FakeKolsPos {

inline QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

// The store answers from the folder from now on (or, with list, lists exactly those entries; with
// noPos every request gets status 10). Returns once the fake took it.
inline bool images(FakeKolsServer& fake, const QString& folder, const QJsonArray* list = nullptr, bool noPos = false,
    bool stuckGet = false)
{
    const int before = fake.events(QStringLiteral("ok")).size();
    QJsonObject cmd { { "cmd", "pos_images" }, { "folder", folder }, { "list_iid", hex(IfPosGetImageList::IID) },
        { "get_iid", hex(IfPosGetImage::IID) }, { "add_iid", hex(IfPosAddImage::IID) },
        { "del_iid", hex(IfPosDelImage::IID) }, { "no_pos", noPos }, { "stuck_get", stuckGet } };
    if (list)
        cmd.insert(QStringLiteral("list"), *list);
    fake.command(cmd);
    return fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; });
}

// One receipt slot of the "frames" command's "pos" key: a terminal and its lines.
inline QJsonObject slot(int terminal, const QStringList& lines)
{
    return { { "terminal", terminal }, { "lines", QJsonArray::fromStringList(lines) } };
}

// A slot of raw message bytes, as a hostile recorder would fill it.
inline QJsonObject rawSlot(const QByteArray& body) { return { { "hex", QString::fromLatin1(body.toHex()) } }; }

} // namespace FakeKolsPos

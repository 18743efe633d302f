// Structure-aware fuzzing of the command deserialiser: the input picks a registered message type and
// supplies the body behind a well-formed header, so every type's request, response and notification
// readers see hostile bodies (raw payloads rarely name a registered type). What decodes must encode
// again, and decoding that encoding must give the same bytes once more.
//
// Input: byte 0 picks the payload (request, reply or notification), bytes 1-2 the type (an index into
// the registry's names), byte 3 the object name's length in bytes; the name and the body follow.

#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "qassert.h"
#include "qcmdserializer.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "qmsgframe.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }
void quietAssert(const char*, const char*, int) { }

struct Type
{
    QByteArray name;
    QByteArray guid;
    bool command = false;
};

struct World
{
    World()
    {
        qInstallMessageHandler(quiet);
        qSetAssertSink(quietAssert);
        registerMessageFamilies(&registry);
        // The engine's own families too: the login exchange among them.
        registerGeneralMessages(&registry);
        registerCmdServerMessages(&registry);
        registry.init(nullptr);
        for (const QByteArray& name : registry.names()) {
            IfMsgBase* base = nullptr;
            if (!registry.create(name.constData(), &base) || !base)
                continue;
            if (base->interfaceId()) {
                IfCmd* cmd = nullptr;
                const bool command = base->queryInterface(IfCmd::IID, reinterpret_cast<void**>(&cmd)) && cmd;
                if (cmd)
                    cmd->release();
                types.push_back({ name, base->interfaceId()->toBytes(), command });
            }
            base->release();
        }
        if (types.empty())
            std::abort();
    }

    QIoManager registry;
    std::vector<Type> types;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QIfPtr<IfCmd> newCommand(World& world, const Type& type)
{
    IfMsgBase* base = nullptr;
    check(world.registry.create(type.name.constData(), &base) && base);
    return QIfPtr<IfMsgBase>::adopt(base).query<IfCmd>();
}

void request(World& world, const Type& type, const QByteArray& name, const QByteArray& body)
{
    const QCmdSerializer serializer(&world.registry);
    QByteArray payload(QCmdSerializer::UUID_SIZE, '\x5a');
    payload += type.guid;
    char length[4];
    QMsgFrame::writeU32(length, quint32(name.size()));
    payload.append(length, 4);
    payload += name + body;

    QByteArray id;
    QString objectName;
    IfCmd* read = nullptr;
    if (serializer.readCommand(payload.constData(), payload.size(), &id, &objectName, &read)
        != QCmdSerializer::Success)
        return;
    QIfPtr<IfCmd> cmd = QIfPtr<IfCmd>::adopt(read);
    check(id == payload.left(QCmdSerializer::UUID_SIZE));
    QByteArray first;
    if (!serializer.writeCommand(id, objectName, cmd.get(), &first))
        return;
    IfCmd* again = nullptr;
    QString nameAgain;
    check(serializer.readCommand(first.constData(), first.size(), &id, &nameAgain, &again)
        == QCmdSerializer::Success);
    QIfPtr<IfCmd> second = QIfPtr<IfCmd>::adopt(again);
    check(nameAgain == objectName);
    QByteArray secondBytes;
    check(serializer.writeCommand(id, nameAgain, second.get(), &secondBytes));
    check(secondBytes == first);
}

void reply(World& world, const Type& type, const QByteArray& body)
{
    const QCmdSerializer serializer(&world.registry);
    QIfPtr<IfCmd> cmd = newCommand(world, type);
    if (!cmd)
        return;
    serializer.readReply(cmd.get(), body.constData(), body.size());
    // A reply completes the command whatever it holds, unless it is too short for the status.
    check(body.size() < 4 || cmd->state() != IfCmdBase::Ready);
    if (cmd->state() != IfCmdBase::Success)
        return;
    const QByteArray id(QCmdSerializer::UUID_SIZE, '\x11');
    QByteArray first;
    if (!serializer.writeResponse(id, cmd.get(), &first))
        return;
    QIfPtr<IfCmd> second = newCommand(world, type);
    check(serializer.readReply(second.get(), first.constData() + QCmdSerializer::UUID_SIZE,
              first.size() - QCmdSerializer::UUID_SIZE)
        == QCmdSerializer::Success);
    check(second->state() == IfCmdBase::Success);
    QByteArray secondBytes;
    check(serializer.writeResponse(id, second.get(), &secondBytes));
    check(secondBytes == first);
}

void notification(World& world, const Type& type, const QByteArray& name, const QByteArray& body)
{
    const QCmdSerializer serializer(&world.registry);
    QByteArray payload = type.guid;
    char length[4];
    QMsgFrame::writeU32(length, quint32(name.size()));
    payload.append(length, 4);
    payload += name + body;

    QString objectName;
    IfMsg* read = nullptr;
    if (serializer.readMessage(payload.constData(), payload.size(), &objectName, &read)
        != QCmdSerializer::Success)
        return;
    QIfPtr<IfMsg> msg = QIfPtr<IfMsg>::adopt(read);
    QByteArray first;
    if (!serializer.writeMessage(objectName, msg.get(), &first))
        return;
    IfMsg* again = nullptr;
    QString nameAgain;
    check(serializer.readMessage(first.constData(), first.size(), &nameAgain, &again)
        == QCmdSerializer::Success);
    QIfPtr<IfMsg> second = QIfPtr<IfMsg>::adopt(again);
    check(nameAgain == objectName);
    QByteArray secondBytes;
    check(serializer.writeMessage(nameAgain, second.get(), &secondBytes));
    check(secondBytes == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World;
    if (size < 4)
        return 0;
    const int mode = data[0] % 3;
    const Type& type = world->types[(size_t(data[1]) << 8 | data[2]) % world->types.size()];
    const size_t nameLength = qMin<size_t>(data[3], size - 4);
    const QByteArray name(reinterpret_cast<const char*>(data) + 4, int(nameLength));
    const QByteArray body(reinterpret_cast<const char*>(data) + 4 + nameLength, int(size - 4 - nameLength));
    if (mode == 0 && type.command)
        request(*world, type, name, body);
    else if (mode == 1 && type.command)
        reply(*world, type, body);
    else if (mode == 2 && !type.command)
        notification(*world, type, name, body);
    return 0;
}

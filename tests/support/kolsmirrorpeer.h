#pragma once

// A recorder's service object reached the way the workstation reaches it: the Kols engine kit
// logged in to the fake Kols server, a schema sent on the connection's event socket, and the device
// client's mirror of the object the schema names. Peer tests of the recorder's families derive from
// it.

#include "kolsenginekit.h"

class KolsMirrorPeer : public KolsEngineKit
{
protected:
    // Starts the fake, registers the general, command-server and recorder families and then the
    // test's own, and connects as "operator" to a recorder of that name. Call under
    // ASSERT_NO_FATAL_FAILURE.
    void connect(const std::function<void(IfIoManager*)>& registerFamily, const QString& serverName)
    {
        ASSERT_NO_FATAL_FAILURE(startEngine(registerFamily, WithArchive));
        ASSERT_NO_FATAL_FAILURE(login(loginReply(0x3, 0, serverName)));
    }
    // The test's object: its mirror's name and the mirror.
    void mirrorObject(const QString& object)
    {
        mirrorName = device->configItemObject(object);
        mirror = waitForMirror(object);
        ASSERT_TRUE(mirror);
    }
    // Sends the command through the mirror (or another) and waits for its end; its status.
    int run(IfCmd* cmd, FakeObjectProxy* to = nullptr)
    {
        (to ? to : mirror.get())->consumer()->send(cmd);
        EXPECT_TRUE(fake.waitFor([&] { return cmd->state() != 0; }));
        return cmd->state();
    }
    template <class T> QIfPtr<T> make()
    {
        T* created = nullptr;
        EXPECT_TRUE(io.create(&created));
        return QIfPtr<T>::adopt(created);
    }

    QString mirrorName;
    QIfPtr<FakeObjectProxy> mirror;
};

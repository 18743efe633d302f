#pragma once

#include "app/connection/qconnectionaddress.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>

class AppLogInterface;
class CmdLineInterface;
class DealerDataInterface;
class LocalSettingsInterface;
class QSecretStore;
class SettingsManagerInterface;

// The connection profiles, in the local settings group "connectionAddressBook" ("addressList",
// "version"); the whole list is written back after every change. Login passwords are stored only
// through the secret store: without a usable key none is stored (a warning), never clear text.
class QConnectionAddressBook : public QObject
{
    Q_OBJECT

public:
    explicit QConnectionAddressBook(QObject* parent = nullptr);
    ~QConnectionAddressBook() override;

    // Before init; none of them is owned. Without a store the process-wide default one is used.
    void setSecretStore(QSecretStore* store) { m_store = store; }
    void setLog(AppLogInterface* log) { m_log = log; }
    // The demonstration profile's address and password ("demo.address", "demo.password").
    void setCmdLine(CmdLineInterface* cmdLine) { m_cmdLine = cmdLine; }

    void init(SettingsManagerInterface* settings, DealerDataInterface* dealer);

    int count() const { return m_list.size(); }
    QConnectionAddress at(int index) const;
    int indexOf(const QString& id) const;
    bool isIdFree(const QString& id) const { return indexOf(id) < 0; }
    // False, with the list as it was, when the id is taken or the list cannot be written
    // (writeError() then says why).
    bool add(const QConnectionAddress& address);
    bool replace(int index, const QConnectionAddress& address);
    bool remove(int index);
    bool move(int from, int to);
    // Why the last write of the list kept a login password out of the file; empty when it kept all.
    QString passwordError() const { return m_passwordError; }
    // Why the last write of the list did not reach the disk; empty when it did.
    QString writeError() const { return m_writeError; }

signals:
    void addressListChanged();

private:
    void load();
    // Writes the list; false when it did not reach the disk.
    bool save();
    // Saves the list as changed; a list that cannot be written is put back by undo (the file
    // then holds it as before) and false says so, with writeError() saying why.
    bool saveOrUndo(const std::function<void()>& undo);
    void addDefaultAddresses();
    QSecretStore* store();
    QString readPassword(const QVariant& stored, bool* legacy);
    QVariant storedPassword(const QString& password);

    QList<QConnectionAddress> m_list;
    DealerDataInterface* m_dealer = nullptr;
    LocalSettingsInterface* m_settings = nullptr;
    QSecretStore* m_store = nullptr;
    AppLogInterface* m_log = nullptr;
    CmdLineInterface* m_cmdLine = nullptr;
    QString m_passwordError;
    QString m_writeError;
    bool m_loading = false;
};

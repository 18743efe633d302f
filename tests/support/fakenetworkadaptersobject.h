#pragma once

// A server's network object (for example "object.network.adapters..centralServer") answering the
// nine network administration commands: a clock that tests set and that NetworkSetDate and
// NetworkSetTime move (it does not run on its own, so what a test reads back is what it set), a
// table of adapters that NetworkSetConfiguration changes by name and NetworkSetDNS changes the DNS
// servers of, and one NTP server text. A date or time the clock cannot take fails with status 5.
// Only administrators of its device are served; others get status 4. Locally created commands
// pass, as every engine object lets them. It needs a registry with the family registered.
//
// Where it differs from a real network object: it changes nothing on the machine.

#include "callbacks/qobjectproxyobserver.h"
#include "networkadapters/qnetworkadaptersmessages.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeNetworkAdaptersObject
{
public:
    explicit FakeNetworkAdaptersObject(IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakeNetworkAdaptersObject();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void setClock(const QDateTime& clock);
    QDateTime clock() const;
    void setAdapters(const QList<QNetworkAdapter>& adapters);
    QList<QNetworkAdapter> adapters() const;
    void setStates(const QString& state1, const QString& state2);
    QString ntpServers() const;
    // Every further command of that registry name fails with the status.
    void failCommand(const QString& name, int status);
    // Every further NetworkGetDate / NetworkGetTime answers this record as it is.
    void answerDate(const QNetworkDate& date);
    void answerTime(const QNetworkTime& time);
    QStringList received() const;
    QList<QNetworkDate> setDates() const;
    QList<QNetworkTime> setTimes() const;

private:
    bool begin(IfCmd* cmd);
    void onGetConfiguration(int, IfNetworkGetConfiguration* cmd);
    void onSetConfiguration(int, IfNetworkSetConfiguration* cmd);
    void onSetDns(int, IfNetworkSetDNS* cmd);
    void onGetDate(int, IfNetworkGetDate* cmd);
    void onGetTime(int, IfNetworkGetTime* cmd);
    void onSetDate(int, IfNetworkSetDate* cmd);
    void onSetTime(int, IfNetworkSetTime* cmd);
    void onGetNtp(int, IfNetworkGetNTPServers* cmd);
    void onSetNtp(int, IfNetworkSetNTPServers* cmd);

    mutable std::mutex m_mutex;
    QDateTime m_clock;
    QList<QNetworkAdapter> m_adapters;
    QString m_state1;
    QString m_state2;
    QString m_ntp;
    QMap<QString, int> m_failures;
    bool m_fixedDate = false;
    QNetworkDate m_date;
    bool m_fixedTime = false;
    QNetworkTime m_time;
    QStringList m_received;
    QList<QNetworkDate> m_setDates;
    QList<QNetworkTime> m_setTimes;
    QObjectProxyObserver m_observer;
};

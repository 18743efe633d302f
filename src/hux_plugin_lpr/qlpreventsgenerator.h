#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <random>

class IfApp;
class IfObjectProxy;
class IfTaskScheduler;

// A test aid: made-up plate events with a drawn plate and one to four drawn snapshots, posted as
// "LprEventNotify" through a device's "object.lpr" on the engine's main thread, the first 5 s after
// construction, then every 1 to 10 s. Destroying it stops the ticks, also one already running.
class QLprEventsGenerator
{
public:
    static constexpr qint64 FirstDelayMs = 5000;

    // seed < 0: the local time of day in milliseconds.
    QLprEventsGenerator(IfApp* app, const QString& deviceId, qint64 seed = -1);
    ~QLprEventsGenerator();
    QLprEventsGenerator(const QLprEventsGenerator&) = delete;
    QLprEventsGenerator& operator=(const QLprEventsGenerator&) = delete;

    void generateEvent();
    static QByteArray plateImage(const QString& text);
    static QByteArray screenshotImage(int index);

    const QStringList& prefixes() const { return m_prefixes; }
    const QStringList& suffixes() const { return m_suffixes; }
    bool hasProxy() const { return m_proxy != nullptr; }
    // The one warning that nothing can be posted was given.
    bool warned() const { return m_warned; }

private:
    class Tick;
    struct Shared;
    int rand();
    void schedule(qint64 ms);

    IfApp* const m_app;
    IfTaskScheduler* const m_scheduler;
    QStringList m_prefixes;
    QStringList m_suffixes;
    IfObjectProxy* m_proxy = nullptr;
    QString m_deviceId;
    std::minstd_rand m_random;
    std::atomic<bool> m_warned { false };
    std::shared_ptr<Shared> m_shared;
};

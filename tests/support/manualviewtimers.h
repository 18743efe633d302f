// The views' timers of QViewHooks as a list the test fires by hand.
#pragma once

#include "dialogs/qviewhooks.h"

#include <functional>
#include <memory>
#include <vector>

// The views' timers as a list the test fires; a stopped timer's entry stays, marked dead.
struct ManualTimers
{
    struct Entry
    {
        int ms = 0;
        bool repeat = false;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
    };
    class Handle : public QViewHooks::Timer
    {
    public:
        explicit Handle(std::shared_ptr<bool> alive)
            : m_alive(std::move(alive))
        {
        }
        ~Handle() override { *m_alive = false; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    std::vector<Entry> entries;

    QViewHooks::TimerStarter starter()
    {
        return [this](QObject*, int ms, bool repeat,
                   std::function<void()> fire) -> std::unique_ptr<QViewHooks::Timer> {
            auto alive = std::make_shared<bool>(true);
            entries.push_back({ ms, repeat, std::move(fire), alive });
            return std::make_unique<Handle>(alive);
        };
    }
    // The running timers of that interval.
    int running(int ms) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += *e.alive && e.ms == ms;
        return n;
    }
    // Fires every running timer of that interval once (a single-shot one ends); false when none ran.
    bool fire(int ms)
    {
        std::vector<std::function<void()>> due;
        for (Entry& e : entries)
            if (*e.alive && e.ms == ms) {
                due.push_back(e.fire);
                if (!e.repeat)
                    *e.alive = false;
            }
        for (auto& f : due)
            f();
        return !due.empty();
    }
};

// Installs ManualTimers as the views' timers for its lifetime.
struct ManualViewTimers : ManualTimers
{
    ManualViewTimers() { QViewHooks::setTimerStarter(starter()); }
    ~ManualViewTimers() { QViewHooks::setTimerStarter(nullptr); }
    ManualViewTimers(const ManualViewTimers&) = delete;
    ManualViewTimers& operator=(const ManualViewTimers&) = delete;
};

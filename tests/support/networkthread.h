#pragma once

#include "qnetworkscheduler.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

// The engine's network thread: the I/O service runs on a thread of its own until stop().
class NetworkThread
{
public:
    NetworkThread() = default;
    ~NetworkThread() { stop(); }
    void start()
    {
        m_thread = std::thread([this] { io.run(); });
    }
    // Runs the function on the network thread and waits for it (bounded).
    bool call(const std::function<void()>& f)
    {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ended = done->get_future();
        boost::asio::post(io, [f, done] {
            f();
            done->set_value();
        });
        return ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        call([this] { scheduler.clear(); });
        m_guard.reset();
        io.stop();
        m_thread.join();
        io.restart();
        io.poll();
    }

    boost::asio::io_context io;

private:
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_guard { io.get_executor() };

public:
    QNetworkScheduler scheduler { io };

private:
    std::thread m_thread;
};

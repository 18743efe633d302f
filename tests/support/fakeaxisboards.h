#pragma once

// A stand-in for the AXIS joystick component: per kind of board a list of boards (a null entry is a
// board the handler answers as null), kinds whose handler cannot be created, and the test's hand on
// each board's events, delivered only to the sink subscribed to that event.

#include "qaxisboards.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QVector>

#include <memory>

class FakeAxisComponent
{
public:
    struct BoardState
    {
        int starts = 0;
        int stops = 0;
        int closes = 0;
        int subscribeCalls = 0;
        bool released = false;
        bool refuseSubscriptions = false;
        QMap<int, axisboards::BoardEvents*> sinks;
    };

    // A board of that kind at the next index; null adds a board the handler answers as null.
    std::shared_ptr<BoardState> addBoard(axisboards::Kind kind, bool present = true)
    {
        std::shared_ptr<BoardState> state = present ? std::make_shared<BoardState>() : nullptr;
        m_boards[int(kind)].append(state);
        return state;
    }
    void setMissing(axisboards::Kind kind) { m_missing.insert(int(kind)); }

    // The component for the plugin: its handlers read this fake's boards.
    axisboards::ComponentFactory factory()
    {
        return [this] { return std::unique_ptr<axisboards::Component>(new Component(this)); };
    }

    // The event delivered to its subscribed sink; false when none is subscribed.
    template <typename Call>
    static bool deliver(const std::shared_ptr<BoardState>& board, int event, Call call)
    {
        axisboards::BoardEvents* sink = board->sinks.value(event);
        if (!sink)
            return false;
        call(sink);
        return true;
    }

private:
    class Board : public axisboards::Board
    {
    public:
        explicit Board(std::shared_ptr<BoardState> state) : m_state(std::move(state)) {}
        ~Board() override { m_state->released = true; }
        void start() override { ++m_state->starts; }
        void stop() override { ++m_state->stops; }
        void close() override { ++m_state->closes; }
        bool subscribe(int event, axisboards::BoardEvents* sink) override
        {
            ++m_state->subscribeCalls;
            if (m_state->refuseSubscriptions || !sink || m_state->sinks.contains(event))
                return false;
            m_state->sinks.insert(event, sink);
            return true;
        }
        bool unsubscribe(int event) override { return m_state->sinks.remove(event) > 0; }

    private:
        std::shared_ptr<BoardState> m_state;
    };

    class Handler : public axisboards::Handler
    {
    public:
        explicit Handler(QVector<std::shared_ptr<BoardState>> boards) : m_boards(std::move(boards)) {}
        int count() override { return m_boards.size(); }
        std::unique_ptr<axisboards::Board> board(int index) override
        {
            if (index < 0 || index >= m_boards.size() || !m_boards[index])
                return nullptr;
            return std::make_unique<Board>(m_boards[index]);
        }

    private:
        QVector<std::shared_ptr<BoardState>> m_boards;
    };

    class Component : public axisboards::Component
    {
    public:
        explicit Component(FakeAxisComponent* fake) : m_fake(fake) {}
        std::unique_ptr<axisboards::Handler> createHandler(axisboards::Kind kind) override
        {
            if (m_fake->m_missing.contains(int(kind)))
                return nullptr;
            return std::make_unique<Handler>(m_fake->m_boards.value(int(kind)));
        }

    private:
        FakeAxisComponent* m_fake;
    };

    QMap<int, QVector<std::shared_ptr<BoardState>>> m_boards;
    QSet<int> m_missing;
};

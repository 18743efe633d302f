#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>

// The AXIS joystick component: one handler per kind of board, each listing the boards attached;
// a board is started and stopped, closed before it goes, and reports its buttons, moves and errors
// to the sink subscribed to each of its events. The events arrive on the thread that subscribed.
namespace axisboards {

enum class Kind { JogDial, KeyPad, Joystick };

// The numbers of a board's events. The joystick reports 1, 2, Move, Status and Error; the jog dial
// 1, 2, Shuttle, Jog and Error; the key pad 1, 2 and Error.
enum Event : int { ButtonDown = 1, ButtonUp = 2, Move = 3, Shuttle = 3, Status = 4, Jog = 4, Error = 5 };

class BoardEvents
{
public:
    virtual ~BoardEvents() = default;
    virtual void buttonDown(int board, int button) = 0;
    virtual void buttonUp(int board, int button) = 0;
    virtual void joystickMove(int board, int x, int y, int z) = 0;
    virtual void statusChange(int board, int oldStatus, int newStatus) = 0;
    virtual void shuttleMove(int board, int state) = 0;
    virtual void jogMove(int board, int state) = 0;
    virtual void error(int board, int code, const QString& info) = 0;
};

// One board; released when deleted.
class Board
{
public:
    virtual ~Board() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    // The event `event` of this board delivered to sink (one sink per event); false when refused.
    virtual bool subscribe(int event, BoardEvents* sink) = 0;
    virtual bool unsubscribe(int event) = 0;
};

class Handler
{
public:
    virtual ~Handler() = default;
    virtual int count() = 0;
    // The board at a 0-based index; null when there is none.
    virtual std::unique_ptr<Board> board(int index) = 0;
};

class Component
{
public:
    virtual ~Component() = default;
    // Null when the handler of that kind cannot be created.
    virtual std::unique_ptr<Handler> createHandler(Kind kind) = 0;
};

using ComponentFactory = std::function<std::unique_ptr<Component>()>;

// The installed component: none here, so it creates no handler.
std::unique_ptr<Component> systemComponent();

} // namespace axisboards

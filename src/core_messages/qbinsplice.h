#pragma once

#include <QtCore/QByteArray>

#include <vector>

// Sending large byte arrays without copying them into a send buffer. While a scope lives on a
// thread, a binary writer that reaches a large array inside the scope's range writes its length but
// not its bytes: it leaves their room unwritten and hands the array to the scope, whose owner sends
// the array's own bytes in place of that room.
class QBinSplices
{
public:
    static constexpr int MinSplice = 16384;

    struct Splice
    {
        char* at;
        QByteArray bytes;
    };

    // The range the room must lie in: the frame being filled.
    QBinSplices(const char* begin, const char* end)
        : m_begin(begin)
        , m_end(end)
    {
    }

    // True when the array's room at `at` may be left unwritten: the array is large, owns its bytes
    // (a raw-data array's bytes may change after the call) and its room lies inside the range.
    bool take(char* at, const QByteArray& bytes);
    const std::vector<Splice>& taken() const { return m_taken; }

    class Scope
    {
    public:
        explicit Scope(QBinSplices* splices);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QBinSplices* m_previous;
    };
    static QBinSplices* current();

private:
    const char* m_begin;
    const char* m_end;
    std::vector<Splice> m_taken;
};

#pragma once

#include "interfaces/archiveinterface.h"

#include <QtCore/QStringList>

#include <vector>

// An archive player that keeps its state, speed and map range as the GUI archive player does and
// records every command as a word.
class RecordingArchivePlayer : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return m_mapBegin; }
    qint64 mapEnd() const override { return m_mapEnd; }
    void setMapRange(qint64 from, qint64 to) override
    {
        m_mapBegin = from;
        m_mapEnd = to;
    }
    State state() const override { return m_state; }
    void setPlaybackSpeed(Speed speed) override
    {
        m_speed = speed;
        calls << QStringLiteral("speed %1").arg(speed);
    }
    Speed playbackSpeed() const override { return m_speed; }
    void stepForw() override { calls << "stepForw"; }
    void stepBack() override { calls << "stepBack"; }
    void playForw() override { set(PlayForw, "playForw"); }
    void playBack() override { set(PlayBack, "playBack"); }
    void fastPlayForw() override { set(FastPlayForw, "fastPlayForw"); }
    void fastPlayBack() override { set(FastPlayBack, "fastPlayBack"); }
    void stop() override { set(Stopped, "stop"); }

    void reset(State state, Speed speed)
    {
        m_state = state;
        m_speed = speed;
        calls.clear();
    }
    QStringList calls;

private:
    void set(State state, const char* call)
    {
        m_state = state;
        calls << QString::fromLatin1(call);
    }
    State m_state = Stopped;
    Speed m_speed = 16;
    qint64 m_mapBegin = 0;
    qint64 m_mapEnd = 0;
};

// Archive players of recording kind, as many as a test asks for.
class RecordingArchive : public ArchiveInterface
{
public:
    explicit RecordingArchive(int count)
        : players(size_t(count))
    {
    }
    int playerCount() const override { return int(players.size()); }
    ArchivePlayerInterface* player(int index) override
    {
        return index >= 0 && index < playerCount() ? &players[size_t(index)] : nullptr;
    }
    std::vector<RecordingArchivePlayer> players;
};

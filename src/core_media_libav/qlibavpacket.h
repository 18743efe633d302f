#pragma once

struct AVPacket;
class IfFrame;

// One reusable FFmpeg packet that carries an engine frame's bytes without copying them: the packet
// holds a reference to the frame, so FFmpeg may keep it as long as it likes, and the frame's zeroed
// padding stands in for FFmpeg's. A frame without enough padding behind its data is copied by FFmpeg
// as before.
class QLibAVPacket
{
public:
    QLibAVPacket();
    ~QLibAVPacket();
    QLibAVPacket(const QLibAVPacket&) = delete;
    QLibAVPacket& operator=(const QLibAVPacket&) = delete;

    // Points the packet at the frame's data (size, key flag and time from its metadata); false for a
    // frame without data or when the packet could not be made. The previous content is dropped.
    bool set(IfFrame* frame);
    // Drops the content and the frame reference it holds.
    void clear();
    AVPacket* get() const { return m_packet; }

private:
    AVPacket* m_packet;
};

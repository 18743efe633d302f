#pragma once

#include "interfaces/ifframe.h"
#include "core_utils/qnullmediacodecfactory.h"
#include "interfaces/ifmediaobjectasync.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <mutex>

// A media frame whose codec, size, picture size and text the test sets.
class FakeMediaFrame : public QRefCounted<IfFrame>, public IfFrameMeta
{
public:
    static QIfPtr<FakeMediaFrame> create(int codec, int size = 0, int cx = 0, int cy = 0);
    static QIfPtr<FakeMediaFrame> createText(const QString& text);

    bool queryInterface(const QGuid& iid, void** out) override;
    IfFrameMeta* meta() override { return this; }
    int size() const override { return m_size; }

    int codec() const override { return m_codec; }
    qint64 time() const override { return 0; }
    int frameType() const override { return m_codec == IfFrame::VideoText ? IfFrameMeta::KeyFrame : 0; }
    int cx() const override { return m_cx; }
    int cy() const override { return m_cy; }

    // For text frames: the text without its terminating zero.
    QString text() const { return m_text; }

private:
    FakeMediaFrame(int codec, int size, int cx, int cy, const QString& text);

    const int m_codec;
    const int m_size;
    const int m_cx;
    const int m_cy;
    const QString m_text;
};

// A stand-in decoder: every encoded frame pushed in comes out at once, on the pushing thread, as a
// raw picture of the configured size handed to the output's process; text frames are handed on as
// they are. reset() closes it: it lets go of its output and delivers nothing more.
class FakeDecoder : public QRefCounted<IfMediaObjectAsync>
{
public:
    FakeDecoder(IfMediaObjectAsync* output, int cx, int cy);

    bool queryInterface(const QGuid& iid, void** out) override;
    bool process(IfFrame* frame) override;
    void reset() override;

    int pushed() const { return m_pushed.load(); }
    int resets() const { return m_resets.load(); }
    bool isClosed() const;

private:
    mutable std::mutex m_mutex;
    QIfPtr<IfMediaObjectAsync> m_output;
    const int m_cx;
    const int m_cy;
    std::atomic<int> m_pushed { 0 };
    std::atomic<int> m_resets { 0 };
};

// A codec factory that makes FakeDecoders (or none, when told to fail) and keeps them for the test.
class FakeCodecFactory : public QNullMediaCodecFactory
{
public:
    explicit FakeCodecFactory(int cx = 320, int cy = 240)
        : m_cx(cx)
        , m_cy(cy)
    {
    }

    bool createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync* output) override;

    void setFailing(bool failing);
    QList<QIfPtr<FakeDecoder>> decoders() const;

private:
    mutable std::mutex m_mutex;
    const int m_cx;
    const int m_cy;
    bool m_failing = false;
    QList<QIfPtr<FakeDecoder>> m_decoders;
};

#pragma once

// A recorded H.264 clip's packets in Annex B, as cameras send them: the clip's video stream demuxed
// with libavformat and passed through "h264_mp4toannexb". Header-only, for the tests and benches
// that write clips made by ffmpeg into archives through the real storage.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <QtCore/QtGlobal>

class AnnexBClip
{
public:
    explicit AnnexBClip(const char* path)
    {
        if (avformat_open_input(&m_format, path, nullptr, nullptr) < 0 || avformat_find_stream_info(m_format, nullptr) < 0)
            return;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
        if (m_stream < 0 || !filter || av_bsf_alloc(filter, &m_bsf) < 0)
            return;
        avcodec_parameters_copy(m_bsf->par_in, m_format->streams[m_stream]->codecpar);
        m_bsf->time_base_in = m_format->streams[m_stream]->time_base;
        m_packet = av_packet_alloc();
        m_ok = m_packet && av_bsf_init(m_bsf) >= 0;
    }
    ~AnnexBClip()
    {
        av_packet_free(&m_packet);
        av_bsf_free(&m_bsf);
        avformat_close_input(&m_format);
    }
    AnnexBClip(const AnnexBClip&) = delete;
    AnnexBClip& operator=(const AnnexBClip&) = delete;

    bool ok() const { return m_ok; }
    int width() const { return m_format->streams[m_stream]->codecpar->width; }
    int height() const { return m_format->streams[m_stream]->codecpar->height; }
    // Calls f(data, size, ms, key) for every packet of the clip from its start; false when f refused one.
    template <class F> bool forEach(F f)
    {
        av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD);
        const AVRational ms { 1, 1000 };
        while (av_read_frame(m_format, m_packet) >= 0) {
            if (m_packet->stream_index != m_stream || av_bsf_send_packet(m_bsf, m_packet) < 0) {
                av_packet_unref(m_packet);
                continue;
            }
            while (av_bsf_receive_packet(m_bsf, m_packet) == 0) {
                const qint64 time = av_rescale_q(m_packet->pts, m_format->streams[m_stream]->time_base, ms);
                const bool go = f(m_packet->data, m_packet->size, time, (m_packet->flags & AV_PKT_FLAG_KEY) != 0);
                av_packet_unref(m_packet);
                if (!go)
                    return false;
            }
        }
        return true;
    }

private:
    AVFormatContext* m_format = nullptr;
    AVBSFContext* m_bsf = nullptr;
    AVPacket* m_packet = nullptr;
    int m_stream = -1;
    bool m_ok = false;
};

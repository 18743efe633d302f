#pragma once

#include <QtCore/QtGlobal>

// One direction of an ITU-T G.726 ADPCM coder at 24 or 32 kbit/s, on 14-bit linear samples. The
// adaptive state carries over from call to call, so one object serves one stream.
class QG726State
{
public:
    // bits is 3 (24 kbit/s) or 4 (32 kbit/s); anything else makes a coder that refuses every call.
    explicit QG726State(int bits);

    int bits() const { return m_bits; }
    bool valid() const { return m_bits == 3 || m_bits == 4; }
    void clear();

    // One 14-bit sample to one code; one code (low bits used) to one 14-bit sample.
    int encode(int sample);
    int decode(int code);

    // Codes one a byte to the RFC 3551 bit stream (least significant bit of the first byte first), and
    // back. pack writes ceil(count * bits / 8) bytes; unpack yields floor(bytes * 8 / bits) codes.
    static void pack(const quint8* codes, int count, int bits, quint8* out);
    static int unpack(const quint8* in, int bytes, int bits, quint8* codes);

private:
    int stepSize() const;
    int predictorZero() const;
    int predictorPole() const;
    int quantize(int d, int y) const;
    int reconstruct(bool negative, int dqln, int y) const;
    void update(int y, int wi, int fi, int dq, int sr, int dqsez);

    int m_bits;
    qint32 m_yl = 0;
    qint16 m_yu = 0;
    qint16 m_dms = 0;
    qint16 m_dml = 0;
    qint16 m_ap = 0;
    qint16 m_a[2] = {};
    qint16 m_b[6] = {};
    qint16 m_pk[2] = {};
    qint16 m_dq[6] = {};
    qint16 m_sr[2] = {};
    qint16 m_td = 0;
};

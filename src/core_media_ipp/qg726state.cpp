#include "qg726state.h"

#include <cstdlib>

namespace {

// The quantiser decision levels, the log magnitudes of the reconstructed differences, the scale-factor
// multipliers (already in the step-size scale) and the transition weights, per code.
const int Levels32[7] = { -124, 80, 178, 246, 300, 349, 400 };
const int Dqln32[16] = { -2048, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -2048 };
const int Wi32[16]
    = { -384, 576, 1312, 2048, 3584, 6336, 11360, 35904, 35904, 11360, 6336, 3584, 2048, 1312, 576, -384 };
const int Fi32[16]
    = { 0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00, 0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0 };

const int Levels24[3] = { 8, 218, 331 };
const int Dqln24[8] = { -2048, 135, 273, 373, 373, 273, 135, -2048 };
const int Wi24[8] = { -128, 960, 4384, 18624, 18624, 4384, 960, -128 };
const int Fi24[8] = { 0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0 };

// The index of the first level above value, or count.
int levelIndex(int value, const int* levels, int count)
{
    int i = 0;
    while (i < count && value >= levels[i])
        ++i;
    return i;
}

// The position of the highest set bit plus one (0 for 0), at most 15.
int exponent(int magnitude)
{
    int e = 0;
    while (e < 15 && magnitude >= (1 << e))
        ++e;
    return e;
}

// A 16-bit two's-complement view of an int, as the coder's registers hold it.
qint16 reg16(int v) { return qint16(quint16(unsigned(v) & 0xFFFF)); }

// Magnitude-exponent-mantissa product of a predictor coefficient and a stored sample.
int floatMultiply(int an, int srn)
{
    const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
    const int anexp = exponent(anmag) - 6;
    const int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    const int wanmant = (anmant * (srn & 0x3F) + 0x30) >> 4;
    const int product = wanexp >= 0 ? (wanmant << wanexp) & 0x7FFF : wanmant >> -wanexp;
    return (an ^ srn) < 0 ? -product : product;
}

// A signed value in the coder's 11-bit floating format.
qint16 toFloat(int value, bool negative)
{
    const int magnitude = value;
    if (magnitude == 0)
        return negative ? reg16(0xFC20) : qint16(0x20);
    const int e = exponent(magnitude);
    const int f = (e << 6) + ((magnitude << 6) >> e);
    return reg16(negative ? f - 0x400 : f);
}

} // namespace

QG726State::QG726State(int bits)
    : m_bits(bits)
{
    clear();
}

void QG726State::clear()
{
    m_yl = 34816;
    m_yu = 544;
    m_dms = 0;
    m_dml = 0;
    m_ap = 0;
    m_td = 0;
    for (int i = 0; i < 2; ++i) {
        m_a[i] = 0;
        m_pk[i] = 0;
        m_sr[i] = 32;
    }
    for (int i = 0; i < 6; ++i) {
        m_b[i] = 0;
        m_dq[i] = 32;
    }
}

int QG726State::predictorZero() const
{
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += floatMultiply(m_b[i] >> 2, m_dq[i]);
    return sum;
}

int QG726State::predictorPole() const
{
    return floatMultiply(m_a[1] >> 2, m_sr[1]) + floatMultiply(m_a[0] >> 2, m_sr[0]);
}

int QG726State::stepSize() const
{
    if (m_ap >= 256)
        return m_yu;
    int y = m_yl >> 6;
    const int dif = m_yu - y;
    const int al = m_ap >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return y;
}

int QG726State::quantize(int d, int y) const
{
    const int* levels = m_bits == 4 ? Levels32 : Levels24;
    const int count = m_bits == 4 ? 7 : 3;
    const int dqm = std::abs(d);
    const int e = exponent(dqm >> 1);
    const int mant = ((dqm << 7) >> e) & 0x7F;
    const int dl = (e << 7) + mant;
    const int dln = dl - (y >> 2);
    const int i = levelIndex(dln, levels, count);
    if (d < 0)
        return (count << 1) + 1 - i;
    if (i == 0)
        return (count << 1) + 1;
    return i;
}

int QG726State::reconstruct(bool negative, int dqln, int y) const
{
    const int dql = dqln + (y >> 2);
    if (dql < 0)
        return negative ? -0x8000 : 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    const int dq = (dqt << 7) >> (14 - dex);
    return negative ? dq - 0x8000 : dq;
}

void QG726State::update(int y, int wi, int fi, int dq, int sr, int dqsez)
{
    const int pk0 = dqsez < 0 ? 1 : 0;
    const int mag = dq & 0x7FFF;

    // Transition detector: a sudden large difference after a tone resets the predictor.
    const int ylint = m_yl >> 15;
    const int ylfrac = (m_yl >> 10) & 0x1F;
    const int thr1 = (32 + ylfrac) << ylint;
    const int thr2 = ylint > 9 ? 31 << 10 : thr1;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool tr = m_td != 0 && mag > dqthr;

    int yu = y + ((wi - y) >> 5);
    if (yu < 544)
        yu = 544;
    else if (yu > 5120)
        yu = 5120;
    m_yu = qint16(yu);
    m_yl += yu + ((-m_yl) >> 6);

    int a2p = 0;
    if (tr) {
        m_a[0] = m_a[1] = 0;
        for (qint16& b : m_b)
            b = 0;
    } else {
        const int pks1 = pk0 ^ m_pk[0];
        a2p = m_a[1] - (m_a[1] >> 7);
        if (dqsez != 0) {
            const int fa1 = pks1 ? m_a[0] : -m_a[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            if (pk0 ^ m_pk[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        m_a[1] = reg16(a2p);
        int a1 = m_a[0] - (m_a[0] >> 8);
        if (dqsez != 0)
            a1 += pks1 == 0 ? 192 : -192;
        const int a1ul = 15360 - a2p;
        if (a1 < -a1ul)
            a1 = -a1ul;
        else if (a1 > a1ul)
            a1 = a1ul;
        m_a[0] = reg16(a1);
        for (int i = 0; i < 6; ++i) {
            int b = m_b[i] - (m_b[i] >> 8);
            if (mag)
                b += (dq ^ m_dq[i]) >= 0 ? 128 : -128;
            m_b[i] = reg16(b);
        }
    }

    for (int i = 5; i > 0; --i)
        m_dq[i] = m_dq[i - 1];
    m_dq[0] = toFloat(mag, dq < 0);
    m_sr[1] = m_sr[0];
    if (sr <= -32768)
        m_sr[0] = reg16(0xFC20);
    else
        m_sr[0] = toFloat(std::abs(sr), sr < 0);
    m_pk[1] = m_pk[0];
    m_pk[0] = qint16(pk0);

    // Tone detector and the speed of the scale-factor adaptation.
    m_td = (!tr && a2p < -11776) ? 1 : 0;
    m_dms = qint16(m_dms + ((fi - m_dms) >> 5));
    m_dml = qint16(m_dml + (((fi << 2) - m_dml) >> 7));
    if (tr)
        m_ap = 256;
    else if (y < 1536 || m_td == 1 || std::abs((m_dms << 2) - m_dml) >= (m_dml >> 3))
        m_ap = qint16(m_ap + ((0x200 - m_ap) >> 4));
    else
        m_ap = qint16(m_ap + ((-m_ap) >> 4));
}

int QG726State::encode(int sample)
{
    if (!valid())
        return 0;
    const int sezi = predictorZero();
    const int sez = sezi >> 1;
    const int se = (sezi + predictorPole()) >> 1;
    const int d = sample - se;
    const int y = stepSize();
    const int i = quantize(d, y);
    const int sign = 1 << (m_bits - 1);
    const int dq = reconstruct(i & sign, m_bits == 4 ? Dqln32[i] : Dqln24[i], y);
    const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
    const int dqsez = sr + sez - se;
    update(y, m_bits == 4 ? Wi32[i] : Wi24[i], m_bits == 4 ? Fi32[i] : Fi24[i], dq, sr, dqsez);
    return i;
}

int QG726State::decode(int code)
{
    if (!valid())
        return 0;
    const int i = code & ((1 << m_bits) - 1);
    const int sezi = predictorZero();
    const int sez = sezi >> 1;
    const int se = (sezi + predictorPole()) >> 1;
    const int y = stepSize();
    const int sign = 1 << (m_bits - 1);
    const int dq = reconstruct(i & sign, m_bits == 4 ? Dqln32[i] : Dqln24[i], y);
    const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
    const int dqsez = sr - se + sez;
    update(y, m_bits == 4 ? Wi32[i] : Wi24[i], m_bits == 4 ? Fi32[i] : Fi24[i], dq, sr, dqsez);
    return sr;
}

void QG726State::pack(const quint8* codes, int count, int bits, quint8* out)
{
    const int bytes = (count * bits + 7) / 8;
    for (int i = 0; i < bytes; ++i)
        out[i] = 0;
    const unsigned mask = (1u << bits) - 1;
    for (int k = 0; k < count; ++k) {
        const int bit = k * bits;
        const unsigned v = (codes[k] & mask) << (bit & 7);
        out[bit >> 3] |= quint8(v);
        if ((bit & 7) + bits > 8)
            out[(bit >> 3) + 1] |= quint8(v >> 8);
    }
}

int QG726State::unpack(const quint8* in, int bytes, int bits, quint8* codes)
{
    const int count = bytes * 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int k = 0; k < count; ++k) {
        const int bit = k * bits;
        unsigned v = in[bit >> 3];
        if ((bit & 7) + bits > 8)
            v |= unsigned(in[(bit >> 3) + 1]) << 8;
        codes[k] = quint8((v >> (bit & 7)) & mask);
    }
    return count;
}

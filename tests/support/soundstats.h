#pragma once
// sox's figures of a recorded sound: what the back-channel roads compare between the sound played
// and the sound a test server heard.

#include "spawnedtool.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace soundtest {

struct SoundStats
{
    double seconds = 0;
    double rms = 0;
    double frequency = 0;
};

// Runs a tool to its end; its standard error (where sox writes "stat") is returned. Spawned, not
// forked: the roads run sox while their engine's threads run (see spawnedtool.h).
inline bool run(const QString& program, const QStringList& arguments, QByteArray* errors = nullptr)
{
    const hux_test::SpawnedRun tool = hux_test::runSpawned(program, arguments);
    if (!tool.succeeded()) {
        ADD_FAILURE() << qPrintable(program) << " " << qPrintable(arguments.join(QLatin1Char(' '))) << ": "
                      << tool.errors.constData();
        return false;
    }
    if (errors)
        *errors = tool.errors;
    return true;
}

inline double statValue(const QByteArray& stat, const char* label)
{
    const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?[0-9.]+)"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(stat));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// sox's figures of a 16-bit mono 8 kHz sound file, after cutting the silence at both ends.
inline SoundStats soundStats(const QString& wav, const QString& dir)
{
    const QString trimmed = dir + QStringLiteral("/trimmed.wav");
    QFile::remove(trimmed);
    SoundStats s;
    QByteArray stat;
    if (!run(QStringLiteral("sox"),
            { wav, trimmed, QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.01"),
                QStringLiteral("2%"), QStringLiteral("reverse"), QStringLiteral("silence"), QStringLiteral("1"),
                QStringLiteral("0.01"), QStringLiteral("2%"), QStringLiteral("reverse") })
        || !run(QStringLiteral("sox"), { trimmed, QStringLiteral("-n"), QStringLiteral("stat") }, &stat))
        return s;
    s.seconds = statValue(stat, "Length \\(seconds\\)");
    s.rms = statValue(stat, "RMS\\s+amplitude");
    s.frequency = statValue(stat, "Rough\\s+frequency");
    return s;
}

// A mu-law recording of 8 kHz mono (what the test server's PCMU back channel writes) as a 16-bit
// sound file.
inline bool ulawToWav(const QString& recording, const QString& wav)
{
    return run(QStringLiteral("sox"),
        { QStringLiteral("-t"), QStringLiteral("ul"), QStringLiteral("-r"), QStringLiteral("8000"),
            QStringLiteral("-c"), QStringLiteral("1"), recording, QStringLiteral("-b"), QStringLiteral("16"), wav });
}

// sox's sine of that length, 8 kHz 16-bit mono at the given volume (0 to 1), as a sound file.
inline bool makeTone(const QString& wav, double seconds, int hz, double volume)
{
    return run(QStringLiteral("sox"),
        { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
            QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
            QStringLiteral("signed-integer"), wav, QStringLiteral("synth"), QString::number(seconds),
            QStringLiteral("sine"), QString::number(hz), QStringLiteral("vol"), QString::number(volume) });
}

// The samples of a sound file, as raw 16-bit PCM.
inline QByteArray rawSamples(const QString& wav, const QString& raw)
{
    if (!run(QStringLiteral("sox"), { wav, QStringLiteral("-t"), QStringLiteral("raw"), raw }))
        return {};
    QFile file(raw);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace soundtest

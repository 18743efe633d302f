#pragma once

#include <QtCore/QByteArray>

// Reads a WAV file held in memory for the audio back channel: integer PCM of 16 bits, one or two
// channels. On success *samples holds mono signed 16-bit little-endian samples (a stereo file is
// mixed down, each sample the mean of its left and right one) and *rate the sample rate.
//
// Chunks between the format chunk and the data chunk are skipped. A data chunk that claims more bytes
// than the file holds is cut to the whole samples present. Anything else (not RIFF/WAVE, no "fmt"
// chunk first, a format other than PCM, a depth other than 16 bits, not one or two channels, a zero
// rate, no data chunk) gives false and leaves the outputs unchanged; so does a null samples pointer.
// rate may be null.
bool readWavPcm16(const QByteArray& file, QByteArray* samples, int* rate);

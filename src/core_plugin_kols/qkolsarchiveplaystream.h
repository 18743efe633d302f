#pragma once

#include "qkolsarchivereader.h"
#include "qkolsarchivestreambase.h"
#include "qkolsarchivestreambuffer.h"

// What the video and the audio playback streams share: the reader, the window of frames around the
// one played and the history being read back, the read state, the loop that goes on with a read
// the reader woke, and the player's step through the window. The two differ in what one read step
// does with a frame (the video decodes it, the audio keeps the block) and in what they deliver.
//
// Called with m_mutex held, as every operation of a stream is.
class QKolsArchivePlayStream : public QKolsArchiveStreamBase, public QKolsArchiveReaderObserver
{
public:
    // The read states both streams have; the video adds its decoding states between them.
    enum ReadState {
        Ready = 0,
        ReadingNext = 1,
        ReadingPrev = 3,
        ReadingSeek = 5,
    };

    bool seek(qint64 time) override;

protected:
    explicit QKolsArchivePlayStream(QKolsArchiveReaderSource* reader);

    // The read the state asks for, step after step until none asks for more. A call from inside a
    // step only asks the running loop to go on, so that a long run of frames is a loop, not a
    // recursion.
    void runReads();
    // What a read in the state m_state does with the frame the reader gave (held by the caller).
    virtual void frameRead(IfFrame* frame) = 0;
    virtual void startReadNext() = 0;
    virtual void startReadPrev() = 0;
    virtual void seekInternal(qint64 time) = 0;
    virtual void deliver(IfFrame* frame) = 0;
    // After the player was told of a new next position; the video also tells its channel.
    virtual void stateReported() {}

    // Abandons a read that waits for the reader.
    void stop();
    // The player's step in the play direction: the next frame of the window delivered; false when
    // there is none yet. Starts the read that refills the window.
    bool playStep();
    // The reader gave no more in the direction read (its end, or no data): the window's marker on
    // that side, and the player told.
    void readEnded(int readResult, bool backward);
    // A history read reached the frames already held: they join the window, and the next history
    // read starts further back.
    void historyReached();
    // A forward read after history reads goes on where the window ends.
    void resumeForward();
    // A history read starts a second (ten at fast speeds) before the window.
    void rewindForHistory();
    // Tells the player of the next position when it moves from or to "none" (0) or "inactive".
    void report(qint64 time);
    // Sets the next position and tells the player when it changed.
    void announce(qint64 time);
    int fastFlag() const { return m_speed > 128 ? 32 : 0; }

    QKolsArchiveReaderSource* const m_reader;
    QKolsArchiveStreamBuffer m_buffer;
    QKolsArchiveGopBuffer m_gop;
    int m_state = Ready;
    bool m_readerRewound = false;

private:
    // One read from the reader; the end of its data marks the window's side read towards.
    void readOnce(bool backward);

    int m_depth = 0;
    bool m_again = false;
};

#pragma once

#include "qkolsarchivesocket.h"
#include "qkolsconnectionutils.h"
#include "ifunknown.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class IfFrame;
class IfKolsExportAviCancel;
class IfKolsExportAviProgress;
class IfKolsExportAviStart;
class QAviFrameWriter;
class QCoreCallback;
class QKolsArchive;
class QObjectProxyObserver;

// Copies the recorded video of one camera between two times into an AVI file: the export object
// "object.kolsAviExport.<archive>" takes KolsExportAviStart, KolsExportAviProgress and
// KolsExportAviCancel; the export logs in on the archive port, seeks to the start and asks for one
// frame at a time until a frame lies past the end, and posts one KolsExportAviFinished with the
// closing text at every end of a running export. The start is answered once the recorder's side has
// shown the range's fate: a success when its pictures are being written, otherwise the closing text
// as the refusal's reason (an empty range, a repeated hour the recording cannot place). Runs on the
// archive set's queue; no locks.
//
// A start from a peer needs the sender's right on the camera's channel, and its path must lie under
// the option "kolsExport.remoteFolder" (default ~/.local/share/hux/export); in-process callers write
// where they ask.
class QKolsAviExportConnection : public QKolsArchiveSocket
{
public:
    QKolsAviExportConnection(QKolsArchive* archive, const QString& objectName);
    ~QKolsAviExportConnection() override;
    QKolsAviExportConnection(const QKolsAviExportConnection&) = delete;
    QKolsAviExportConnection& operator=(const QKolsAviExportConnection&) = delete;

    void start(int key, IfKolsExportAviStart* cmd);
    void progress(int key, IfKolsExportAviProgress* cmd);
    void cancel(int key, IfKolsExportAviCancel* msg);


    bool isRunning() const { return m_running; }
    QString objectName() const { return m_proxyName; }
    // The folder under which peers may export.
    QString remoteFolder() const;

    // Whether a peer may write into path: it lies under root after resolving "..", and every folder
    // of it that exists resolves (symbolic links included) inside root. Makes the missing folders
    // only then.
    static bool makeFolderUnder(const QString& root, const QString& path);

private:
    void reconnect();
    void requestFrame();
    void socketStateChanged(int state, const QString& text) override;
    void loginResult(int status) override;
    void recordReceived(quint32 kind, const char* data, quint32 size) override;
    void onSeekReply(const char* data, quint32 size);
    void onFrameRecord(const char* data, quint32 size);
    void finish(const QString& text);
    void post(const QString& text);
    void resetTimes();
    // The engine time of a recorder time, on the side of the repeated hour the reading has reached.
    qint64 engineTime(qint64 recorderTime) const;
    // Writes the frames kept before the start and then the frame; false after a closing text.
    bool writeInRange(IfFrame* frame);
    bool writeOne(IfFrame* frame);
    void keepBeforeStart(IfFrame* frame, bool key);
    // The range's last picture is written.
    void rangeWritten();
    // The closing text of a range that got no picture.
    QString nothingInRangeText() const;
    // Ends with the text and removes what was written.
    void finishWithoutFile(const QString& text);
    void releaseKept();
    // Answers the start held since it was taken: a success once the range's pictures are being
    // written, otherwise the closing text as the refusal's reason (and its log line).
    void answerStart(const QString& closing);
    // The held start was completed by its caller (a closed wait, a timed-out request): the export
    // it asked for ends.
    void startCompleted();
    void log(const QString& text);
    static bool canWriteTo(const QString& path);

    std::unique_ptr<QObjectProxyObserver> m_proxy;
    std::unique_ptr<QAviFrameWriter> m_writer;
    QKolsFrameConverter m_converter;
    const QString m_proxyName;
    // The asked range in engine time; the recorder's local times of a change back to standard time
    // repeat an hour, so the range is judged in engine time.
    qint64 m_startUtc = 0;
    qint64 m_endUtc = 0;
    // The frames read so far have passed the repeated hour's first pass into its second.
    bool m_secondPass = false;
    qint64 m_lastFrameUtc = 0;
    // The frames before the start from the key picture that opens the range, written once a frame of
    // the range comes; none when the recording ends first.
    QList<IfFrame*> m_kept;
    bool m_wroteInRange = false;
    // The range lies wholly in the first pass of a repeated hour: its pictures are kept only once
    // the recording shows them to be of that pass (m_provingFirstPass: reading on to see it).
    bool m_needsFirstPass = false;
    bool m_provingFirstPass = false;
    // A picture before the recording showed the clock put back read as the range's on the repeated
    // hour's second pass: with nothing written, the recording could not tell the passes apart.
    bool m_passUnclear = false;
    // The start command, answered when the recorder's side has shown whether the range is exported.
    QIfPtr<IfKolsExportAviStart> m_start;
    std::unique_ptr<QCoreCallback> m_startWatch;
    qint64 m_startTime = 0;
    qint64 m_currentTime = 0;
    qint64 m_endTime = 0;
    double m_duration = -1;
    qint32 m_requestId = 0;
    qint32 m_camera = 0;
    bool m_running = false;
};

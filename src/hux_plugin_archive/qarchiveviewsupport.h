#pragma once

// What the four archive views share: binding an engine object once, making a command, the
// synchronous status poll, and the texts the views derive from the engine's answers (plain
// functions, so that they are tested without widgets).

#include "archive/qarchivemessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QStringList>

class HuxInterface;
class IfCmdBase;
class IfObjectProxy;
class QDomDocument;
class QDomElement;
class QFontMetrics;
class QLabel;
class QWidget;
class QXmlTreeWidget;

namespace QArchiveViewSupport {

// The GUI's own engine device: the camera page, the status view and the action dialog use its objects.
inline QString localDevice() { return QStringLiteral("hux"); }

// The proxy of the named object with one reference, or null when no object answers.
IfObjectProxy* bindObject(HuxInterface* app, const QString& name);
// A provider is attached (a null proxy has none).
bool isBound(IfObjectProxy* proxy);
// A new command of the interface, or null; the caller releases it.
template <class I> I* createCmd(HuxInterface* app);

// The status poll: sends ArchiveGetStatus and waits on the calling thread; true with the answer
// when the command succeeded in time. The wait is 60000 ms; tests shorten it.
bool pollStatus(HuxInterface* app, IfObjectProxy* status, QArchiveGetStatusRes* answer);
// The same for the storage's configuration (its master path and the folders the user added).
bool pollConfig(HuxInterface* app, IfObjectProxy* storage, QArchiveGetConfigRes* answer);
// What the status view shows as its path: the folders the user added, else the open storage's path.
QStringList statusPaths(const QStringList& locationPaths, const QString& openPath);
// The paths joined with "; " in at most width pixels: where they do not fit, each long path is cut in
// its own middle (its drive and its folder's name stay), the short ones whole, so that two folders
// never read as one.
QString elidedPaths(const QStringList& paths, const QFontMetrics& metrics, int width);
int statusWaitMsec();
void setStatusWaitMsec(int msec);

// The channel list's text as a document; false for a text that is not XML (the document is then empty).
bool parseChannels(const QString& channels, QDomDocument* document);
// The channel list's text straight into the tree, its root shown: the items, texts, flags, fonts,
// icons and objects the tree's own fill makes from the parsed document, in one pass over the text
// and without the document (the engine may list thousands of channels). A text that is not item
// XML, has a DTD or an entity reference, or nests deeper than the tree's limit leaves the tree
// empty and answers false.
bool fillChannelTree(QXmlTreeWidget* tree, const QString& channels);

// Whole hours from time1 (ms since the epoch) to now (ms), as days and the rest; both 0 when
// time1 is 0 or less, or lies in the future.
struct Duration
{
    qint32 days = 0;
    qint32 hours = 0;
};
Duration durationOf(qint64 time1, qint64 nowMs);

// The storage view's texts.
QString storageSizeText(qint64 archiveSizeBytes); // "Size: %1GB"
QString storageDurationText(qint64 time1, qint64 nowMs); // "<br/>Duration: 2 days, 1 hour"
QString pathSizeText(qint64 sizeMb); // "%1 GB" or "Disk space not allocated"
// Where the size question starts: the allotted size taken up to the next whole GB.
int sizeDialogStartGb(qint64 sizeMb);
qint64 sizeMbOfGb(int gb);
// The largest size in whole GB a path can be given on its volume: the free space and what the path
// holds already.
qint64 largestPathSizeGb(qint64 allottedMb, qint64 freeBytes);

// The status view's texts.
QString statusSizeText(qint64 archiveSizeBytes); // "%1 GB", three decimals
QString statusDurationText(qint64 time1, qint64 nowMs); // "2 days, 1 hour"
// The used-space bar: 100 - freePercent, held within the bar's 0..100.
int usedPercent(qint32 freePercent);

// The camera page: the queue's memory in whole kilobytes, the mode a stored recMode checks
// (0, 1, any other value 2), and the recMode the checked radio sends.
QString queueSizeText(qint32 allocatedMemory); // "%1 kb"
int radioOfRecMode(qint32 recMode);

// The action dialog's time field read as an unsigned 32-bit decimal number; 0 when it is not one.
qint64 actionTimeOf(const QString& text);

// A section heading of the archive forms: 12 pt, white on grey, left and vertically centred.
QLabel* makeHeading(QWidget* parent, const char* objectName, const QString& text);

} // namespace QArchiveViewSupport

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"

template <class I> I* QArchiveViewSupport::createCmd(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    I* cmd = nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

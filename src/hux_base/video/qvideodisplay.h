#pragma once

#include "interfaces/inputdevicecontextinterface.h"
#include "qcontextdata.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "qnotify.h"
#include "video/qvideoanimationvalue.h"
#include "video/qvideochannelhelper.h"
#include "video/qvideodisplaygeometry.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class HuxInterface;
class IfTaskScheduler;
class GridLayoutSettingsInterfaceEx;
class VideoRendererGlInterface;
class QVideoRendererGl;
class QVideoDisplayThreadCall;
class QVideoDisplayGate;
class IfVideoChannel;

// A video display: the tiles of one grid layout, fed by one channel helper per video area and
// drawn by a stack of layers with the renderer on the display's video thread, on a fixed clock.
// GUI input reaches the layers through the display on the GUI thread. The GUI thread never waits
// for the display's mutex without a bound (the video thread holds it through each draw and present,
// which a frozen X server or a driver can stretch without end): it reads the areas from a copy the
// video thread publishes, records a size for the video thread to apply, and follows the start and
// the end of a display without waiting for them.
class QVideoDisplay : public QObject, public VideoDisplayInterfaceEx, public QVideoChannelHelperObserver
{
    Q_OBJECT

public:
    // Takes ownership of the renderer (may be null). Reads keepAspectRatio from the video display
    // factory and follows its changes.
    QVideoDisplay(HuxInterface* app, IfTaskScheduler* thread, VideoRendererInterface* renderer,
                  GridLayoutSettingsInterfaceEx* settings, QWidget* widget, const QContextData& context);
    // Stops the display on its video thread (within the stop wait), then the layers and the renderer
    // go. On the GUI thread, or on the video thread for a display left to it (see destroy). A thread
    // that does not run the stop in time is shut out first (what it runs of the display afterwards
    // touches only the display's gate), waited for within the stop wait while it is inside the
    // display's work, and given the stream sinks to free once it runs again; the layers and the
    // renderer it draws with are left. A thread still inside the display's work after that wait ends
    // the program (qthreadjoin), as freeing the display would free what that thread reads.
    ~QVideoDisplay() override;
    // GUI thread, how an owner ends its display: stopped on its video thread within the stop wait and
    // deleted. A thread that does not run the stop in time keeps the display whole, with its stop still
    // queued; that thread frees it after the stop once it runs again. The display then no longer
    // follows the GUI's signals nor reads the owner's layout.
    static void destroy(QVideoDisplay* display);
    // GUI thread, at the end before the services go: the displays still left to held threads do nothing
    // more (no tick, picture, stop or free), and are not freed. How many there were.
    static int cutOffLeftDisplays();
    // How long the destructor waits for the stop on the video thread (5000 ms; injectable for tests).
    static void setStopWaitMsec(int msec);
    // GUI thread, how an owner ends its display without waiting: the stop is queued on the video
    // thread and followed from the GUI thread's loop; the display is deleted there once its stop
    // ran, or left to its thread as destroy leaves it when the stop did not run within the stop wait.
    // Meanwhile it follows none of the GUI's signals.
    static void endLater(QVideoDisplay* display);
    // GUI thread: the ends under way waited for together, at most the stop wait: each display whose
    // stop ran is deleted, the others are left to their threads. With an owner, only the displays
    // made for that widget. How many were left.
    static int settleEnds(const QWidget* owner = nullptr);
    // How long GUI-thread code waits for the display's mutex (500 ms), and how long a display's
    // thread may go without a tick (or without running the start it was given) before the display
    // counts as late (1000 ms); injectable for tests, 0 or less gives the default back.
    static void setGuiLockWaitMsec(int msec);
    static void setLateMsec(int msec);

    // Refuses (with the assertion warning) a null layer or one that already has a parent; otherwise
    // the display owns it and it goes on top of the stack.
    bool addLayer(VideoLayerInterface* layer);
    // The grid layout shown (not owned); before start.
    void setLayout(VideoDisplayLayoutInterface* layout);
    // The same, kept alive with the display: a display whose end is followed later, or left to its
    // thread, still reads it while its owner shows another.
    void setLayout(std::shared_ptr<VideoDisplayLayoutInterface> layout);
    // Milliseconds since the epoch for the clock (tests inject their own); before start.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

    // GUI thread: runs the start routine on the video thread and waits for it, at most the stop wait
    // (false then, with a warning; the held thread starts the display once it runs again).
    bool start();
    // GUI thread: queues the start routine on the video thread and returns at once; a start its thread
    // has not run within the stop wait is said so (as start says it) from the GUI thread's loop.
    void startLater();
    // GUI thread: recorded without the mutex, applied by the next tick on the video thread.
    void setSize(const QSize& size, int devicePixelRatio);
    // GUI thread: the view's input for the layers, from the top layer down; false before start.
    bool handleEvent(QEvent* event);
    // Off the video thread from the copy the video thread published last.
    QList<QRect> areaRects() const;
    // GUI thread: the display's thread has neither ticked nor run its start for the late bound
    // (started or given its start, not stopped). Its tiles then show nothing new.
    bool isLate() const;
    QList<QAction*> actions(const QPoint& pos, int area);
    IfNotify* areasNotifier() { return &m_areasNotifier; }
    IfNotify* resizeNotifier() { return &m_resizeNotifier; }
    bool isStarted() const { return m_started.load(); }
    // How long a status text must stand before it is drawn.
    static constexpr int StatusSettleMsec = 250;

    IfTaskScheduler* videoThread() const { return m_thread; }
    VideoRendererInterface* renderer() const { return m_renderer; }
    VideoRendererGlInterface* glRenderer() const override { return m_glRenderer; }
    VideoDisplayLayoutInterface* displayLayout() const override { return m_layout; }
    QWidget* widget() const { return m_widget; }
    GridLayoutSettingsInterfaceEx* gridSettings() const { return m_settings; }
    VideoDisplayLayoutInterface* layout() const { return m_layout; }
    const QContextData& context() const { return m_context; }
    // Bottom first.
    QList<VideoLayerInterface*> layers() const { return m_layers; }
    bool keepAspectRatio() const { return m_keepAspectRatio.load(); }
    int refreshInterval() const { return m_clock.interval(); }
    // On the video thread the size applied; elsewhere the size last set.
    QSize size() const;
    // Frames handed to layers per area since start (empty when the mutex did not come within the
    // bound), and ticks drawn.
    QVector<int> framesPerArea() const;
    int framesDrawn() const { return m_framesDrawn.load(); }
    // Ticks run since start, drawn or not.
    int ticks() const { return m_ticks.load(); }
    // Any thread: a change the display cannot see for itself; the next tick draws.
    void update() { m_changed = true; }
    // Video thread, under the mutex: a layer converts the pictures aside and asks for their scene
    // itself once one is ready, so a picture that follows a picture draws no scene on its arrival
    // (it would draw the previous picture again, a whole scene for nothing new).
    void setPictureScenesAskedByLayers(bool on) { m_pictureScenesAsked = on; }

    // VideoDisplayInterfaceEx
    bool isGuiThread() const override;
    bool isVideoThread() const override;
    int layerCount() const override { return m_layers.size(); }
    VideoLayerInterface* layer(int index) const override { return m_layers.value(index); }
    const qint64* timer() const override { return m_clock.timer(); }
    QMutex* mutex() const override { return &m_mutex; }
    int areaCount() const override;
    QList<int> videoAreas() const override;
    QList<int> visibleAreas() const override;
    QRect areaRect(int area) const override;
    QRect videoRect(int area) const override;
    QString areaName(int area) const override;
    bool hasVideoChannel(int area) const override;
    bool videoChannel(int area, IfVideoChannel** video) const override;
    int ptzType(int area) const override;
    int fisheyeType(int area) const override;
    bool isArchive(int area) const override;
    bool isFallbackStream(int area) const override;
    int streamCount(int area) const override;
    QSize gridSize() const override;
    QRect areaGridRect(int area) const override;
    QRect mapFromGrid(const QRect& gridRect) const override;
    double areaOpacity(int area) const override;
    int areaAt(const QPoint& pos) const override;
    bool isAdminMode() const override { return m_adminMode.load(); }
    int inputContext() const override { return m_inputContext.load(); }
    QHash<QString, QVariant> params() const override { return m_context; }
    bool lockFromGui() const override;
    void whenLocked(QObject* owner, std::function<void()> work) override;

    void onVideoFrame(IfFrame* frame, int stream, int area) override;

public slots:
    void onInputContextChanged(InputContext context)
    {
        m_inputContext = int(context);
        m_changed = true;
    }
    void onViewChanged(int, const QString&) { m_rebuildPending = true; }
    void onStreamChanged(int, int) { m_rebuildPending = true; }
    void onContextChanged(int) { m_rebuildPending = true; }
    void onGridChanged() { m_rebuildPending = true; }
    void onAdminMode(bool on)
    {
        m_adminMode = on;
        m_changed = true;
    }
    void setKeepAspectRatio(bool keep);

private:
    friend class QVideoDisplayGate;

    // What the display's readers see of an area, published by the video thread.
    struct AreaFacts
    {
        QRect rect;
        QRect gridRect;
        QRect videoRect;
        QString name;
        QIfPtr<IfVideoChannel> channel;
        bool isArchive = false;
        bool isFallbackStream = false;
        QVideoAnimationValue opacity;
    };
    struct Facts
    {
        QSize size;
        QSize gridSize;
        QList<int> videoAreas;
        QList<int> visibleAreas;
        std::vector<AreaFacts> areas;
    };
    // Work the GUI thread keeps for a late display (whenLocked).
    struct GuiWork
    {
        QPointer<QObject> owner;
        std::function<void()> work;
    };

    struct Area
    {
        bool isArchive = false;
        bool isFallbackStream = false;
        int stream = 0;
        QRect rect;
        QRect gridRect;
        QRect videoRect;
        QSize frameSize;
        QString name;
        QContextData params;
        QVideoAnimationValue opacity;
        IfVideoChannel* channel = nullptr;
        std::unique_ptr<QVideoChannelHelper> helper;
        int frames = 0;
        // The area's last frame was a status text, and its bytes (a repeat of it is not drawn again).
        bool showsStatus = false;
        QByteArray status;
        // The newest status text not yet handed to the layers (a reference held), since when.
        IfFrame* settlingStatus = nullptr;
        qint64 settlingSince = 0;
    };

    bool startRoutine();
    bool stopRoutine();
    // False when its thread takes no task (the display then never starts).
    bool queueStart();
    // True once the stop ran (or nothing needed it); false when its thread did not run it in time.
    bool stopOnThread();
    // False when the stop is needed and not run yet (queued, running, or dropped or refused by its
    // ending thread); true when nothing needs it or it ran.
    bool queueStop();
    bool stopDone() const;
    // The thread's queue dropped the stop unrun, or the ending thread refused it: it never runs.
    bool stopDropped() const;
    void leaveToThread();
    // Direct delete, thread late: the stream sinks go to the thread, which frees them once it runs.
    void leaveSinksToThread();
    // GUI thread: a display whose stop never runs is cut off and kept (not freed anywhere).
    void cutOffDropped();
    // A display whose stop did not run: left to its thread, or cut off when its stop never runs.
    void leaveOrCutOff();
    void disconnectGuiSources();
    // GUI thread: the start, the end and the kept work followed from the GUI thread's loop.
    static void followAll();
    static void followLater(QVideoDisplay* display);
    bool follow();
    void runGuiWork();
    // Video thread, mutex held: the facts of the areas as they are now, for every reader.
    void publish();
    // The facts the calling thread reads: the video thread's own, else the copy last published.
    std::shared_ptr<const Facts> facts() const;
    const AreaFacts* areaFacts(const Facts& facts, int area) const;
    void freeLeft();
    int sinkCount() const;
    // The GUI-thread objects whose signals the display follows.
    QList<QObject*> guiSources() const;
    void connectGuiSource(QObject* source);
    void tick();
    void debugStall();
    void noteAlive();
    bool needsDrawing();
    void rebuild();
    void applyResize();
    void dropAreas();
    void refreshVideoRects();
    void fit(Area& area, IfFrame* frame);
    void onStreamState(qint64 area);
    // Mutex held. A status text waits settleStatus milliseconds (unless settleStatus is false); the
    // same status as the one shown is not handed on.
    void deliver(IfFrame* frame, int stream, int area, bool settleStatus);
    // Hands each status that stood StatusSettleMsec to the layers (tick).
    void settleStatuses();
    IfVideoStream* chosenStream(const Area& area) const;
    qint64 now() const;

    HuxInterface* m_app;
    // The way in of the display's thread (tick, start and stop, the streams' pictures and states),
    // kept by what still points at it.
    std::shared_ptr<QVideoDisplayGate> m_gate;
    mutable QMutex m_mutex { QMutex::Recursive };
    QPointer<QWidget> m_widget;
    // The facts published last; written on the video thread under m_factsMutex, which nothing holds
    // longer than a pointer's copy.
    mutable std::mutex m_factsMutex;
    std::shared_ptr<const Facts> m_facts;
    // The size last set from the GUI thread (under m_factsMutex), for the next resize to apply.
    QSize m_wantedSize;
    int m_wantedRatio = 1;
    // The tick count at the GUI thread's last wait for the mutex that ran out: no tick since, the
    // display is still late and the next wait gives up at once.
    mutable std::atomic<int> m_lateAtTick { -1 };
    // Steady milliseconds of the thread's last tick or of the start given; -1 while none is expected.
    std::atomic<qint64> m_aliveAt { -1 };
    // GUI thread: work kept for a late display, the start to follow, the end under way.
    std::deque<GuiWork> m_guiWork;
    qint64 m_startGivenAt = -1;
    qint64 m_endingSince = -1;
    std::shared_ptr<VideoDisplayLayoutInterface> m_keptLayout;
    QThread* m_guiThread;
    std::atomic<QThread*> m_videoThreadId { nullptr };
    QColor m_background;
    QContextData m_context;
    std::atomic<bool> m_keepAspectRatio { false };
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_stopped { false };
    // Left whole to a held video thread; cut off from everything at the end.
    std::atomic<bool> m_left { false };
    std::atomic<bool> m_cutOff { false };
    // The debug options "debug.video.stallFile", "debug.video.stallMsec" and "debug.video.stallLocked".
    QString m_stallFile;
    int m_stallMsec = 0;
    bool m_stallLocked = false;
    QIfPtr<QVideoDisplayThreadCall> m_startTask;
    QIfPtr<QVideoDisplayThreadCall> m_stopTask;
    bool m_stopRefused = false;
    std::atomic<bool> m_adminMode { false };
    std::atomic<int> m_inputContext { 0 };
    IfTaskScheduler* m_thread;
    std::unique_ptr<QCoreTask> m_tickTask;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QNotify m_areasNotifier;
    QNotify m_resizeNotifier;
    VideoRendererInterface* m_renderer;
    VideoRendererGlInterface* m_glRenderer;
    // The same renderer when it publishes to a widget.
    // The last tick drew because something asked; the next draws once more (see tick).
    bool m_drawOnceMore = false;
    // The tick before asked for a scene; a frame reached the layers since the last scene drawn
    // (video thread).
    bool m_askedBefore = false;
    bool m_newFrame = false;
    bool m_pictureScenesAsked = false;
    QVideoRendererGl* m_publisher;
    GridLayoutSettingsInterfaceEx* m_settings;
    VideoDisplayLayoutInterface* m_layout = nullptr;
    QList<VideoLayerInterface*> m_layers;
    int m_spacing = 1;
    // Video thread: the size applied and the layout's grid.
    int m_devicePixelRatio = 1;
    QSize m_size;
    QSize m_gridSize;
    QList<int> m_videoAreas;
    QList<int> m_visibleAreas;
    // Video thread, changed under the mutex.
    std::vector<std::unique_ptr<Area>> m_areas;
    // Written unlocked from the GUI thread's slots and setSize.
    std::atomic<bool> m_rebuildPending { false };
    std::atomic<bool> m_resizePending { false };
    QVideoDisplayClock m_clock;
    std::function<qint64()> m_now;
    std::atomic<int> m_framesDrawn { 0 };
    std::atomic<int> m_ticks { 0 };
    // Something the next tick must draw reached the display (any thread).
    std::atomic<bool> m_changed { true };
    // The last tick drew a scene that no tick has presented yet (video thread).
    bool m_unpresented = false;
};

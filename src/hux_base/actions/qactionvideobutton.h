#pragma once

#include "video/qvideobutton.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <atomic>
#include <memory>

class HuxInterface;
class IfTaskScheduler;
class QAction;
class QCoreTask;

// A video button for an action the action manager makes from a name: its face shows the action's
// icon, text or both (style 0, 1, 2; a style takes style + 1 cells side by side). A press triggers
// the action (a checkable one toggles on press and again on release, so it is on while held).
// The face is repainted on the video thread whenever the action or the style changes.
class QActionVideoButton : public QObject, public QVideoButtonObserver
{
    Q_OBJECT

public:
    QActionVideoButton(HuxInterface* app, const QString& actionName, QObject* parent = nullptr);
    ~QActionVideoButton() override;

    // Video thread.
    void init(IfTaskScheduler* videoThread, const qint64* timer, VideoRendererGlInterface* renderer);
    void release();

    void setStyle(int style);
    int style() const;
    void setGeometry(const QPoint& pos, const QSize& cellSize);
    // The mouse events its layer hands on (not QObject::event, which keeps the object's own).
    bool handleEvent(QEvent* event);
    QVideoButton* button() { return &m_button; }
    QString actionName() const { return m_actionName; }
    QIcon icon() const;
    QAction* action() const { return m_action; }
    QSize textureSize() const { return m_textureSize; }
    // Video thread: the face was painted anew since its layer last drew it.
    bool isFaceChanged() const { return m_faceChanged.load(); }
    void setFaceShown() { m_faceChanged = false; }
    // The delay before the action runs (40 ms; tests set 0).
    void setTriggerDelay(int msec) { m_triggerDelay = msec; }

    void buttonPressed(QVideoButton* button) override;
    void buttonReleased(QVideoButton* button) override;

public slots:
    void onChanged();

private:
    void redraw();
    void runLater(bool toggle);

    HuxInterface* m_app;
    mutable QMutex m_mutex;
    VideoRendererGlInterface* m_renderer = nullptr;
    const qint64* m_timer = nullptr;
    QVideoButton m_button;
    QPointer<QAction> m_action;
    QString m_actionName;
    QString m_text;
    QImage m_iconImage;
    QIcon m_icon;
    QPoint m_pos;
    QSize m_cellSize;
    int m_style = 0;
    QSize m_textureSize { 64, 64 };
    std::unique_ptr<QCoreTask> m_task;
    bool m_started = false;
    std::atomic<bool> m_sizeDirty { true };
    std::atomic<bool> m_faceChanged { false };
    int m_triggerDelay = 40;
};

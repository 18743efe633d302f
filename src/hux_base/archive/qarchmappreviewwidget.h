#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QFrame>

#include <memory>

class HuxInterface;
class IfSnapshotGet;
class QCoreCallback;
class QLabel;

// The hover preview of the archive time bar: after a rest of "archive.previewDelay" ms over a
// camera row, a frame above the pointer with the camera's recorded picture at the time under the
// pointer, its time of day and the camera's title. One snapshot request at a time; moves while one
// runs keep only the latest wish.
class QArchMapPreviewWidget : public QFrame
{
    Q_OBJECT

public:
    QArchMapPreviewWidget(HuxInterface* app, QWidget* parent = nullptr);
    ~QArchMapPreviewWidget() override;

    // On every move over a row: the row's channel object name and the time under the pointer.
    void showAt(const QPoint& globalPos, const QString& channel, qint64 time);
    void cancel();

    // The frame's top-left corner for a pointer: centred above it, below it near the screen's top,
    // pushed inside the screen's left and right edges.
    static QPoint placeNear(const QPoint& globalPos, const QSize& size, const QRect& screen);
    // The name the request goes to: the camera's live channel object.
    QString liveChannel(const QString& channel) const;

    // For the tests: the delay (its timeout is onShow), the wishes and the request in flight.
    QTimer* delayTimer() { return &m_delay; }
    int delay() const { return m_delayMs; }
    int quality() const { return m_quality; }
    qint64 shownTime() const { return m_shownTime; }
    qint64 pendingTime() const { return m_pendingTime; }
    QString shownChannel() const { return m_shownChannel; }
    QString pendingChannel() const { return m_pendingChannel; }
    bool isRequestRunning() const { return m_command != nullptr; }
    QLabel* pictureLabel() const { return m_picture; }
    QLabel* textLabel() const { return m_text; }

public slots:
    void onShow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestSnapshot(const QString& channel, qint64 time);
    void onSnapshot();
    void moveNear(const QPoint& globalPos);
    void dropCommand();
    void layoutLabels();

    HuxInterface* m_app = nullptr;
    qint64 m_shownTime = 0;
    qint64 m_pendingTime = 0;
    QString m_shownChannel;
    QString m_pendingChannel;
    IfSnapshotGet* m_command = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QTimer m_delay;
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    int m_delayMs = 2000;
    int m_quality = -1;
};

#pragma once

#include "archive/qarchmaptimescale.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>

// The glide of one end of the shown map range: 64-bit times interpolate exactly (truncated), other
// values as the base class does.
class QArchMapAnimation : public QVariantAnimation
{
    Q_OBJECT

public:
    explicit QArchMapAnimation(QObject* parent = nullptr);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;
};

// Time and position on the time bar: [start, end] drawn over the pixels [left, left + width). Both
// saturate on times from peers.
struct QArchMapTimeLine
{
    qint64 start = 0;
    qint64 end = 0;
    int left = 0;
    int width = 0;

    int timeToX(qint64 time) const;
    qint64 xToTime(int x) const;
};

// The time ruler under the rows of the archive time bar; follows its player's map range in 400 ms.
class QArchMapScaleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QArchMapScaleWidget(QWidget* parent = nullptr);

    // The archive service's QObject (its ArchiveInterface gives the players).
    void setArchive(QObject* archive);
    // Out of range: no player.
    void setPlayer(int index);
    int playerIndex() const { return m_playerIndex; }
    QArchMapAnimation* startAnimation() { return &m_start; }
    QArchMapAnimation* endAnimation() { return &m_end; }

public slots:
    void onMapRangeChanged(qint64 time1, qint64 time2);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_playerIndex = -1;
    QObject* m_archive = nullptr;
    QArchMapTimeScale m_scale;
    QPointer<QObject> m_player;
    QArchMapAnimation m_start;
    QArchMapAnimation m_end;
};

#pragma once

#include "interfaces/ifvideochannelservice.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/videorendererglinterface.h"

#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QVector>

// A display as a layer sees it, from a table the test fills: a layer is driven by hand on the test
// thread (its video thread) with a real renderer made current there. Like the real display, every
// per-area answer is empty for an area out of range, and videoChannel adds a reference.
class TestDisplay : public VideoDisplayInterfaceEx
{
public:
    struct Area
    {
        QRect rect;
        QString name;
        IfVideoChannel* channel = nullptr;
        bool archive = false;
        bool fallback = false;
        int ptz = 0;
        int fisheye = 0;
        // Counts as showing a camera without a channel (layers that only ask).
        bool video = false;
    };

    bool isGuiThread() const override { return true; }
    bool isVideoThread() const override { return QThread::currentThread() == thread; }
    int layerCount() const override { return 0; }
    VideoLayerInterface* layer(int) const override { return nullptr; }
    const qint64* timer() const override { return &ticks; }
    QMutex* mutex() const override { return &lock; }
    int areaCount() const override { return areas.size(); }
    QList<int> videoAreas() const override
    {
        QList<int> list;
        for (int i = 0; i < areas.size(); ++i)
            if (areas[i].channel)
                list << i;
        return list;
    }
    QList<int> visibleAreas() const override
    {
        QList<int> list;
        for (int i = 0; i < areas.size(); ++i)
            if (!areas[i].rect.isNull())
                list << i;
        return list;
    }
    QRect areaRect(int area) const override { return at(area).rect; }
    QRect videoRect(int area) const override { return at(area).rect; }
    QString areaName(int area) const override { return at(area).name; }
    bool hasVideoChannel(int area) const override { return at(area).channel != nullptr || at(area).video; }
    bool videoChannel(int area, IfVideoChannel** video) const override
    {
        IfVideoChannel* c = at(area).channel;
        if (!c || !video)
            return false;
        c->addRef();
        *video = c;
        return true;
    }
    int ptzType(int area) const override { return at(area).ptz; }
    int fisheyeType(int area) const override { return at(area).fisheye; }
    bool isArchive(int area) const override { return at(area).archive; }
    bool isFallbackStream(int area) const override { return at(area).fallback; }
    int streamCount(int area) const override { return at(area).channel ? 3 : -1; }
    QSize gridSize() const override { return QSize(); }
    QRect areaGridRect(int) const override { return QRect(); }
    QRect mapFromGrid(const QRect&) const override { return QRect(); }
    double areaOpacity(int area) const override { return area >= 0 && area < areas.size() ? 1.0 : 0.0; }
    int areaAt(const QPoint& pos) const override
    {
        for (int i = 0; i < areas.size(); ++i)
            if (areas[i].rect.contains(pos))
                return i;
        return -1;
    }
    bool isAdminMode() const override { return admin; }
    int inputContext() const override { return 0; }
    QHash<QString, QVariant> params() const override { return {}; }
    VideoRendererGlInterface* glRenderer() const override { return renderer; }
    VideoDisplayLayoutInterface* displayLayout() const override { return layout; }

    QVector<Area> areas;
    qint64 ticks = 0;
    bool admin = false;
    VideoRendererGlInterface* renderer = nullptr;
    VideoDisplayLayoutInterface* layout = nullptr;
    QThread* thread = QThread::currentThread();
    mutable QMutex lock { QMutex::Recursive };

private:
    Area at(int area) const { return area >= 0 && area < areas.size() ? areas[area] : Area(); }
};

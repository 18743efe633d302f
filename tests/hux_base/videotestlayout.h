#pragma once

#include "qcontextdata.h"
#include "interfaces/videodisplayinterface.h"

#include <QtCore/QObject>

#include <mutex>

// The grid layout a display shows, with the layout's signals.
class TestLayout : public QObject, public VideoDisplayLayoutInterface
{
    Q_OBJECT

public:
    struct Cell
    {
        QRect grid;
        QString view;
        int stream;
        QContextData context;
    };
    void gridData(QSize& gridSize, QList<QRect>& rects) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        gridSize = size;
        for (const Cell& c : cells)
            rects << c.grid;
    }
    QString view(int area) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return area < cells.size() ? cells[area].view : QString();
    }
    int stream(int area) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return area < cells.size() ? cells[area].stream : 0;
    }
    QContextData context(int area) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return area < cells.size() ? cells[area].context : QContextData();
    }
    QObject* signalSource() override { return this; }
    void setView(int area, const QString& name)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cells[area].view = name;
        }
        emit viewChanged(area, name);
    }

    mutable std::mutex mutex;
    QSize size { 2, 2 };
    QList<Cell> cells;

signals:
    void gridChanged();
    void viewChanged(int area, const QString& view);
    void streamChanged(int area, int stream);
    void contextChanged(int area);
};

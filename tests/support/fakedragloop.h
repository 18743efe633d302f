#pragma once

#include "dialogs/qmodalloops.h"

#include <QtCore/QEventLoop>

// Stands for the platform's drag loop (the offscreen platform's QDrag::exec returns at once): a drag
// of the seam runs until cancelled, as QDrag::exec does under X11 until the drop or QDrag::cancel.
struct FakeDragLoop
{
    QEventLoop* loop = nullptr;
    int cancels = 0;

    FakeDragLoop()
    {
        QModalLoops::setDragRunner(
            [this](QDrag*, Qt::DropActions, Qt::DropAction) {
                QEventLoop running;
                loop = &running;
                running.exec();
                loop = nullptr;
                return Qt::IgnoreAction;
            },
            [this] {
                ++cancels;
                if (loop)
                    loop->exit();
            });
    }
    ~FakeDragLoop() { QModalLoops::setDragRunner(nullptr, nullptr); }
    FakeDragLoop(const FakeDragLoop&) = delete;
    FakeDragLoop& operator=(const FakeDragLoop&) = delete;
};

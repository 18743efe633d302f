#pragma once

#include "qtestcorehttp.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

// The window with its boxes recorded instead of shown.
class RecordingWindow : public QTestCoreHttp
{
public:
    using QTestCoreHttp::QTestCoreHttp;
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    QList<Box> boxes;
    QStringList texts() const
    {
        QStringList list;
        for (const Box& b : boxes)
            list << b.text;
        return list;
    }

protected:
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text) override
    {
        boxes.append({ icon, title, text });
    }
};

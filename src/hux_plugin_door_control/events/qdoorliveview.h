#pragma once

#include "qcontextdata.h"
#include "qdooreventsource.h"
#include "qitemcontext.h"

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QVBoxLayout;

// What the door live views are before their own contents: the form's frame (the settings stores they
// keep nothing in are deleted; object name, size, title and the vertical layout), the application,
// the item context and the door events of the device they show.
class QDoorLiveView : public QWidget
{
protected:
    struct Form
    {
        QString name;
        QSize size;
        QString title;
        QString layout;
    };

    QDoorLiveView(HuxInterface* app, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent,
        const Form& form);

    QVBoxLayout* formLayout() const { return m_layout; }

    HuxInterface* m_app;
    QItemContext m_context;
    QDoorEventSource m_source;

private:
    QVBoxLayout* m_layout = nullptr;
};

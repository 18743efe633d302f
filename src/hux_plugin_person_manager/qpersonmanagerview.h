#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QTabWidgetEx;

// The person manager of a server's persons object, opened as "PersonManagerView.<object name>": the
// reports pending approval and the server configuration manager of the same object in two tabs.
// A tab whose view cannot be made is left out.
class QPersonManagerView : public QWidget
{
    Q_OBJECT

public:
    QPersonManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QPersonManagerView() override;

    QTabWidgetEx* tabWidget() const { return m_tabWidget; }

private:
    HuxInterface* m_app = nullptr;
    QTabWidgetEx* m_tabWidget = nullptr;
};

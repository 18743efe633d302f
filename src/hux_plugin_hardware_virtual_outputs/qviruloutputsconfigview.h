#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QSpinBox;

// How many virtual outputs the engine publishes; opened as "VirualOutputsConfigView.<object>" and
// applied by its host.
class QVirualOutputsConfigView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxOutputCount = 32;

    QVirualOutputsConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QVirualOutputsConfigView() override;

    QSpinBox* countSpinBox() const { return m_count; }

public slots:
    void setOutputCount();

private:
    void loadOutputCount();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QSpinBox* m_count = nullptr;
};

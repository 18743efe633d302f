#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QCheckBox;
class QPushButton;
class QSpinBox;

// "GrovantConfigView": the layout HTTP server's switch and listening port, in the local settings
// group "grovant". A change takes effect at the next connection, so applying one offers to
// disconnect now.
class QGrovantConfigView : public QWidget
{
    Q_OBJECT

public:
    QGrovantConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QGrovantConfigView() override;

    // How the reconnect question is asked; tests answer in-process.
    using Ask = std::function<QMessageBox::StandardButton(
        QWidget* parent, const QString& title, const QString& text)>;
    static void setAsker(Ask ask);

    QSpinBox* portBox() const { return m_port; }
    QCheckBox* enabledBox() const { return m_enabled; }
    QPushButton* applyButton() const { return m_apply; }

public slots:
    void applyChanges();

private:
    HuxInterface* m_app;
    std::unique_ptr<LocalSettingsInterface> m_settings;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_port = nullptr;
    QPushButton* m_apply = nullptr;
    int m_loadedPort = 8080;
    bool m_loadedEnabled = false;
};

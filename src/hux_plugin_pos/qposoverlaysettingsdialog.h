#pragma once

#include "ifunknown.h"
#include "pos/qposmessages.h"
#include "qcontextdata.h"

#include <QtCore/QRect>
#include <QtWidgets/QDialog>

class GlobalSettingsInterface;
class HuxInterface;
class IfVideoChannel;
class LocalSettingsInterface;
class QComboBox;
class QLabel;
class QSlider;

// Edits a camera's four receipt overlays (rectangle and text colour each) with their common
// background transparency and smallest layout, on a live preview whose rectangle can be moved and
// sized. It works on a copy of the channel's settings and hands that copy to the channel on OK, so
// the settings that the video layers read are never changed under them.
class QPosOverlaySettingsDialog : public QDialog
{
    Q_OBJECT

public:
    QPosOverlaySettingsDialog(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& params, QWidget* parent = nullptr);
    ~QPosOverlaySettingsDialog() override;

    // The settings handed to the channel by OK; null before.
    QIfPtr<IfPosOverlaySettings> storedSettings() const { return m_stored; }
    // The copy being edited (null when the dialog opened disabled).
    const QPosOverlayData* editedData() const;
    int currentOverlay() const { return m_current; }
    QWidget* preview() const { return m_preview; }
    // The rectangle in hundredths of a percent, from the preview or, without one, kept here.
    QRect overlayRect() const;
    void setOverlayRect(const QRect& rect);

    static const QColor& colour(int index);
    static QRect defaultRect(int overlay);

public slots:
    void accept() override;
    void setupSliders(int index);
    void updateOverlayRect();

private:
    void buildForm();
    void storeCurrentOverlay();

    HuxInterface* m_app = nullptr;
    QIfPtr<IfVideoChannel> m_channel;
    QIfPtr<IfPosOverlaySettings> m_settings;
    QIfPtr<IfPosOverlaySettings> m_stored;
    QWidget* m_preview = nullptr;
    QRect m_rect;
    int m_current = 0;

    QComboBox* m_layoutBox = nullptr;
    QSlider* m_transparencySlider = nullptr;
    QComboBox* m_posIndexBox = nullptr;
    QLabel* m_placeholder = nullptr;
    QSlider* m_widthSlider = nullptr;
    QSlider* m_heightSlider = nullptr;
    QComboBox* m_colorBox = nullptr;
};

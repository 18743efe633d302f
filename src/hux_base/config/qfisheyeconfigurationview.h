#pragma once

#include "qcontextdata.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfKolsFisheyeSettings;
class IfVideoChannel;
class LocalSettingsInterface;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class ViewFactoryInterface;

// Where the circle of a fisheye lens lies in each stream's picture of one camera: the centre and a
// margin per axis in thousandths of the picture, matched on the stream's latest picture with the
// rectangle, ellipse and centre cross drawn over it. Apply hands the values of every stream to the
// channel in one settings message. Opened as "FisheyeConfigView.<video channel>".
class QFisheyeConfigurationView : public QWidget
{
    Q_OBJECT

public:
    // The settings message holds this many stream records.
    static constexpr int StreamRecords = 4;

    QFisheyeConfigurationView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QFisheyeConfigurationView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    // The picture with the overlay of the given slider values (thousandths) drawn on a copy.
    static QImage drawOverlay(const QImage& picture, int centerX, int centerY, int marginX, int marginY);

    QLabel* imageLabel() const { return m_imageLabel; }
    QComboBox* streamComboBox() const { return m_streamComboBox; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* resetSlidersButton() const { return m_resetSlidersButton; }
    QSlider* xCenterSlider() const { return m_xCenterSlider; }
    QSlider* yCenterSlider() const { return m_yCenterSlider; }
    QSlider* xMarginSlider() const { return m_xMarginSlider; }
    QSlider* yMarginSlider() const { return m_yMarginSlider; }
    int currentStream() const { return m_stream; }
    QImage picture() const { return m_picture; }

public slots:
    virtual void apply();

private slots:
    void streamChanged(int stream);
    void setPixmap();
    void resetSliders();
    void refreshImage();

private:
    void buildForm();
    void loadSliders(int stream);
    void storeSliders(int stream);
    void refreshImageOf(int stream);
    void setSliders(int centerX, int centerY, int marginX, int marginY);

    HuxInterface* m_app = nullptr;
    IfVideoChannel* m_videoChannel = nullptr;
    IfKolsFisheyeSettings* m_settings = nullptr;
    int m_registeredStreams = 0;
    int m_stream = 0;
    QImage m_picture;

    QLabel* m_titleLabel = nullptr;
    QLabel* m_imageLabel = nullptr;
    QComboBox* m_streamComboBox = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QSlider* m_xCenterSlider = nullptr;
    QSlider* m_yCenterSlider = nullptr;
    QSlider* m_xMarginSlider = nullptr;
    QSlider* m_yMarginSlider = nullptr;
    QPushButton* m_resetSlidersButton = nullptr;
};

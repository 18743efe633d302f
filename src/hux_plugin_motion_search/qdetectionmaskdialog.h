#pragma once

#include <QtCore/QBitArray>
#include <QtWidgets/QDialog>

class HuxInterface;
class IfVideoChannel;
class QGridLayout;
class QPushButton;
class QSlider;

// "Set motion detection mask": the camera's picture with the 16 x 16 mask of the single-camera view
// painted over it, and the search sensitivity. The search's 32 x 32 mask goes in and comes back as
// whole 2 x 2 blocks.
class QDetectionMaskDialog : public QDialog
{
    Q_OBJECT

public:
    QDetectionMaskDialog(HuxInterface* app, const QString& videoChannel, int sensitivity,
        const QBitArray& detectionMask, QWidget* parent = nullptr);
    ~QDetectionMaskDialog() override;

    // The mask as edited: all clear unless the camera view holds exactly 256 bytes.
    QBitArray maskFromProperty() const;
    int sensitivity() const;
    // 32 x 32 bits to the view's 16 x 16 bytes, nearest pixel.
    static QByteArray maskToProperty(const QBitArray& detectionMask);
    // 16 x 16 bytes to 32 x 32 bits; anything but 256 bytes gives all clear.
    static QBitArray maskFromBytes(const QByteArray& bytes);

    QWidget* cameraView() const { return m_cameraView; }
    QSlider* sensitivitySlider() const { return m_slider; }
    QPushButton* clearButton() const { return m_clearButton; }

public slots:
    void clearMask();

private:
    void buildForm();

    HuxInterface* m_app = nullptr;
    IfVideoChannel* m_videoChannel = nullptr;
    QWidget* m_cameraView = nullptr;
    QWidget* m_videoWidget = nullptr;
    QGridLayout* m_previewLayout = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_clearButton = nullptr;
};

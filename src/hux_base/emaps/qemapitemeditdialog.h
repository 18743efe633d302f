#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

class HuxInterface;
class QEmapGraphicsItem;
class QPushButton;
class QSlider;

// The properties of a camera on an e-map: rotation, angle of view and radius, each applied to the
// item while its slider is dragged, and the icon. There is no cancel: what was dragged stays.
class QEmapItemEditDialog : public QDialog
{
    Q_OBJECT

public:
    QEmapItemEditDialog(QEmapGraphicsItem* item, HuxInterface* app, QWidget* parent = nullptr);

    QSlider* rotationSlider() const { return m_rotationSlider; }
    QSlider* aovSlider() const { return m_aovSlider; }
    QSlider* radiusSlider() const { return m_radiusSlider; }
    QPushButton* iconButton() const { return m_iconButton; }

public slots:
    void aovChanged(int value);
    void rotationChanged(int value);
    void radiusChanged(int value);
    void changeIcon();

private:
    void setupUi();

    QPointer<QEmapGraphicsItem> m_item;
    HuxInterface* m_app;
    QSlider* m_rotationSlider = nullptr;
    QSlider* m_aovSlider = nullptr;
    QSlider* m_radiusSlider = nullptr;
    QPushButton* m_iconButton = nullptr;
};

#pragma once

#include "qcontextdata.h"
#include "qposreceiptrows.h"

#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfPosChannel;
class IfPosEventNotify;
class LocalSettingsInterface;
class QCoreCallback;
class QLabel;
class QPosImagesClient;
class QSplitter;
class QTableWidget;

// "PosLiveView": the running receipt of the POS terminal of the camera selected in the GUI (the
// "pos" channel of the same device and number): the lines the channel still holds, then each new
// event; critical types in the colour of "posSearches"; the picture of a product or cashier line.
class QPosLiveView : public QWidget
{
    Q_OBJECT

public:
    QPosLiveView(const QString& serverDevice, HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QPosLiveView() override;

    QTableWidget* table() const { return m_table; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* pictureLabel() const { return m_picture; }
    QPosImagesClient* imagesClient() const { return m_images; }

public slots:
    void updateVideoChannel();
    void showContextMenu(const QPoint& position);
    void setPosImage();

private:
    void onMessage(IfPosEventNotify* message);
    void appendEvent(const QPosEventInfo& event);
    void fitColumns();

    HuxInterface* m_app = nullptr;
    QLabel* m_nameLabel = nullptr;
    QSplitter* m_splitter = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_picture = nullptr;
    IfPosChannel* m_channel = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QPosImagesClient* m_images = nullptr;
    QString m_imagesDevice;
    GlobalSettingsInterface* m_settings = nullptr;
    QPosReceiptRows::Critical m_critical;
};

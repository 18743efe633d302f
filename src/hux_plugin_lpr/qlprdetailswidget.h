#pragma once

#include "lpr/qlprmessages.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class HuxInterface;
class IfDeviceInfo;
class IfLprGetDetails;
class IfObjectProxy;
class PersonControllerInterface;
class QCoreCallback;
class QLabel;
class QLineEdit;
class QListWidget;
class QLprImageCache;
class QPushButton;
class QTabWidget;

// The pane beside a plate list: the selected event's plate, region, status and direction, arrival
// and departure, the plate picture and two vehicle pictures fetched with one "LprGetDetails" at a
// time, and the owner from the persons plugin with its edit and incident buttons.
class QLprDetailsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLprDetailsWidget(QWidget* parent = nullptr);
    ~QLprDetailsWidget() override;

    void init(HuxInterface* app, QLprImageCache* cache);
    void setDevice(const QString& deviceId);
    void setEvent(const QLprEvent& event);

    QLprEvent shownEvent() const { return m_event; }
    const QLprGetDetailsRes& details() const { return m_details; }
    bool detailsPending() const { return m_cmd != nullptr; }

    // Where a double-clicked picture goes (a modal photo dialog when none is set).
    using PhotoOpener = std::function<void(QWidget* parent, const QByteArray& bytes, const QString& name)>;
    static void setPhotoOpener(PhotoOpener opener);

signals:
    void personListChanged();

public slots:
    void reportIncident();
    void editOwnerData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void detailsReceived();
    void cancelDetails();
    void clearPane();
    void showOwnerPicture(const QPixmap& picture, bool scaled);

    QPixmap m_unknownUser;
    HuxInterface* m_app = nullptr;
    QLprImageCache* m_cache = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QString m_deviceId;
    IfObjectProxy* m_proxy = nullptr;
    IfLprGetDetails* m_cmd = nullptr;
    QByteArray m_ownerPhoto;
    std::unique_ptr<QCoreCallback> m_callbacks;
    PersonControllerInterface* m_persons = nullptr;
    QLprEvent m_event;
    QLprGetDetailsRes m_details;

    QLineEdit* m_plate;
    QLabel* m_region;
    QLabel* m_state;
    QLabel* m_dirIcon;
    QLabel* m_ownerName;
    QLabel* m_ownerDescription;
    QLabel* m_ownerPhotoLabel;
    QLabel* m_plateLabel;
    QTabWidget* m_tabs;
    QLabel* m_img1;
    QLabel* m_img2;
    QLabel* m_ownerPhoto2;
    QListWidget* m_history;
    QPushButton* m_reportButton;
    QPushButton* m_editButton;
};

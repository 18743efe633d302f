#pragma once

#include "hardware/qhardwaremessages.h"
#include "qcontextdata.h"

#include <QtCore/QMap>
#include <QtWidgets/QItemDelegate>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The camera list's delegate: the login is edited as usual, the password in a password field and
// painted masked; the other columns are not editable.
class QCameraItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit QCameraItemDelegate(QObject* parent = nullptr);
    ~QCameraItemDelegate() override;

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text the password column shows for a cell text.
    QString maskedText(const QString& text) const;

private:
    QLineEdit* m_masker = nullptr;
};

// The ONVIF hardware type's add view: discovers cameras through the hardware manager, lists them,
// and adds the ticked ones with one login for all or one per camera. Opened as
// "OnvifCamerasAddView.<hardware-manager object>" and applied by its host.
class QOnvifCamerasAddView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 1000;

    QOnvifCamerasAddView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QOnvifCamerasAddView() override;

    QTreeWidget* cameraList() const { return m_list; }
    QCheckBox* globalLoginBox() const { return m_globalLogin; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }
    QCheckBox* traceBox() const { return m_trace; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* addButton() const { return m_add; }
    QProgressBar* progressBar() const { return m_progress; }
    // The single shot that chains the polls; tests fire it themselves.
    QTimer* pollTimer() const { return m_pollTimer; }
    QCameraItemDelegate* delegate() const { return m_delegate; }
    const QMap<QString, QHardwareDeviceData>& cameraTable() const { return m_cameras; }

public slots:
    void applyChanges();
    void globalLoginStateChanged(int state);
    void startDiscovery();
    void cancelDiscovery();
    void getDiscoveryData();
    void showContextMenu(const QPoint& pos);
    void addCamera();
    void traceStateChanged(bool checked);

private:
    void buildForm();
    void addRow(const QHardwareDeviceData& record);
    void sizeColumns();
    void readDebugTrace();
    void setDiscovering(bool discovering);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QMap<QString, QHardwareDeviceData> m_cameras;
    QCameraItemDelegate* m_delegate = nullptr;
    QTimer* m_pollTimer = nullptr;
    QCheckBox* m_globalLogin = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QTreeWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_trace = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_add = nullptr;
};

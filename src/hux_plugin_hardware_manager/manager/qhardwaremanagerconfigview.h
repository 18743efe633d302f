#pragma once

#include "manager/qhardwaremanagerstate.h"
#include "qcontextdata.h"

#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfMsg;
class IfObjectProxy;
class LocalSettingsInterface;
class QCoreCallback;
class QLabel;
class QMenu;
class QHardwareDeviceTree;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ViewFactoryInterface;

// The hardware manager's page: every device of the device plugins under its category, with its
// hardware channels, the DVR channel each one feeds and its state. Opened as
// "HardwareManagerConfigView.<object>..<device>"; every command goes to that object, and the page
// follows its list and state notifications and the changes of the local device.
class QHardwareManagerConfigView : public QWidget
{
    Q_OBJECT

public:
    enum Column { DeviceColumn = 0, DvrChannelColumn = 1, AddressColumn = 2, StatusColumn = 3 };
    enum Role {
        CategoryRole = Qt::UserRole,
        HardwareIdRole = Qt::UserRole + 1,
        ChannelTypeRole = Qt::UserRole + 2,
        ChannelRole = Qt::UserRole + 3,
        RemovableRole = Qt::UserRole + 4
    };

    QHardwareManagerConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QHardwareManagerConfigView() override;

    static QString channelCaption(const QString& type, int number);
    QString channelDescription(const QString& type, int number) const;
    int connectedDeviceChannel(const QHardwareChannel& channel) const
    {
        return m_state.connectedDeviceChannel(channel);
    }
    QHardwareChannel connectedHardwareChannel(const QString& type, int deviceChannel) const
    {
        return m_state.connectedHardwareChannel(type, deviceChannel);
    }
    QString hardwareChannelName(const QHardwareChannel& channel) const;
    QHardwareDeviceData findDevice(const QString& hardwareId) const { return m_state.findDevice(hardwareId); }
    QHardwareTypeInfo findType(const QString& id) const { return m_state.findType(id); }
    int maxVideoChannelCount() const { return m_state.maxVideoChannelCount(); }
    IfDeviceInfo* channelDevice() const;
    const QList<QHardwareCategoryInfo>& categoryList() const { return m_state.categories(); }
    const QList<QHardwareTypeInfo>& typeList() const { return m_state.types(); }
    const QHardwareManagerState& state() const { return m_state; }
    HuxInterface* app() const { return m_app; }

    static QHardwareChannel itemChannel(const QTreeWidgetItem* item);

    QTreeWidget* tree() const;
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* configureButton() const { return m_configureButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    bool showFullInformation() const { return m_showFull; }

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);

    // How the context menu is shown; tests choose an entry without a popup.
    using MenuRunner = std::function<QAction*(QMenu* menu, const QPoint& at)>;
    static void setMenuRunner(MenuRunner runner);

public slots:
    void itemDoubleClicked(QTreeWidgetItem* item, int column);
    void currentItemChanged(QTreeWidgetItem* current);
    void addDevice();
    void removeDevice();
    void configureDevice();
    void showContextMenu();

public:
    void reload();
    void refreshChannelLinks();
    void refreshStatus();

private:
    void buildForm();
    void buildTree();
    void configureChannel(const QHardwareChannel& channel, int deviceChannel);
    void assignChannel(const QHardwareChannel& channel);
    void resizeColumns();
    QList<QTreeWidgetItem*> topRows() const;
    // The channel list (links and the local device's schema) and the state list, each fetched
    // once and applied to the given rows, in the tree or not yet. A reload's channel list also
    // makes the local device anew and gives the maximum video channel count.
    bool fetchChannelList();
    bool fetchChannelLinks();
    void applyChannelLinks(const QList<QTreeWidgetItem*>& tops);
    bool fetchStates(QHash<QString, QHardwareState>* index);
    void applyStates(const QList<QTreeWidgetItem*>& tops, const QHash<QString, QHardwareState>& index);
    // What every row of one pass shares: the link and error icons and the plain font.
    struct RowLook
    {
        QIcon link;
        QIcon error;
        QFont font;
        // The rows are new: cells left at their defaults are not set.
        bool fresh = false;
    };
    RowLook rowLook() const;
    // One row's DVR channel cell for device channel n (-1: not connected), and its Status cell.
    void applyChannelLink(QTreeWidgetItem* item, const QHardwareChannel& c, int n, const RowLook& look) const;
    void applyState(QTreeWidgetItem* item, const QString& key, const QHash<QString, QHardwareState>& index,
        const RowLook& look) const;
    void onHardwareNotify(IfMsg* message);
    void onDeviceChanged(IfDeviceInfo* device);
    template <class I> bool runList(I** out);
    void sendAction(IfCmd* cmd);

    HuxInterface* m_app = nullptr;
    QString m_proxyName;
    IfObjectProxy* m_proxy = nullptr;
    IfDeviceInfo* m_localDevice = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QHardwareManagerState m_state;
    bool m_showFull = false;
    QFont m_categoryFont;
    QFont m_statusFont;
    std::unique_ptr<QCoreCallback> m_callback;

    QLabel* m_header = nullptr;
    QHardwareDeviceTree* m_tree = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_configureButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QLabel* m_help = nullptr;
};

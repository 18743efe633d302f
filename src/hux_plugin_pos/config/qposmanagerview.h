#pragma once

#include "pos/qposmessages.h"
#include "qitemcontext.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfIoManager;
class IfObjectProxy;
class LocalSettingsInterface;
class QCoreCallback;
class QPosItemDelegate;
class QPosProtocolView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The point-of-sale configuration of one device ("PosManagerView.<object>..<device>"): the table of
// terminals with add, remove and edit, the protocol editor, and the placement of the terminals'
// receipts in the four overlays of every camera, saved as a whole. Every command goes to the
// device's POS manager object.
class QPosManagerView : public QWidget
{
    Q_OBJECT

public:
    QPosManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QItemContext& context, QWidget* parent = nullptr);
    ~QPosManagerView() override;

    // Asked by the configuration dialog.
    QList<QPosProtocolInfo> protocolList();
    QString serialPortsXml();
    QStringList lprChannelNames() const;

    QTableWidget* terminalTable() const { return m_table; }
    QTreeWidget* placementTable() const { return m_cameras; }
    QPosItemDelegate* itemDelegate() const { return m_delegate; }
    QPosProtocolView* protocolEditor() const { return m_protocols; }
    QString hardwareViewName() const { return m_hardwareView; }
    QPosTerminalInfo terminalAt(int row) const { return m_terminals.value(row); }
    bool placementEdited() const { return m_placementEdited; }

public slots:
    void addPos();
    void delPos();
    void editPos();
    void showProtocols();
    void savePosOverlay();
    void configPosOverlay(QTreeWidgetItem* item, int column);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void proxyStateChanged();
    void loadTerminals();
    void loadPlacement();
    void setOverlayCell(int camera, int overlay, int posId);
    void resizePlacement();
    bool runDialog(bool edit, const QPosTerminalInfo* config);

    QString m_hardwareView;
    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    QPosItemDelegate* m_delegate = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QPosProtocolView* m_protocols = nullptr;
    QHash<int, QPosTerminalInfo> m_terminals;
    IfDeviceInfo* m_device = nullptr;
    QItemContext m_context;
    bool m_placementEdited = false;
    std::unique_ptr<QCoreCallback> m_callback;

    QTableWidget* m_table = nullptr;
    QTreeWidget* m_cameras = nullptr;
};

#pragma once

#include "vca/qvcachannelmessages.h"

#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

class HuxInterface;
class IfDeviceInfo;
class QLineEdit;
class QXmlComboBox;

// The page of one bridge: its address, login and password (masked) and four pairs of a bridge
// channel id and a camera of the recording server. Edits reach the parent's setChanged().
class QVcaBridgeConfigView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PairCount = 4;

    QVcaBridgeConfigView(HuxInterface* app, IfDeviceInfo* device, const QVcaBridgeConfig& bridge, QWidget* parent);
    ~QVcaBridgeConfigView() override;

    // The fields read into the kept record: four pairs, an empty id field giving {-1, -1}.
    QVcaBridgeConfig bridge();

    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* idEdit(int pair) const { return m_ids[pair]; }
    QXmlComboBox* cameraBox(int pair) const { return m_cameras[pair]; }

private:
    void buildForm();
    void load();
    QString cameraObject(int deviceChannel) const;

    HuxInterface* m_app = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QDomDocument m_treeDocument;
    QDomElement m_tree;
    QVcaBridgeConfig m_bridge;

    QLineEdit* m_address = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_ids[PairCount] = {};
    QXmlComboBox* m_cameras[PairCount] = {};
};

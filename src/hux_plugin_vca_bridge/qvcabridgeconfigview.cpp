#include "qvcabridgeconfigview.h"

#include "channels/qchannelinfo.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "widgets/qxmlcombobox.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

const QString NoCamera = QStringLiteral("object.none");
const QString VideoType = QStringLiteral("video");

} // namespace

QVcaBridgeConfigView::QVcaBridgeConfigView(
    HuxInterface* app, IfDeviceInfo* device, const QVcaBridgeConfig& bridge, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_device(device)
    , m_bridge(bridge)
{
    if (m_device)
        m_device->addRef();
    buildForm();

    m_tree = m_treeDocument.createElement(QStringLiteral("item"));
    m_treeDocument.appendChild(m_tree);
    m_tree.setAttribute(QStringLiteral("text"), tr("Cameras"));
    m_tree.setAttribute(QStringLiteral("icon"), QStringLiteral("folder"));
    if (m_device)
        m_device->appendItems(VideoType, m_tree, 3, QString());
    QDomElement none = m_treeDocument.createElement(QStringLiteral("item"));
    none.setAttribute(QStringLiteral("object"), NoCamera);
    none.setAttribute(QStringLiteral("text"), tr("None"));
    none.setAttribute(QStringLiteral("icon"), VideoType);
    m_tree.insertBefore(none, m_tree.firstChild());
    for (QXmlComboBox* box : m_cameras) {
        box->setIconManager(app ? app->icons() : nullptr);
        box->setContent(m_tree, false, false);
        box->setSelectedObject(NoCamera);
    }
    load();

    // Edits, not the loading above, mark the list view changed.
    if (parent) {
        for (QComboBox* box : findChildren<QComboBox*>()) {
            connect(box, SIGNAL(currentIndexChanged(QString)), parent, SLOT(setChanged()));
            connect(box, SIGNAL(currentTextChanged(QString)), parent, SLOT(setChanged()));
        }
        for (QLineEdit* edit : findChildren<QLineEdit*>())
            if (!edit->isReadOnly())
                connect(edit, SIGNAL(textChanged(QString)), parent, SLOT(setChanged()));
    }
}

QVcaBridgeConfigView::~QVcaBridgeConfigView()
{
    if (m_device)
        m_device->release();
}

void QVcaBridgeConfigView::buildForm()
{
    setObjectName(QStringLiteral("QVcaBridgeConfigView"));
    resize(524, 468);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto addRow = [this, form](const char* labelName, const QString& text, const char* editName) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(labelName));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        form->addRow(label, edit);
        return edit;
    };
    m_address = addRow("addressLabel", tr("Address:"), "addressLineEdit");
    m_login = addRow("loginLabel", tr("Login:"), "loginLineEdit");
    m_password = addRow("passwordLabel", tr("Password:"), "passwordLineEdit");
    m_password->setEchoMode(QLineEdit::Password);
    grid->addLayout(form, 0, 0, 2, 2);
    grid->addItem(new QSpacerItem(130, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    auto* pairs = new QGridLayout;
    pairs->setObjectName(QStringLiteral("gridLayout_2"));
    for (int n = 0; n < PairCount; ++n) {
        auto* idLabel = new QLabel(tr("Bridge channel id:"), this);
        idLabel->setObjectName(QStringLiteral("channel%1Label").arg(n + 1));
        pairs->addWidget(idLabel, n, 0);
        m_ids[n] = new QLineEdit(QString::number(n), this);
        m_ids[n]->setObjectName(QStringLiteral("channel%1IdEdit").arg(n + 1));
        m_ids[n]->setValidator(new QIntValidator(m_ids[n]));
        pairs->addWidget(m_ids[n], n, 1);
        auto* cameraLabel = new QLabel(tr("DVR video channel:"), this);
        cameraLabel->setObjectName(QStringLiteral("label_%1").arg(n + 1));
        pairs->addWidget(cameraLabel, n, 2);
        m_cameras[n] = new QXmlComboBox(this);
        m_cameras[n]->setObjectName(QStringLiteral("channel%1ComboBox").arg(n + 1));
        pairs->addWidget(m_cameras[n], n, 3);
    }
    grid->addLayout(pairs, 3, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 53, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 1);
}

QString QVcaBridgeConfigView::cameraObject(int deviceChannel) const
{
    if (deviceChannel < 0 || !m_device)
        return NoCamera;
    return m_device->channelObject(VideoType, deviceChannel, -1);
}

void QVcaBridgeConfigView::load()
{
    m_address->setText(m_bridge.address);
    m_login->setText(m_bridge.login);
    m_password->setText(m_bridge.password);
    const int pairs = qMin(int(PairCount), m_bridge.cameras.size());
    for (int i = 0; i < pairs; ++i) {
        const QVcaBridgeCamera& pair = m_bridge.cameras.at(i);
        m_cameras[i]->setSelectedObject(cameraObject(pair.deviceChannel));
        m_ids[i]->setText(QString::number(pair.bridgeChannel < 0 ? i : pair.bridgeChannel));
    }
}

QVcaBridgeConfig QVcaBridgeConfigView::bridge()
{
    m_bridge.address = m_address->text();
    m_bridge.login = m_login->text();
    m_bridge.password = m_password->text();
    m_bridge.cameras.clear();
    for (int i = 0; i < PairCount; ++i) {
        QVcaBridgeCamera pair;
        const QString id = m_ids[i]->text();
        if (id.isEmpty()) {
            pair.bridgeChannel = -1;
            pair.deviceChannel = -1;
        } else {
            bool ok = false;
            const int number = id.toInt(&ok, 10);
            pair.bridgeChannel = ok ? number : 0;
            const QString object = m_cameras[i]->selectedObject();
            const QChannelInfo channel(object);
            pair.deviceChannel = object.isEmpty() || object == NoCamera || !channel.isValid() ? -1 : channel.number;
        }
        m_bridge.cameras << pair;
    }
    return m_bridge;
}

#include "qsnapshotdialog.h"
#include "dialogs/qmodalloops.h"

#include "app/qhuxfiledialog.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/pluginmanagerinterface.h"
#include "qassert.h"
#include "qhuxpluginsnapshots.h"
#include "qhuxutils.h"

#include <QtCore/QDateTime>
#include "files/qwholefile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QCursor>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QString& lastName()
{
    static QString name;
    return name;
}

QIcon namedIcon(HuxInterface* app, const char* name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(QLatin1String(name)) : QIcon();
}

QString cameraName(HuxInterface* app, const SnapshotInfo& info)
{
    IfApp* core = app ? app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    return devices ? devices->channelName(info.device, QStringLiteral("video"), info.channel) : QString();
}

QRect fraction(const QImage& image, double left, double top, double width, double height)
{
    const int w = image.width();
    const int h = image.height();
    return QRect(int(left * w), int(top * h), int(width * w), int(height * h));
}

} // namespace

SnapshotInterface* findSnapshotInterface(HuxInterface* app)
{
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    QObject* plugin = plugins ? plugins->object(QStringLiteral("Snapshots")) : nullptr;
    return plugin ? qobject_cast<SnapshotInterface*>(plugin) : nullptr;
}

QSnapshotDialog::QSnapshotDialog(HuxInterface* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_snapshots(findSnapshotInterface(app))
{
    resize(700, 721);
    setWindowTitle(QStringLiteral("Dialog"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("snapshotLabel"));
    m_picture->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setScaledContents(true);
    m_picture->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_picture);

    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("groupBox"));
    m_group->setFlat(true);
    auto* grid = new QGridLayout(m_group);
    grid->setObjectName(QStringLiteral("gridLayout"));
    QMargins margins = grid->contentsMargins();
    margins.setLeft(20);
    margins.setRight(20);
    grid->setContentsMargins(margins);
    const auto label = [this, grid](const char* name, const QString& text, int row) {
        auto* l = new QLabel(text, m_group);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(l, row, 0);
    };
    const auto check = [this, grid](const char* name, const QString& text, int row, int column, bool checked) {
        auto* c = new QCheckBox(text, m_group);
        c->setObjectName(QLatin1String(name));
        c->setChecked(checked);
        grid->addWidget(c, row, column);
        return c;
    };
    label("label_2", tr("Snapshot name :"), 0);
    label("label", tr("Camera name :"), 1);
    label("label_3", tr("Snapshot time :"), 2);
    m_name = new QLineEdit(m_group);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    m_name->setPlaceholderText(tr("Enter snapshot name ..."));
    grid->addWidget(m_name, 0, 1);
    m_camera = new QLineEdit(m_group);
    m_camera->setObjectName(QStringLiteral("cameraLineEdit"));
    grid->addWidget(m_camera, 1, 1);
    m_time = new QLineEdit(m_group);
    m_time->setObjectName(QStringLiteral("timeLineEdit"));
    m_time->setEnabled(false);
    m_time->setReadOnly(true);
    grid->addWidget(m_time, 2, 1);
    m_overlayName = check("overlayNameCheckBox", tr("Overlay snapshot name"), 0, 2, true);
    m_overlayCamera = check("overlayCameraCheckBox", tr("Overlay camera name"), 1, 2, true);
    m_overlayTime = check("overlayTimeCheckBox", tr("Overlay snapshot time"), 2, 2, true);
    m_overlayPos[0] = check("overlayPos1CheckBox", tr("POS1 overlay"), 0, 3, false);
    m_overlayPos[1] = check("overlayPos2CheckBox", tr("POS2 overlay "), 1, 3, false);
    m_overlayPos[2] = check("overlayPos3CheckBox", tr("POS3 overlay"), 2, 3, false);
    m_overlayPos[3] = check("overlayPos4CheckBox", tr("POS4 overlay"), 3, 3, false);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    layout->addWidget(m_group);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("frame"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveButton = new QToolButton(this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setIcon(QIcon(QStringLiteral(":/icons/save.png")));
    m_saveButton->setText(tr(" Save snapshot  "));
    m_saveButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_saveButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_saveButton->setAutoRaise(false);
    m_saveButton->setArrowType(Qt::NoArrow);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    setTabOrder(m_name, m_overlayName);
    setTabOrder(m_overlayName, m_camera);
    setTabOrder(m_camera, m_overlayCamera);
    setTabOrder(m_overlayCamera, m_time);
    setTabOrder(m_time, m_overlayTime);
    setTabOrder(m_overlayTime, m_saveButton);

    m_saveMenu = new QMenu(this);
    m_saveMenu->addAction(namedIcon(app, "save"), tr("Save as ..."), this, SLOT(saveAs()));
    m_saveMenu->addAction(namedIcon(app, "edit"), tr("Save and open ..."), this, SLOT(open()));
    m_saveMenu->addSeparator();
    m_saveMenu->addAction(namedIcon(app, "info"), tr("Properties ..."), this, SLOT(showProperties()));
    m_saveButton->setMenu(m_saveMenu);

    Q_VERIFY(connect(m_picture, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(showContextMenu())));
    for (QCheckBox* box : { m_overlayCamera, m_overlayName, m_overlayTime, m_overlayPos[0], m_overlayPos[1],
             m_overlayPos[2], m_overlayPos[3] })
        Q_VERIFY(connect(box, SIGNAL(toggled(bool)), this, SLOT(addOverlay())));
    Q_VERIFY(connect(m_camera, SIGNAL(editingFinished()), this, SLOT(addOverlay())));
    Q_VERIFY(connect(m_name, SIGNAL(editingFinished()), this, SLOT(addOverlay())));
    Q_VERIFY(connect(m_saveButton, SIGNAL(clicked()), this, SLOT(save())));
    setEnabled(m_snapshots != nullptr);
}

QSnapshotDialog::~QSnapshotDialog() = default;

QString QSnapshotDialog::lastSnapshotName()
{
    return lastName();
}

void QSnapshotDialog::setLastSnapshotName(const QString& name)
{
    lastName() = name;
}

void QSnapshotDialog::setSnapshot(const SnapshotInfo& info, const QByteArray& bytes)
{
    m_info = info;
    m_base = QHuxPluginSnapshots::decodePicture(bytes);
    m_shown = m_base;
    m_name->setText(info.name.isEmpty() ? lastName() : info.name);
    m_time->setText(QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(info.time), QLocale::ShortFormat));
    m_camera->setText(QStringLiteral("C%1 %2").arg(info.channel + 1).arg(cameraName(m_app, info)));
    setWindowTitle(info.name.isEmpty() ? tr("Snapshot") : info.name);
    showPicture();
    addOverlay();
    if (info.fromFrame == 1)
        m_group->setTitle(tr("Snapshot resolution: %1x%2").arg(m_shown.width()).arg(m_shown.height()));
}

void QSnapshotDialog::setPosLines(
    const QStringList& pos1, const QStringList& pos2, const QStringList& pos3, const QStringList& pos4)
{
    m_pos[0] = pos1;
    m_pos[1] = pos2;
    m_pos[2] = pos3;
    m_pos[3] = pos4;
}

void QSnapshotDialog::showPicture()
{
    m_picture->setPixmap(QPixmap::fromImage(m_shown));
    m_picture->setMinimumSize(200, 200);
}

void QSnapshotDialog::addOverlay()
{
    QImage picture = m_base;
    if (!picture.isNull()) {
        const QString lf = QStringLiteral("\n");
        if (m_overlayCamera->isChecked())
            QHuxUtils::drawTextOverlay(m_camera->text(), Qt::AlignTop | Qt::AlignLeft, picture, QRect());
        if (m_overlayTime->isChecked())
            QHuxUtils::drawTextOverlay(m_time->text(), Qt::AlignTop | Qt::AlignRight, picture, QRect());
        if (m_overlayName->isChecked())
            QHuxUtils::drawTextOverlay(m_name->text(), Qt::AlignBottom | Qt::AlignHCenter, picture, QRect());
        if (m_overlayPos[2]->isChecked())
            QHuxUtils::drawTextOverlay(m_pos[2].join(lf), Qt::AlignTop | Qt::AlignLeft, picture,
                fraction(picture, 0.3, 0, 0.4, 0.4));
        if (m_overlayPos[3]->isChecked())
            QHuxUtils::drawTextOverlay(m_pos[3].join(lf), Qt::AlignTop | Qt::AlignLeft, picture,
                fraction(picture, 0.3, 0.6, 0.4, 0.4));
        if (m_overlayPos[0]->isChecked())
            QHuxUtils::drawTextOverlay(m_pos[0].join(lf), Qt::AlignTop | Qt::AlignLeft, picture,
                fraction(picture, 0.6, 0.1, 0.4, 0.8));
        if (m_overlayPos[1]->isChecked())
            QHuxUtils::drawTextOverlay(m_pos[1].join(lf), Qt::AlignTop | Qt::AlignLeft, picture,
                fraction(picture, 0, 0.1, 0.4, 0.8));
    }
    m_shown = picture;
    showPicture();
}

void QSnapshotDialog::save()
{
    m_info.name = m_name->text();
    const QByteArray bytes = QHuxUtils::imageToByteArray(m_shown, "JPG", -1);
    if (!m_info.name.isEmpty())
        lastName() = m_info.name;
    if (m_snapshots && m_snapshots->saveSnapshot(m_info, bytes)) {
        accept();
        return;
    }
    QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Save snapshot"), tr("Error saving snapshot!"));
}

QString QSnapshotDialog::savingFailedText(const QString& reason)
{
    const QString text = tr("Error saving snapshot!");
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

void QSnapshotDialog::saveAs()
{
    const QString target = QHuxFileDialog::getSaveFileName(
        this, tr("Save snapshot as"), QString(), QStringLiteral("*.jpg"), nullptr, QFileDialog::Options(), 0);
    if (target.isEmpty())
        return;
    const QByteArray bytes = QHuxUtils::imageToByteArray(m_shown, "JPG", -1);
    QString reason;
    if (bytes.isEmpty() || !QWholeFile::save(target, bytes, &reason))
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Save snapshot"), savingFailedText(reason));
}

void QSnapshotDialog::open()
{
    save();
    if (m_snapshots)
        QHuxFileDialog::openUrl(QUrl::fromLocalFile(m_snapshots->filePath(m_info)));
}

void QSnapshotDialog::showContextMenu()
{
    QMenu menu(this);
    menu.addAction(namedIcon(m_app, "info"), tr("Properties"), this, SLOT(showProperties()));
    QHuxUtils::execMenu(&menu, QCursor::pos());
}

void QSnapshotDialog::showProperties()
{
    QSnapshotPropertiesDialog dialog(m_app, this);
    dialog.setSnapshot(m_info, QHuxUtils::imageToByteArray(m_shown, "JPG", -1));
    QModalLoops::execDialog(&dialog);
}

QSnapshotPropertiesDialog::QSnapshotPropertiesDialog(HuxInterface* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_snapshots(findSnapshotInterface(app))
{
    resize(384, 321);
    setModal(true);
    setWindowTitle(tr("Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("propertiesWidget"));
    m_tree->setRootIsDecorated(false);
    m_tree->setHeaderLabels({ tr("Name"), tr("Value") });
    layout->addWidget(m_tree);
}

void QSnapshotPropertiesDialog::setSnapshot(const SnapshotInfo& info, const QByteArray& bytes)
{
    const QImage picture = QHuxPluginSnapshots::decodePicture(bytes);
    const QString path = m_snapshots ? m_snapshots->filePath(info) : QString();
    const QFileInfo file(path);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    const auto row = [this](const QString& name, const QString& value) {
        auto* item = new QTreeWidgetItem(m_tree, { name, value });
        item->setFlags(Qt::ItemIsEnabled);
    };
    row(tr("Name"), info.name);
    row(tr("Date"), QDateTime::fromMSecsSinceEpoch(info.time).toString(Qt::TextDate));
    row(tr("Created"),
        !path.isEmpty() && file.exists() ? file.birthTime().isValid() ? file.birthTime().toString(Qt::TextDate)
                                                                      : file.lastModified().toString(Qt::TextDate)
                                         : tr("Not created"));
    row(tr("Channel"), tr("C%1 %2").arg(info.channel + 1).arg(cameraName(m_app, info)));
    row(tr("DVR"), devices ? devices->deviceText(info.device) : QString());
    row(tr("Resolution"), tr("%1x%2").arg(picture.width()).arg(picture.height()));
    row(tr("Size"), tr("%1kb").arg((bytes.size() + 1023) / 1024));
    row(tr("Path"), path);
    m_tree->resizeColumnToContents(0);
    m_tree->setColumnWidth(0, m_tree->columnWidth(0) + 10);
}

#include "qlprconfigurationdialog.h"

#include "../qlprhooks.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"

#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// Whether a mask shows a set cell: only one of 256 bytes is drawn as cells.
bool shownCells(const QByteArray& mask)
{
    return mask.size() == 256 && std::any_of(mask.cbegin(), mask.cend(), [](char b) { return b != 0; });
}

template <class T> T* child(const QObject* owner, const char* name)
{
    return owner->findChild<T*>(QString::fromLatin1(name));
}

// The entry whose data equals value becomes current, the last of several; none matching leaves the
// box as it is.
void selectData(QComboBox* box, int value)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toInt() == value)
            box->setCurrentIndex(i);
}

int currentData(const QComboBox* box, int none)
{
    return box->currentIndex() < 0 ? none : box->currentData().toInt();
}

} // namespace

QLprConfigurationDialog::QLprConfigurationDialog(QWidget* parent, HuxInterface* app, const QString& deviceId,
    const QLprChannelConfig& config, const QList<QLprChannelInfo>& cameras, const QList<QLprChannelInfo>& gates,
    const QList<QLprChannelInfo>& inputs, IfObjectProxy* proxy)
    : QDialog(parent)
    , m_app(app)
    , m_deviceId(deviceId)
    , m_config(config)
    , m_proxy(proxy)
{
    if (m_proxy)
        m_proxy->addRef();
    buildForm();
    fill(cameras, gates, inputs);
}

QLprConfigurationDialog::~QLprConfigurationDialog()
{
    if (m_proxy)
        m_proxy->release();
}

void QLprConfigurationDialog::buildForm()
{
    setObjectName(QStringLiteral("QLprConfigurationDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(795, 469);
    setWindowTitle(tr("Channel configuration"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QFont headingFont = font();
    headingFont.setPointSize(10);
    headingFont.setBold(true);
    const auto label = [](QWidget* tab, const char* name, const QString& text) {
        auto* l = new QLabel(text, tab);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto heading = [&](QWidget* tab, const char* name, const QString& text) {
        QLabel* l = label(tab, name, text);
        l->setFont(headingFont);
        return l;
    };
    const auto check = [](QWidget* tab, const char* name, const QString& text) {
        auto* c = new QCheckBox(text, tab);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    const auto combo = [](QWidget* tab, const char* name) {
        auto* c = new QComboBox(tab);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    const auto page = [this](const char* name, const QString& caption, int l, int t, int r, int b) {
        auto* tab = new QWidget;
        tab->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(tab);
        grid->setContentsMargins(l, t, r, b);
        m_tabs->addTab(tab, caption);
        return std::make_pair(tab, grid);
    };

    // General
    QWidget* general = nullptr;
    QGridLayout* g = nullptr;
    std::tie(general, g) = page("tab", tr("General"), 25, 25, 15, 15);
    g->setVerticalSpacing(10);
    g->addWidget(label(general, "label_2", tr("This camera corresponds to direction :")), 0, 0);
    QComboBox* direction = combo(general, "directionComboBox");
    direction->addItem(tr("Not specified"));
    direction->addItem(QIcon(QStringLiteral(":/icons/entrance.png")), tr("Entrance"));
    direction->addItem(QIcon(QStringLiteral(":/icons/exit.png")), tr("Exit"));
    g->addWidget(direction, 0, 1);
    g->addWidget(heading(general, "label_9", tr("Special licence plate recognition rules")), 1, 0, 1, 2);
    g->addWidget(label(general, "label_10",
                     tr("Leave all checkboxs empty if you want plate recognition to be always active.")),
        2, 0, 1, 2);
    QCheckBox* detectInput
        = check(general, "detectInputCheckBox", tr("Activate plate recognition only when alarm input is active"));
    g->addWidget(detectInput, 3, 0, 1, 2);
    QLabel* inputLabel = label(general, "label_7", tr("Alarm input : "));
    inputLabel->setIndent(20);
    g->addWidget(inputLabel, 4, 0);
    QComboBox* input = combo(general, "inputComboBox");
    g->addWidget(input, 4, 1);
    QCheckBox* detectMotion = check(
        general, "detectMotionCheckBox", tr(" Activate plate recognition only when motion is detected"));
    g->addWidget(detectMotion, 5, 0, 1, 2);
    g->addWidget(check(general, "detectEventCheckBox",
                     tr("Activate plate recognition only when requested by POS or Task scheduler")),
        6, 0, 1, 2);
    auto* test = new QPushButton(tr("Test"), general);
    test->setObjectName(QStringLiteral("testEventPushButton"));
    g->addWidget(test, 7, 1, Qt::AlignRight);
    g->setRowStretch(8, 1);

    // Actions
    QWidget* actions = nullptr;
    QGridLayout* a = nullptr;
    std::tie(actions, a) = page("tab_1", tr("Actions"), 25, 25, 15, 15);
    a->addWidget(heading(actions, "label_5", tr("When vehicle detected :")), 0, 0, 1, 2);
    a->addWidget(check(actions, "plateCheckBox", tr("Create licence plate snapshot")), 1, 0, 1, 2);
    a->addWidget(check(actions, "vehicleSnapshotCheckBox", tr("Create vehicle snapshot")), 2, 0, 1, 2);
    QCheckBox* additional = check(actions, "additionalSnapshotCheckBox", tr("Create additional snapshot "));
    a->addWidget(additional, 3, 0, 1, 2);
    a->addWidget(label(actions, "label", tr("Camera :")), 4, 0);
    QComboBox* camera = combo(actions, "cameraComboBox");
    a->addWidget(camera, 4, 1);
    a->addWidget(heading(actions, "label_8", tr("When authorized vehicle detected :")), 5, 0, 1, 2);
    QCheckBox* gateCheck = check(actions, "gateCheckBox", tr("Open gate "));
    a->addWidget(gateCheck, 6, 0, 1, 2);
    a->addWidget(label(actions, "label_3", tr("Gate :")), 7, 0);
    QComboBox* gate = combo(actions, "gateComboBox");
    a->addWidget(gate, 7, 1);
    a->addWidget(label(actions, "label_6", tr("More action can be configured using task scheduler.")), 8, 0, 1, 2);
    a->setRowStretch(9, 1);

    // Image configuration
    QWidget* image = nullptr;
    QGridLayout* i = nullptr;
    std::tie(image, i) = page("tab_2", tr("Image configuration"), 15, 15, 15, 15);
    i->addWidget(label(image, "label_4", tr("Use video stream :")), 0, 0);
    QComboBox* stream = combo(image, "streamComboBox");
    i->addWidget(stream, 0, 1);
    QCheckBox* resize = check(image, "resizeCheckBox", tr("Reduce video resolution to save CPU time"));
    i->addWidget(resize, 1, 0, 1, 2);
    auto* video = new QFrame(image);
    video->setObjectName(QStringLiteral("videoWidget"));
    video->setFrameShape(QFrame::Box);
    video->setMinimumSize(350, 300);
    i->addWidget(video, 2, 0, 1, 2);
    QLabel* info = label(image, "buttonsInfoLabel",
        tr("Press left mouse button to add mask area. Press Ctrl+ left mouse button to erase area."));
    info->setWordWrap(true);
    i->addWidget(info, 3, 0, 1, 2);

    // Advanced
    QWidget* advanced = nullptr;
    QGridLayout* v = nullptr;
    std::tie(advanced, v) = page("tab_3", tr("Advanced"), 25, 25, 15, 15);
    const auto spin = [&](int row, const char* labelName, const QString& text, const char* name, int min,
                          const QString& prefix, const QString& suffix) {
        v->addWidget(label(advanced, labelName, text), row, 0);
        auto* s = new QSpinBox(advanced);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(min, 99);
        s->setPrefix(prefix);
        s->setSuffix(suffix);
        v->addWidget(s, row, 1);
        return s;
    };
    spin(0, "label_12", tr("Minimum number of characters in licence plate :"), "minLetterCount", 1, {}, {});
    spin(1, "label_13", tr("Minimum number of plate detections in subsequent video frames :"), "minRepeatCount", 1,
        tr("x "), {});
    spin(2, "label_14", tr("Finish detection after plate was detected more than   :"), "maxRepeatCount", 0,
        tr("x "), {});
    spin(3, "label_15", tr("Finish detection after :"), "maxDetectTime", 0, {}, tr(" sec."));
    spin(4, "label_18", tr("Vehicle left the scene if not visible for :"), "dissapearAfter", 0, {}, tr(" sec."));
    QSpinBox* contrast = spin(5, "label_16", tr("Image contrast :"), "imageContrast", 1, {}, tr(" %"));
    contrast->setRange(1, 100);
    contrast->setValue(91);
    v->addWidget(label(advanced, "label_19", tr("Enhance algorithm :")), 6, 0);
    QComboBox* options = combo(advanced, "options");
    options->addItems({ tr("Off"), tr("Contrast 1"), tr("Contrast 2") });
    v->addWidget(options, 6, 1);
    v->addWidget(label(advanced, "label_17", tr("Ignore plates - ( wildcards, for example  LI*;*UI; ) :")), 7, 0, 1, 2);
    auto* wildcards = new QLineEdit(advanced);
    wildcards->setObjectName(QStringLiteral("ignoreWildcards"));
    v->addWidget(wildcards, 8, 0, 1, 2);
    v->addWidget(
        check(advanced, "debugCheckBox", tr("Advanced algorithm debug trace ( only for testing )")), 9, 0, 1, 2);
    v->setRowStretch(10, 1);

    m_tabs->setCurrentIndex(0);
    QWidget::setTabOrder(direction, detectInput);
    QWidget::setTabOrder(detectInput, input);
    QWidget::setTabOrder(input, detectMotion);
    QWidget::setTabOrder(detectMotion, additional);
    QWidget::setTabOrder(additional, camera);
    QWidget::setTabOrder(camera, gateCheck);
    QWidget::setTabOrder(gateCheck, gate);
    QWidget::setTabOrder(gate, stream);
    QWidget::setTabOrder(stream, resize);
    connect(additional, &QCheckBox::toggled, camera, &QWidget::setEnabled);
    camera->setEnabled(additional->isChecked());
}

void QLprConfigurationDialog::fill(
    const QList<QLprChannelInfo>& cameras, const QList<QLprChannelInfo>& gates, const QList<QLprChannelInfo>& inputs)
{
    const QLprChannelConfig& c = m_config;
    // The prefixes count the list's entries, not the device's numbers.
    const auto list = [](QComboBox* box, const QString& prefix, const QList<QLprChannelInfo>& items) {
        box->clear();
        for (int n = 0; n < items.size(); ++n)
            box->addItem(prefix + QString::number(n + 1) + QLatin1Char(' ') + items.at(n).name, items.at(n).number);
    };
    auto* camera = child<QComboBox>(this, "cameraComboBox");
    list(camera, QStringLiteral("C"), cameras);
    if (c.additionalSnapshotChannel != -1) {
        child<QCheckBox>(this, "additionalSnapshotCheckBox")->setChecked(true);
        camera->setCurrentIndex(-1);
        selectData(camera, c.additionalSnapshotChannel);
    }
    child<QCheckBox>(this, "plateCheckBox")->setChecked(c.plateSnapshot);
    child<QCheckBox>(this, "vehicleSnapshotCheckBox")->setChecked(c.vehicleSnapshot);
    auto* direction = child<QComboBox>(this, "directionComboBox");
    direction->setCurrentIndex(c.direction >= 0 && c.direction < direction->count() ? c.direction : -1);
    child<QCheckBox>(this, "debugCheckBox")->setChecked(c.trace);
    child<QCheckBox>(this, "detectMotionCheckBox")->setChecked(c.detectMotion);
    child<QCheckBox>(this, "detectEventCheckBox")->setChecked(c.detectEvent);
    child<QCheckBox>(this, "gateCheckBox")->setChecked(c.openGate);
    auto* gate = child<QComboBox>(this, "gateComboBox");
    list(gate, QStringLiteral("O"), gates);
    selectData(gate, c.gate);
    child<QCheckBox>(this, "detectInputCheckBox")->setChecked(c.detectInput);
    auto* input = child<QComboBox>(this, "inputComboBox");
    list(input, QStringLiteral("IN"), inputs);
    selectData(input, c.input);

    const QString channelName = QChannelInfo(m_deviceId, QStringLiteral("video"), c.number, -1).name();
    auto* stream = child<QComboBox>(this, "streamComboBox");
    stream->clear();
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfVideoChannel* channel = nullptr;
    if (core && core->objects() && core->objects()->object(channelName, &channel) && channel) {
        // A channel claims at most four streams; a wrong count from a peer must not flood the list.
        const int count = qBound(0, channel->streamCount(), VIDEO_CHANNEL_STREAM_MAX);
        for (int n = 1; n <= count; ++n)
            stream->addItem(tr("Video stream %1").arg(n));
        channel->release();
    }
    stream->setCurrentIndex(c.stream >= 0 && c.stream < stream->count() ? c.stream : -1);

    child<QCheckBox>(this, "resizeCheckBox")->setChecked(c.videoResize);
    child<QSpinBox>(this, "minLetterCount")->setValue(c.minLetterCount);
    child<QSpinBox>(this, "minRepeatCount")->setValue(c.minRepeatCount);
    child<QSpinBox>(this, "maxRepeatCount")->setValue(c.maxRepeatCount);
    child<QSpinBox>(this, "maxDetectTime")->setValue(c.maxDetectTime);
    child<QSpinBox>(this, "dissapearAfter")->setValue(c.dissapearAfter);
    child<QSpinBox>(this, "imageContrast")->setValue(c.imageContrast);
    child<QLineEdit>(this, "ignoreWildcards")->setText(c.ignoreWildcards);
    auto* options = child<QComboBox>(this, "options");
    options->setCurrentIndex(c.options >= 0 && c.options < options->count() ? c.options : -1);

    auto* video = child<QFrame>(this, "videoWidget");
    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr)
        m_cameraView = views->createView(video, channelName, nullptr, nullptr, QContextData());
    if (m_cameraView) {
        m_cameraView->setContextMenuPolicy(Qt::NoContextMenu);
        m_cameraView->setGeometry(video->contentsRect());
        // The frame grows with the dialog; the picture, and with it the mask's cells, follows it.
        auto* fill = new QVBoxLayout(video);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(m_cameraView);
        m_cameraView->setProperty("showInfo", true);
        m_cameraView->setProperty("maskEnabled", true);
        m_cameraView->setProperty("showSelected", false);
        m_cameraView->setProperty("mask", c.mask);
        m_maskHadCells = shownCells(m_cameraView->property("mask").toByteArray());
        m_cameraView->installEventFilter(this);
        m_cameraView->show();
    }
    auto* test = child<QPushButton>(this, "testEventPushButton");
    test->setEnabled(c.detectEvent);
    connect(stream, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QLprConfigurationDialog::streamChanged);
    connect(test, &QPushButton::clicked, this, &QLprConfigurationDialog::testEvent);
    streamChanged();
}

bool QLprConfigurationDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before the view applies the press: the mask as it was when the drag began.
    if (watched == m_cameraView && event->type() == QEvent::MouseButtonPress
        && shownCells(m_cameraView->property("mask").toByteArray()))
        m_maskHadCells = true;
    return QDialog::eventFilter(watched, event);
}

QLprChannelConfig QLprConfigurationDialog::configuration() const
{
    QLprChannelConfig c = m_config;
    c.direction = qMax(0, child<QComboBox>(this, "directionComboBox")->currentIndex());
    c.trace = child<QCheckBox>(this, "debugCheckBox")->isChecked();
    c.detectMotion = child<QCheckBox>(this, "detectMotionCheckBox")->isChecked();
    c.detectInput = child<QCheckBox>(this, "detectInputCheckBox")->isChecked();
    c.detectEvent = child<QCheckBox>(this, "detectEventCheckBox")->isChecked();
    c.plateSnapshot = child<QCheckBox>(this, "plateCheckBox")->isChecked();
    c.vehicleSnapshot = child<QCheckBox>(this, "vehicleSnapshotCheckBox")->isChecked();
    c.openGate = child<QCheckBox>(this, "gateCheckBox")->isChecked();
    c.videoResize = child<QCheckBox>(this, "resizeCheckBox")->isChecked();
    const auto* camera = child<QComboBox>(this, "cameraComboBox");
    c.additionalSnapshotChannel
        = child<QCheckBox>(this, "additionalSnapshotCheckBox")->isChecked() ? currentData(camera, -1) : -1;
    c.gate = currentData(child<QComboBox>(this, "gateComboBox"), -1);
    c.input = currentData(child<QComboBox>(this, "inputComboBox"), -1);
    // Without a camera view the stream and the mask had nothing to show them: both come back as they
    // came.
    if (m_cameraView) {
        c.stream = child<QComboBox>(this, "streamComboBox")->currentIndex();
        c.mask = m_cameraView->property("mask").toByteArray();
        // The view keeps no mask without a set cell; one the user painted and then wholly erased goes
        // back as 256 zero bytes, while an untouched empty one stays empty.
        if (c.mask.isEmpty() && m_maskHadCells)
            c.mask = QByteArray(256, 0);
    }
    c.minLetterCount = child<QSpinBox>(this, "minLetterCount")->value();
    c.minRepeatCount = child<QSpinBox>(this, "minRepeatCount")->value();
    c.maxRepeatCount = child<QSpinBox>(this, "maxRepeatCount")->value();
    c.maxDetectTime = child<QSpinBox>(this, "maxDetectTime")->value();
    c.dissapearAfter = child<QSpinBox>(this, "dissapearAfter")->value();
    c.imageContrast = child<QSpinBox>(this, "imageContrast")->value();
    c.ignoreWildcards = child<QLineEdit>(this, "ignoreWildcards")->text();
    c.options = child<QComboBox>(this, "options")->currentIndex();
    return c;
}

void QLprConfigurationDialog::streamChanged()
{
    if (m_cameraView)
        m_cameraView->setProperty("stream", child<QComboBox>(this, "streamComboBox")->currentIndex());
}

void QLprConfigurationDialog::testEvent()
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprGetLinkedEvent* cmd = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd))
        return;
    cmd->req().time = QDateTime::currentMSecsSinceEpoch();
    cmd->req().channel = m_config.number;
    cmd->req().requestId = 0;
    cmd->req().requestChannel = m_config.number;
    cmd->req().requestType = QStringLiteral("test");
    cmd->req().message = QStringLiteral("User test");
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, nullptr, QStringLiteral("DEFAULT_MESSAGE")))
        QLprHooks::message(QMessageBox::Information, this, tr("Test"),
            tr("Detected licence number plate: %1").arg(cmd->res().event.licenceNo), QMessageBox::Ok);
    cmd->release();
}

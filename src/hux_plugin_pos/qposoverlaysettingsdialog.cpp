#include "qposoverlaysettingsdialog.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

const QColor colours[16] = { QColor(Qt::white), QColor(Qt::black), QColor(Qt::red), QColor(Qt::darkRed),
    QColor(Qt::green), QColor(Qt::darkGreen), QColor(Qt::blue), QColor(Qt::darkBlue), QColor(Qt::yellow),
    QColor(Qt::darkYellow), QColor(Qt::cyan), QColor(Qt::darkCyan), QColor(Qt::magenta), QColor(Qt::darkMagenta),
    QColor(Qt::gray), QColor(Qt::darkGray) };

const QRect defaults[4] = { QRect(60, 10, 40, 80), QRect(0, 10, 40, 80), QRect(30, 0, 40, 40), QRect(30, 60, 40, 40) };

QLabel* formLabel(const QString& text, const char* name, int indent, bool right, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setIndent(indent);
    if (right)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QSlider* slider(const char* name, int maximum, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, maximum);
    s->setMaximumWidth(320);
    return s;
}

} // namespace

const QColor& QPosOverlaySettingsDialog::colour(int index) { return colours[qBound(0, index, 15)]; }

QRect QPosOverlaySettingsDialog::defaultRect(int overlay) { return defaults[qBound(0, overlay, 3)]; }

QPosOverlaySettingsDialog::QPosOverlaySettingsDialog(HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& params,
    QWidget* parent)
    : QDialog(parent)
    , m_app(app)
{
    // The dialog keeps no settings of its own.
    delete localSettings;
    delete globalSettings;
    buildForm();

    const QString channelName = params.value(QStringLiteral("videoChannel")).toString();
    IfApp* core = app ? app->core() : nullptr;
    IfVideoChannel* channel = nullptr;
    IfPosOverlaySettings* kept = nullptr;
    IfPosOverlaySettings* copy = nullptr;
    if (channelName.isEmpty() || !core || !core->objects() || !core->objects()->object(channelName, &channel)
        || !channel) {
        setEnabled(false);
        return;
    }
    m_channel = QIfPtr<IfVideoChannel>::adopt(channel);
    if (!channel->data(&kept) || !kept) {
        setEnabled(false);
        return;
    }
    const QIfPtr<IfPosOverlaySettings> keptHeld = QIfPtr<IfPosOverlaySettings>::adopt(kept);
    if (!core->ioManager() || !core->ioManager()->create(&copy) || !copy) {
        setEnabled(false);
        return;
    }
    m_settings = QIfPtr<IfPosOverlaySettings>::adopt(copy);
    m_settings->data() = kept->data();

    for (int i = 0; i < 4; ++i)
        m_posIndexBox->addItem(tr("Overlay %1").arg(i + 1), i);
    m_posIndexBox->setCurrentIndex(0);
    Q_VERIFY(connect(m_posIndexBox, SIGNAL(currentIndexChanged(int)), this, SLOT(setupSliders(int))));

    if (ViewManagerInterface* views = app->views()) {
        m_preview = views->createView(m_placeholder, channelName, nullptr, nullptr, QContextData());
        if (m_preview) {
            m_preview->setContextMenuPolicy(Qt::NoContextMenu);
            m_preview->setGeometry(m_placeholder->contentsRect());
            m_preview->setProperty("showSelected", false);
            m_preview->setProperty("stream", 0);
            m_preview->setProperty("overlayRectEdit", true);
            m_preview->show();
        }
    }

    const QPosOverlayData& data = m_settings->data();
    m_transparencySlider->setValue(255 - qBound(0, data.transparency, 255));
    m_layoutBox->setCurrentIndex(qBound(0, data.maxLayout, 2));
    setupSliders(0);
    Q_VERIFY(connect(m_widthSlider, SIGNAL(valueChanged(int)), this, SLOT(updateOverlayRect())));
    Q_VERIFY(connect(m_heightSlider, SIGNAL(valueChanged(int)), this, SLOT(updateOverlayRect())));
    updateOverlayRect();
}

QPosOverlaySettingsDialog::~QPosOverlaySettingsDialog() = default;

void QPosOverlaySettingsDialog::buildForm()
{
    setObjectName(QStringLiteral("QPosOverlaySettingsDialog"));
    setWindowTitle(tr("POS video text overlay"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(495, 554);

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);

    grid->addWidget(makeConfigHeaderLabel(tr("General settings"), QStringLiteral("configLabel_1"), this), 0, 0, 1, 3);
    grid->addWidget(formLabel(tr("Display on layout"), "layoutLabel", 20, false, this), 1, 0);
    m_layoutBox = new QComboBox(this);
    m_layoutBox->setObjectName(QStringLiteral("layoutBox"));
    m_layoutBox->addItems({ tr("1x1"), tr("2x2, 1x1"), tr("3x3, 2x2, 1x1") });
    grid->addWidget(m_layoutBox, 1, 1);
    grid->addWidget(formLabel(tr("Background transparency"), "transparencyLabel", 20, false, this), 2, 0);
    m_transparencySlider = slider("transparencySlider", 255, this);
    m_transparencySlider->setPageStep(5);
    grid->addWidget(m_transparencySlider, 2, 1);

    grid->addWidget(makeConfigHeaderLabel(tr("Overlay position"), QStringLiteral("configLabel_2"), this), 3, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 10), 4, 0);
    m_posIndexBox = new QComboBox(this);
    m_posIndexBox->setObjectName(QStringLiteral("posIndexComboBox"));
    grid->addWidget(m_posIndexBox, 4, 1);
    m_placeholder = new QLabel(this);
    m_placeholder->setObjectName(QStringLiteral("videoPlaceholder"));
    m_placeholder->setFixedSize(320, 220);
    m_placeholder->setFrameShape(QFrame::Panel);
    m_placeholder->setFrameShadow(QFrame::Sunken);
    grid->addWidget(m_placeholder, 5, 1);
    grid->addWidget(formLabel(tr("Width"), "widthLabel", 10, true, this), 6, 0);
    m_widthSlider = slider("widthSlider", 99, this);
    grid->addWidget(m_widthSlider, 6, 1);
    grid->addWidget(formLabel(tr("Height"), "heightLabel", 10, true, this), 7, 0);
    m_heightSlider = slider("heightSlider", 99, this);
    grid->addWidget(m_heightSlider, 7, 1);
    grid->addWidget(formLabel(tr("Text color"), "colorLabel", 10, true, this), 8, 0);
    m_colorBox = new QComboBox(this);
    m_colorBox->setObjectName(QStringLiteral("colorBox"));
    m_colorBox->setIconSize(QSize(300, 20));
    for (const QColor& c : colours) {
        QPixmap swatch(300, 20);
        swatch.fill(c);
        m_colorBox->addItem(QIcon(swatch), QString(), c);
    }
    grid->addWidget(m_colorBox, 8, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    Q_VERIFY(connect(buttons, SIGNAL(accepted()), this, SLOT(accept())));
    Q_VERIFY(connect(buttons, SIGNAL(rejected()), this, SLOT(reject())));
    outer->addWidget(buttons);

    setTabOrder(m_layoutBox, m_transparencySlider);
    setTabOrder(m_transparencySlider, m_posIndexBox);
    setTabOrder(m_posIndexBox, m_widthSlider);
    setTabOrder(m_widthSlider, m_heightSlider);
    setTabOrder(m_heightSlider, m_colorBox);
}

const QPosOverlayData* QPosOverlaySettingsDialog::editedData() const
{
    return m_settings ? &m_settings->data() : nullptr;
}

QRect QPosOverlaySettingsDialog::overlayRect() const
{
    return m_preview ? m_preview->property("overlayRect").toRect() : m_rect;
}

void QPosOverlaySettingsDialog::setOverlayRect(const QRect& rect)
{
    m_rect = rect;
    if (m_preview)
        m_preview->setProperty("overlayRect", rect);
}

void QPosOverlaySettingsDialog::setupSliders(int index)
{
    if (!m_settings)
        return;
    index = qBound(0, index, 3);
    if (index != m_current) {
        storeCurrentOverlay();
        m_current = index;
    }
    const QSignalBlocker blockWidth(m_widthSlider);
    const QSignalBlocker blockHeight(m_heightSlider);
    const QSignalBlocker blockColour(m_colorBox);
    QPosOverlayRect& r = m_settings->data().rects[m_current];
    if (r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0) {
        const QRect d = defaults[m_current];
        r.x = d.x();
        r.y = d.y();
        r.width = d.width();
        r.height = d.height();
    }
    // Stored values are outside input: percent of the picture, 0 to 100.
    const int x = qBound(0, r.x, 100);
    const int y = qBound(0, r.y, 100);
    const int width = qBound(0, r.width, 100);
    const int height = qBound(0, r.height, 100);
    const int left = x * 100;
    const int top = y * 100;
    setOverlayRect(QRect(QPoint(left, top), QPoint(left + width * 100 - 1, top + height * 100 - 1)));
    m_widthSlider->setValue(width);
    m_heightSlider->setValue(height);
    m_colorBox->setCurrentIndex(m_colorBox->findData(QColor(r.color.r, r.color.g, r.color.b, 255)));
}

void QPosOverlaySettingsDialog::updateOverlayRect()
{
    const QRect r = overlayRect();
    setOverlayRect(QRect(r.topLeft(),
        QPoint(r.left() + m_widthSlider->value() * 100 - 1, r.top() + m_heightSlider->value() * 100 - 1)));
}

void QPosOverlaySettingsDialog::storeCurrentOverlay()
{
    if (!m_settings)
        return;
    const QRect r = overlayRect();
    QPosOverlayRect& o = m_settings->data().rects[m_current];
    o.x = r.left() / 100;
    o.y = r.top() / 100;
    o.width = (r.right() - r.left() + 1) / 100;
    o.height = (r.bottom() - r.top() + 1) / 100;
    // Without a selected item (a colour not among the sixteen) the stored colour stays.
    if (m_colorBox->currentIndex() >= 0) {
        const QColor c = m_colorBox->currentData().value<QColor>();
        o.color.r = c.red();
        o.color.g = c.green();
        o.color.b = c.blue();
    }
}

void QPosOverlaySettingsDialog::accept()
{
    if (m_settings && m_channel) {
        storeCurrentOverlay();
        QPosOverlayData& data = m_settings->data();
        data.maxLayout = m_layoutBox->currentIndex();
        data.transparency = 255 - m_transparencySlider->value();
        m_channel->setData(m_settings.get());
        m_stored = m_settings;
        // Further edits would change what was handed over: the dialog is done with it.
        m_settings.reset();
    }
    QDialog::accept();
}

#include "emaps/qemapitemeditdialog.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "emaps/qemapgraphicsitem.h"
#include "dialogs/qgeticondialog.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

QEmapItemEditDialog::QEmapItemEditDialog(QEmapGraphicsItem* item, HuxInterface* app, QWidget* parent)
    : QDialog(parent)
    , m_item(item)
    , m_app(app)
{
    setupUi();
    if (m_item) {
        m_aovSlider->setValue(m_item->angleOfView());
        m_radiusSlider->setValue(int(m_item->radius()));
        m_rotationSlider->setValue(int(m_item->rotation()));
    }
    // Only a drag applies a value: keyboard steps and clicks on the groove move the slider alone.
    connect(m_rotationSlider, &QSlider::sliderMoved, this, &QEmapItemEditDialog::rotationChanged);
    connect(m_aovSlider, &QSlider::sliderMoved, this, &QEmapItemEditDialog::aovChanged);
    connect(m_radiusSlider, &QSlider::sliderMoved, this, &QEmapItemEditDialog::radiusChanged);
    connect(m_iconButton, &QPushButton::clicked, this, &QEmapItemEditDialog::changeIcon);
}

void QEmapItemEditDialog::setupUi()
{
    setWindowTitle(tr("Camera properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(210, 176);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto addRow = [&](int row, const char* labelName, const QString& text, const char* sliderName, int min, int max) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(labelName));
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QLatin1String(sliderName));
        slider->setRange(min, max);
        grid->addWidget(label, row, 0);
        grid->addWidget(slider, row, 1);
        return slider;
    };
    m_rotationSlider = addRow(0, "label", tr("Rotation:"), "rotationSlider", 0, 359);
    m_aovSlider = addRow(1, "label_2", tr("Angle of view:"), "aovSlider", 0, 360);
    m_radiusSlider = addRow(2, "label_3", tr("Radius:"), "radiusSlider", 50, 999);

    m_iconButton = new QPushButton(tr("Change icon ..."), this);
    m_iconButton->setObjectName(QStringLiteral("iconButton"));
    grid->addWidget(m_iconButton, 3, 0, 1, 2);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("frame"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 4, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    grid->addWidget(buttons, 5, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QEmapItemEditDialog::aovChanged(int value)
{
    if (m_item)
        m_item->setAngleOfView(value);
}

void QEmapItemEditDialog::rotationChanged(int value)
{
    if (m_item)
        m_item->setRotation(value);
}

void QEmapItemEditDialog::radiusChanged(int value)
{
    if (m_item)
        m_item->setRadius(value);
}

void QEmapItemEditDialog::changeIcon()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!m_item || !icons)
        return;
    QGetIconDialog dialog(icons, this);
    if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
        icons->setIconAlias(m_item->objectId(), dialog.iconName());
}

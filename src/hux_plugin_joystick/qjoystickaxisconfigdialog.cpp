#include "qjoystickaxisconfigdialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>

namespace {

QSlider* slider(QWidget* parent, const char* name, int maximum)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, maximum);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    return s;
}

QLineEdit* valueBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setMaximumWidth(50);
    return box;
}

} // namespace

QJoystickAxisConfigDialog::QJoystickAxisConfigDialog(QWidget* parent, int scale, int deadZone, int resolution, bool invert)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Axis configuration"));
    resize(394, 230);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_scaleSlider = slider(this, "scaleSlider", 20);
    m_deadZoneSlider = slider(this, "deadZoneSlider", 20);
    m_resolutionSlider = slider(this, "resolutionSlider", 30);
    m_scaleLabel = valueBox(this, "scaleLabel");
    m_deadZoneLabel = valueBox(this, "deadZoneLabel");
    m_resolutionLabel = valueBox(this, "resolutionLabel");
    grid->addWidget(label("label_2", tr("Axis scale")), 0, 0);
    grid->addWidget(m_scaleSlider, 0, 1);
    grid->addWidget(m_scaleLabel, 0, 2);
    grid->addWidget(label("label", tr("Dead zone")), 1, 0);
    grid->addWidget(m_deadZoneSlider, 1, 1);
    grid->addWidget(m_deadZoneLabel, 1, 2);
    grid->addWidget(label("label_3", tr("Resolution")), 2, 0);
    grid->addWidget(m_resolutionSlider, 2, 1);
    grid->addWidget(m_resolutionLabel, 2, 2);
    m_invertCheckBox = new QCheckBox(tr("Invert axis direction"), this);
    m_invertCheckBox->setObjectName(QStringLiteral("invertCheckBox"));
    grid->addWidget(m_invertCheckBox, 3, 0, 1, 3);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 4, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    setTabOrder(m_scaleSlider, m_scaleLabel);
    setTabOrder(m_scaleLabel, m_deadZoneSlider);
    setTabOrder(m_deadZoneSlider, m_deadZoneLabel);
    setTabOrder(m_deadZoneLabel, m_resolutionSlider);
    setTabOrder(m_resolutionSlider, m_resolutionLabel);
    setTabOrder(m_resolutionLabel, m_invertCheckBox);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected before the values are set: a value the slider already holds (0) reports no change
    // and leaves its box empty until the slider moves.
    connect(m_scaleSlider, &QSlider::valueChanged, this, &QJoystickAxisConfigDialog::scaleChanged);
    connect(m_deadZoneSlider, &QSlider::valueChanged, this, &QJoystickAxisConfigDialog::deadZoneChanged);
    connect(m_resolutionSlider, &QSlider::valueChanged, this, &QJoystickAxisConfigDialog::resolutionChanged);
    m_deadZoneSlider->setValue(deadZone);
    m_scaleSlider->setValue(scale);
    m_resolutionSlider->setValue(resolution);
    m_invertCheckBox->setChecked(invert);
}

int QJoystickAxisConfigDialog::scale() const { return m_scaleSlider->value(); }

int QJoystickAxisConfigDialog::deadZone() const { return m_deadZoneSlider->value(); }

int QJoystickAxisConfigDialog::resolution() const { return m_resolutionSlider->value(); }

bool QJoystickAxisConfigDialog::invert() const { return m_invertCheckBox->isChecked(); }

void QJoystickAxisConfigDialog::scaleChanged(int value)
{
    m_scaleLabel->setText(tr("x %1").arg(QString::number(value / 10.0, 'g')));
}

void QJoystickAxisConfigDialog::deadZoneChanged(int value) { m_deadZoneLabel->setText(tr("%1 %").arg(value)); }

void QJoystickAxisConfigDialog::resolutionChanged(int value) { m_resolutionLabel->setText(tr("%1").arg(value)); }

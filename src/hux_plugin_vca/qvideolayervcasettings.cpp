#include "qvideolayervcasettings.h"

#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>

namespace {

const QString kGroup = QStringLiteral("VideoLayerVcaConfig");

} // namespace

QVideoLayerVcaSettings::QVideoLayerVcaSettings(HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
}

void QVideoLayerVcaSettings::load()
{
    QMutexLocker lock(&m_mutex);
    if (!m_group) {
        SettingsManagerInterface* manager = m_app ? m_app->settings() : nullptr;
        m_group = manager ? manager->globalSettings(kGroup) : nullptr;
        if (!m_group)
            return;
        m_group->setParent(this);
    }
    m_enabled = m_group->value(QStringLiteral("enabled"), true).toBool();
    // A stored value that is no colour reads as an invalid colour.
    m_fontColor = m_group->value(QStringLiteral("fontColor"), QColor(Qt::red)).value<QColor>();
    m_counterColor = m_group->value(QStringLiteral("counterColor"), QColor(Qt::yellow)).value<QColor>();
    m_options = m_group->value(QStringLiteral("options"), int(AllOptions)).toInt();
    m_speedSuffix = m_group->value(QStringLiteral("speedSuffix"), QStringLiteral("km/h")).toString();
    m_group->setValid();
}

bool QVideoLayerVcaSettings::save()
{
    QMutexLocker lock(&m_mutex);
    if (!m_group || !m_group->lockForWrite())
        return false;
    m_group->setValue(QStringLiteral("enabled"), m_enabled);
    m_group->setValue(QStringLiteral("fontColor"), m_fontColor);
    m_group->setValue(QStringLiteral("counterColor"), m_counterColor);
    m_group->setValue(QStringLiteral("options"), m_options);
    m_group->setValue(QStringLiteral("speedSuffix"), m_speedSuffix);
    return m_group->commit();
}

bool QVideoLayerVcaSettings::enabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_enabled;
}

QColor QVideoLayerVcaSettings::fontColor() const
{
    QMutexLocker lock(&m_mutex);
    return m_fontColor;
}

QColor QVideoLayerVcaSettings::counterColor() const
{
    QMutexLocker lock(&m_mutex);
    return m_counterColor;
}

int QVideoLayerVcaSettings::options() const
{
    QMutexLocker lock(&m_mutex);
    return m_options;
}

QString QVideoLayerVcaSettings::speedSuffix() const
{
    QMutexLocker lock(&m_mutex);
    return m_speedSuffix;
}

void QVideoLayerVcaSettings::setEnabled(bool enabled)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_enabled == enabled)
            return;
        m_enabled = enabled;
    }
    emit configurationChanged();
}

void QVideoLayerVcaSettings::setFontColor(const QColor& color)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!(m_fontColor != color))
            return;
        m_fontColor = color;
    }
    emit configurationChanged();
}

void QVideoLayerVcaSettings::setCounterColor(const QColor& color)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!(m_counterColor != color))
            return;
        m_counterColor = color;
    }
    emit configurationChanged();
}

void QVideoLayerVcaSettings::setOptions(int options)
{
    QMutexLocker lock(&m_mutex);
    m_options = options;
}

void QVideoLayerVcaSettings::setSpeedSuffix(const QString& suffix)
{
    QMutexLocker lock(&m_mutex);
    m_speedSuffix = suffix;
}

QVideoLayerVcaConfigView::QVideoLayerVcaConfigView(QVideoLayerVcaSettings* settings, HuxInterface* app,
    const QString&, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    buildForm();
    fillColours(m_fontColor);
    fillColours(m_counterColor);
    if (m_settings) {
        m_settings->load();
        m_enabled->setChecked(m_settings->enabled());
        select(m_fontColor, m_settings->fontColor());
        select(m_counterColor, m_settings->counterColor());
        const int options = m_settings->options();
        for (int bit = 0; bit < m_options.size(); ++bit)
            m_options[bit]->setChecked(options & (1 << bit));
        m_suffix->setText(m_settings->speedSuffix());
    }
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
}

QList<QColor> QVideoLayerVcaConfigView::colours()
{
    return { QColor(Qt::white), QColor(Qt::black), QColor(Qt::red), QColor(Qt::darkRed), QColor(Qt::green),
        QColor(Qt::darkGreen), QColor(Qt::blue), QColor(Qt::darkBlue), QColor(Qt::yellow), QColor(Qt::darkYellow),
        QColor(Qt::cyan), QColor(Qt::darkCyan), QColor(Qt::magenta), QColor(Qt::darkMagenta), QColor(Qt::gray),
        QColor(Qt::darkGray) };
}

void QVideoLayerVcaConfigView::buildForm()
{
    setObjectName(QStringLiteral("QVideoLayerVcaConfigView"));
    setWindowTitle(tr("Form"));
    resize(653, 472);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto label = [this, grid](int row, const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setIndent(20);
        grid->addWidget(l, row, 0);
        return l;
    };
    auto check = [this, grid](int row, const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(name));
        grid->addWidget(box, row, 1);
        return box;
    };
    auto spacer = [grid](int row) {
        grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), row, 0);
    };
    grid->addWidget(makeConfigHeaderLabel(tr("VCA video text overlay"), QStringLiteral("configLabel_1"), this), 0, 0, 1, 4);
    spacer(1);
    label(2, "enabledLabel", tr("Enabled:"));
    m_enabled = check(2, "enabledBox");
    m_enabled->setChecked(true);
    label(3, "colorLabel", tr("Font color:"));
    m_fontColor = new QComboBox(this);
    m_fontColor->setObjectName(QStringLiteral("colorBox"));
    grid->addWidget(m_fontColor, 3, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 3);
    label(4, "countersLabel", tr("Counters font color:"));
    m_counterColor = new QComboBox(this);
    m_counterColor->setObjectName(QStringLiteral("counterColorBox"));
    grid->addWidget(m_counterColor, 4, 1);
    spacer(5);
    grid->addWidget(makeConfigHeaderLabel(tr("Advanced *"), QStringLiteral("configLabel_2"), this), 6, 0, 1, 4);
    spacer(7);
    // Rows as the form lays them out; the list below is in option-bit order.
    label(8, "label", tr("Show bounding box"));
    QCheckBox* bounds = check(8, "boundsBox");
    label(9, "label_3", tr("Show rule name"));
    QCheckBox* rule = check(9, "ruleBox");
    label(10, "label_2", tr("Show trails"));
    QCheckBox* trails = check(10, "trailsBox");
    label(12, "label_4", tr("Show class"));
    QCheckBox* cls = check(12, "classBox");
    label(13, "label_5", tr("Show speed"));
    QCheckBox* speed = check(13, "speedBox");
    label(14, "label_6", tr("Show non-alarm objects "));
    QCheckBox* nonAlarm = check(14, "nonalarmBox");
    label(15, "label_8", tr("Show counter names"));
    QCheckBox* counter = check(15, "counterBox");
    m_options = { bounds, rule, cls, trails, speed, nonAlarm, counter };
    m_suffix = new QLineEdit(this);
    m_suffix->setObjectName(QStringLiteral("speedSuffixEdit"));
    m_suffix->setMaximumWidth(50);
    m_suffix->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont small = m_suffix->font();
    small.setPointSize(8);
    m_suffix->setFont(small);
    grid->addWidget(m_suffix, 12, 2, 3, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 16, 0);
    auto* note = new QLabel(tr("* Support depends on VCA capabilites. Alll options may not be supported."), this);
    note->setObjectName(QStringLiteral("label_7"));
    grid->addWidget(note, 17, 0, 1, 4);
}

void QVideoLayerVcaConfigView::fillColours(QComboBox* box)
{
    box->setIconSize(QSize(60, 20));
    for (const QColor& colour : colours()) {
        QPixmap swatch(60, 20);
        swatch.fill(colour);
        box->addItem(QIcon(swatch), QString(), colour);
    }
}

void QVideoLayerVcaConfigView::select(QComboBox* box, const QColor& colour)
{
    int found = -1;
    for (int i = 0; i < box->count() && found < 0; ++i)
        if (box->itemData(i).value<QColor>() == colour)
            found = i;
    box->setCurrentIndex(found);
}

QColor QVideoLayerVcaConfigView::chosen(const QComboBox* box, const QColor& held)
{
    // A colour the installation stored outside the 16 stays unless the user picks one.
    return box->currentIndex() < 0 ? held : box->currentData().value<QColor>();
}

void QVideoLayerVcaConfigView::applyChanges()
{
    if (!m_settings)
        return;
    m_settings->setEnabled(m_enabled->isChecked());
    m_settings->setFontColor(chosen(m_fontColor, m_settings->fontColor()));
    m_settings->setCounterColor(chosen(m_counterColor, m_settings->counterColor()));
    int options = 0;
    for (int bit = 0; bit < m_options.size(); ++bit)
        if (m_options[bit]->isChecked())
            options |= 1 << bit;
    m_settings->setOptions(options);
    m_settings->setSpeedSuffix(m_suffix->text());
    m_settings->save();
}

#include "editors/qvcazoneeditdialog.h"

#include "editors/qvcaeditdelegates.h"
#include "editors/qvcaruleconversions.h"
#include "editors/qvcazonepalette.h"
#include "qvcaudpchannelcontroller.h"
#include "qassert.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr Qt::ItemFlags EditableFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
    | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags EnabledFlags
    = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

struct Parameter
{
    const char* label;
    const char* value; // null: no default
};

struct RuleRow
{
    const char* text;
    int type; // 0: the counting line group
    const char* tooltip;
    QList<Parameter> parameters;
};

// The rows in tree order; the texts are translated in the dialog's context.
const QList<RuleRow>& ruleRows()
{
    static const QList<RuleRow> rows = {
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Presence"), 1,
            QT_TRANSLATE_NOOP(
                "QVcaZoneEditDialog", "Detects objects that are present inside a zone or pass over a line."),
            {} },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Enter"), 2,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detects objects crossing from the outside to the inside of a detection zone or line."),
            {} },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Exit"), 3,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detects objects crossing from the inside to the outside of a detection zone or line."),
            {} },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Appear"), 4,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Detects objects that appears inside a detection zone."),
            {} },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Disappear"), 5,
            QT_TRANSLATE_NOOP(
                "QVcaZoneEditDialog", "Detects objects that disappears inside a detection zone."),
            {} },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Stopped"), 6,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detects objects that have stopped inside a zone for longer than the defined amount of "
                "time."),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Time [sec]"), "5" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Dwell"), 7,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detects objects that dwell inside a zone for longer than the defined amount of time. "),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Threshold [sec]"), "20" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Direction filter"), 8,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detects objects that travel in the configured direction (within the limits of the "
                "acceptance angle)  through a zone or over a line."),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Direction [\u00ba]"), "0" },
                { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Acceptance angle [\u00ba]"), "180" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Speed filter"), 9,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detect objects that travel within the bounds of the configured speeds through a zone or "
                "over a line. "),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Lower bound [km/h]"), "0" },
                { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Upper bound [km/h]"), "70" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Tailgating"), 11,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detects an object crossing a line or zone within a certain time <br/>after another object "
                "has already crossed the line or zone."),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Threshold [sec]"), "5" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Counting line"), 0,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "A counting line is a detection filter optimized for bi-directional object counting (e.g. "
                "people or vehicles) <br/> in busier detection scenarios. "),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Direction A"), nullptr },
                { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Direction B"), nullptr },
                { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Width calibration [%]"), "6.10" },
                { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Shadow filter"), nullptr } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Abandoned/removed object"), 15,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Raises an event when an object is abandoned or removed in detection zone. "),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Time [sec]"), "20" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Smoke"), 17,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Raises an event when smoke is detected."),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Time [sec]"), "20" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Fire"), 18,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Raises an event when fire is detected."),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Time [sec]"), "20" } } },
        { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Color filter"), 16,
            QT_TRANSLATE_NOOP("QVcaZoneEditDialog",
                "Detects when an object that contains more percentage than the specified threshold of the "
                "specified color is tracked inside the zone."),
            { { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Color"), nullptr },
                { QT_TRANSLATE_NOOP("QVcaZoneEditDialog", "Threshold [%]"), nullptr } } },
    };
    return rows;
}

bool usesTimeThreshold(qint32 type)
{
    return type == 6 || type == 7 || type == 11 || type == 12 || type == 15 || type == 17 || type == 18;
}

bool checked(const QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; }

} // namespace

QVcaZoneEditDialog::QVcaZoneEditDialog(QWidget* parent)
    : QDialog(parent)
    , m_zone(newVcaUdpZone())
{
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    fillZonePaletteCombo(m_colorComboBox);
    m_colourNames = vcaColourNames();
    buildRules();
    m_rulesWidget->resizeColumnToContents(0);
    m_rulesWidget->setColumnWidth(0, m_rulesWidget->columnWidth(0) + 5);
    m_rulesWidget->setItemDelegateForColumn(0, new QNoEditDelegate(this));
    m_rulesWidget->setItemDelegateForColumn(1, new QValueEditDelegate(this));
    m_objectsWidget->setItemDelegateForColumn(0, new QNoEditDelegate(this));
    m_objectsWidget->setItemDelegateForColumn(1, new QObjectEditDelegate(this));

    connect(m_rulesWidget, &QTreeWidget::itemChanged, this, &QVcaZoneEditDialog::ruleItemChanged);
    connect(
        m_rulesWidget, &QTreeWidget::currentItemChanged, this, &QVcaZoneEditDialog::currentRuleItemChanged);
    connect(m_detectCheckBox, &QCheckBox::toggled, this, &QVcaZoneEditDialog::zoneDetectionChanged);
    connect(m_objectsWidget, &QTreeWidget::itemChanged, this, &QVcaZoneEditDialog::objectItemChanged);
    connect(m_addObjButton, &QToolButton::clicked, this, &QVcaZoneEditDialog::addClass);
    connect(m_removeObjButton, &QToolButton::clicked, this, &QVcaZoneEditDialog::removeClass);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QVcaZoneEditDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_objectConfigWidget->hide();
}

QVcaZoneEditDialog::~QVcaZoneEditDialog() = default;

void QVcaZoneEditDialog::buildForm()
{
    setObjectName(QStringLiteral("QVcaZoneEditDialog"));
    resize(500, 850);
    setWindowTitle(tr("Edit VCA Zone"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_4"));
    auto* nameLabel = new QLabel(tr("Name:"), this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLineEdit = new QLineEdit(this);
    m_nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));
    auto* colorLabel = new QLabel(tr("Color:"), this);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    m_colorComboBox = new QComboBox(this);
    m_colorComboBox->setObjectName(QStringLiteral("colorComboBox"));
    m_colorComboBox->setMaximumWidth(120);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_nameLineEdit, 0, 1);
    grid->addWidget(colorLabel, 0, 2);
    grid->addWidget(m_colorComboBox, 0, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    m_verticalLayout->addLayout(grid);

    m_detectCheckBox = new QCheckBox(tr("Detection zone"), this);
    m_detectCheckBox->setObjectName(QStringLiteral("detectCheckBox"));
    m_detectCheckBox->setChecked(true);
    m_verticalLayout->addWidget(m_detectCheckBox);

    m_rulesWidget = new QTreeWidget(this);
    m_rulesWidget->setObjectName(QStringLiteral("rulesWidget"));
    m_rulesWidget->setColumnCount(2);
    m_rulesWidget->setHeaderLabels({ tr("Rule"), QString() });
    m_rulesWidget->setRootIsDecorated(true);
    m_rulesWidget->header()->setDefaultSectionSize(300);
    m_verticalLayout->addWidget(m_rulesWidget, 2);
    m_verticalLayout->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_objectConfigWidget = new QWidget(this);
    m_objectConfigWidget->setObjectName(QStringLiteral("objectConfigWidget"));
    auto* objects = new QGridLayout(m_objectConfigWidget);
    objects->setObjectName(QStringLiteral("gridLayout_2"));
    objects->setVerticalSpacing(4);
    objects->setContentsMargins(0, 0, 0, 0);
    m_objectsWidget = new QTreeWidget(m_objectConfigWidget);
    m_objectsWidget->setObjectName(QStringLiteral("objectsWidget"));
    m_objectsWidget->setColumnCount(2);
    m_objectsWidget->setHeaderLabels({ tr("Object filter"), QString() });
    m_objectsWidget->setRootIsDecorated(false);
    m_objectsWidget->header()->setDefaultSectionSize(120);
    objects->addWidget(m_objectsWidget, 0, 0, 1, 4);
    m_classComboBox = new QComboBox(m_objectConfigWidget);
    m_classComboBox->setObjectName(QStringLiteral("classComboBox"));
    m_classComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    objects->addWidget(m_classComboBox, 1, 0);
    m_addObjButton = new QToolButton(m_objectConfigWidget);
    m_addObjButton->setObjectName(QStringLiteral("addObjButton"));
    m_addObjButton->setIcon(QIcon(QStringLiteral(":/icons/add.png")));
    m_addObjButton->setText(tr("Add"));
    objects->addWidget(m_addObjButton, 1, 1);
    m_removeObjButton = new QToolButton(m_objectConfigWidget);
    m_removeObjButton->setObjectName(QStringLiteral("removeObjButton"));
    m_removeObjButton->setIcon(QIcon(QStringLiteral(":/icons/delete.png")));
    m_removeObjButton->setText(tr("Remove"));
    objects->addWidget(m_removeObjButton, 1, 2);
    objects->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);
    m_verticalLayout->addWidget(m_objectConfigWidget, 1);

    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_verticalLayout->addWidget(m_buttonBox);

    setTabOrder(m_nameLineEdit, m_colorComboBox);
    setTabOrder(m_colorComboBox, m_detectCheckBox);
    setTabOrder(m_detectCheckBox, m_rulesWidget);
    setTabOrder(m_rulesWidget, m_objectsWidget);
    setTabOrder(m_objectsWidget, m_classComboBox);
    setTabOrder(m_classComboBox, m_addObjButton);
    setTabOrder(m_addObjButton, m_removeObjButton);
}

void QVcaZoneEditDialog::buildRules()
{
    for (const RuleRow& r : ruleRows()) {
        auto* item = new QTreeWidgetItem(m_rulesWidget);
        item->setText(0, tr(r.text));
        item->setToolTip(0, tr(r.tooltip));
        item->setData(0, Qt::UserRole, r.type);
        const bool group = r.type == 0;
        if (!group) {
            item->setFlags(EditableFlags);
            item->setCheckState(0, Qt::Unchecked);
        }
        for (int i = 0; i < r.parameters.size(); ++i) {
            auto* child = new QTreeWidgetItem(item);
            child->setText(0, tr(r.parameters[i].label));
            if (r.parameters[i].value)
                child->setText(1, QString::fromLatin1(r.parameters[i].value));
            if (!group) {
                child->setFlags(EditableFlags);
                continue;
            }
            if (i == DirectionAChild || i == DirectionBChild)
                child->setData(0, Qt::UserRole, i == DirectionAChild ? 13 : 14);
            if (i == WidthChild) {
                child->setToolTip(0, tr("Percent of image width"));
                child->setToolTip(1, tr("Percent of image width"));
            }
            if (i != ShadowChild)
                child->setFlags(EditableFlags);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
}

QTreeWidgetItem* QVcaZoneEditDialog::row(int index) const { return m_rulesWidget->topLevelItem(index); }

QTreeWidgetItem* QVcaZoneEditDialog::parameter(int rowIndex, int child) const
{
    return row(rowIndex)->child(child);
}

QString QVcaZoneEditDialog::defaultEventName(qint32 type, const QString& zoneName)
{
    const char* text = nullptr;
    switch (type) {
    case 1:
        text = QT_TR_NOOP("%1 - Presence");
        break;
    case 2:
        text = QT_TR_NOOP("%1 - Enter");
        break;
    case 3:
        text = QT_TR_NOOP("%1 - Exit");
        break;
    case 4:
        text = QT_TR_NOOP("%1 - Appear");
        break;
    case 5:
        text = QT_TR_NOOP("%1 - Disappear");
        break;
    case 6:
        text = QT_TR_NOOP("%1 - Stopped");
        break;
    case 7:
        text = QT_TR_NOOP("%1 - Dwell");
        break;
    case 8:
        text = QT_TR_NOOP("%1 - Direction filter");
        break;
    case 9:
        text = QT_TR_NOOP("%1 - Speed filter");
        break;
    case 10:
        text = QT_TR_NOOP("%1 - Area");
        break;
    case 11:
        text = QT_TR_NOOP("%1 - Tailgating");
        break;
    case 12:
    case 15:
        text = QT_TR_NOOP("%1 - Abandoned/removed object");
        break;
    case 13:
        text = QT_TR_NOOP("%1 - Counter A");
        break;
    case 14:
        text = QT_TR_NOOP("%1 - Counter B");
        break;
    case 16:
        text = QT_TR_NOOP("%1 - Color filter");
        break;
    case 17:
        text = QT_TR_NOOP("%1 - Smoke");
        break;
    case 18:
        text = QT_TR_NOOP("%1 - Fire");
        break;
    default:
        return QString();
    }
    return tr(text).arg(zoneName);
}

void QVcaZoneEditDialog::setZone(
    const QVcaUdpZone& zone, const QList<QVcaUdpRule>& rules, const QList<QVcaUdpClass>& classes)
{
    m_zone = zone;
    m_classes = classes;
    m_objectFilters.clear();
    m_nameLineEdit->setText(zone.name);
    m_detectCheckBox->setChecked(zone.detect);

    const auto in = [](qint32 v) { return v >= 0 && v <= 255; };
    if (in(zone.color.r) && in(zone.color.g) && in(zone.color.b)) {
        const int entry
            = m_colorComboBox->findData(QColor(zone.color.r, zone.color.g, zone.color.b, 255), Qt::UserRole);
        if (entry >= 0)
            m_colorComboBox->setCurrentIndex(entry);
    }

    const bool area = zone.polygon;
    for (int r : { StoppedRow, DwellRow, AbandonedRow, SmokeRow, FireRow })
        row(r)->setHidden(!area);
    row(CountingLineRow)->setHidden(area);
    m_detectCheckBox->setVisible(area);
    if (!area)
        Q_ASSERTL(m_zone.detect);

    {
        const QSignalBlocker block(m_rulesWidget);
        for (int r = 0; r < RowCount; ++r) {
            QTreeWidgetItem* item = row(r);
            item->setExpanded(false);
            if (r == CountingLineRow) {
                for (int c = 0; c < item->childCount(); ++c) {
                    item->child(c)->setCheckState(0, Qt::Unchecked);
                    item->child(c)->setText(1, QString());
                }
                item->child(WidthChild)->setText(1, QStringLiteral("6"));
            } else {
                item->setCheckState(0, Qt::Unchecked);
                item->setText(1, QString());
            }
        }

        for (const QVcaUdpRule& rule : rules) {
            Q_ASSERTL(rule.zoneId == zone.id);
            const int r = ruleRowOfType(rule.type);
            if (r < 0)
                continue; // a kind without a row is not shown, and not handed back
            QTreeWidgetItem* item = row(r);
            if (r == CountingLineRow) {
                item->setExpanded(true);
                QTreeWidgetItem* counter = item->child(rule.type == 13 ? DirectionAChild : DirectionBChild);
                counter->setCheckState(0, Qt::Checked);
                counter->setText(1, rule.name);
                QTreeWidgetItem* width = item->child(WidthChild);
                if (rule.dataEx.objCalibWidth > 0) {
                    width->setCheckState(0, Qt::Checked);
                    width->setText(1, QString::number(calibrationToWidth(rule.dataEx.objCalibWidth)));
                } else if (!checked(width)) {
                    width->setText(1, QString());
                }
                QTreeWidgetItem* shadow = item->child(ShadowChild);
                if (rule.dataEx.shadowFilterEnabled != 0)
                    shadow->setCheckState(0, Qt::Checked);
            } else {
                item->setCheckState(0, Qt::Checked);
                item->setText(1, rule.name);
                if (usesTimeThreshold(rule.type)) {
                    item->child(0)->setText(1, QString::number(rule.dataEx.timeThreshold));
                } else if (rule.type == 8) {
                    qint64 direction = 0, acceptance = 0;
                    anglesToDirection(
                        rule.dataEx.dirStartAngle, rule.dataEx.dirFinishAngle, direction, acceptance);
                    item->child(0)->setText(1, QString::number(direction));
                    item->child(1)->setText(1, QString::number(acceptance));
                } else if (rule.type == 9) {
                    item->child(0)->setText(1, QString::number(rule.dataEx.minSpeed));
                    item->child(1)->setText(1, QString::number(rule.dataEx.maxSpeed));
                } else if (rule.type == 16) {
                    item->child(0)->setText(1, m_colourNames.value(rule.dataEx.colorIndex));
                    item->child(1)->setText(
                        1, QString::number(colorThresholdToPercent(rule.dataEx.colorThreshold)));
                }
            }
            for (const QVcaUdpTrackingObject& object : rule.trackingObjects)
                m_objectFilters[r][object.id] = object;
        }
    }

    m_classComboBox->clear();
    for (const QVcaUdpClass& c : m_classes)
        m_classComboBox->addItem(c.name, c.id);
    currentRuleItemChanged(m_rulesWidget->currentItem(), nullptr);
}

void QVcaZoneEditDialog::ruleItemChanged(QTreeWidgetItem* item, int column)
{
    if (column != 0 || !item)
        return;
    if (checked(item)) {
        const int type = item->data(0, Qt::UserRole).toInt();
        if (type <= 0)
            return;
        {
            const QSignalBlocker block(m_rulesWidget);
            item->setText(1, defaultEventName(type, m_nameLineEdit->text()));
        }
        item->setExpanded(true);
        m_rulesWidget->editItem(item, 1);
        if (!m_classes.isEmpty() && m_rulesWidget->currentItem() == item && m_objectConfigWidget->isEnabled())
            m_objectConfigWidget->show();
    } else {
        const QSignalBlocker block(m_rulesWidget);
        item->setText(1, QString());
    }
}

void QVcaZoneEditDialog::addObjectItem(const QString& name, int classId, bool exclude)
{
    auto* object = new QTreeWidgetItem;
    object->setText(0, name);
    object->setData(0, Qt::UserRole, classId);
    object->setText(1, exclude ? tr("Exclude") : tr("Include"));
    object->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    const QSignalBlocker block(m_objectsWidget);
    m_objectsWidget->addTopLevelItem(object);
}

void QVcaZoneEditDialog::currentRuleItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    m_objectsWidget->clear();
    const int r = current ? m_rulesWidget->indexOfTopLevelItem(current) : -1;
    if (!m_classes.isEmpty() && m_objectConfigWidget->isEnabled() && r >= 0
        && (checked(current) || r == CountingLineRow)) {
        const QMap<int, QVcaUdpTrackingObject> filter = m_objectFilters.value(r);
        for (const QVcaUdpClass& c : m_classes) {
            auto entry = filter.find(c.id);
            if (entry != filter.end())
                addObjectItem(c.name, c.id, entry->exclude);
        }
        m_objectConfigWidget->show();
    } else {
        m_objectConfigWidget->hide();
    }
}

int QVcaZoneEditDialog::currentRow() const
{
    QTreeWidgetItem* current = m_rulesWidget->currentItem();
    return current ? m_rulesWidget->indexOfTopLevelItem(current) : -1;
}

void QVcaZoneEditDialog::addClass()
{
    const int r = currentRow();
    if (r < 0 || m_classComboBox->currentIndex() < 0)
        return;
    const int id = m_classComboBox->currentData().toInt();
    QMap<int, QVcaUdpTrackingObject>& filter = m_objectFilters[r];
    if (filter.contains(id))
        return;
    addObjectItem(m_classComboBox->currentText(), id, false);
    QVcaUdpTrackingObject object;
    object.id = id;
    object.exclude = false;
    filter.insert(id, object);
}

void QVcaZoneEditDialog::removeClass()
{
    const int r = currentRow();
    QTreeWidgetItem* object = m_objectsWidget->currentItem();
    if (r < 0 || !object)
        return;
    m_objectFilters[r].remove(object->data(0, Qt::UserRole).toInt());
    delete object;
}

void QVcaZoneEditDialog::objectItemChanged(QTreeWidgetItem* item, int column)
{
    if (column != 1 || !item)
        return;
    const int r = currentRow();
    if (r < 0)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    QVcaUdpTrackingObject& object = m_objectFilters[r][id];
    object.id = id;
    object.exclude = item->text(1) == tr("Exclude");
}

void QVcaZoneEditDialog::zoneDetectionChanged(bool on)
{
    m_rulesWidget->setVisible(on);
    if (!on)
        m_objectConfigWidget->hide();
}

void QVcaZoneEditDialog::setRowEnabled(int rowIndex, bool enabled)
{
    const QSignalBlocker block(m_rulesWidget);
    QTreeWidgetItem* item = row(rowIndex);
    if (enabled) {
        item->setFlags(EnabledFlags);
        return;
    }
    if (rowIndex == CountingLineRow) {
        for (int c = 0; c < item->childCount(); ++c) {
            item->child(c)->setCheckState(0, Qt::Unchecked);
            item->child(c)->setText(1, QString());
        }
    } else {
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, QString());
    }
    item->setExpanded(false);
    item->setFlags(Qt::NoItemFlags);
}

void QVcaZoneEditDialog::setColorFilterEnabled(bool enabled) { setRowEnabled(ColorFilterRow, enabled); }

void QVcaZoneEditDialog::setAbandonedObjectEnabled(bool enabled) { setRowEnabled(AbandonedRow, enabled); }

void QVcaZoneEditDialog::setCountingLineEnabled(bool enabled) { setRowEnabled(CountingLineRow, enabled); }

void QVcaZoneEditDialog::setSmokeFireEnabled(bool enabled)
{
    setRowEnabled(SmokeRow, enabled);
    setRowEnabled(FireRow, enabled);
}

void QVcaZoneEditDialog::collectEdits()
{
    m_zone.name = m_nameLineEdit->text();
    const QColor colour = selectedZonePaletteColour(m_colorComboBox);
    m_zone.color.r = colour.red();
    m_zone.color.g = colour.green();
    m_zone.color.b = colour.blue();
    m_zone.detect = m_detectCheckBox->isChecked();
    m_rules.clear();
    if (!m_zone.detect)
        return;

    const auto newRule = [this](qint32 type, const QString& name, int r) {
        QVcaUdpRule rule;
        rule.type = type;
        rule.zoneId = m_zone.id;
        rule.name = name;
        for (const QVcaUdpTrackingObject& object : m_objectFilters.value(r))
            rule.trackingObjects << object;
        return rule;
    };
    for (int r = 0; r < RowCount; ++r) {
        QTreeWidgetItem* item = row(r);
        if (r == CountingLineRow) {
            QTreeWidgetItem* width = item->child(WidthChild);
            const qint32 calibration = checked(width) ? widthTextToCalibration(width->text(1)) : 0;
            const qint32 shadow = checked(item->child(ShadowChild)) ? 1 : 0;
            for (int c : { DirectionAChild, DirectionBChild }) {
                QTreeWidgetItem* counter = item->child(c);
                if (!checked(counter))
                    continue;
                QVcaUdpRule rule = newRule(c == DirectionAChild ? 13 : 14, counter->text(1), r);
                rule.dataEx.objCalibWidth = calibration;
                rule.dataEx.shadowFilterEnabled = shadow;
                m_rules << rule;
            }
            continue;
        }
        if (!checked(item))
            continue;
        const qint32 type = item->data(0, Qt::UserRole).toInt();
        QVcaUdpRule rule = newRule(type, item->text(1), r);
        if (usesTimeThreshold(type)) {
            rule.dataEx.timeThreshold = saturatedInt32(decimalOrZero(item->child(0)->text(1)));
        } else if (type == 8) {
            directionToAngles(decimalOrZero(item->child(0)->text(1)), decimalOrZero(item->child(1)->text(1)),
                rule.dataEx.dirStartAngle, rule.dataEx.dirFinishAngle);
        } else if (type == 9) {
            rule.dataEx.minSpeed = saturatedInt32(decimalOrZero(item->child(0)->text(1)));
            rule.dataEx.maxSpeed = saturatedInt32(decimalOrZero(item->child(1)->text(1)));
        } else if (type == 16) {
            rule.dataEx.colorIndex = m_colourNames.indexOf(item->child(0)->text(1));
            rule.dataEx.colorThreshold = percentToColorThreshold(decimalOrZero(item->child(1)->text(1)));
        }
        m_rules << rule;
    }
}

void QVcaZoneEditDialog::accept()
{
    collectEdits();
    QDialog::accept();
}

void QVcaZoneEditDialog::setEmbedded()
{
    m_buttonBox->hide();
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
}

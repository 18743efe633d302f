#include "qjoystickconfigview.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/joystickinterface.h"
#include "qassert.h"
#include "qjoystickactiondialog.h"
#include "qjoystickaxisconfigdialog.h"

#include <QtCore/QDebug>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTableWidget>

namespace {

int execDialog(QDialog* dialog) { return QModalLoops::execDialog(dialog); }

QJoystickConfigView::DialogRunner g_runner = &execDialog;

QLabel* headerBar(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMargin(10);
    label->setMinimumHeight(40);
    return label;
}

QTableWidgetItem* enabledItem()
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

void styleTable(QTableWidget* table, const QStringList& columns, int rows)
{
    table->setColumnCount(columns.size());
    table->setHorizontalHeaderLabels(columns);
    table->setRowCount(rows);
    table->setShowGrid(true);
    table->setGridStyle(Qt::DotLine);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->verticalHeader()->setHighlightSections(false);
}

} // namespace

void QJoystickConfigView::setDialogRunner(DialogRunner runner) { g_runner = runner ? runner : &execDialog; }

QJoystickConfigView::QJoystickConfigView(HuxInterface* app, const QString&, LocalSettingsInterface* local,
    GlobalSettingsInterface* global, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_manager(app ? app->joysticks() : nullptr)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(1177, 765);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(25, 25, 25, 25);

    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("joystickComboBox"));
    m_combo->setIconSize(QSize(20, 20));
    m_combo->setDuplicatesEnabled(true);
    grid->addWidget(m_combo, 0, 0, 1, 2);
    m_systemButton = new QPushButton(tr("Hardware configuration ..."), this);
    m_systemButton->setObjectName(QStringLiteral("systemConfigButton"));
    grid->addWidget(m_systemButton, 0, 3);
    grid->addItem(new QSpacerItem(20, 20), 4, 0);
    grid->addWidget(headerBar(tr("Axes"), "configLabel_2", this), 6, 0, 1, 4);

    m_testArea = new QFrame(this);
    m_testArea->setObjectName(QStringLiteral("testArea"));
    m_testArea->setFrameShape(QFrame::Box);
    m_testArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_testArea->setMinimumSize(300, 250);
    m_testPoint = new QLabel(m_testArea);
    m_testPoint->setObjectName(QStringLiteral("testPoint"));
    m_testPoint->setGeometry(110, 90, 20, 20);
    m_testPoint->setPixmap(QPixmap(QStringLiteral(":/icons/pointer.png")));
    m_testPoint->setScaledContents(true);
    grid->addWidget(m_testArea, 7, 0, 1, 2);

    m_axisTable = new QTableWidget(this);
    m_axisTable->setObjectName(QStringLiteral("axisTable"));
    m_axisTable->setMinimumWidth(380);
    styleTable(m_axisTable, { tr("Axis name"), tr("Current position"), tr("Assigned action") }, AxisRows);
    for (int row = 0; row < AxisRows; ++row) {
        m_axisTable->setItem(row, 0, enabledItem());
        auto* bar = new QProgressBar(m_axisTable);
        bar->setRange(-1000, 1000);
        bar->setValue(0);
        bar->setTextVisible(false);
        m_axisTable->setCellWidget(row, 1, bar);
        m_axisTable->setItem(row, 2, enabledItem());
    }
    // The X/Y stick has one action: rows 0 and 1 share its cell.
    m_axisTable->setSpan(0, 2, 2, 1);
    grid->addWidget(m_axisTable, 7, 2, 1, 2);
    grid->addItem(new QSpacerItem(20, 10), 8, 0);
    grid->addWidget(headerBar(tr("Buttons"), "configLabel_1", this), 9, 0, 1, 4);

    m_buttonTable = new QTableWidget(this);
    m_buttonTable->setObjectName(QStringLiteral("buttonTable"));
    styleTable(m_buttonTable, { tr("Button name"), tr("Current state"), tr("Asigned action") }, ButtonRows);
    for (int row = 0; row < ButtonRows; ++row) {
        m_buttonTable->setItem(row, 0, enabledItem());
        auto* box = new QCheckBox(m_buttonTable);
        box->setEnabled(false);
        m_buttonTable->setCellWidget(row, 1, box);
        m_buttonTable->setItem(row, 2, enabledItem());
    }
    grid->addWidget(m_buttonTable, 11, 0, 1, 4);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 11, 4);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 0);

    auto* description = new QLabel(this);
    description->setObjectName(QStringLiteral("descLabel"));
    description->setWordWrap(true);
    description->setTextFormat(Qt::RichText);
    QFont small = description->font();
    small.setPointSizeF(8.25);
    description->setFont(small);
    description->setText(tr("To define a new action, double click on the ") + QStringLiteral("<b>")
        + tr("'Assigned action'") + QStringLiteral("</b>")
        + tr(" field and enter your preferred action. To configure joystick axis double click on axis name."));
    grid->addWidget(description, 14, 0, 1, 5);
    setTabOrder(m_combo, m_systemButton);
    setTabOrder(m_systemButton, m_axisTable);
    setTabOrder(m_axisTable, m_buttonTable);
    // The view keeps no settings of its own.
    delete local;
    delete global;

    // The game-controller settings program; its button shows only when it is there.
    const QString panel = m_app && m_app->cmdLine()
        ? m_app->cmdLine()->value(QStringLiteral("joystick.controlPanel"), QStringLiteral("jstest-gtk")).toString()
        : QStringLiteral("jstest-gtk");
    QStringList words = QProcess::splitCommand(panel);
    if (!words.isEmpty()) {
        m_controlPanel = QStandardPaths::findExecutable(words.takeFirst());
        m_controlPanelArguments = words;
    }
    if (m_controlPanel.isEmpty())
        m_systemButton->hide();

    connect(m_systemButton, &QPushButton::clicked, this, &QJoystickConfigView::systemConfiguration);
    connect(m_axisTable, &QTableWidget::cellDoubleClicked, this, &QJoystickConfigView::editAxis);
    connect(m_buttonTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editButton(row); });
    if (auto* manager = dynamic_cast<QObject*>(m_manager)) {
        Q_VERIFY(connect(manager, SIGNAL(joystickAdded(QString)), this, SLOT(updateJoystickList())));
        Q_VERIFY(connect(manager, SIGNAL(joystickDelete(QString)), this, SLOT(updateJoystickList())));
    }
    updateJoystickList();
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        QOverload<int>::of(&QJoystickConfigView::setCurrentJoystick));
}

QJoystickConfigView::~QJoystickConfigView() = default;

JoystickInterface* QJoystickConfigView::device() const
{
    return m_manager && !m_currentId.isEmpty() ? m_manager->joystick(m_currentId) : nullptr;
}

void QJoystickConfigView::updateJoystickList()
{
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const QIcon icon = icons ? icons->icon(QStringLiteral("controller"), 0, 0) : QIcon();
    const QStringList ids = m_manager ? m_manager->joystickIds() : QStringList();
    for (const QString& id : ids) {
        JoystickInterface* joystick = m_manager->joystick(id);
        m_combo->addItem(icon, joystick ? joystick->name() : id, id);
    }
    setCurrentJoystick(m_combo->currentIndex());
}

void QJoystickConfigView::setCurrentJoystick(int index)
{
    const QString id = index >= 0 && index < m_combo->count() ? m_combo->itemData(index).toString() : QString();
    setCurrentJoystick(id);
}

void QJoystickConfigView::setCurrentJoystick(const QString& id)
{
    for (int row = 0; row < AxisRows; ++row)
        m_axisTable->setRowHidden(row, true);
    for (int row = 0; row < ButtonRows; ++row)
        m_buttonTable->setRowHidden(row, true);
    m_testPoint->hide();
    if (m_connected)
        disconnect(m_connected, nullptr, this, nullptr);
    m_connected = nullptr;
    m_currentId.clear();
    JoystickInterface* joystick = m_manager && !id.isEmpty() ? m_manager->joystick(id) : nullptr;
    if (!joystick)
        return;
    m_currentId = id;
    if (auto* object = dynamic_cast<QObject*>(joystick)) {
        m_connected = object;
        Q_VERIFY(connect(object, SIGNAL(xyPositionChanged(QString, int, int)), this,
            SLOT(xyPositionChanged(QString, int, int))));
        Q_VERIFY(connect(object, SIGNAL(axisPositionChanged(QString, int, int)), this,
            SLOT(axisPositionChanged(QString, int, int))));
        Q_VERIFY(connect(object, SIGNAL(buttonStateChanged(QString, int, bool)), this,
            SLOT(buttonStateChanged(QString, int, bool))));
    }
    for (int axis = 0; axis < AxisRows; ++axis) {
        if (!joystick->hasAxis(axis))
            continue;
        m_axisTable->item(axis, 0)->setText(joystick->axisName(axis));
        if (auto* bar = qobject_cast<QProgressBar*>(m_axisTable->cellWidget(axis, 1)))
            bar->setValue(joystick->axisPosition(axis));
        fillAxisAction(axis);
        m_axisTable->setRowHidden(axis, false);
    }
    fillXyAction();
    const int buttons = qMin(joystick->buttonCount(), int(ButtonRows));
    for (int button = 0; button < buttons; ++button) {
        if (auto* box = qobject_cast<QCheckBox*>(m_buttonTable->cellWidget(button, 1)))
            box->setChecked(joystick->buttonState(button));
        m_buttonTable->item(button, 0)->setText(joystick->buttonName(button));
        fillButtonAction(button);
        m_buttonTable->setRowHidden(button, false);
    }
    m_testPoint->show();
    placePointer(joystick->axisPosition(0), joystick->axisPosition(1));
}

void QJoystickConfigView::fillAxisAction(int axis)
{
    QTableWidgetItem* cell = m_axisTable->item(axis, 2);
    const QString name = m_manager ? m_manager->axisAction(m_currentId, axis) : QString();
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    cell->setText(name.isEmpty() || !actions ? QString() : actions->actionText(name));
    cell->setIcon(name.isEmpty() || !actions || !icons ? QIcon() : icons->icon(actions->actionIcon(name), 0, 0));
}

void QJoystickConfigView::fillXyAction()
{
    QTableWidgetItem* cell = m_axisTable->item(0, 2);
    const QString name = m_manager ? m_manager->xyAction(m_currentId) : QString();
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    cell->setText(name.isEmpty() || !actions ? QString() : actions->actionText(name));
    cell->setIcon(name.isEmpty() || !actions || !icons ? QIcon() : icons->icon(actions->actionIcon(name), 0, 0));
}

void QJoystickConfigView::fillButtonAction(int button)
{
    QTableWidgetItem* cell = m_buttonTable->item(button, 2);
    cell->setText(QString());
    cell->setIcon(QIcon());
    const QString name = m_manager ? m_manager->buttonAction(m_currentId, button) : QString();
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (name.isEmpty() || !actions)
        return;
    // A button's action may be one of a group ("PtzPreset.recall.0"): the made action names itself.
    QAction* action = actions->createAction(this, name, QContextData());
    if (!action)
        return;
    cell->setText(action->text());
    cell->setIcon(action->icon());
    delete action;
}

void QJoystickConfigView::placePointer(int x, int y)
{
    const int w = m_testArea->width();
    const int h = m_testArea->height();
    const QPoint centre((x + 1000) * w / 2000, h - (y + 1000) * h / 2000);
    m_testPoint->move(centre - QPoint((m_testPoint->width() - 1) / 2, (m_testPoint->height() - 1) / 2));
}

void QJoystickConfigView::xyPositionChanged(const QString& id, int x, int y)
{
    if (id == m_currentId)
        placePointer(x, y);
}

void QJoystickConfigView::axisPositionChanged(const QString& id, int axis, int position)
{
    if (id != m_currentId || axis < 0 || axis >= AxisRows)
        return;
    if (auto* bar = qobject_cast<QProgressBar*>(m_axisTable->cellWidget(axis, 1)))
        bar->setValue(position);
}

void QJoystickConfigView::buttonStateChanged(const QString& id, int button, bool pressed)
{
    if (id != m_currentId || button < 0 || button >= ButtonRows)
        return;
    if (auto* box = qobject_cast<QCheckBox*>(m_buttonTable->cellWidget(button, 1)))
        box->setChecked(pressed);
    m_buttonTable->scrollToItem(m_buttonTable->item(button, 0));
}

void QJoystickConfigView::systemConfiguration()
{
    if (!m_controlPanel.isEmpty() && !QProcess::startDetached(m_controlPanel, m_controlPanelArguments))
        qWarning().noquote() << "JoystickConfigView: could not start" << m_controlPanel;
}

void QJoystickConfigView::editAxis(int row, int column)
{
    if (!device() || row < 0 || row >= AxisRows)
        return;
    const QString id = m_currentId;
    if (column == 0) {
        QPointer<QJoystickAxisConfigDialog> dialog = new QJoystickAxisConfigDialog(this, m_manager->scale(id, row),
            m_manager->deadZone(id, row), m_manager->resolution(id, row), m_manager->invert(id, row));
        const int result = g_runner(dialog);
        if (!dialog)
            return; // gone with the view
        if (result == QDialog::Accepted && m_manager->joystick(id)) {
            m_manager->setScale(id, row, dialog->scale());
            m_manager->setDeadZone(id, row, dialog->deadZone());
            m_manager->setResolution(id, row, dialog->resolution());
            m_manager->setInvert(id, row, dialog->invert());
        }
        delete dialog;
        return;
    }
    const int flags = row < 2 ? 4 : 8;
    QPointer<QJoystickActionDialog> dialog
        = new QJoystickActionDialog(this, m_app, flags, m_manager->axisAction(id, row));
    dialog->setWindowTitle(tr("Choose action for `%1`").arg(m_axisTable->item(row, 0)->text()));
    const int result = g_runner(dialog);
    if (!dialog)
        return;
    const QString chosen = dialog->selectedAction();
    delete dialog;
    // The device may have gone while the dialog ran.
    if (result != QDialog::Accepted || id != m_currentId || !m_manager->joystick(id))
        return;
    if (flags == 4) {
        m_manager->setXyAction(id, chosen);
        fillXyAction();
    } else {
        m_manager->setAxisAction(id, row, chosen);
        fillAxisAction(row);
    }
}

void QJoystickConfigView::editButton(int row)
{
    if (!device() || row < 0 || row >= ButtonRows)
        return;
    const QString id = m_currentId;
    QPointer<QJoystickActionDialog> dialog = new QJoystickActionDialog(this, m_app, 16, m_manager->buttonAction(id, row));
    dialog->setWindowTitle(tr("Choose action for `%1`").arg(m_buttonTable->item(row, 0)->text()));
    const int result = g_runner(dialog);
    if (!dialog)
        return;
    const QString chosen = dialog->selectedAction();
    delete dialog;
    if (result != QDialog::Accepted || id != m_currentId || !m_manager->joystick(id))
        return;
    m_manager->setButtonAction(id, row, chosen);
    fillButtonAction(row);
}

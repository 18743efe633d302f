#include "scheduler/qalarmsystemscheduleritemview.h"

#include "interfaces/iconmanagerinterface.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

QAlarmSystemSchedulerItemView::QAlarmSystemSchedulerItemView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void QAlarmSystemSchedulerItemView::buildForm(
    const char* labelName, const QString& labelText, const char* boxName, int formRow)
{
    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_form = new QFormLayout;
    m_form->setObjectName(QStringLiteral("formLayout"));
    m_objects = new QXmlComboBox(this);
    m_objects->setObjectName(QString::fromLatin1(boxName));
    m_objects->setIconManager(m_app ? m_app->icons() : nullptr);
    m_remote = new QToolButton(this);
    m_remote->setObjectName(QStringLiteral("remoteElementButton"));
    m_remote->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remote->setText(tr("Add remote element..."));
    m_remote->setToolTip(tr("Add remote element..."));
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addWidget(m_objects, 1);
    row->addWidget(m_remote);
    m_form->addRow(label(labelName, labelText), row);
    m_grid->addLayout(m_form, formRow, 0);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_grid->addWidget(m_buttons, 2, 0);
    connect(m_buttons, SIGNAL(accepted()), this, SLOT(accept()));
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remote, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

QLabel* QAlarmSystemSchedulerItemView::label(const char* name, const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    // The zone and sensor titles come from the panel: never rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QComboBox* QAlarmSystemSchedulerItemView::valueBox(const char* name)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QSpinBox* QAlarmSystemSchedulerItemView::secondsBox(const char* name)
{
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, 999999999);
    spin->setSuffix(tr(" s"));
    return spin;
}

void QAlarmSystemSchedulerItemView::fillValues(QComboBox* box, const QList<AlarmSystemSchedulerForms::Entry>& entries)
{
    box->clear();
    for (const AlarmSystemSchedulerForms::Entry& entry : entries)
        box->addItem(entry.text, entry.value);
}

void QAlarmSystemSchedulerItemView::showObjects(const QString& xml, const QString& selected)
{
    m_objects->setContent(xml, true, false);
    m_objects->setSelectedObject(selected);
}

#include "config/qdvralarmstatusnamesview.h"

#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qdvralarmmanager.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// Rows up to this one are built in and never removed.
constexpr int LastBuiltInRow = 3;

} // namespace

QDvrAlarmStatusNamesView::QDvrAlarmStatusNamesView(QDvrAlarmManager* manager, HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_alarmManager(manager)
{
    Q_UNUSED(name)
    Q_UNUSED(context)
    delete localSettings;
    delete globalSettings;

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrAlarmStatusNamesView"));
    resize(290, 484);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("statusWidget"));
    grid->addWidget(m_list, 0, 0, 1, 3);
    auto* addButton = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add item"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    auto* removeButton = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove item"), this);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    auto* applyButton = new QPushButton(QIcon(QStringLiteral(":/icons/save.png")), tr("Save changes"), this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    grid->addWidget(addButton, 1, 0);
    grid->addWidget(removeButton, 1, 1);
    grid->addWidget(applyButton, 1, 2);
    setTabOrder(m_list, addButton);
    setTabOrder(addButton, removeButton);
    setTabOrder(removeButton, applyButton);

    if (!m_alarmManager)
        return;
    int row = 0;
    for (const QString& text : m_alarmManager->statusNames()) {
        auto* item = new QListWidgetItem(text, m_list);
        item->setFlags(rowFlags(row++));
    }
    connect(applyButton, &QPushButton::clicked, this, &QDvrAlarmStatusNamesView::applySettings);
    connect(addButton, &QPushButton::clicked, this, &QDvrAlarmStatusNamesView::addItem);
    connect(removeButton, &QPushButton::clicked, this, &QDvrAlarmStatusNamesView::removeItem);
}

QDvrAlarmStatusNamesView::~QDvrAlarmStatusNamesView() = default;

Qt::ItemFlags QDvrAlarmStatusNamesView::rowFlags(int row)
{
    if (row < LastBuiltInRow)
        return Qt::NoItemFlags;
    if (row == LastBuiltInRow)
        return Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QMap<int, QString> QDvrAlarmStatusNamesView::editedNames() const
{
    QMap<int, QString> names;
    for (int i = 0; i < m_list->count(); ++i) {
        const QString text = m_list->item(i)->text();
        if (!text.isEmpty())
            names.insert(i, text);
    }
    return names;
}

void QDvrAlarmStatusNamesView::addItem()
{
    auto* item = new QListWidgetItem(QString(), m_list);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    m_list->setCurrentItem(item);
    m_list->editItem(item);
}

void QDvrAlarmStatusNamesView::removeItem()
{
    const int row = m_list->currentRow();
    if (row > LastBuiltInRow)
        delete m_list->takeItem(row);
}

void QDvrAlarmStatusNamesView::applySettings()
{
    if (!Q_ASSERTL(m_alarmManager))
        return;
    m_alarmManager->setStatusNames(editedNames(), this);
}

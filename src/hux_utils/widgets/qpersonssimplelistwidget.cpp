#include "widgets/qpersonssimplelistwidget.h"

#include "interfaces/personcontrollerinterface.h"
#include "qassert.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

// Outside any namespace, as the macro needs; it also keeps the pictures in programs that link this
// static library without the command dialog. Registering the same data twice is harmless.
static void initResources() { Q_INIT_RESOURCE(hux_utils); }

namespace {

QPersonsSimpleListWidget::Chooser g_chooser;

QString askName(QWidget* parent, const QString& title, const QString& label, const QStringList& names)
{
    bool ok = false;
    const QString chosen = QModalPrompts::getItem(parent, title, label, names, 0, false, &ok);
    return ok ? chosen : QString();
}

} // namespace

QPersonsSimpleListWidget::QPersonsSimpleListWidget(QWidget* parent)
    : QWidget(parent)
{
    static const bool resourcesReady = (initResources(), true);
    (void)resourcesReady;
    auto tr = [](const char* text) { return QCoreApplication::translate("QPersonsSimpleListWidget", text); };
    setObjectName(QStringLiteral("QPersonsSimpleListWidget"));
    resize(400, 200);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("personsWidget"));
    grid->addWidget(m_list, 0, 0, 1, 3);
    m_add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add"), this);
    m_add->setObjectName(QStringLiteral("addPersonButton"));
    m_del = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove"), this);
    m_del->setObjectName(QStringLiteral("delPersonButton"));
    grid->addWidget(m_add, 1, 0);
    grid->addWidget(m_del, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    connect(m_add, &QPushButton::clicked, this, &QPersonsSimpleListWidget::addPerson);
    connect(m_del, &QPushButton::clicked, this, &QPersonsSimpleListWidget::delPerson);
}

QPersonsSimpleListWidget::~QPersonsSimpleListWidget() = default;

void QPersonsSimpleListWidget::setChooser(Chooser chooser) { g_chooser = std::move(chooser); }

QString QPersonsSimpleListWidget::displayName(const QPersonData& person)
{
    return (person.firstName + QLatin1Char(' ') + person.lastName).trimmed();
}

void QPersonsSimpleListWidget::initialize(PersonControllerInterface* persons, const QList<qint64>& ids, int maxCount)
{
    Q_ASSERTL(persons);
    if (m_persons)
        disconnect(m_persons, nullptr, this, nullptr);
    m_persons = persons;
    m_maxCount = maxCount;
    if (!m_persons)
        return;
    setPersonIds(ids);
    connect(m_persons, &PersonControllerInterface::personListChanged, this, &QPersonsSimpleListWidget::refreshPersonList);
}

void QPersonsSimpleListWidget::addItem(qint64 id, const QString& name)
{
    auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/icons/overlay_user.png")), name, m_list);
    item->setData(Qt::UserRole, id);
}

void QPersonsSimpleListWidget::setPersonIds(const QList<qint64>& ids)
{
    if (!Q_ASSERTL(m_persons))
        return;
    m_list->clear();
    for (qint64 id : ids)
        addItem(id, displayName(m_persons->person(id)));
}

QList<qint64> QPersonsSimpleListWidget::personIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < m_list->count(); ++i)
        ids << m_list->item(i)->data(Qt::UserRole).toLongLong();
    return ids;
}

void QPersonsSimpleListWidget::setEditable(bool editable)
{
    m_add->setVisible(editable);
    m_del->setVisible(editable);
    m_list->setSelectionMode(editable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
}

void QPersonsSimpleListWidget::addPerson()
{
    if (!m_persons || m_list->count() >= m_maxCount)
        return;
    QMap<QString, qint64> byName;
    for (const QPersonData& person : m_persons->persons())
        byName.insert(displayName(person), person.dbId); // a later namesake keeps the name
    for (int i = 0; i < m_list->count(); ++i)
        byName.remove(m_list->item(i)->text());
    if (byName.isEmpty())
        return;
    auto tr = [](const char* text) { return QCoreApplication::translate("QPersonsSimpleListWidget", text); };
    const QString chosen = (g_chooser ? g_chooser : askName)(this, tr("Add person"), tr("Person:"), byName.keys());
    if (chosen.isEmpty() || !byName.contains(chosen))
        return;
    addItem(byName.value(chosen), chosen);
    emit personListChanged();
}

void QPersonsSimpleListWidget::delPerson()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    delete item;
    emit personListChanged();
}

void QPersonsSimpleListWidget::refreshPersonList()
{
    const bool blocked = m_list->blockSignals(true);
    setPersonIds(personIds());
    m_list->blockSignals(blocked);
}

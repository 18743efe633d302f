#include "views/qbrowserfavorites.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

QBrowserFavoritesAction::QBrowserFavoritesAction(
    const QString& name, const QString& address, const QIcon& icon, QObject* parent)
    : QAction(icon, name, parent)
    , m_address(address)
{
    connect(this, &QAction::triggered, this, &QBrowserFavoritesAction::onTriggered);
}

void QBrowserFavoritesAction::onTriggered() { emit triggered(m_address); }

QBrowserFavoritesDialog::QBrowserFavoritesDialog(const QBrowserFavorites& favorites, QWidget* parent)
    : QDialog(parent)
    , m_favorites(favorites)
{
    setObjectName(QStringLiteral("QBrowserFavoritesDialog"));
    resize(571, 529);
    setWindowTitle(tr("Bookmark manager"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("favoritesTableWidget"));
    m_table->setHorizontalHeaderLabels({ tr("Name"), tr("URL") });
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setDefaultSectionSize(220);
    m_table->horizontalHeader()->setMinimumSectionSize(45);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    m_add = new QPushButton(QIcon(QStringLiteral(":/icons/favorites.png")), tr("Add new bookmark ..."), this);
    m_add->setObjectName(QStringLiteral("addNewPushButton"));
    m_remove = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove"), this);
    m_remove->setObjectName(QStringLiteral("removePushButton"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(box);
    layout->addLayout(buttons);

    connect(m_table, &QTableWidget::cellChanged, this, &QBrowserFavoritesDialog::updateMapForItem);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &QBrowserFavoritesDialog::updateRemoveButtonStatus);
    connect(m_table, &QTableWidget::currentCellChanged, this, &QBrowserFavoritesDialog::updateRemoveButtonStatus);
    connect(m_add, &QPushButton::clicked, this, &QBrowserFavoritesDialog::addNewFavorite);
    connect(m_remove, &QPushButton::clicked, this, &QBrowserFavoritesDialog::removeSelectedItems);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fill();
}

void QBrowserFavoritesDialog::fill()
{
    m_filling = true;
    m_table->clearContents();
    m_table->setRowCount(0);
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    for (auto it = m_favorites.cbegin(); it != m_favorites.cend(); ++it) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto* name = new QTableWidgetItem(it.key());
        name->setFlags(flags);
        auto* address = new QTableWidgetItem(it.value().toString());
        address->setFlags(flags);
        QFont italic = address->font();
        italic.setItalic(true);
        address->setFont(italic);
        m_table->setItem(row, 0, name);
        m_table->setItem(row, 1, address);
    }
    m_table->setCurrentItem(nullptr);
    m_filling = false;
    m_remove->setEnabled(false);
}

void QBrowserFavoritesDialog::updateRemoveButtonStatus() { m_remove->setEnabled(m_table->currentItem() != nullptr); }

void QBrowserFavoritesDialog::addNewFavorite()
{
    const QString title = tr("Bookmark manager");
    // A prompt ended by the closing, or under which the dialog went, is answered by no box.
    QPointer<QBrowserFavoritesDialog> self(this);
    const QString name = QModalPrompts::getText(this, title, tr("Enter bookmark name: "));
    if (!self || QModalLoops::ending())
        return;
    if (name.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, title, tr("This field should not be empty !"));
        return;
    }
    if (m_favorites.contains(name)) {
        QHuxUtils::showMessage(
            QMessageBox::Critical, this, title, tr("A bookmark with this name already exists !"));
        return;
    }
    const QString address = QModalPrompts::getText(this, title, tr("Enter URL: "));
    if (!self || QModalLoops::ending())
        return;
    if (address.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, title, tr("This field should not be empty !"));
        return;
    }
    m_favorites.insert(name, address);
    fill();
    m_changed = true;
}

void QBrowserFavoritesDialog::removeSelectedItems()
{
    QMessageBox question(QMessageBox::Question, tr("Bookmark manager"),
        tr("Are you sure you want to remove this bookmark?"), QMessageBox::Ok | QMessageBox::Cancel);
    question.setWindowFlags(question.windowFlags() | Qt::WindowStaysOnTopHint);
    QHuxUtils::placeOnScreenOf(&question, this);
    if (QModalLoops::execDialog(&question) != QMessageBox::Ok)
        return;
    const int row = m_table->currentRow();
    QTableWidgetItem* name = row >= 0 ? m_table->item(row, 0) : nullptr;
    if (!name)
        return;
    m_favorites.remove(name->text());
    fill();
    m_changed = true;
}

void QBrowserFavoritesDialog::updateMapForItem(int row, int)
{
    if (m_filling)
        return;
    QTableWidgetItem* nameItem = m_table->item(row, 0);
    QTableWidgetItem* addressItem = m_table->item(row, 1);
    const QString name = nameItem ? nameItem->text() : QString();
    const QString address = addressItem ? addressItem->text() : QString();
    if (name.isEmpty() || address.isEmpty()) {
        // The edit is undone; the table is rebuilt once the edit has finished with its item.
        QMetaObject::invokeMethod(this, [this] { fill(); }, Qt::QueuedConnection);
        return;
    }
    m_favorites.insert(name, address);
    // An edit counts as a change of its own.
    m_changed = true;
}

#include "views/mainview/qmainviewtabdialog.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtXml/QDomDocument>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTreeWidget>

namespace {

// Registered views with this flag can be main-window tabs.
constexpr unsigned MainTabFlag = 4;

} // namespace

QMainViewTabDialog::QMainViewTabDialog(const QStringList& currentTabs, HuxInterface* app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_views(currentTabs)
{
    setObjectName(QStringLiteral("QMainViewTabDialog"));
    resize(365, 584);
    setWindowTitle(tr("Select visible tabs"));
    setWindowFlags(windowFlags() | Qt::Tool);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(10);
    grid->setContentsMargins(5, 5, 5, 5);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("label_2"));
    picture->setPixmap(QPixmap(QStringLiteral(":/icons/tab.png")));
    grid->addWidget(picture, 0, 1, 1, 2);
    auto* label = new QLabel(tr("Select visible tabs :"), this);
    label->setObjectName(QStringLiteral("label"));
    QFont big = label->font();
    big.setPointSize(14);
    big.setBold(false);
    label->setFont(big);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grid->addWidget(label, 0, 3);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("mainTabTreeWidget"));
    m_tree->setAlternatingRowColors(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setIndentation(20);
    m_tree->setRootIsDecorated(false);
    m_tree->setAnimated(true);
    m_tree->setWordWrap(true);
    m_tree->setHeaderHidden(true);
    grid->addWidget(m_tree, 1, 0, 1, 5);

    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1, 1, 3);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    const QIcon ok(QStringLiteral(":/icons/ok.png"));
    if (ok.availableSizes().isEmpty())
        m_close->setText(tr("OK")); // without its picture the button would be blank
    else
        m_close->setIcon(ok);
    grid->addWidget(m_close, 2, 4);
    connect(m_close, &QPushButton::clicked, this, &QMainViewTabDialog::closeDialog);

    fill();
}

void QMainViewTabDialog::fill()
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (!views)
        return;
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    views->listViews(root, QString(), MainTabFlag);
    IconManagerInterface* icons = m_app->icons();
    QFont bold = m_tree->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    for (QDomElement category = root.firstChildElement(); !category.isNull();
         category = category.nextSiblingElement()) {
        for (QDomElement view = category.firstChildElement(); !view.isNull(); view = view.nextSiblingElement()) {
            const QString name = view.attribute(QStringLiteral("object"));
            auto* top = new QTreeWidgetItem(m_tree);
            top->setText(0, view.attribute(QStringLiteral("text")));
            top->setData(0, Qt::UserRole, name);
            if (icons)
                top->setIcon(0, icons->icon(view.attribute(QStringLiteral("icon"))));
            top->setFont(0, bold);
            top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            top->setCheckState(0, m_views.contains(name, Qt::CaseSensitive) ? Qt::Checked : Qt::Unchecked);
            auto* description = new QTreeWidgetItem(top);
            description->setText(0, view.attribute(QStringLiteral("description")));
            description->setFont(0, m_tree->font());
            description->setSizeHint(0, QSize(0, 40));
            description->setFlags(Qt::ItemIsEnabled);
        }
    }
    m_tree->expandAll();
}

void QMainViewTabDialog::closeDialog()
{
    m_views.clear();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            m_views << item->data(0, Qt::UserRole).toString();
    }
    accept();
}

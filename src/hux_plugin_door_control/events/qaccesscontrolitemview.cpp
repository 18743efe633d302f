#include "qaccesscontrolitemview.h"

#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectproxy.h"
#include "ifapp.h"
#include "files/qimagesmanager.h"
#include "qassert.h"
#include "qdooreventrows.h"
#include "texts/qstatetexts.h"
#include "texts/qtimestamp.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace QDoorEventRows;

namespace {

QLabel* plainLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Names, cards and states come from the peer: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// The picture of the bytes, null when they hold none or one too large to decode.
QImage picture(const QByteArray& bytes, int maxSide)
{
    return QImagesManager::decodeBounded(bytes, QSize(maxSide, maxSide));
}

} // namespace

QAccessControlItemView::QAccessControlItemView(HuxInterface* app, IfDeviceInfo* device, IfObjectProxy* proxy,
    const QDoorEvent& event, const QPersonData& person, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_proxy(proxy)
    , m_device(device)
    , m_person(person)
    , m_context(context)
    , m_time(QDateTime::fromMSecsSinceEpoch(event.time))
{
    if (m_proxy)
        m_proxy->addRef();
    if (m_device)
        m_device->addRef();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QAccessControlItemView"));
    resize(437, 400);
    setWindowTitle(tr("Person"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(10, 5, 10, 5);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(1);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setObjectName(QStringLiteral("verticalLayout_3"));
    inner->setSpacing(5);
    inner->setContentsMargins(4, 4, 4, 4);
    m_stateLabel = plainLabel("stateLabel", tr("state"), frame);
    QFont bold = m_stateLabel->font();
    bold.setBold(true);
    bold.setWeight(75);
    m_stateLabel->setFont(bold);
    inner->addWidget(m_stateLabel);
    m_timeLabel = plainLabel("timeLabel", tr("Time"), frame);
    inner->addWidget(m_timeLabel);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(5);
    m_imageLabel = plainLabel("imageLabel", QString(), frame);
    row->addWidget(m_imageLabel);
    auto* column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(3);
    m_idLabel = plainLabel("idLabel", tr("ID:"), frame);
    m_nameLabel = plainLabel("nameLabel", tr("Name"), frame);
    m_button = new QToolButton(frame);
    m_button->setObjectName(QStringLiteral("toolButton"));
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setIcon(QIcon(QStringLiteral(":/icons/find.png")));
    m_button->setCheckable(true);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setText(tr("Last events"));
    column->addWidget(m_idLabel);
    column->addWidget(m_nameLabel);
    column->addWidget(m_button);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(column);
    row->setStretch(1, 1);
    inner->addLayout(row);
    m_tree = new QTreeWidget(frame);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    QFont small = m_tree->font();
    small.setPointSize(8);
    m_tree->setFont(small);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(0);
    m_tree->setHeaderLabels({ tr("Time"), tr("Door"), tr("State") });
    m_tree->header()->hide();
    inner->addWidget(m_tree);
    inner->setStretch(3, 1);
    m_tree->hide();
    connect(m_button, &QToolButton::clicked, this, &QAccessControlItemView::showLastEvents);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QAccessControlItemView::onItemDoubleClicked);

    m_timeLabel->setText(QTimestamp::toShortDateTimeString(m_time.toMSecsSinceEpoch()));
    m_nameLabel->setText(QStringLiteral("%1 %2").arg(m_person.firstName, m_person.lastName));
    m_idLabel->setText(tr("ID: %1").arg(m_person.cardId));
    const QImage image = picture(m_person.image, MaxPictureSide);
    if (image.isNull()) {
        m_imageLabel->hide();
    } else {
        m_imageLabel->setPixmap(
            QPixmap::fromImage(image.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation)));
        m_imageLabel->show();
    }
    m_stateLabel->setText(event.doorName + QStringLiteral(": ") + event.stateString);
}

QAccessControlItemView::~QAccessControlItemView()
{
    if (m_proxy)
        m_proxy->release();
    if (m_device)
        m_device->release();
}

void QAccessControlItemView::showLastEvents(bool checked)
{
    if (checked && m_proxy) {
        QDoorEventQueryReq request;
        request.time2 = now();
        request.time1 = request.time2 - 43200000;
        request.limit = 10;
        request.desc = true;
        request.userId = m_person.dbId;
        if (m_person.dbId == 0)
            request.cardNo = m_person.cardId;
        request.type = 2;
        QList<QDoorEvent> events;
        if (runQuery(m_app, m_proxy, request, this, QStringLiteral("DEFAULT_MESSAGE"), &events)) {
            m_tree->clear();
            for (const QDoorEvent& event : events) {
                auto* item = new QTreeWidgetItem(m_tree);
                item->setText(0, QTimestamp::toShortDateTimeString(event.time));
                item->setData(0, Qt::UserRole, event.time);
                item->setData(0, SecondRole, event.deivceTime);
                Q_ASSERTL(event.doorNumber >= 0);
                QString door = event.doorName;
                if (door.isEmpty() && event.doorNumber >= 0 && m_device && m_app && m_app->core()
                    && m_app->core()->devices())
                    door = m_app->core()->devices()->channelName(
                        m_device->channelObject(QStringLiteral("door"), event.doorNumber, -1));
                item->setText(1, door);
                if (!event.doorName.isEmpty() || event.doorNumber >= 0)
                    item->setData(1, Qt::UserRole, event.doorNumber);
                item->setText(2, event.stateString.isEmpty() ? doorStateText(event.state) : event.stateString);
                item->setToolTip(2, plainToolTip(event.data));
                item->setData(2, Qt::UserRole, event.state);
            }
            for (int c = 0; c < m_tree->columnCount(); ++c)
                m_tree->resizeColumnToContents(c);
        }
    }
    m_tree->setVisible(checked);
}

void QAccessControlItemView::onItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    if (ArchivePlayerInterface* player = m_context.archivePlayer(m_app))
        player->seek(item->data(0, Qt::UserRole).toLongLong());
    const QVariant number = item->data(1, Qt::UserRole);
    if (!number.isValid() || number.toInt() < 0 || !m_device)
        return;
    const QString target = doorTarget(m_app, m_device->channelObject(QStringLiteral("door"), number.toInt(), -1));
    if (target.isEmpty())
        return;
    const QString next = nextWindow(m_app, m_context.window());
    if (!next.isEmpty())
        showInArchiveTab(m_app, next, target);
}

#include "layouts/qgridtypes.h"

#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "layouts/qgriddata.h"

#include <QtCore/QFile>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

QGridTypes::~QGridTypes()
{
    qDeleteAll(m_gridData);
}

void QGridTypes::loadGridTypes(const QString& programFolder, IconManagerInterface* icons)
{
    if (m_loaded)
        return;
    const QByteArray own = readFile(programFolder + QStringLiteral("/layouts.xml"));
    if (own.isEmpty() || !loadFrom(own, icons))
        loadFrom(readFile(QStringLiteral(":/data/default_layouts.xml")), icons);
    m_loaded = true;
}

bool QGridTypes::loadFrom(const QByteArray& text, IconManagerInterface* icons)
{
    QDomDocument source;
    if (text.isEmpty() || !source.setContent(text))
        return false;
    m_loaded = true;
    qDeleteAll(m_gridData);
    m_gridData.clear();
    m_document = QDomDocument();
    m_root = m_document.createElement(QStringLiteral("item"));
    m_document.appendChild(m_root);

    const QDomElement layouts = source.firstChildElement(QStringLiteral("layouts"));
    for (QDomElement group = layouts.firstChildElement(QStringLiteral("group")); !group.isNull();
         group = group.nextSiblingElement(QStringLiteral("group"))) {
        QDomElement groupItem = m_document.createElement(QStringLiteral("item"));
        groupItem.setAttribute(QStringLiteral("text"), group.attribute(QStringLiteral("text")));
        groupItem.setAttribute(QStringLiteral("icon"), group.attribute(QStringLiteral("icon")));
        m_root.appendChild(groupItem);
        for (QDomElement layout = group.firstChildElement(QStringLiteral("layout")); !layout.isNull();
             layout = layout.nextSiblingElement(QStringLiteral("layout"))) {
            const QString gridId = layout.attribute(QStringLiteral("id"));
            // The later definition wins.
            if (!Q_ASSERTL(!m_gridData.contains(gridId)))
                delete m_gridData.take(gridId);
            QGridData* grid = new QGridData(layout);
            m_gridData.insert(gridId, grid);
            if (icons)
                icons->addImage(gridId, grid->image());
            QDomElement item = m_document.createElement(QStringLiteral("item"));
            item.setAttribute(QStringLiteral("text"), layout.attribute(QStringLiteral("text")));
            item.setAttribute(QStringLiteral("icon"), layout.attribute(QStringLiteral("icon")));
            item.setAttribute(QStringLiteral("object"), gridId);
            groupItem.appendChild(item);
        }
    }
    addSquareGrids(icons);
    return true;
}

void QGridTypes::addSquareGrids(IconManagerInterface* icons)
{
    // The generated layouts need a single area and the square grids above 8x8 for the All cameras
    // layouts of large installations; they are not offered in the tree, and a grid types file that
    // defines the same id wins.
    const int sides[] = {1, 9, 10, 11, 12};
    for (int side : sides) {
        const QString gridId = QStringLiteral("layout.grid%1x%1c%2").arg(side).arg(side * side);
        const QString id = side == 1 ? QStringLiteral("layout.grid1x1") : gridId;
        if (m_gridData.contains(id))
            continue;
        QDomDocument doc;
        QDomElement layout = doc.createElement(QStringLiteral("layout"));
        layout.setAttribute(QStringLiteral("w"), side);
        layout.setAttribute(QStringLiteral("h"), side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                QDomElement rect = doc.createElement(QStringLiteral("rect"));
                rect.setAttribute(QStringLiteral("x"), x);
                rect.setAttribute(QStringLiteral("y"), y);
                rect.setAttribute(QStringLiteral("w"), 1);
                rect.setAttribute(QStringLiteral("h"), 1);
                layout.appendChild(rect);
            }
        }
        QGridData* grid = new QGridData(layout);
        m_gridData.insert(id, grid);
        if (icons)
            icons->addImage(id, grid->image());
    }
}

GridDataInterface* QGridTypes::gridData(const QString& gridId)
{
    return gridDataObject(gridId);
}

QGridData* QGridTypes::gridDataObject(const QString& gridId)
{
    return m_gridData.value(gridId, nullptr);
}

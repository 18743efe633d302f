#pragma once

#include <QtCore/QBitArray>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

// Item numbers of a type run from 0 to MAX_ITEM_COUNT - 1.
constexpr int MAX_ITEM_COUNT = 4096;

struct QDeviceItem
{
    QString name;
    // Identifiers of the configuration views that edit the item.
    QStringList configViews;
    QSet<QString> properties;

    bool isEmpty() const { return name.isEmpty() && configViews.isEmpty() && properties.isEmpty(); }
};

struct QDeviceItemType
{
    QString title;
    qint8 shortcut = 0;
    QBitArray liveMask;
    // Recordings of every archive index other than 1.
    QBitArray archMask;
    // Recordings of the archive with index 1.
    QBitArray archMask2;
    // Item n is element n; at least as long as the longest mask.
    QVector<QDeviceItem> items;
    // Shown only in configuration trees.
    bool configOnly = false;

    // Grows the items to at least count (never shrinks, never beyond MAX_ITEM_COUNT).
    void growItems(int count)
    {
        count = qMin(count, MAX_ITEM_COUNT);
        if (items.size() < count)
            items.resize(count);
    }
    // Whether bit n is set in any of the three masks.
    bool inAnyMask(int n) const
    {
        const auto inMask
            = [n](const QBitArray& bits) { return n >= 0 && n < bits.size() && bits.testBit(n); };
        return inMask(liveMask) || inMask(archMask) || inMask(archMask2);
    }
};

// A configuration page of a device.
struct QDeviceConfigItem
{
    QString object;
    QString view;
    QString name;
    QString icon;
    QString category;
};

// What a device's schema document describes, without the device's identity and children.
struct QDeviceDescription
{
    QString name;
    QString icon = QStringLiteral("item");
    QString version;
    qint32 internalVersion = 0;
    QHash<QString, QString> infos;
    QMap<QString, QDeviceItemType> types;
    // Key: object + "." + view.
    QMap<QString, QDeviceConfigItem> configItems;
    QMap<QString, QString> rights;
};

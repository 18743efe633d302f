#pragma once

#include "interfaces/actionfactoryinterface.h"

#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <functional>

class QHux;

// Makes the action of one class from the root, the argument its factory takes from the action
// name, the parameters and the parent.
using QActionMaker = std::function<QAction*(QHux* root, const QString& argument, const QContextData& parameters,
    QObject* parent)>;
// The key action's own order: root, parameters, parent, key name, Qt key code, key text.
using QKeyActionMaker = std::function<QAction*(QHux* root, const QContextData& parameters, QObject* parent,
    const QString& keyName, int keyCode, const QString& keyText)>;

// How a row's factory lists its items and what it hands its action class.
enum class QActionFactoryKind {
    Generic, // the whole name; the device items of its type when it has one
    NameList, // the last "."-section; one item per suffix
    Preset, // everything after the first "."; recall and save items per preset number
    InputContext, // the whole name; the contexts 1 to 3
    WindowCurrent, // the whole name; "current.<window>" per open window
    WindowShow, // the whole name; one item per open window
    QuickAccess, // the whole name; the quick-access manager's items
    AudioGroup, // the whole name; the "Audio channels" folder
    LayoutGroup, // the whole name; the grid layout manager's tree
    GridType, // the grid id after the first "."; one item per offered grid type
    Key, // the key table
    External, // a factory of another part of the GUI
};

// One row of the built-in actions. A row without a maker (its action class does not exist yet) is
// not registered.
struct QBuiltInActionRow
{
    const char* name;
    const char* category;
    const char* text;
    const char* icon;
    const char* factoryClass;
    int flags;
    const char* deviceType;
    QActionFactoryKind kind;
    QActionMaker maker;
    QKeyActionMaker keyMaker;
};

namespace QBuiltInActions {

// The thirteen categories (name, untranslated text), in order.
QVector<QPair<const char*, const char*>> categories();
// The 48 rows in registration order.
QVector<QBuiltInActionRow> table();

// The categories, then every row with a maker ("emap" only with the option "hux.emap").
void registerActions(QHux* root, const QVector<QBuiltInActionRow>& rows);
void registerActions(QHux* root);
// The main menu: the actions that can be made, with a separator of its own at each place;
// "showFullScreen" and "alwaysOnTop" not in system shell mode.
void registerMenuActions(QHux* root);

QStringList rowsWithoutMaker(const QVector<QBuiltInActionRow>& rows);

// The factory of one row (tests make them directly).
ActionFactoryInterface* makeFactory(QHux* root, const QBuiltInActionRow& row);

// The virtual keyboard's keys: name to (Qt key code, text).
QMap<QString, QPair<int, QString>> keyTable();

} // namespace QBuiltInActions

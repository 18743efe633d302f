#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

// The context of the place where an item is shown, handed to view and action factories: named
// values such as "archmode", "archnum", "window", "winnum" and "oneCamera". Copied by value.
using QContextData = QHash<QString, QVariant>;

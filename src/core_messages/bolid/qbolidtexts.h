#pragma once

#include "qbolidmessages.h"

#include <QtCore/QList>
#include <QtCore/QString>

// The translated name of the server choice that stands for all servers.
QString bolidAllServersName();

// The servers a Bolid scheduler event offers when it works through the central server: with more than
// one server the list starts with the all-servers entry (empty id); one server or none stay as given.
QList<QBolidDvrItem> bolidServerChoices(const QList<QBolidDvrItem>& servers);

#pragma once

#include <QtCore/QString>

struct QDoorEvent;

// The state shown for an access event: the access-control service's own text when it sent one,
// otherwise the translated text of the event's state code (empty for a code without a text).
QString doorEventStateText(const QDoorEvent& event);

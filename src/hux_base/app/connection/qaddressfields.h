#pragma once

#include <QtCore/QString>

class QLineEdit;
class QSpinBox;

// The rule every form that takes a server's address and port applies on its OK (the recorder dialog,
// the DVR wizard and Edit DVR, the profile editor, the other forms' port fields), so that what the
// form keeps can be connected to.
namespace QAddressFields {

// Why the address cannot be connected to, as a warning's text, or empty when it can: no address
// (blanks only too), a scheme ("http://"), a colon that is neither "host:port" (port 1 to 65535) nor
// part of an IPv6 address ("[v6]:port" too).
QString refusal(const QString& address);

// An address typed as "host:port" (or "[v6]:port") keeps the host and the port goes to its own field;
// then the refusal of what the address field holds, then of the port field's value (takePort of
// widgets/qformwidgets.h, the rule of every port field). On a
// refusal the refused field has the focus with its text selected, so that the next typing replaces it.
// maxPort is 65534 for a server whose next port is used too.
QString take(QLineEdit* address, QSpinBox* port, int maxPort = 65535);

} // namespace QAddressFields

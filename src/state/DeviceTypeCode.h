#pragma once
#include <QString>

namespace drovel {

// The device-type text the requests send as "device_type": "3" until the server selection screen
// replaces it, for the rest of the process. Any thread.
QString deviceTypeCode();
void setDeviceTypeCode(const QString &code);

} // namespace drovel

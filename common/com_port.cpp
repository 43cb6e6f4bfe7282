/*
 * Resolves COMn to a device path, with an environment override first off Windows.
 */
#include "common/com_port.h"

#include <QByteArray>

namespace common {

QString comPortPath(int n)
{
    const QString name = QStringLiteral("COM%1").arg(n);
#ifdef Q_OS_WIN
    return name;
#else
    const QByteArray mapped = qgetenv(name.toLatin1().constData());
    if (!mapped.isEmpty())
        return QString::fromLocal8Bit(mapped);
    // COM1 maps to /dev/ttyS0, COM2 to /dev/ttyS1.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

} // namespace common

/*
 * Settles the environment variable from which LoadMediaModuleAhead names the plug-in.
 */
#include "platform/video/mediabackend.h"

#include <QtGlobal>

QByteArray UseDefaultMediaBackend()
{
    if (qEnvironmentVariableIsEmpty(kMediaBackendVariable))
        qputenv(kMediaBackendVariable, QByteArrayLiteral("ffmpeg"));
    // Read back, so a user's own value is returned.
    return qgetenv(kMediaBackendVariable);
}

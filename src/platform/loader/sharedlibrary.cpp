#include "platform/loader/sharedlibrary.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

void* OpenSharedLibrary(const char* soname, QString* error)
{
    // Never closed: the tables that point into it live as long as the process.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* why = dlerror();
        *error = QStringLiteral("cannot load %1: %2")
                     .arg(QLatin1String(soname), QString::fromLocal8Bit(why ? why : "unknown reason"));
    }
    return handle;
}

void* SharedLibraryFunction(void* handle, const char* soname, const char* name, QString* error)
{
    void* address = handle ? dlsym(handle, name) : nullptr;
    if (!address && error)
        *error = QStringLiteral("%1 lacks the function %2").arg(QLatin1String(soname), QLatin1String(name));
    return address;
}

void* OpenModule(const char* fileName, QString* error)
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QString besideError;
    if (!exe.isEmpty()) {
        const QString beside = QFileInfo(exe).absolutePath() + u'/' + QLatin1String(fileName);
        if (QFileInfo::exists(beside))
            if (void* handle = OpenSharedLibrary(QFile::encodeName(beside).constData(), &besideError))
                return handle;
    }
    void* handle = OpenSharedLibrary(fileName, error);
    if (!handle && error && !besideError.isEmpty())
        *error = besideError + QStringLiteral("; ") + *error;
    return handle;
}

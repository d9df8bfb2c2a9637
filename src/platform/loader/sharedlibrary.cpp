/*
 * Opens shared libraries at run time and fills tables of function pointers from them. Load and
 * LoadAhead both go through fill, which opens the listed files and writes the address of each
 * listed function into the caller's table. The state then moves from kUntried to kLoaded or, in
 * Load alone, to kFailed. The table is written under the loader's mutex and published by a release
 * store of the state. A process-wide registry with its own mutex holds the file replacements and
 * the live loaders.
 */
#include "platform/loader/sharedlibrary.h"

#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>

namespace {

// The test seam's replacements and every table, for ForgetLazyLibrariesForTest.
// Never destroyed: tables are function statics that may outlive any other.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::string> replacements;
    // Not owned: a loader adds itself when constructed and removes itself when destroyed.
    std::vector<LazyTableLoader*> loaders;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

// The file to open for a file name: itself unless a test replaced it.
std::string FileToOpen(const char* file)
{
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.replacements.find(file);
    return it == r.replacements.end() ? std::string(file) : it->second;
}

// The user learns of the missing library at the feature that needed it, on
// the user-interface thread and after whatever that thread is doing now (a
// picture may be decoded on a worker or during a paint).
void TellUser(const QString& file, const char* without)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !without)
        return;
    // Built here and captured by value, since the queued call runs after this function has
    // returned.
    const QString text = LazyLibraryMessage(file, QString::fromUtf8(without));
    QMetaObject::invokeMethod(
        app, [text] { (void)ShowMessage(text, QString(), MB_OK | MB_ICONEXCLAMATION); },
        Qt::QueuedConnection);
}

} // namespace

void* OpenSharedLibrary(const char* soname, QString* error)
{
    // Never closed: the tables that point into it live as long as the process.
    const std::string file = FileToOpen(soname);
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
    // A replaced name skips the search beside the executable, or a module there would win over the
    // replacement. The original name is passed on because OpenSharedLibrary does the lookup
    // itself.
    const std::string file = FileToOpen(fileName);
    if (file != fileName)
        return OpenSharedLibrary(fileName, error);
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QString besideError;
    if (!exe.isEmpty()) {
        const QString beside = QFileInfo(exe).absolutePath() + u'/' + QLatin1String(fileName);
        if (QFileInfo::exists(beside))
            if (void* handle = OpenSharedLibrary(QFile::encodeName(beside).constData(), &besideError))
                return handle;
    }
    // Reached when no file lies beside the executable or that one did not load. If this fails too,
    // the error joins both reasons, the one from beside first.
    void* handle = OpenSharedLibrary(fileName, error);
    if (!handle && error && !besideError.isEmpty())
        *error = besideError + QStringLiteral("; ") + *error;
    return handle;
}

QString LazyLibraryMessage(const QString& file, const QString& without)
{
    return QStringLiteral("「%1」を読み込めないため、%2。").arg(file, without);
}

LazyTableLoader::LazyTableLoader(LazyLibrarySpec spec, void* table, std::size_t tableSize)
    : m_spec(std::move(spec))
    , m_table(table)
    , m_tableSize(tableSize)
{
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.loaders.push_back(this);
}

LazyTableLoader::~LazyTableLoader()
{
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    std::erase(r.loaders, this);
}

// On failure *file names the library concerned, for the message to the user, and the table may be
// partly filled, so both callers zero it.
bool LazyTableLoader::fill(QString* error, QString* file) const
{
    std::vector<void*> handles(m_spec.files.size(), nullptr);
    for (size_t i = 0; i < m_spec.files.size(); ++i) {
        *file = QString::fromUtf8(m_spec.files[i]);
        handles[i] = m_spec.ownModules ? OpenModule(m_spec.files[i], error)
                                       : OpenSharedLibrary(m_spec.files[i], error);
        if (!handles[i])
            return false;
    }
    for (const LazyFunction& f : m_spec.functions) {
        if (f.library < 0 || size_t(f.library) >= handles.size())
            return false;
        *file = QString::fromUtf8(m_spec.files[size_t(f.library)]);
        void* address = SharedLibraryFunction(
            handles[size_t(f.library)], m_spec.files[size_t(f.library)], f.name, error);
        if (!address)
            return false;
        // The offset counts bytes: in a table of 8-byte pointers, 16 is the third entry. Copying
        // the bytes avoids a cast from object to function pointer.
        std::memcpy(static_cast<char*>(m_table) + f.offset, &address, sizeof address);
    }
    // The check runs last because it is given the complete table; its refusal counts as a failed
    // load.
    return !m_spec.check || m_spec.check(m_table, error);
}

bool LazyTableLoader::Load(QString* error) const
{
    int state = m_state.load(std::memory_order_acquire);
    if (state == kUntried) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Another thread may have finished the load while this one waited for the mutex, which
        // already gives the ordering needed here.
        state = m_state.load(std::memory_order_relaxed);
        if (state == kUntried) {
            QString why, file;
            const bool ok = fill(&why, &file);
            if (!ok) {
                std::memset(m_table, 0, m_tableSize);
                m_error = why;
                qWarning("%s: %s", m_spec.name, qPrintable(why));
                TellUser(file, m_spec.without);
            }
            state = ok ? kLoaded : kFailed;
            // Stored after the table and m_error are written, so a thread that reads kLoaded
            // without the lock sees the whole table.
            m_state.store(state, std::memory_order_release);
        }
    }
    // Error() takes m_mutex, which is not recursive, so it is called only after the lock above has
    // ended.
    if (state != kLoaded && error)
        *error = Error();
    return state == kLoaded;
}

// Unlike Load, a failure here is neither logged nor shown, and its reason is discarded.
bool LazyTableLoader::LoadAhead() const
{
    if (m_state.load(std::memory_order_acquire) != kUntried)
        return IsLoaded();
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state.load(std::memory_order_relaxed) != kUntried)
        return IsLoaded();
    QString why, file;
    if (!fill(&why, &file)) {
        std::memset(m_table, 0, m_tableSize);
        return false; // still untried: the first use loads and reports
    }
    m_state.store(kLoaded, std::memory_order_release);
    return true;
}

QString LazyTableLoader::Error() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

// The libraries stay open; only the table and the outcome are reset, so code still calling through
// the table would meet null pointers.
void LazyTableLoader::Forget()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::memset(m_table, 0, m_tableSize);
    m_error.clear();
    m_state.store(kUntried, std::memory_order_release);
}

// A null or empty replacement restores the real file. A table already loaded keeps its functions
// until it is forgotten.
void ReplaceLazyLibraryFileForTest(const char* file, const char* replacement)
{
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (replacement && *replacement)
        r.replacements[file] = replacement;
    else
        r.replacements.erase(file);
}

void ForgetLazyLibrariesForTest()
{
    Registry& r = TheRegistry();
    // Copied so that the registry's mutex is free before a loader's is taken: Load takes them in
    // the opposite order, through fill and FileToOpen, and holding both here could deadlock.
    std::vector<LazyTableLoader*> loaders;
    {
        const std::lock_guard<std::mutex> lock(r.mutex);
        loaders = r.loaders;
    }
    for (LazyTableLoader* loader : loaders)
        loader->Forget();
}

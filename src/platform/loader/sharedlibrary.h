#pragma once
// Shared libraries loaded on first use instead of at the program's start: the
// libraries of video, scanning, archives, TIFF, Exif, encryption and the rest,
// with all they pull in, cost every session start-up time, while few sessions
// use them. A layer that uses one declares a table of the functions it calls,
// typed by the library's own declarations, and the library files they come
// from; the table is filled when the feature is first used. A library that is
// missing is reported once, on the error output and to the user in a box that
// says what cannot be done without it; the feature then fails as for a file it
// cannot read, and the program goes on.
//
// A table is declared with an X-macro list of (library, function) pairs, the
// library being an index into the table's list of files:
//
//   #define MY_FUNCTIONS(X) X(mylib, my_open) X(mylib, my_close)
//   struct MyLibs { MY_FUNCTIONS(ORRINDA_LAZY_MEMBER) };
//   enum { mylib };
//   #define MY_ENTRY(library, name) ORRINDA_LAZY_FUNCTION(MyLibs, library, name)
//   static const LazyLibrary<MyLibs> library({"My", {"libmy.so.1"},
//       {MY_FUNCTIONS(MY_ENTRY)}, "…できません"});
//
// Libraries with C++ interfaces sit in modules of our own (LazyModule below).
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

// Opens a library by its file name for the life of the process; null when it
// cannot be opened, with the reason in *error.
void* OpenSharedLibrary(const char* soname, QString* error);

// A function of an opened library; null when it has none, with the reason in
// *error.
void* SharedLibraryFunction(void* handle, const char* soname, const char* name, QString* error);

// Fills one entry of a table; false (and *error) when the function is missing.
template <typename Function>
bool ResolveFunction(void* handle, const char* soname, const char* name, Function* slot, QString* error)
{
    void* address = SharedLibraryFunction(handle, soname, name, error);
    *slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}

// Opens one of the program's own modules (a small shared library of ours that
// links a large library with a C++ interface) by its file name: from the
// program's folder first, where it is installed beside the program, then by
// the search path the program was linked with (the build tree's, for the tests
// and benchmarks that live elsewhere). Null when neither has it, with the
// reasons in *error.
void* OpenModule(const char* fileName, QString* error);

// One function of a table: the index of its library in the table's list of
// files, its name, and where its pointer lives in the table.
struct LazyFunction {
    int library = 0;
    const char* name = nullptr;
    std::size_t offset = 0;
};

// The member of a table for a function, typed by the library's declaration.
#define ORRINDA_LAZY_MEMBER(library, name) decltype(&::name) name = nullptr;
// The entry of a table's function list.
#define ORRINDA_LAZY_FUNCTION(Table, library, name) LazyFunction{int(library), #name, offsetof(Table, name)},

// What a table needs: what to call it in the log, its files (each opened after
// those before it, so that a library's own needs come first), its functions,
// and what the user cannot do without it (Japanese, a clause without the full
// stop: "動画を読み込むことも変換することもできません").
struct LazyLibrarySpec {
    const char* name = nullptr;
    std::vector<const char*> files;
    std::vector<LazyFunction> functions;
    const char* without = nullptr;
    // The files are modules of ours, found beside the program (OpenModule).
    bool ownModules = false;
    // Run once the functions are found; false, with the reason in *error, makes
    // the load fail all the same (a module of another version).
    std::function<bool(void* table, QString* error)> check{};
};

// The text of the box that tells the user a library is missing.
QString LazyLibraryMessage(const QString& file, const QString& without);

// Fills a table of a spec on first use, once per process (until a test asks
// for it to be forgotten). Safe to use from several threads.
class LazyTableLoader
{
public:
    LazyTableLoader(LazyLibrarySpec spec, void* table, std::size_t tableSize);
    ~LazyTableLoader();
    LazyTableLoader(const LazyTableLoader&) = delete;
    LazyTableLoader& operator=(const LazyTableLoader&) = delete;

    // Loads on the first call; later calls return the first outcome. false,
    // with the reason in *error, when a file or a function is missing.
    bool Load(QString* error) const;
    // Loads ahead of the first use, on any thread: true when loaded. Quiet: a
    // load that fails tells no one and is tried again, and reported, by the
    // first real use.
    bool LoadAhead() const;
    bool IsLoaded() const { return m_state.load(std::memory_order_acquire) == kLoaded; }
    const char* Name() const { return m_spec.name; }
    // Whether a load was tried and failed; for Functions()' check.
    bool Failed() const { return m_state.load(std::memory_order_acquire) == kFailed; }
    QString Error() const;
    // Back to untried, the table emptied: the next use loads again.
    void Forget();

private:
    enum State { kUntried, kLoaded, kFailed };
    bool fill(QString* error, QString* file) const;

    const LazyLibrarySpec m_spec;
    void* const m_table;
    const std::size_t m_tableSize;
    mutable std::mutex m_mutex;
    mutable std::atomic<int> m_state{kUntried};
    mutable QString m_error;
};

// A feature's table of functions.
template <typename Table> class LazyLibrary
{
public:
    explicit LazyLibrary(LazyLibrarySpec spec)
        : m_loader(std::move(spec), &m_table, sizeof(Table))
    {
    }

    // False, with the reason in *error, when the table could not be filled.
    bool Load(QString* error = nullptr) const { return m_loader.Load(error); }
    bool LoadAhead() const { return m_loader.LoadAhead(); }
    bool IsLoaded() const { return m_loader.IsLoaded(); }

    // The filled table; a caller that did not check Load first is a fault.
    const Table& Functions() const
    {
        if (!m_loader.Load(nullptr))
            qFatal(
                "%s used although it could not be loaded: %s", m_loader.Name(), qPrintable(m_loader.Error()));
        return m_table;
    }

private:
    Table m_table{};
    LazyTableLoader m_loader;
};

// One of our own modules: a file with one entry function that hands out the
// module's interface for the version asked for (null for another version).
template <typename Interface> class LazyModule
{
public:
    LazyModule(
        const char* name, const char* fileName, const char* entryName, int version, const char* without)
        : m_library(LazyLibrarySpec{name, {fileName}, {LazyFunction{0, entryName, offsetof(Table, entry)}},
            without, true, [fileName, version](void* table, QString* error) {
                auto* t = static_cast<Table*>(table);
                t->module = t->entry(version);
                if (!t->module && error)
                    *error = QStringLiteral("%1 is of another version").arg(QLatin1String(fileName));
                return t->module != nullptr;
            }})
    {
    }

    // The module's interface; null, with the reason in *error, when it cannot
    // be loaded.
    Interface* Get(QString* error = nullptr) const
    {
        return m_library.Load(error) ? m_library.Functions().module : nullptr;
    }

private:
    struct Table {
        Interface* (*entry)(int) = nullptr;
        Interface* module = nullptr;
    };
    LazyLibrary<Table> m_library;
};

// The interface a module's entry function hands out for the version asked
// for, opened now (not through a lazy table). Null, with the reason in *error,
// when the module can't be opened, has no such entry or is of another version.
template <typename Interface>
Interface* OpenModuleInterface(const char* fileName, const char* entryName, int version, QString* error)
{
    void* handle = OpenModule(fileName, error);
    Interface* (*entry)(int) = nullptr;
    if (!handle || !ResolveFunction(handle, fileName, entryName, &entry, error))
        return nullptr;
    Interface* module = entry(version);
    if (!module && error)
        *error = QStringLiteral("%1 is of another version").arg(QLatin1String(fileName));
    return module;
}

// For tests: a library or module file opened under another name instead (a
// missing one, to see what the user gets); an empty replacement ends that.
void ReplaceLazyLibraryFileForTest(const char* file, const char* replacement);
// For tests: every table back to untried, so that the next use loads again.
void ForgetLazyLibrariesForTest();

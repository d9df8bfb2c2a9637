#pragma once
// Shared libraries loaded on first use instead of at the program's start: the
// libraries of video, scanning and archives, with all they pull in, cost every
// session start-up time, while few sessions use them. A layer that uses one
// keeps a table of the functions it calls, typed by the library's own
// declarations and filled by these when the feature is first used.
#include <QString>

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

// A feature's table of functions, filled once for the life of the process when
// the feature is first used. A table that cannot be filled is reported once on
// the error output, naming the libraries and what cannot be done without them.
template <typename Table> class LazyLibrary
{
public:
    using Fill = bool (*)(Table* table, QString* error);

    LazyLibrary(const char* name, const char* without, Fill fill)
        : m_name(name)
    {
        m_ok = fill(&m_table, &m_error);
        if (!m_ok)
            qWarning("%s: %s; %s", name, qPrintable(m_error), without);
    }

    // False, with the reason in *error, when the table could not be filled.
    bool Load(QString* error) const
    {
        if (!m_ok && error)
            *error = m_error;
        return m_ok;
    }

    // The filled table; a caller that did not check Load first is a fault.
    const Table& Functions() const
    {
        if (!m_ok)
            qFatal("%s used although it could not be loaded: %s", m_name, qPrintable(m_error));
        return m_table;
    }

private:
    const char* m_name;
    Table m_table{};
    bool m_ok = false;
    QString m_error;
};

// Opens one of the program's own modules (a small shared library of ours that
// links a large library with a C++ interface) by its file name: from the
// program's folder first, where it is installed beside the program, then by
// the search path the program was linked with (the build tree's, for the tests
// and benchmarks that live elsewhere). Null when neither has it, with the
// reasons in *error.
void* OpenModule(const char* fileName, QString* error);

// The interface a module's entry function hands out for the version asked
// for. Null, with the reason in *error, when the module can't be opened, has
// no such entry or is of another version.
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

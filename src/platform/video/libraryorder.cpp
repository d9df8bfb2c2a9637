#include "platform/video/libraryorder.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <unistd.h>

namespace {

// Reads exactly `size` bytes at `offset`; false on a short file or an error.
bool ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset)
{
    auto* p = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = pread(fd, p, size, off_t(offset));
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

// A file of the platform's own kind only (64-bit, this byte order and
// machine): another kind the loader would refuse anyway.
bool IsOwnKind(const Elf64_Ehdr& header)
{
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        && header.e_ident[EI_DATA] == ELFDATA2LSB
#else
        && header.e_ident[EI_DATA] == ELFDATA2MSB
#endif
        && header.e_type == ET_DYN && header.e_phentsize == sizeof(Elf64_Phdr);
}

// The folders the system's own libraries are in: the C library's, and the
// same under /usr or outside it (one may be a link to the other).
std::vector<std::string> LibraryFolders()
{
    std::vector<std::string> folders;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&::getpid), &info) && info.dli_fname) {
        std::string dir = info.dli_fname;
        dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
        if (!dir.empty()) {
            folders.push_back(dir);
            if (dir.rfind("/usr/", 0) == 0)
                folders.push_back(dir.substr(4));
            else
                folders.push_back("/usr" + dir);
        }
    }
    return folders;
}

} // namespace

std::vector<std::string> NeededLibraries(const std::string& path)
{
    std::vector<std::string> needed;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return needed;
    Elf64_Ehdr header{};
    std::vector<Elf64_Phdr> segments;
    if (ReadAt(fd, &header, sizeof header, 0) && IsOwnKind(header) && header.e_phnum > 0
        && header.e_phnum < 256) {
        segments.resize(header.e_phnum);
        if (!ReadAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff))
            segments.clear();
    }
    const Elf64_Phdr* dynamic = nullptr;
    for (const Elf64_Phdr& s : segments)
        if (s.p_type == PT_DYNAMIC)
            dynamic = &s;
    // The dynamic section: the needed names are offsets into its string
    // table, which it gives by address; the loadable segments map that
    // address to the file.
    std::vector<Elf64_Dyn> entries;
    if (dynamic && dynamic->p_filesz >= sizeof(Elf64_Dyn) && dynamic->p_filesz < (1u << 20)) {
        entries.resize(dynamic->p_filesz / sizeof(Elf64_Dyn));
        if (!ReadAt(fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), dynamic->p_offset))
            entries.clear();
    }
    std::uint64_t tableAddress = 0, tableSize = 0;
    std::vector<std::uint64_t> offsets;
    for (const Elf64_Dyn& e : entries) {
        if (e.d_tag == DT_NULL)
            break;
        if (e.d_tag == DT_STRTAB)
            tableAddress = e.d_un.d_ptr;
        else if (e.d_tag == DT_STRSZ)
            tableSize = e.d_un.d_val;
        else if (e.d_tag == DT_NEEDED)
            offsets.push_back(e.d_un.d_val);
    }
    std::string table;
    if (!offsets.empty() && tableSize > 0 && tableSize < (std::uint64_t(16) << 20)) {
        for (const Elf64_Phdr& s : segments) {
            if (s.p_type != PT_LOAD || tableAddress < s.p_vaddr || tableAddress - s.p_vaddr >= s.p_filesz
                || tableSize > s.p_filesz - (tableAddress - s.p_vaddr))
                continue;
            table.resize(tableSize);
            if (!ReadAt(fd, table.data(), table.size(), s.p_offset + (tableAddress - s.p_vaddr)))
                table.clear();
            break;
        }
    }
    close(fd);
    for (const std::uint64_t offset : offsets) {
        if (offset >= table.size())
            continue;
        const std::size_t end = table.find('\0', offset);
        if (end != std::string::npos && end > offset)
            needed.push_back(table.substr(offset, end - offset));
    }
    return needed;
}

std::vector<std::string> LibraryLoadOrder(const std::vector<std::string>& sonames, bool leaveOutLoaded)
{
    const std::vector<std::string> folders = LibraryFolders();
    std::vector<std::string> order;
    std::set<std::string> seen;
    // Depth first, each library after what it needs. A plain name only: a
    // name with a slash is a path the loader takes as it is.
    std::function<void(const std::string&)> visit = [&](const std::string& soname) {
        if (soname.empty() || soname.find('/') != std::string::npos || !seen.insert(soname).second)
            return;
        if (leaveOutLoaded) {
            if (void* loaded = dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
                dlclose(loaded); // only the count this look took
                return;
            }
        }
        for (const std::string& folder : folders) {
            const std::string path = folder + '/' + soname;
            if (access(path.c_str(), R_OK) != 0)
                continue;
            for (const std::string& needed : NeededLibraries(path))
                visit(needed);
            order.push_back(path);
            return;
        }
    };
    for (const std::string& soname : sonames)
        visit(soname);
    return order;
}

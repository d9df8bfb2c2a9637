#pragma once
// What the archive readers and writers share.
#include <QString>
#include <clocale>
#include <locale.h>

// libarchive turns names between its own forms through the thread's character
// type, and in the "C" locale it cannot carry a Japanese name at all (the pax
// writer even fails on one). Our names are UTF-8 on both sides, so every use of
// the library runs with a UTF-8 character type on this thread, whatever the
// process's locale.
class Utf8CtypeScope
{
public:
    Utf8CtypeScope()
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8)
            m_previous = uselocale(utf8);
    }
    ~Utf8CtypeScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    Utf8CtypeScope(const Utf8CtypeScope&) = delete;
    Utf8CtypeScope& operator=(const Utf8CtypeScope&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

// A member's name as the archive holds it: relative, "/" between the parts.
inline QByteArray ArchiveName(const QString& name)
{
    return name.toUtf8();
}

#pragma once

#include <functional>
#include <memory>
#include <utility>

// An object that costs time to make and is often never used in a session (a
// window shown only on request): it is made by the function given the first
// time it is reached, not when its owner is made. Its owner reaches it as
// through a pointer; IsMade() asks without making it.
template <typename T> class MadeOnFirstUse
{
public:
    using Maker = std::function<std::unique_ptr<T>()>;

    MadeOnFirstUse() = default;
    explicit MadeOnFirstUse(Maker make)
        : m_make(std::move(make))
    {
    }
    MadeOnFirstUse(const MadeOnFirstUse&) = delete;
    MadeOnFirstUse& operator=(const MadeOnFirstUse&) = delete;

    void SetMaker(Maker make) { m_make = std::move(make); }
    bool IsMade() const { return m_object != nullptr; }
    // The object, made now if it was not; null only if the maker gives none.
    T* get() const
    {
        if (!m_object && m_make)
            m_object = m_make();
        return m_object.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    // The object if it was made, without making it.
    T* IfMade() const { return m_object.get(); }
    void reset() { m_object.reset(); }

private:
    Maker m_make;
    mutable std::unique_ptr<T> m_object;
};

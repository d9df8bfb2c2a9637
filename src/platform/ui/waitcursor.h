#pragma once
// The wait cursor for the lifetime of the object (a scope, a call), off again on
// every way out. Without a window system it does nothing.

class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

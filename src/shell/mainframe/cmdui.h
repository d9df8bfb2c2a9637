#pragma once
// The enabling request of one command: the frame asks the main view and then its
// own table before a menu opens and while the program is idle, and applies the
// answer to every menu item and bar button that carries the command.
#include <QString>
#include <optional>

class CCmdUI
{
public:
    explicit CCmdUI(int id)
        : m_nID(id)
    {
    }

    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(int check = 1) { m_checked = check != 0; }
    void SetText(const QString& text) { m_text = text; }

    int m_nID;
    bool IsEnabled() const { return m_enabled; }
    std::optional<bool> Checked() const { return m_checked; }
    std::optional<QString> Text() const { return m_text; }

private:
    bool m_enabled = true;
    std::optional<bool> m_checked;
    std::optional<QString> m_text;
};

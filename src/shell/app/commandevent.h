#pragma once
// A menu command posted to a window, to be carried out once the event loop runs
// (the command ids are the program's own numbers, kept as data).
#include <QEvent>

class CCommandEvent : public QEvent
{
public:
    explicit CCommandEvent(int commandId)
        : QEvent(EventType())
        , m_nCommandId(commandId)
    {
    }
    int CommandId() const { return m_nCommandId; }
    static QEvent::Type EventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

private:
    int m_nCommandId;
};

// Queues the command for the window; nothing when there is no window.
void PostCommand(QObject* window, int commandId);

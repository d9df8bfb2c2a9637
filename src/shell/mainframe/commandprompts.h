#pragma once
// The prompts of the commands: the line the status bar shows while the pointer
// rests on a command's menu item or tool-bar button, saying what it does.
#include <QString>

// The command's prompt, or an empty text for a command that has none.
QString CommandPrompt(int id);

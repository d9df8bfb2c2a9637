#pragma once
// The texts of the boxes a recorder took, once the queued ones have been shown.
#include "support/testenv.h"

#include <QCoreApplication>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> ShownTexts(const MessageRecorder& recorder)
{
    QCoreApplication::processEvents();
    std::vector<std::string> texts;
    for (const MessageRequest& m : recorder.messages())
        texts.push_back(m.text.toStdString());
    return texts;
}

} // namespace testsupport

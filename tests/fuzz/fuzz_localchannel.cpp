// Feeds arbitrary frames to the local channel's request reader, as a peer could
// send them: it must never read past the frame, and whatever it accepts must
// encode back to the very same frame.
#include "platform/ipc/localchannel.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ipc::Request> request = ipc::DecodeRequest(frame);
    if (!request)
        return 0;
    if (request->message.isEmpty() || request->message.toUtf8().size() > ipc::kMaxMessageName) {
        std::fprintf(stderr, "fuzz_localchannel: accepted a name out of bounds\n");
        std::abort();
    }
    if (ipc::EncodeRequest(request->message, request->wParam, request->lParam) != frame) {
        std::fprintf(stderr, "fuzz_localchannel: accepted frame does not encode back\n");
        std::abort();
    }
    return 0;
}

#pragma once
// The names of the requests that travel on the running instance's channel, and
// the channel's own name.
#include <QString>

namespace requests {

// The channel on which the running instance's main frame listens.
inline constexpr char kChannelName[] = "TVCOrrindaTag";
// The instance lock's file name, in the user's runtime folder.
inline constexpr char kInstanceLockName[] = "TVCOrrindaInst";

inline constexpr char kScannerPage[] = "SENDCOMTWAINDRVMESSAGE";
inline constexpr char kHotScan[] = "KORVPOSTCOMTWAINHOTSCANMESSAGE";
inline constexpr char kPX2Convert[] = "KORVPX2CONVERTMESSAGE";
inline constexpr char kKEZImport[] = "KORVKEZ70IMPORTMESSAGE";
inline constexpr char kDCFImport[] = "ORRINDCFMESSAGE";
inline constexpr char kURLImport[] = "KORVURLIMPORTMESSAGE";
inline constexpr char kCommandLineImport[] = "KORVCOMMANDLINEIMPORTMESSAGE";
// Our own requests: bring the main window to the front (restoring it when
// minimised), and run one frame command (only the scanner choice is taken).
inline constexpr char kActivate[] = "ORRINDAACTIVATEMESSAGE";
inline constexpr char kCommand[] = "ORRINDACOMMANDMESSAGE";

inline QString Name(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace requests

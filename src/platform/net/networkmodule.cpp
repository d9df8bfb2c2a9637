/*
 * Opens the network module through a lazily filled table, and blocks on a transfer by running a
 * local event loop.
 */
#include "platform/net/networkmodule.h"

#include "platform/loader/sharedlibrary.h"

namespace orrinda::net {

INetworkModule* LoadNetworkModule(QString* error)
{
    static const LazyModule<INetworkModule> module("network module", kNetworkModuleFile, kNetworkModuleEntry,
        kNetworkModuleVersion, "インターネットからファイルを取得することができません");
    return module.Get(error);
}

void WaitForTransfer(IHttpTransfer& transfer, QEventLoop::ProcessEventsFlags flags)
{
    QEventLoop loop;
    // WaitForMoreEvents sleeps between events instead of spinning.
    while (!transfer.IsFinished())
        loop.processEvents(flags | QEventLoop::WaitForMoreEvents);
}

} // namespace orrinda::net

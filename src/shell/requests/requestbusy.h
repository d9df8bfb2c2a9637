#pragma once
// The busy flag of the request queues. While it is set, requests that other
// processes hand over are only queued; the operation that set it serves them
// when it ends, by running the frame's dispatcher, which clears the flag once
// every queue is empty. It starts set: nothing is served before the start-up
// album is chosen.
#include <QtGlobal>

extern quint8 g_bRequestBusy;

/*
 * Defines the flag once, set from the first moment on.
 */
#include "shell/requests/requestbusy.h"

quint8 g_bRequestBusy = 1;

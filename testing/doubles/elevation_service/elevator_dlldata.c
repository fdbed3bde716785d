/* The generated proxy/stub entry points under other names, so that
   elevator_proxy.cc can serve the client proxy class beside them. */
#define ENTRY_PREFIX Prx
/* {7D6A8C4E-2B1F-4E3A-9C5D-1A2B3C4D5E6F}: the channel's proxy/stub class. */
#define PROXY_CLSID_IS                               \
  {                                                  \
    0x7D6A8C4E, 0x2B1F, 0x4E3A, {                    \
      0x9C, 0x5D, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F \
    }                                                \
  }
#include "dlldata.c"

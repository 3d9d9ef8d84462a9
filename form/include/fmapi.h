// fmapi.h - the one export mark of the forms engine. An entry marked FMAPI
// has C linkage and default visibility, so a host finds it by name with
// dlsym; everything else of the library stays hidden.
#ifndef FMAPI_H
#define FMAPI_H

#define FMAPI extern "C" __attribute__((visibility("default")))

#endif

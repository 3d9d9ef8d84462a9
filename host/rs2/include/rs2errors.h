// rs2errors.h - the result codes of the object system. Its own codes carry
// owner byte 0x86. A few answers reach the forms engine, which shows them
// with its own strings: those keep the forms engine's values and each is
// named after the forms-engine code it must equal (fmerrors.h; the forms
// engine checks at compile time that the two agree). A general failure is
// the runtime's SRVERR_FAILED (srv.h).
#pragma once

#include <cstdint>

// The object system's own codes.
enum : uint16_t {
  RS2ERR_EMPTY = 0x860C,     // the object is empty (no picture to clear, copy or save)
  RS2ERR_NOCONVERT = 0x8621, // no conversion between the two types
  RS2ERR_NOEDITOR = 0x863E,  // the object does not offer the action (the runtime's text)
};

// Codes equal to the forms engine's, for answers the forms engine shows.
enum : uint16_t {
  RS2ERR_READ = 0x8418,        // equals FMERR_READ: a native text record does not fit its stream
  RS2ERR_NOTREADABLE = 0x8440, // equals FMERR_NOTREADABLE: a property that cannot be read
  RS2ERR_BADPROPERTY = 0x8441, // equals FMERR_BADPROPERTY: no such property for the object
  RS2ERR_NOACCESS = 0x8443,    // equals FMERR_NOACCESS: a property that cannot be written
  RS2ERR_BADTREE = 0x8480,     // equals FMERR_BADTREE: the stored object tree is unreadable
};

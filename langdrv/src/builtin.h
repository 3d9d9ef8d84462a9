/*
 * builtin.h - the resources the library carries: its drivers (type 1001 by
 * name), the "LDID" map (type 1002) and the string table of driver names
 * (ids 101, 102, ...).  The tables are generated from langdrv/drivers by
 * gen_ld.py at build time.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace kld {

struct BuiltinResource {
    uint16_t type;       /* 1001 driver, 1002 "LDID" */
    const char *name;    /* resource name */
    const uint8_t *data; /* resource bytes */
    uint32_t size;       /* byte count */
};

struct BuiltinString {
    uint16_t id;
    const char *text; /* code page 1252 */
};

extern const BuiltinResource kBuiltinResources[];
extern const size_t kBuiltinResourceCount;
extern const BuiltinString kBuiltinStrings[];
extern const size_t kBuiltinStringCount;

} // namespace kld

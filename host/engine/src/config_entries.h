/*
 * config_entries.h - the engine's configuration entries (ordinals 400 to
 * 410, 1064 and 1065) and the start of the configuration with the engine.
 * The entries are reached through the export table (entryOf in
 * entries.cpp); their arguments and results are described in eng.h.
 */
#ifndef KAVRO_CONFIG_ENTRIES_H
#define KAVRO_CONFIG_ENTRIES_H

#include <eng.h>

namespace kavro {

ENGRESULT kv_EngSaveActiveConfig(const char *fileName);
ENGRESULT kv_EngConfigBegin(uint32_t handle, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            char *rootPath);
ENGRESULT kv_EngConfigSetNode(uint32_t handle, const char *path);
ENGRESULT kv_EngConfigNextChild(uint32_t handle, char *name);
ENGRESULT kv_EngConfigReadNode(uint32_t handle, const char *path, uint16_t *count, FLDDESC *descs,
                               void *values);
ENGRESULT kv_EngConfigAddNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                              const void *values);
ENGRESULT kv_EngConfigModifyNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                                 const void *values);
ENGRESULT kv_EngConfigDeleteNode(uint32_t handle, const char *path);
ENGRESULT kv_EngConfigParamHelp(uint32_t handle, const char *path, const char *param, char *text);
ENGRESULT kv_EngConfigMerge(uint32_t target, uint32_t source, uint16_t, uint16_t);
ENGRESULT kv_EngConfigOpen(const char *fileName, uint16_t, uint32_t *handle);
ENGRESULT kv_EngConfigClose(uint32_t *handle, uint16_t write, uint16_t);

/* The engine's start (KVIINITFN): finds the active configuration again,
 * from the start-up record's path when one is given (eng.h,
 * ENG_STARTREC_*).  0, or ENGERR_CFGINVALID when the configuration file
 * exists but cannot be read (the engine then does not start). */
ENGRESULT startConfiguration(const void *startup);

} // namespace kavro

#endif /* KAVRO_CONFIG_ENTRIES_H */

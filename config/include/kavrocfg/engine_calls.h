/*
 * kavrocfg/engine_calls.h - the configuration utility's calls of the engine's
 * configuration entries, through the engine binding, each recordable.
 *
 * Every call of the store, the file functions and the driver lists goes
 * through these functions, so that a test (or `cvhost config --trace`) can
 * see the calls in order.  While recording is on, each call appends one
 * line:
 *
 *   <entry> <arguments> -> <result, hex>
 *
 * with handles as numbers, paths and names in double quotes (as the engine
 * received them), and for the node writes the count and the parameter names
 * ("EngConfigModifyNode 0 "\SYSTEM\INIT" 8 [VERSION,LOCAL SHARE,...] -> 0x0").
 */
#ifndef KAVROCFG_ENGINE_CALLS_H
#define KAVROCFG_ENGINE_CALLS_H

#include <eng.h>

#include <string>
#include <vector>

namespace kavrocfg::eng {

ENGRESULT ConfigOpen(const char *file, uint32_t *handle);
ENGRESULT ConfigClose(uint32_t *handle, bool write);
ENGRESULT ConfigBegin(uint32_t handle, char *rootPath);
ENGRESULT ConfigSetNode(uint32_t handle, const char *path);
ENGRESULT ConfigNextChild(uint32_t handle, char *name);
ENGRESULT ConfigReadNode(uint32_t handle, const char *path, uint16_t *count, FLDDESC *descs, char *values);
ENGRESULT ConfigModifyNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                           const char *values);
ENGRESULT ConfigAddNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                        const char *values);
ENGRESULT ConfigDeleteNode(uint32_t handle, const char *path);
ENGRESULT ConfigParamHelp(uint32_t handle, const char *path, const char *param, char *text);
ENGRESULT ConfigMerge(uint32_t target, uint32_t source);
ENGRESULT SaveActiveConfig();
ENGRESULT SystemInfo(ENGSYSINFO *info);
ENGRESULT LdEnumStart();
ENGRESULT LdEnumNext(ENGLD *ld);

void SetRecording(bool on);
const std::vector<std::string> &Recorded();
void ClearRecorded();

} // namespace kavrocfg::eng

#endif /* KAVROCFG_ENGINE_CALLS_H */

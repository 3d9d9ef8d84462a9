/*
 * kavrocfg/files.h - finding the system configuration file, opening a
 * configuration file for the ConfigStore, copying a file before a save
 * under another name, and the WIN.INI entries of the configuration.
 *
 * WIN.INI [KAVRO]: CONFIGFILE01 names the configuration file the engine
 * uses; DLLPATH is a list of directories (the ODBC bridge's library).  The
 * system configuration file is the file CONFIGFILE01 names when it exists,
 * else KAVRO.CFG in the Windows system directory when that exists.
 *
 * File names are ANSI texts of at most 80 characters; they are converted
 * to OEM for the engine and the file functions.  The name of the built-in
 * default configuration ("Default Konfiguration", string 1085) never names
 * a file.
 */
#ifndef KAVROCFG_FILES_H
#define KAVROCFG_FILES_H

#include <cstdint>

namespace kavrocfg {

#define KAVROCFG_INI_SECTION   "KAVRO"
#define KAVROCFG_INI_CONFIG    "CONFIGFILE01"
#define KAVROCFG_INI_DLLPATH   "DLLPATH"
#define KAVROCFG_SYSTEM_CONFIG "KAVRO.CFG"

/* 0 and the path (kFileNameLen bytes); 1 and an empty text when neither
 * candidate exists. */
uint16_t FindSystemConfigFile(char *out);
/* The directory of the system configuration file, without its last "\"
 * or "/" (empty when there is none). */
void ConfigDirectory(char *out);
/* 1 when the configuration was loaded into the store, 0 otherwise (the
 * error has been reported).  Without a name the engine's active
 * configuration is loaded after the system configuration file was found.
 * readOnly is set when the file cannot be opened for writing. */
int OpenConfigFile(char *name, uint16_t *readOnly);
/* Copies source to target (OEM names) through a temporary file beside the
 * target that replaces it only when the whole source was copied: 0 copied;
 * 1 when the source cannot be read or the target not written (error 25
 * reported for a write error), the target then as it was. */
uint16_t CopyConfigFile(const char *source, const char *target);
/* The file can be opened for writing and is not marked read-only. */
bool FileWritable(const char *ansiName);

} // namespace kavrocfg

#endif /* KAVROCFG_FILES_H */

/*
 * kavrocfg/errors.h - the error numbers of the configuration utility.
 *
 * Error n is shown with the text of string 1000 + n of the program (the
 * error box, dialogs.h); the store and the file functions answer these
 * numbers.  A number without a text shows an empty box.
 */
#ifndef KAVROCFG_ERRORS_H
#define KAVROCFG_ERRORS_H

#include <cstdint>

namespace kavrocfg {

enum CfgError : uint16_t {
  CFGERR_ENGINESTART = 0,   /* the engine could not be started */
  CFGERR_RESOURCE = 1,      /* a resource could not be loaded */
  CFGERR_MEMORY = 2,        /* out of memory */
  CFGERR_UNREADABLE = 3,    /* the configuration cannot be read */
  CFGERR_NOTCHANGED = 4,    /* the configuration could not be changed (a failed save) */
  CFGERR_SHARE = 11,        /* LOCAL SHARE TRUE without SHARE */
  CFGERR_NOSYSTEMFILE = 18, /* no system configuration file */
  CFGERR_NOTCONFIG = 19,    /* not a configuration file */
  CFGERR_READONLY = 20,     /* the configuration file is write-protected */
  CFGERR_WRITEFILE = 25,    /* a file could not be written */
  CFGERR_BADALIAS = 26,     /* alias name refused */
  CFGERR_SAMEALIAS = 27,    /* alias name exists */
  CFGERR_BADDRIVER = 28,    /* driver name refused */
  CFGERR_SAMEDRIVER = 29,   /* driver name exists */
  CFGERR_NOODBC = 30,       /* ODBC not installed */
  CFGERR_CHOOSEODBC = 35,   /* no ODBC driver chosen */
  CFGERR_CHOOSEDSN = 36,    /* no data source chosen */
  CFGERR_ONLYODBC = 37,     /* only ODBC drivers can be deleted */
  CFGERR_NOTMERGED = 38,    /* the merge was not carried out */
  CFGERR_ODBCBROKEN = 40,   /* the ODBC driver manager is broken */
  CFGERR_ODBCTOOOLD = 41,   /* the ODBC driver manager is too old */
  CFGERR_MAXDRIVERS = 45    /* no room for another driver */
};

/* String id of the text of error n. */
constexpr unsigned kErrorTextBase = 1000;

/* Where the store and the file functions report an error they show
 * themselves (out of memory, write errors): the program installs its error
 * box, the command line a printer.  Without one nothing is shown. */
typedef void (*CfgErrorReporter)(uint16_t error);
void SetErrorReporter(CfgErrorReporter reporter);
void ReportError(uint16_t error);

} // namespace kavrocfg

#endif /* KAVROCFG_ERRORS_H */

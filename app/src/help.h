// The help texts and usage lines of the cvhost command line (help.cpp),
// written from the registry and the commands' specs.
#ifndef CV_HOST_HELP_H
#define CV_HOST_HELP_H

#include <cvhost/command.h>

#include <string>

/* "cvhost table create [--key N] ... TABELLE NAME:TYP..." (without "Aufruf: "). */
std::string cvUsageLine(const CvCommandInfo &cmd);
/* The whole help of the program (general options and every command). */
std::string cvProgramHelp();
/* The commands whose first word is family; empty when there is none. */
std::string cvFamilyHelp(const std::string &family);
/* "Aufruf: cvhost ini get ...\n   oder cvhost ini set ..." of a family. */
std::string cvFamilyUsage(const std::string &family);
/* --help of one command. */
std::string cvCommandHelp(const CvCommandInfo &cmd);
/* The short usage of the program: "Aufruf: cvhost [Optionen] BEFEHL [Argumente]". */
extern const char kCvProgramUsage[];

#endif /* CV_HOST_HELP_H */

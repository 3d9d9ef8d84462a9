// ole_host.h - the host's OLE-support library on the command line: the one
// service object of the program, kept in the session records the documents
// use, and OLE fields of tables filled from files: a value "@FILE" of
// `table edit --set` embeds the file as an object of its kind (picture,
// text, package).
#pragma once

#include <cvhost/command.h>
#include <engbind.h>

#include <vole.h>

#include <string>

// The program's service object (made on first use, in the default session
// and the frame's session); null when out of memory.
VOLESERVICE *cvOleService(CvHost &host);
// Prints the lines the library wrote into its journal since the last call
// ("OLE: verb show: Bild bild.png").
void cvOleJournal(CvHost &host);

namespace cvtable {
// Whether text is a file reference for field f (an OLE field, "@...").
bool isOleRef(const FLDDESC &f, const std::string &text);
// Embeds the file of "@path" into the OLE field of the record buffer
// (through the forms engine's OLE writer). 0, or the code after the error
// was printed.
int putOleRef(CvHost &host, ENGCUR c, void *buf, const FLDDESC &f, const std::string &ref);
} // namespace cvtable

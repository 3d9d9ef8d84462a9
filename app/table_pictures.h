// table_pictures.h - pictures of graphic fields on the command line: a
// value "@FILE" of `table load` and `table edit --set` takes the picture
// from a picture file (BMP, PNG, JPEG, GIF, TIFF, told by its content), and
// `table dump --blob-dir DIR` writes each graphic field as a PNG file in
// DIR and dumps "@DIR/TABLE-RECORD-FIELD.png" in its place.
//
// A file that is no readable picture, or one of more than 100 megapixels,
// is refused with 0x8418 naming the file; nothing is put then.
#pragma once

#include <cvhost/command.h>
#include <engbind.h>

#include <string>

namespace cvtable {

struct Cell;

// Whether text is a picture reference for field f (a graphic field, "@...").
bool isPictureRef(const FLDDESC &f, const std::string &text);
// The cell of a graphic field holding the picture of the file "@path": the
// whole BLOB. False after the error was printed.
bool pictureCell(CvHost &host, const std::string &ref, Cell &cell);
// Puts the picture of "@path" into the graphic field of the record buffer
// (through the forms engine's graphic writer). 0, or the code after the
// error was printed.
int putPictureRef(CvHost &host, ENGCUR c, void *buf, const FLDDESC &f, const std::string &ref);
// Writes the graphic field of the record as DIR/TABLE-N-FIELD.png and
// appends its reference; an empty picture appends nothing. False after the
// error was printed.
bool dumpPicture(CvHost &host, ENGCUR c, void *buf, const FLDDESC &f, const std::string &dir,
                 const std::string &table, size_t record, std::string *out);

} // namespace cvtable

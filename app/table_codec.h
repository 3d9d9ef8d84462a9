// table_codec.h - the tab-separated text of `cvhost table dump` and
// `cvhost table load`: one field value as text and back, and the type
// letters of `table info`.
//
// Format: a header line of field names, then one line per record, fields
// separated by tabs. Text as UTF-8 (converted from and to the table's code
// page: every byte has its character, a character the page lacks is
// refused); numbers as the shortest decimal that
// reads back exactly, with '.'; dates YYYY-MM-DD, times HH:MM:SS, timestamps
// "YYYY-MM-DD HH:MM:SS"; logical True/False; a blank value is empty; binary
// values (bytes, binary, graphic and OLE blobs) in hexadecimal. Tab,
// newline, carriage return and backslash in values are written \t, \n, \r
// and \\.
//
// Nothing here parses the command line; the commands are in cmd_table.cpp.
#pragma once

#include <cvhost/command.h>
#include <engbind.h>

#include <string>
#include <string_view>
#include <vector>

namespace cvtable {

// The type letter of a field as `table create` takes it ("A40", "N", "#12.2").
std::string typeText(const FLDDESC &f);

std::string escape(const std::string &s);
void appendEscaped(std::string_view s, std::string *out);
// False on a backslash that starts no known escape.
bool unescape(const std::string &s, std::string &out);
std::vector<std::string> splitTabs(const std::string &line);
// The values of a line into *values (their storage reused); answers how many.
size_t splitTabsInto(std::string_view line, std::vector<std::string> *values);

// Appends the shortest decimal text that reads back as v.
void appendShortestDouble(double v, std::string *out);
// Whole text of an integer in [lo, hi]; false otherwise.
bool parseInteger(const std::string &s, long long lo, long long hi, long long &v);

// One field of the record in buf as dump text (UTF-8, escaped); the table's
// text is in codePage, its language driver's primary code page.
std::string fieldText(ENGCUR c, const FLDDESC &f, void *buf, uint16_t codePage);
// The same appended to *out, the text converted by page; scratch holds
// the storage reused from field to field.
struct FieldScratch {
  // Each byte's dump text (its UTF-8, escaped) and whether that is the byte
  // itself, for the page they were made for.
  const CvPageText *page = nullptr;
  bool same[256];
  std::string text[256];
};
void appendFieldText(ENGCUR c, const FLDDESC &f, void *buf, const CvPageText &page, std::string *out,
                     FieldScratch &scratch);

// A parsed value ready to be put into a record buffer.
struct Cell {
  bool blank = true;
  std::string bytes; // the field's value (for blobs the whole blob)
};

// Parses the dump text of one field, text into codePage; false with a
// German message.
bool parseCell(const FLDDESC &f, const std::string &text, uint16_t codePage, Cell &cell, std::string &error);
// The same with the page's converter made once (a load parses many cells);
// the cell's storage is reused.
bool parseCell(const FLDDESC &f, const std::string &text, const CvPageText &page, Cell &cell,
               std::string &error);

} // namespace cvtable

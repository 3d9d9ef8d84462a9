/*
 * structure_version.h - the restructure version a cursor reports
 * (CURPROPS restructVersion): a 16-bit value that changes whenever the
 * table's fields (names, types, sizes) or indexes change, also when a table
 * is built anew under the same name, so that callers who kept descriptors
 * of the table (the forms' used fields) see that they must re-find them.
 * It is the same for every open of an unchanged table, in every process.
 * Never 0.
 */
#ifndef KAVRO_STRUCTURE_VERSION_H
#define KAVRO_STRUCTURE_VERSION_H

#include <cstdint>

namespace kavro {

struct Table;

uint16_t structureVersion(const Table &t);

} // namespace kavro

#endif /* KAVRO_STRUCTURE_VERSION_H */

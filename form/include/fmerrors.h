// fmerrors.h - the result codes of the forms engine (owner byte 0x84 and
// 0x85). A code 0x8400 + n shows string 1000 + n, a code 0x8500 + n string
// 3001 + n (errors.cpp); the codes 0x846F-0x8486 travel between functions
// and are never shown. The host runtime's own codes (0x81xx) are srv.h's
// SRVERR_* names.
#pragma once

#include <cstdint>

// Ranges: shown codes and the strings they show, and the internal codes.
enum : uint16_t {
  FMERR_SHOWN_FIRST = 0x8400, // 0x8400 + n shows string FMERR_STRING_BASE + n
  FMERR_SHOWN_LAST = 0x846E,
  FMERR_STRING_BASE = 1000,
  FMERR_REPORT_BASE = 0x8500, // 0x8500 + n (n from 1) shows string FMERR_REPORT_STRING_BASE + n
  FMERR_REPORT_FIRST = 0x8501,
  FMERR_REPORT_LAST = 0x8520,
  FMERR_REPORT_STRING_BASE = 3001,
  FMERR_INTERNAL_FIRST = 0x846F, // never shown
  FMERR_INTERNAL_LAST = 0x8486,
};

enum : uint16_t {
  FMERR_CANNOTREAD = 0x8415,      // clipboard contents cannot be pasted / load mode not supported
  FMERR_CORRUPT = 0x8416,         // "Datei kann nicht interpretiert werden ..."
  FMERR_ACCESS = 0x8417,          // "Ungültige Dateizugriffsrechte."
  FMERR_READ = 0x8418,            // "Fehler beim Lesen der Datei."
  FMERR_WRITE = 0x8419,           // "In die Datei konnte nicht geschrieben werden."
  FMERR_TABLESNOTOPENED = 0x841A, // "Tabellen konnten nicht geöffnet werden."
  FMERR_NOSELECTION = 0x841B,     // nothing selected to cut or copy / save mode not supported
  FMERR_LINKTABLE = 0x841F,       // "Verbindung mit ausgewählter Tabelle nicht möglich."
  FMERR_CANCELLED = 0x8427,       // cancelled by the user; never posted
  FMERR_BADEXTENSION = 0x842E,    // "Dateinamenserweiterung nicht erkannt."
  FMERR_SHEETREAD = 0x843D,       // "Formatvorlage konnte nicht gelesen werden."
  FMERR_SHEETWRITE = 0x843E,      // "Formatvorlage konnte nicht gespeichert werden."
  FMERR_NOTSETTABLE = 0x843F,     // property is read-only
  FMERR_NOTREADABLE = 0x8440,     // property is write-only
  FMERR_BADPROPERTY = 0x8441,     // property not valid for the object
  FMERR_BADVALUE = 0x8442,        // invalid property value
  FMERR_NOACCESS = 0x8443,        // no access to the property
  FMERR_TOOMANYCLASSES =
      0x844A, // "Zu viele Objekte für die Objekthierarchie." (a save needs 50 classes or more)
  FMERR_READONLYDOC = 0x844F,    // "Dieses Dokument kann nicht geändert werden."
  FMERR_NOMOVE = 0x8456,         // "Verlagern in dieser Richtung nicht möglich."
  FMERR_VERSION = 0x8457,        // "Datei kann nicht gelesen werden -- Zu hohe Versionsnummer"
  FMERR_EMBEDDATA = 0x845A,      // the embedded object breaks the data restrictions
  FMERR_EMBEDCONTAINER = 0x845B, // the container takes no objects in or out
  FMERR_NOTSUPPORTED = 0x845C,   // "Aktion wird für dieses Objekt nicht unterstützt"
  FMERR_FILECHANGED = 0x8461,    // "Die Datei wurde seit ihrem Laden geändert."
  FMERR_FOCUSREFUSED = 0x8471,   // a focus move was refused or superseded (internal)
  FMERR_NOTHANDLED = 0x8473,     // not handled (internal)
  FMERR_BADFILE = 0x847E,        // damaged container structure (internal, posted as 0x8416)
  FMERR_BADSECTION = 0x847F,     // section tag without descriptor (internal, posted as 0x8418)
  FMERR_BADTREE = 0x8480,        // object tree unreadable (internal, posted as 0x8416)
  FMERR_BADCLASS = 0x8481,       // unknown class, id >= 50 or truncated class record (internal)
  FMERR_NOTFOUND = 0x8483,       // "%s kann nicht gefunden werden." (string 310)
  FMERR_NOTHANDLED2 = 0x8487,    // not handled (internal, the focus layer's answer)
  FMERR_PAGEBREAK = 0x8511,      // "Ein Seitenumbruch darf nicht innerhalb eines Objektes liegen."
};

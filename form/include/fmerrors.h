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

// Every code has one name. (*) A code that also answers beside its text:
// FMERR_NOCUT a field's clear or cut without its value object, FMERR_NOPASTE
// a document load in a mode other than 1 (and a class refused after a
// conversion, posted with its own text), FMERR_NOSELECTION a document save in
// a mode other than 1, FMERR_FORMCOMPILE a calculation that does not compile
// (posted with the compiler's text).
enum : uint16_t {
  FMERR_BADVALUETYPE = 0x8401,    // "Der Wert ist für dieses Feld nicht zulässig."
  FMERR_REQUIREDBLANK = 0x8403,   // "Dieses Feld darf nicht leer bleiben."
  FMERR_FIELDREADONLY = 0x8405,   // "Dieses Feld darf nicht geändert werden."
  FMERR_PICTURECHAR = 0x8406,     // "Ungültige(s) Zeichen in diesem Feld."
  FMERR_LOCKEDHERE = 0x8407,      // "Warnung: der Datensatz wurde schon von dieser Sitzung gesperrt."
  FMERR_PRESSF9 = 0x8408,         // "Zum Editieren der Daten F9 drücken."
  FMERR_TABLEREADONLY = 0x8409,   // "Diese Tabelle kann nicht verändert werden."
  FMERR_NOLOOKUP = 0x840B,        // "Nachschlagen ist in diesem Feld nicht verfügbar."
  FMERR_MEMOEDIT = 0x840C,        // "Memoeditieren ist in diesem Feld nicht möglich."
  FMERR_UNKNOWNALIAS = 0x840D,    // "Unbekannter Aliasname."
  FMERR_NOINSERTHERE = 0x840E,    // "Einfügen eines Datensatzes ist hier nicht möglich."
  FMERR_QDINCOMPLETE = 0x840F,    // "Unvollständige Kreuztabellenangabe."
  FMERR_QDTOOMANYFIELDS = 0x8410, // "Kreuztabelle enthält zu viele Felder."
  FMERR_NODETAILROOM = 0x8411,    // "Zu wenig Platz für Detaildatensätze von %s." (the master's table name)
  FMERR_NOFIELDROOM = 0x8412,     // "Feld %s kann nicht ins Layout eingepaßt werden." (the field's name)
  FMERR_NOCUT = 0x8413,           // "Auswahl kann nicht ... ausgeschnitten werden." (*)
  FMERR_NOCOPY = 0x8414,          // "Auswahl kann nicht ... kopiert werden."
  FMERR_NOPASTE = 0x8415,         // "Inhalt der Zwischenablage kann nicht ... eingefügt werden." (*)
  FMERR_CORRUPT = 0x8416,         // "Datei kann nicht interpretiert werden ..."
  FMERR_ACCESS = 0x8417,          // "Ungültige Dateizugriffsrechte."
  FMERR_READ = 0x8418,            // "Fehler beim Lesen der Datei."
  FMERR_WRITE = 0x8419,           // "In die Datei konnte nicht geschrieben werden."
  FMERR_TABLESNOTOPENED = 0x841A, // "Tabellen konnten nicht geöffnet werden."
  FMERR_NOSELECTION = 0x841B,     // "Kein Objekt zum Ausschneiden oder Kopieren ausgewählt." (*)
  FMERR_NOCLIPBOARD = 0x841C,     // "Zwischenablage konnte nicht geöffnet werden."
  FMERR_NOTSEARCHABLE =
      0x841D, // "Aktives Objekt ist kein Feld oder besitzt einen Wert, der nicht gesucht werden kann."
  FMERR_NOMATCH = 0x841E,         // "\"%s\" kann nicht gefunden werden." (string 1030, with the text)
  FMERR_LINKTABLE = 0x841F,       // "Verbindung mit ausgewählter Tabelle nicht möglich."
  FMERR_QDNOTOPTABLE = 0x8420,    // "Kreuztabelle besitzt keine Definitionstabelle."
  FMERR_QDNOTEMPTABLE = 0x8421,   // "Temporäre Tabelle konnte nicht angelegt werden."
  FMERR_QDTOOMANYTABLES = 0x8422, // "Kreuztabelle arbeitet mit zu vielen Tabellen."
  FMERR_QDNOFIELDNAME = 0x8423,   // "Kein Feldname angegeben." (empty master restriction)
  FMERR_NODBINFO = 0x8424,        // "Keine Datenbankinformationen über den Desktop."
  FMERR_CALCSYNTAX = 0x8426,      // "Syntaxfehler im Ausdruck."
  FMERR_CANCELLED = 0x8427,       // cancelled by the user; never posted
  FMERR_EMPTYTABLE = 0x8428,      // "Tabelle ist leer."
  FMERR_NORECNOS = 0x8429,        // "Tabelle unterstützt keine automatische Numerierung."
  FMERR_BADPAGE = 0x842A,         // "Ungültige Seite."
  FMERR_SELECTVIEW = 0x842B,      // "Zum Auswählen muß die Feldsicht (F2) aktiviert sein."
  FMERR_BADTABLE = 0x842C,        // "Ungültige Tabelle."
  FMERR_BADFIELD = 0x842D,        // "Ungültiges Feld."
  FMERR_BADEXTENSION = 0x842E,    // "Dateinamenserweiterung nicht erkannt."
  FMERR_NOTOLE = 0x8430,          // "Dieses Feld ist kein OLE-Feld."
  FMERR_NOROTATE = 0x8431,        // "Spalten können nicht rotiert werden."
  FMERR_NOKEYFIELD = 0x8435,      // "Kein Schlüsselfeld in dieser Tabelle."
  FMERR_TABLESNOTEQUIV = 0x8436,  // "Die Tabellen sind nicht äquivalent."
  FMERR_QDREJECTED = 0x8437,      // "Unzulässige Kreuztabellenangabe."
  FMERR_QDHEADING = 0x8438,       // "Fehler in Kreuztabellen-Antworttabelle."
  FMERR_FORMCOMPILE = 0x843B,     // "Kompilierungs-Fehler im Formular. Öffnen nicht möglich." (*)
  FMERR_SHEETREAD = 0x843D,       // "Formatvorlage konnte nicht gelesen werden."
  FMERR_SHEETWRITE = 0x843E,      // "Formatvorlage konnte nicht gespeichert werden."
  FMERR_OBJECTINUSE = 0x843C,     // "Aktuell verwendete Objekte können nicht gelöscht werden."
  FMERR_NOTSETTABLE = 0x843F,     // property is read-only
  FMERR_NOTREADABLE = 0x8440,     // property is write-only
  FMERR_BADPROPERTY = 0x8441,     // property not valid for the object
  FMERR_BADVALUE = 0x8442,        // invalid property value
  FMERR_NOACCESS = 0x8443,        // no access to the property
  FMERR_INREFRESH = 0x8445,       // "Vorgang während der Auffrischung nicht möglich."
  FMERR_LISTTOOLONG = 0x8449,     // "Die maximale Anzahl an Einträgen in einer Liste ist 2500."
  FMERR_TOOMANYCLASSES =
      0x844A, // "Zu viele Objekte für die Objekthierarchie." (a save needs 50 classes or more)
  FMERR_CANNOTUNDELETE = 0x844B,    // "Die Löschung des Datensatzes kann nicht aufgehoben werden."
  FMERR_CLIPEMPTY = 0x844C,         // "Einfügen nicht möglich -- Zwischenablage ist leer."
  FMERR_PICTUREINCOMPLETE = 0x844D, // "Unvollständiges Feld."
  FMERR_QDNOTHING = 0x844E,         // nothing to query
  FMERR_READONLYDOC = 0x844F,       // "Dieses Dokument kann nicht geändert werden."
  FMERR_INSERTRUNNING = 0x8451,     // "Versuch, endlos einen Datensatz einzufügen."
  FMERR_BADBLOBHEADER = 0x8452,     // "BLOB mit ungültigem Vorspann."
  FMERR_QDQUERYLINK = 0x8453,       // "Abfrage in einem Abfrage-Datenmodell nicht möglich."
  FMERR_TOOMANYINDEXES = 0x8454,    // "Die Anzahl der maximal geöffneten Indizes ist überschritten."
  FMERR_NOTDATAMODE = 0x8455,       // "Dokument ist nicht im Anzeigemodus."
  FMERR_NOMOVE = 0x8456,            // "Verlagern in dieser Richtung nicht möglich."
  FMERR_VERSION = 0x8457,           // "Datei kann nicht gelesen werden -- Zu hohe Versionsnummer"
  FMERR_EMBEDTOOBIG = 0x8459, // "Das Objekt, das eingebettet werden soll, ist für den Container zu groß."
  FMERR_EMBEDDATA = 0x845A,   // the embedded object breaks the data restrictions
  FMERR_EMBEDCONTAINER = 0x845B, // the container takes no objects in or out
  FMERR_NOTSUPPORTED = 0x845C,   // "Aktion wird für dieses Objekt nicht unterstützt"
  FMERR_BADTRANSACTION = 0x845D, // "Fehlerhafte Transaktion - Änderungen können nicht bestätigt werden"
  FMERR_QDEXPRLINK = 0x845E,     // "Ausdruck für Verknüpfung in diesem Datenmodell nicht möglich"
  FMERR_NOTLOCKED = 0x845F,      // "Datensatz ist nicht gesperrt"
  FMERR_BADFILTER = 0x8460,      // "Der Filterausdruck ist ungültig."
  FMERR_FILECHANGED = 0x8461,    // "Die Datei wurde seit ihrem Laden geändert."
  FMERR_BADFILTERMSG = 0x8464,   // "Der Filterausdruck ist ungültig. %s" (posted with the message)
  FMERR_QUERYNOTOPEN = 0x8468,   // "Abfrage konnte nicht geöffnet werden."
  FMERR_FILTEREDSET = 0x846A,    // "Vorgang wird bei gefilterter Datensatzgruppe nicht unterstützt."
  FMERR_LINKINDEX = 0x846B,      // "Der zur Tabellenverbindung benutzte Index ist nicht mehr gültig."
  FMERR_FIELDFILTER = 0x846D,    // "Der Filterausdruck in Feld %s ist ungültig."
  FMERR_NOINDEX = 0x846E,        // "Index nicht vorhanden."
  FMERR_FOCUSREFUSED = 0x8471,   // a focus move was refused or superseded (internal)
  FMERR_NOTHANDLED = 0x8473,     // not handled (internal)
  FMERR_SHORTMOVE = 0x8477,      // a relative move stopped short (internal)
  FMERR_BADCHAR = 0x8478,        // the editor refused a typed character (internal, no text)
  FMERR_CALCRECURSION = 0x847A,  // the field is evaluating already (no text)
  FMERR_QDNORECORDS = 0x847D,    // no records (internal, no text)
  FMERR_BADFILE = 0x847E,        // damaged container structure (internal, posted as 0x8416)
  FMERR_BADSECTION = 0x847F,     // section tag without descriptor (internal, posted as 0x8418)
  FMERR_BADTREE = 0x8480,        // object tree unreadable (internal, posted as 0x8416)
  FMERR_BADCLASS = 0x8481,       // unknown class, id >= 50 or truncated class record (internal)
  FMERR_NOTFOUND = 0x8483,       // "%s kann nicht gefunden werden." (string 310)
  FMERR_NOTHANDLED2 = 0x8487,    // not handled (internal, the focus layer's answer)
  FMERR_NOFIT = 0x8501,          // "Der Report enthält ein Objekt, das nicht auf eine Seite paßt."
  FMERR_STOPPED = 0x8502,        // "Reportabbruch durch den Benutzer."
  FMERR_BADDESIGN = 0x8503,      // "Der Reportentwurf ist beschädigt."
  FMERR_UNDEFREGION = 0x8504,    // a table or multi-record region without its Record
  FMERR_DATACHANGED = 0x8505,    // "Daten wurden geändert. Report unterbrochen."
  FMERR_NOPAGE = 0x8506,         // "Die angeforderte Seite befindet sich nicht im Report."
  FMERR_NOTREPORT = 0x8507,      // "Diese Datei ist kein Report."
  FMERR_RUNNOMEM = 0x8508,       // "Hauptspeicherfehler. Report wird abgebrochen." (returned as SRVERR_NOMEM)
  FMERR_PRINTERINIT = 0x8509,    // "Der Drucker konnte nicht initialisiert werden."
  FMERR_PRINTER = 0x850A,        // "Druckerproblem. Report wird abgebrochen."
  FMERR_RUNINIT = 0x850B,        // "Report konnte nicht initialisiert werden."
  FMERR_COMPILE = 0x850C,        // a compile error, shown by the object system
  FMERR_TABLESOPEN = 0x850D,     // "Tabellen konnten nicht geöffnet werden."
  FMERR_PAGEBANDS = 0x850E,      // "Seitenkopf und -fuß sind größer als die Seite."
  FMERR_NOBAND = 0x850F,         // "Der Seitenumbruch muß sich innerhalb eines Abschnitts befinden."
  FMERR_PAGEBANDBREAK = 0x8510,  // "Im Seitenabschnitt kann kein Seitenumbruch angegeben werden."
  FMERR_PAGEBREAK = 0x8511,      // "Ein Seitenumbruch darf nicht innerhalb eines Objektes liegen."
  FMERR_NOTREPORTABLE = 0x8512,  // "Dieser Entwurf kann nicht in einen Report umgewandelt werden."
  FMERR_NOSORTTABLE = 0x8514,    // "Sortieren nicht möglich. Dem Report ist keine Tabelle zugewiesen."
  FMERR_NOGROUPTABLE = 0x8518,   // "Ohne eine Haupttabelle kann kein Gruppenabschnitt hinzugefügt werden."
  FMERR_NORANGE = 0x8519,        // "Der angeforderte Druckbereich befindet sich nicht im Report."
  FMERR_BADRESTART = 0x851A,     // "Unbekannte Neustartoption."
  FMERR_QDDBASEMASTER = 0x851B,  // a report group or sort over a 1:1 link to a dBASE table
  FMERR_DETAILQUERY = 0x851D,    // "Eine Abfrage ist in Reports ist nur für die Haupttabelle zulässig."
  FMERR_RUNMODEMODEL = 0x851F,   // "Änderung des Datenmodells im Ausführungsmodus nicht möglich."
  FMERR_ABORTOPEN = 0x8520,      // "Bitte warten. ... solange Abbruch-Schalter gedrückt ist."
  FMERR_NOTHERE = 0x8550,        // not on this output device (internal)
  FMERR_NOOUTPUT =
      0x8551, // nothing placed on this page: no output, or dropped outside the usable width (internal)
};

// The host runtime's codes the OLE object posts when a part cannot be
// made; the object posts each with its own text (the runtime names the
// same numbers for its own faults).
enum : uint16_t {
  FMERR_OLEVERB = 0x811B,      // "Die Aktion des OLE-Objekts kann nicht ausgeführt werden."
  FMERR_OLEPASTE = 0x812C,     // "Das OLE-Objekt kann nicht eingefügt werden."
  FMERR_OLEPASTELINK = 0x812D, // "Die Verbindung kann nicht eingefügt werden."
  FMERR_OLEINSERT = 0x812E,    // "Das Objekt kann nicht eingefügt werden."
  FMERR_OLEUPDATE = 0x8131,    // "Die Verbindung kann nicht aktualisiert werden."
};

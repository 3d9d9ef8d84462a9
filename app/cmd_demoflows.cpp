// Demo steps that run the system's commands one after another the way a
// user would type them: the sample customers out to an Excel and a DOS
// worksheet and back in, out to a notebook and back in and into a table of
// the DOS version, a record changed through a coedit layer, and a
// new form document. Each step calls the registered commands, so the demo
// shows exactly what the command line does.
#include <cvhost/command.h>

#include <string>
#include <vector>

namespace {

int demoSheets(CvHost &host) {
  const std::string dir = host.workdir() + "/";
  return cvRunCommands(host, {
                                 {"export", "--type", "xls", "--names", "KUNDEN.DB", dir + "kunden.xls"},
                                 {"export", "--type", "wk1", "--names", "KUNDEN.DB", dir + "kunden.wk1"},
                                 {"sheet", "ranges", dir + "kunden.xls"},
                                 {"import", "--type", "xls", "--names", dir + "kunden.xls", "KUNDXLS.DB"},
                                 {"import", "--type", "wk1", "--names", dir + "kunden.wk1", "KUNDWK1.DB"},
                                 {"table", "info", "KUNDXLS.DB"},
                             });
}

int demoNotebook(CvHost &host) {
  const std::string dir = host.workdir() + "/";
  return cvRunCommands(host, {
                                 {"export", "--type", "wb1", "--names", "KUNDEN.DB", dir + "kunden.wb1"},
                                 {"sheet", "ranges", dir + "kunden.wb1"},
                                 {"import", "--type", "wb1", "--names", dir + "kunden.wb1", "KUNDWB1.DB"},
                                 {"export", "--type", "dos-table", "KUNDEN.DB", "KUNDDOS.DB"},
                                 {"table", "info", "KUNDDOS.DB"},
                             });
}

int demoCoedit(CvHost &host) {
  return cvRunCommands(host, {
                                 {"table", "edit", "KUNDEN.DB", "--key", "1", "--set", "Ort=Berlin"},
                             });
}

int demoForm(CvHost &host) { return cvRunCommands(host, {{"form", "new", "--kind", "form"}}); }

} // namespace

CV_DEMO_STEP(310,
             "Tabellenkalkulation: KUNDEN als Excel- und DOS-Arbeitsblatt und zur\xC3\xBC"
             "ck",
             demoSheets);
CV_DEMO_STEP(320,
             "Notizbuch: KUNDEN als WB1 und zur\xC3\xBC"
             "ck, dann als Tabelle der DOS-Version",
             demoNotebook);
CV_DEMO_STEP(200,
             "Coedit: einen Kunden \xC3\xBC"
             "ber eine Coedit-Schicht \xC3\xA4"
             "ndern",
             demoCoedit);
CV_DEMO_STEP(800, "Formulare: ein neues Formular anlegen", demoForm);

// Help texts of the cvhost program: the program's help (global options,
// environment, every command with its summary), a family's list, one
// command's help with its options, and the usage lines that errors of the
// command line repeat. Everything is written from the registry and the
// commands' specs, so a command states its options once.
#include "help.h"

#include <algorithm>

const char kCvProgramUsage[] = "Aufruf: cvhost [Optionen] BEFEHL [Argumente]";

namespace {

const char kEnvironment[] =
    "Umgebung:\n"
    "  CV_WINDIR  Verzeichnis von WIN.INI und CVHOST.INI\n"
    "             (Standard: $XDG_CONFIG_HOME/cvhost, sonst ~/.config/cvhost)\n"
    "  CV_TRACE   1: Ablaufmeldungen der Bibliotheken und Nachrichten des Rahmenfensters\n";

size_t columns(const std::string &s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string listCommands(const std::vector<CvCommandInfo> &cmds) {
  size_t width = 0;
  for (const CvCommandInfo &c : cmds) width = std::max(width, columns(c.name));
  std::string out;
  for (const CvCommandInfo &c : cmds)
    out += "  " + c.name + std::string(width - columns(c.name) + 2, ' ') + c.summary + "\n";
  return out;
}

std::vector<CvCommandInfo> family(const std::string &word) {
  std::vector<CvCommandInfo> out;
  for (const CvCommandInfo &c : cvCommands())
    if (c.name.rfind(word + " ", 0) == 0) out.push_back(c);
  return out;
}

} // namespace

std::string cvUsageLine(const CvCommandInfo &cmd) {
  std::string line = "cvhost " + cmd.name;
  if (cmd.run) {
    std::string synopsis = cvSynopsis(cmd.spec);
    if (!synopsis.empty()) line += " " + synopsis;
  } else {
    line += " [Argumente]";
  }
  return line;
}

std::string cvProgramHelp() {
  std::string out = std::string(kCvProgramUsage) + "\n\nOptionen (vor oder nach dem Befehl):\n" +
                    cvOptionHelp(cvGlobalOptions()) + "\n" + kEnvironment + "\nBefehle:\n" +
                    listCommands(cvCommands()) +
                    "\n\"cvhost BEFEHL --help\" zeigt die Optionen eines Befehls, \"cvhost FAMILIE --help\" "
                    "die Befehle einer Familie (table, ld, ...).\n";
  return out;
}

std::string cvFamilyHelp(const std::string &word) {
  std::vector<CvCommandInfo> cmds = family(word);
  return cmds.empty() ? std::string() : "Befehle zu " + word + ":\n" + listCommands(cmds);
}

std::string cvFamilyUsage(const std::string &word) {
  std::string out;
  for (const CvCommandInfo &c : family(word))
    out += (out.empty() ? "Aufruf: " : "   oder ") + cvUsageLine(c) + "\n";
  return out;
}

std::string cvCommandHelp(const CvCommandInfo &cmd) {
  std::string out = "Aufruf: " + cvUsageLine(cmd) + "\n\n" + cmd.summary + "\n";
  if (cmd.run && !cmd.spec.options.empty()) out += "\nOptionen:\n" + cvOptionHelp(cmd.spec.options);
  if (cmd.run && !cmd.spec.details.empty()) {
    out += "\n" + cmd.spec.details;
    if (out.back() != '\n') out += "\n";
  }
  out += "\nAllgemeine Optionen (--workdir, --answers, ...): cvhost --help\n";
  return out;
}

// Which peer programs are installed, for the peer tests (label `peer`):
// each test asks for what it calls and skips, naming what is missing, when
// the answer is not empty:
//
//   if (std::string missing = cvtest::missingPeer("soffice-dbase"); !missing.empty())
//     GTEST_SKIP() << missing;
//
// Kinds: "soffice" (LibreOffice), "soffice-dbase" (LibreOffice that reads
// dBASE files: without its dBASE filter it converts them into empty text),
// "soffice-writer" (LibreOffice with Writer, which writes RTF),
// "ssconvert", "wks2csv", and "python:MODULE" (a module of /usr/bin/python3).
// tools/deps.sh --peers installs every one. Results are kept per process,
// so the LibreOffice probe runs once per test program.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace cvtest {

inline bool peerCommandWorks(const std::string &command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A one-record dBASE III table (field NAME, C 8, value "PEERTEST")
// converted to CSV by LibreOffice: true when the value comes back.
inline bool sofficeReadsDbase() {
  char tmpl[] = "/tmp/peerprobe_XXXXXX";
  if (!::mkdtemp(tmpl)) return false;
  std::string dir = tmpl;
  std::string header(32, '\0');
  header[0] = 0x03; // dBASE III without memo
  header[1] = 95, header[2] = 1, header[3] = 1;
  header[4] = 1;  // one record
  header[8] = 65; // header: 32 + 32 + 1 bytes
  header[10] = 9; // record: flag + 8
  std::string field(32, '\0');
  field.replace(0, 4, "NAME");
  field[11] = 'C';
  field[16] = 8;
  std::string bytes = header + field + "\x0D" + " PEERTEST" + "\x1A";
  std::ofstream(dir + "/PROBE.DBF", std::ios::binary) << bytes;
  std::string cmd = "cd '" + dir + "' && HOME='" + dir +
                    "' timeout 120 soffice -env:UserInstallation=file://" + dir +
                    "/profile --headless --convert-to csv PROBE.DBF";
  peerCommandWorks(cmd);
  std::ifstream in(dir + "/PROBE.csv", std::ios::binary);
  std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  peerCommandWorks("rm -rf '" + dir + "'");
  return csv.find("PEERTEST") != std::string::npos;
}

// A text converted to RTF by LibreOffice Writer: true when an RTF file
// comes back (Calc alone writes no RTF).
inline bool sofficeWritesRtf() {
  char tmpl[] = "/tmp/peerprobe_XXXXXX";
  if (!::mkdtemp(tmpl)) return false;
  std::string dir = tmpl;
  std::ofstream(dir + "/PROBE.txt", std::ios::binary) << "PEERTEST\n";
  std::string cmd = "cd '" + dir + "' && HOME='" + dir +
                    "' timeout 120 soffice -env:UserInstallation=file://" + dir +
                    "/profile --headless --convert-to rtf PROBE.txt";
  peerCommandWorks(cmd);
  std::ifstream in(dir + "/PROBE.rtf", std::ios::binary);
  std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  peerCommandWorks("rm -rf '" + dir + "'");
  return rtf.rfind("{\\rtf", 0) == 0;
}

// "" when the peer of that kind is installed, else what is missing and
// which package brings it.
inline std::string missingPeer(const std::string &kind) {
  static std::map<std::string, std::string> known;
  auto it = known.find(kind);
  if (it != known.end()) return it->second;
  std::string missing;
  auto program = [&](const char *name, const char *package) {
    if (!peerCommandWorks(std::string("command -v ") + name))
      missing = std::string(name) + " is not installed (" + package + ")";
  };
  if (kind == "soffice" || kind == "soffice-dbase" || kind == "soffice-writer") {
    program("soffice", "libreoffice-calc-nogui");
    if (missing.empty() && kind == "soffice-dbase" && !sofficeReadsDbase())
      missing = "LibreOffice reads no dBASE files: its dBASE filter is missing (libreoffice-base-drivers)";
    if (missing.empty() && kind == "soffice-writer" && !sofficeWritesRtf())
      missing = "LibreOffice writes no RTF: its Writer is missing (libreoffice-writer-nogui)";
  } else if (kind == "ssconvert") {
    program("ssconvert", "gnumeric");
  } else if (kind == "wks2csv") {
    program("wks2csv", "libwps-tools");
  } else if (kind.rfind("python:", 0) == 0) {
    std::string module = kind.substr(7);
    if (!peerCommandWorks("/usr/bin/python3 -c 'import " + module + "'"))
      missing = "the Python module " + module + " is not installed (python3-" + module + ")";
  } else {
    missing = "unknown peer " + kind;
  }
  known[kind] = missing;
  return missing;
}

} // namespace cvtest

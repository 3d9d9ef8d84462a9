/*
 * platform.cpp - the platform services of the loader: the library's own
 * resources, WIN.INI's driver directory and the task identity.
 *
 * The library is its own default resource library ("KLD01.DLL"); its
 * resources are the generated tables of builtin.h.  A library name is
 * matched case-blind, with or without its ".DLL" extension and directory.
 * WIN.INI is the INI file in $CV_WINDIR (default ~/.config/cvhost), read by
 * the Windows rules: case-blind section and key, the first match wins.
 */
#include "builtin.h"
#include "ldinternal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kld {

const char kDefaultLibrary[] = "KLD01.DLL";

namespace {

struct Module {
    int magic;
};
Module gSelf{0x4B4C44};

std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

bool isSelf(const char *name) {
    std::string n(name);
    size_t cut = n.find_last_of("/\\");
    if (cut != std::string::npos) n = n.substr(cut + 1);
    return strcasecmp(n.c_str(), "KLD01.DLL") == 0 || strcasecmp(n.c_str(), "KLD01") == 0;
}

} // namespace

std::recursive_mutex &libraryLock() {
    static std::recursive_mutex m;
    return m;
}

void *libOpen(const char *name) {
    if (!name) name = kDefaultLibrary;
    return isSelf(name) ? &gSelf : nullptr;
}

void libClose(void *) {}

bool libFindResource(void *module, uint16_t type, const char *name, Resource *out) {
    if (module != &gSelf || !name) return false;
    for (size_t i = 0; i < kBuiltinResourceCount; ++i) {
        const BuiltinResource &r = kBuiltinResources[i];
        if (r.type == type && strcasecmp(r.name, name) == 0) {
            out->data = r.data;
            out->size = r.size;
            return true;
        }
    }
    return false;
}

bool libLoadString(void *module, uint16_t id, char *buf, size_t cap) {
    if (module != &gSelf || cap == 0) return false;
    for (size_t i = 0; i < kBuiltinStringCount; ++i) {
        if (kBuiltinStrings[i].id == id) {
            std::strncpy(buf, kBuiltinStrings[i].text, cap - 1);
            buf[cap - 1] = 0;
            return true;
        }
    }
    return false;
}

std::string profileLdPath() {
    std::string dir;
    if (const char *w = std::getenv("CV_WINDIR"); w && *w) {
        dir = w;
    } else if (const char *h = std::getenv("HOME"); h && *h) {
        dir = std::string(h) + "/.config/cvhost";
    } else {
        return std::string();
    }
    std::ifstream in(dir + "/WIN.INI");
    if (!in) in.open(dir + "/win.ini");
    if (!in) return std::string();
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t e = t.find(']');
            inSection = e != std::string::npos &&
                        strcasecmp(trim(t.substr(1, e - 1)).c_str(), "Vostrel Language Drivers") == 0;
            continue;
        }
        if (!inSection) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (strcasecmp(trim(t.substr(0, eq)).c_str(), "LDPATH") != 0) continue;
        std::string v = trim(t.substr(eq + 1));
        if (v.size() > 80) v.resize(80); /* the 81-byte profile buffer */
        return v;
    }
    return std::string();
}

uintptr_t currentTask() { return (uintptr_t)syscall(SYS_gettid); }

} // namespace kld

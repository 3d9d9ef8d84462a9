// cvhost: the host program. The commands are the cmd_*.cpp files linked
// into this program; everything else lives in the cvhostapp library.
#include <cvhost/app.h>

int main(int argc, char **argv) { return cvHostMain(argc, argv); }

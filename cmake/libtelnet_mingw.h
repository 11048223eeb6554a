// Included ahead of libtelnet.c in the Windows build. mingw-w64's stdlib.h
// defines environ as a macro (for _environ), and libtelnet's event union has a
// member of that name: libtelnet 0.23 undefines the macro itself, the 0.21
// that Debian 12 ships as source does not, and fails to compile ("expected
// identifier before '(' token" on ev.environ). Undefining it here, after
// stdlib.h and before libtelnet.c, builds whichever version the source lists
// give; libtelnet uses no environment variables.
#include <stdlib.h>
#undef environ

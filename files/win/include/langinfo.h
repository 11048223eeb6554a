// nl_langinfo(CODESET) on Windows: what the console shows, "UTF-8" for code
// page 65001, else "CP" and its number ("CP437" on a PC console).
#pragma once

#define CODESET 14

#ifdef __cplusplus
extern "C" {
#endif
const char* nl_langinfo(int item);
#ifdef __cplusplus
}
#endif

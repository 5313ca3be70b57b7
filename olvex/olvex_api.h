/* The host's external-call interface as the module sees it.  There is no host program on this
 * machine: olvex/ implements every operation in-process over a small value model (standin.cpp)
 * and gives tests a harness to call entries and inspect what they did (harness.h).
 * Every operation takes the host's kernel handle; a null handle is accepted (direct C calls made
 * before any entry stored one).  Valid C and C++. */
#ifndef OLVEX_API_H
#define OLVEX_API_H

#include <gmp.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OlvexKernelRec* OlvexKernel; /* the host's kernel handle */
typedef struct OlvexNode* OlvexValue; /* a host value (integer, float, name, list, table...) */

/* An entry point as the host calls it.  The argument sequence: args[0] is a host integer holding
 * the count n, args[1..n] are the arguments. */
typedef OlvexValue (*OlvexEntry)(OlvexKernel kv, OlvexValue* args);

/* Settings record of a host table.  data_type 4 is integer[4] (32-bit integers), the only kind
 * whose data the stand-in keeps. */
enum { OLVEX_RTABLE_INTEGER32 = 4 };
enum { OLVEX_RTABLE_ROW_MAJOR = 1 };
typedef struct {
  int data_type;
  int num_dimensions;
  OlvexValue element_type; /* the host's NULL for a plain table */
  int subtype;
  int storage;
  int order; /* OLVEX_RTABLE_ROW_MAJOR (C order) or 0 (column-major) */
  int read_only;
  int foreign; /* 1: the caller's data block is not the host's own (the host copies it anyway) */
} RTableSettings;
typedef long OlvexBound; /* bounds are (lo, hi) pairs, one pair per dimension */

long OlvexNumArgs(OlvexKernel kv, OlvexValue* args);
int IsOlvexInteger32(OlvexKernel kv, OlvexValue v);
int32_t OlvexToInteger32(OlvexKernel kv, OlvexValue v);
const char* OlvexToString(OlvexKernel kv, OlvexValue v);
int IsOlvexList(OlvexKernel kv, OlvexValue v);
OlvexValue OlvexListSelect(OlvexKernel kv, OlvexValue list, long position);
OlvexValue OlvexListAlloc(OlvexKernel kv, long length);
void OlvexListAssign(OlvexKernel kv, OlvexValue list, long position, OlvexValue value);
int IsOlvexPointerNULL(OlvexKernel kv, OlvexValue v);
int IsOlvexUnassignedName(OlvexKernel kv, OlvexValue v);
int IsOlvexNULL(OlvexKernel kv, OlvexValue v);
int IsOlvexRTable(OlvexKernel kv, OlvexValue v);
void RTableGetSettings(OlvexKernel kv, RTableSettings* settings, OlvexValue table);
void* RTableDataBlock(OlvexKernel kv, OlvexValue table);
/* The number of elements of the table (the product of its extents). */
size_t RTableNumElements(OlvexKernel kv, OlvexValue table);
void RTableGetDefaults(OlvexKernel kv, RTableSettings* settings);
/* Copies the data (count = product of the extents; null data gives zeros). Allocates no GMP
 * memory. */
OlvexValue RTableCreate(OlvexKernel kv, RTableSettings* settings, void* data, OlvexBound* bounds);
void OlvexGcProtect(OlvexKernel kv, OlvexValue v);
/* The integer the host value already holds, read-only; allocates nothing. */
mpz_srcptr OlvexToGMPInteger(OlvexKernel kv, OlvexValue v);
OlvexValue ToOlvexInteger(OlvexKernel kv, long value);
OlvexValue ToOlvexFloat(OlvexKernel kv, double value);
OlvexValue ToOlvexNULL(OlvexKernel kv);
/* Binds the name and answers the value; allocates no GMP memory. */
OlvexValue OlvexAssign(OlvexKernel kv, OlvexValue name, OlvexValue value);
OlvexValue OlvexNumericAdd(OlvexKernel kv, OlvexValue a, OlvexValue b);
OlvexValue OlvexNumericMultiply(OlvexKernel kv, OlvexValue a, OlvexValue b);
OlvexValue OlvexNumericPower(OlvexKernel kv, OlvexValue a, OlvexValue b);
/* The raises end the call in the host; they never return while a host call is active.  In the
 * text "%1", "%2" stand for the values and "%-1", "%-2" for them as ordinals. */
void OlvexRaiseError(OlvexKernel kv, const char* text);
void OlvexRaiseError1(OlvexKernel kv, const char* text, OlvexValue a1);
void OlvexRaiseError2(OlvexKernel kv, const char* text, OlvexValue a1, OlvexValue a2);
void OlvexCheckInterrupt(OlvexKernel kv);
int OlvexGetInterruptValue(OlvexKernel kv);
OlvexValue OlvexKernelOptions(OlvexKernel kv, const char* option, OlvexValue value);
void OlvexPushGMPAllocators(OlvexKernel kv, void* (*alloc)(size_t),
                            void* (*realloc)(void*, size_t, size_t), void (*free)(void*, size_t));
void OlvexPopGMPAllocators(OlvexKernel kv);
/* text is read as a format: the caller doubles every per-cent sign of a plain message. */
void OlvexPrintf(OlvexKernel kv, const char* text);
void OlvexUserInfo(OlvexKernel kv, int level, const char* tag, const char* text);

#ifdef __cplusplus
}
#endif
#endif

/* tintora.h - colour-device settings database: the public C interface of libTintora.
 *
 * Conventions:
 *  1. Ownership. Every string or list a function hands out belongs to the caller. Functions
 *     that take a tintoraAlloc_f allocate with it (NULL means malloc); the caller releases
 *     with the matching deallocation function (NULL means free). Functions that take no
 *     allocation function (JSON tree, file I/O) use malloc; release with free. Texts returned
 *     as `const char *` point into a tree or a static table and are not released.
 *  2. Errors. Functions that make something return it or NULL; functions that act return 0
 *     on success and non-zero on failure. Reports go through the message hooks
 *     tintoraMessage_p (library) and quor_message_p (JSON layer); nothing is thrown and
 *     nothing aborts.
 *  3. NULL. A NULL object or text is tolerated and gives a NULL or 0 result unless a
 *     function says an argument is required.
 *  4. Objects. Library objects are plain records whose first field is a type id; releasing
 *     functions take the address of the caller's pointer and set it to NULL.
 */
#ifndef TINTORA_H
#define TINTORA_H

#include <glob.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(__GNUC__) || defined(__clang__)
#define TINTORA_API __attribute__((visibility("default")))
#else
#define TINTORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- types ------------------------------------------------------------------------- */

typedef void *(*tintoraAlloc_f)(size_t size);
typedef void (*tintoraDeAlloc_f)(void *block);

typedef int (*quor_message_f)(int type, const void *context, const char *format, ...);
typedef int (*tintoraMessage_f)(int level, const void *object, const char *format, ...);

typedef enum {
  quor_MSG_INFO = 400,
  quor_MSG_CLIENT_CANCELED = 401,
  quor_MSG_INSUFFICIENT_DATA = 402,
  quor_MSG_ERROR = 403
} quor_MSG_e;
typedef enum {
  tintoraLevelError = 300,
  tintoraLevelWarning = 301,
  tintoraLevelDebug = 302
} tintoraLevel_e;
typedef enum {
  tintoraObjectNone = 0,
  tintoraObjectConfig = 312,
  tintoraObjectDB = 313
} tintoraObject_e;

typedef enum {
  tintoraJTypeString = 1,
  tintoraJTypeNumber = 2,
  tintoraJTypeObject = 3,
  tintoraJTypeArray = 4,
  tintoraJTypeTrue = 5,
  tintoraJTypeFalse = 6,
  tintoraJTypeNull = 7,
  tintoraJTypeAny = 8
} tintoraJType;
#define tintoraJNumberIntValid 0x01
#define tintoraJNumberDoubleValid 0x02
#define tintoraJFlagCreate 0x02

typedef struct tintoraJValue_s tintoraJValue;
struct tintoraJValue_s {
  tintoraJType type;
  union {
    char *text; /* string */
    struct {
      int64_t integer;
      double real;
      char *source;
      uint32_t flags;
    } number;
    struct {
      char **keys;
      tintoraJValue **values;
      size_t count;
    } object;
    struct {
      tintoraJValue **values;
      size_t count;
    } array;
  } u;
};

typedef struct tintoraConfig_s {
  int32_t type; /* tintoraObjectConfig */
  char *json_text;
  tintoraJValue *quor;
  char *info;
} tintoraConfig_s;

typedef enum {
  tintoraSCOPE_ALL = 0,
  tintoraSCOPE_USER = 1,
  tintoraSCOPE_SYSTEM = 2,
  tintoraSCOPE_TINTORA = 4,
  tintoraSCOPE_MACHINE = 8
} tintoraSCOPE_e;
typedef enum {
  tintoraPATH_ICC = 1,
  tintoraPATH_SETTINGS = 2,
  tintoraPATH_MODULE = 4,
  tintoraPATH_CACHE = 240
} tintoraPATH_e;

typedef struct tintoraArray_s {
  void **items;
  int reserved;
} tintoraArray_s;

typedef struct tintoraDB_s {
  int32_t type; /* tintoraObjectDB */
  tintoraSCOPE_e scope;
  char *key_name;
  tintoraArray_s configs; /* tintoraConfig_s pointers */
} tintoraDB_s;

typedef enum { xdg_kind_data = 0, xdg_kind_config = 1, xdg_kind_cache = 2 } xdg_kind;
typedef enum { xdg_mode_write = 0, xdg_mode_read = 1 } xdg_mode;
typedef enum { xdg_scope_user = 0, xdg_scope_system = 1 } xdg_scope;
typedef enum {
  xdg_err_ok = 0,
  xdg_err_alloc = 1,
  xdg_err_nohome = 2,
  xdg_err_noallusers = 3,
  xdg_err_nopath = 4,
  xdg_err_malformed = 5
} xdg_err;

typedef struct portglob {
  glob_t g;
  int rv;
  size_t index;
  int merr;
} portglob;

/* ---- strings and string lists -------------------------------------------------------- */

extern TINTORA_API quor_message_f quor_message_p;

TINTORA_API char **tintoraStringSplit(const char *text, char delimiter, int *count,
                                      tintoraAlloc_f alloc);
TINTORA_API char *tintoraStringCopy(const char *text, tintoraAlloc_f alloc);
TINTORA_API int tintoraStringAddPrintf(char **string, tintoraAlloc_f alloc,
                                       tintoraDeAlloc_f dealloc, const char *format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
TINTORA_API char **tintoraStringListCat(char *const *list, int n, char *const *append,
                                        int n_append, int *count, tintoraAlloc_f alloc);
TINTORA_API void tintoraStringListRelease(char ***list, int n, tintoraDeAlloc_f dealloc);
TINTORA_API void tintoraStringListAddStaticString(char ***list, int *count, const char *text,
                                                  tintoraAlloc_f alloc,
                                                  tintoraDeAlloc_f dealloc);
TINTORA_API void tintoraStringListFreeDoubles(char **list, int *count, tintoraDeAlloc_f dealloc);
TINTORA_API void tintoraStringListAdd(char ***list, int *count, char *const *append,
                                      int n_append, tintoraAlloc_f alloc,
                                      tintoraDeAlloc_f dealloc);
TINTORA_API int tintoraStringToLong(const char *text, long *value);
TINTORA_API int quor_message_func(int type, const void *context, const char *format, ...);
TINTORA_API int quor_message_func_set(quor_message_f message_func);

/* ---- messages, object types and initialisation ---------------------------------------- */

extern TINTORA_API tintoraMessage_f tintoraMessage_p;
extern TINTORA_API int tintora_debug;
extern TINTORA_API int level_PROG;
extern TINTORA_API int tintora_backtrace;
extern TINTORA_API int tintora_i18n_init;
extern TINTORA_API const char *tintora_domain_path;

TINTORA_API int tintoraObjectToType(const void *object);
TINTORA_API const char *tintoraObjectTypeToString(int type);
TINTORA_API int tintoraMessageFormat(char **line, int level, const void *object,
                                     const char *text);
TINTORA_API int tintoraMessageFunc(int level, const void *object, const char *format, ...);
TINTORA_API int tintoraMessageFuncSet(tintoraMessage_f message_func);
TINTORA_API int tintoraVersion(void);
TINTORA_API int tintoraInit(void);

/* ---- JSON tree model and parsing ------------------------------------------------------ */

TINTORA_API tintoraJValue *tintoraJTreeParse(const char *text, char *error_buffer,
                                             size_t error_buffer_size);
TINTORA_API void tintoraJTreeFree(tintoraJValue *node);
TINTORA_API void tintoraJTreeFreeContent(tintoraJValue *node);

/* ---- path lookup and editing ---------------------------------------------------------- */

TINTORA_API tintoraJValue *tintoraJTreeGet(tintoraJValue *node, const char **keys,
                                           tintoraJType type);
TINTORA_API tintoraJValue *tintoraJTreeGetValue(tintoraJValue *root, int flags,
                                                const char *path);
TINTORA_API tintoraJValue *tintoraJTreeGetValuef(tintoraJValue *root, int flags,
                                                 const char *format, ...);
TINTORA_API void tintoraJTreeFreeNode(tintoraJValue *root, const char *path);
TINTORA_API int tintoraJValueSetString(tintoraJValue *node, const char *text);
TINTORA_API char *tintoraJValueText(tintoraJValue *node, tintoraAlloc_f alloc);
TINTORA_API int tintoraJValueCount(tintoraJValue *node);
TINTORA_API tintoraJValue *tintoraJValuePosGet(tintoraJValue *node, int position);
TINTORA_API int tintoraJTreePathsGetIndex(const char *segment, int *index);

/* ---- path listing and JSON output ----------------------------------------------------- */

TINTORA_API void tintoraJTreeToPaths(tintoraJValue *node, int levels, char ***list);
TINTORA_API void tintoraJTreeToJson(tintoraJValue *node, int *level, char **text);

/* ---- file reading --------------------------------------------------------------------- */

TINTORA_API char *tintoraOpenFile(const char *path, size_t *size);
TINTORA_API char *tintoraReadFileSToMem(FILE *stream, size_t *size);

/* ---- paths, directories and file writing ---------------------------------------------- */

TINTORA_API char *tintoraExtractPathFromFileName_(const char *path);
TINTORA_API char *tintoraPathGetParent_(const char *path);
TINTORA_API int tintoraIsDirFull_(const char *path);
TINTORA_API int tintoraIsFileFull_(const char *path, const char *mode);
TINTORA_API int tintoraMakeDir_(const char *path);
TINTORA_API size_t tintoraWriteFile(const char *path, const void *data, size_t size);

/* ---- base-directory search ------------------------------------------------------------ */

TINTORA_API int basedir_search(int *er, char ***paths, xdg_kind kind, xdg_mode mode,
                               xdg_scope scope, const char *name);
TINTORA_API void xdg_free(char **list, int count);
TINTORA_API const char *xdg_errstr(int code);

/* ---- glob iterator -------------------------------------------------------------------- */

TINTORA_API int portglob_create(portglob *state, const char *pattern);
TINTORA_API char *portglob_next(portglob *state);
TINTORA_API void portglob_cleanup(portglob *state);

/* ---- device database document and configuration object -------------------------------- */

TINTORA_API tintoraConfig_s *tintoraConfig_FromMem(const char *json_text);
TINTORA_API void tintoraConfig_Release(tintoraConfig_s **config);
TINTORA_API void tintoraConfig_SetInfo(tintoraConfig_s *config, const char *info);
TINTORA_API const char **tintoraConfigGetDeviceClasses(const char **device_classes, int *count);
TINTORA_API int tintoraConfig_DevicesCount(tintoraConfig_s *config, const char **device_classes);
TINTORA_API char *tintoraConfig_DeviceClassGet(tintoraConfig_s *config, tintoraAlloc_f alloc);

/* ---- device records and device JSON --------------------------------------------------- */

TINTORA_API const char *tintoraConfig_DeviceGet(tintoraConfig_s *config,
                                                const char **device_classes, int pos,
                                                char ***keys, char ***values,
                                                tintoraAlloc_f alloc);
TINTORA_API const char *tintoraConfig_DeviceGetJSON(tintoraConfig_s *config,
                                                    const char **device_classes, int pos,
                                                    int flags, const char *device_class,
                                                    char **json, tintoraAlloc_f alloc);

/* ---- key queries and install paths ---------------------------------------------------- */

TINTORA_API int tintoraConfig_GetKeyNames(tintoraConfig_s *config, const char *xpath, int levels,
                                          tintoraAlloc_f alloc, char ***key_names, int *n);
TINTORA_API int tintoraConfig_GetString(tintoraConfig_s *config, const char *xpath,
                                        const char **value);
TINTORA_API int tintoraConfig_GetStringf(tintoraConfig_s *config, const char **value,
                                         const char *format, ...);
TINTORA_API int tintoraConfig_GetStrings(tintoraConfig_s *config, char *const *xpaths,
                                         tintoraAlloc_f alloc, char ***values, int *n);
TINTORA_API char *tintoraGetInstallPath(int kind, int scope, tintoraAlloc_f alloc);

/* ---- scopes and database loading ------------------------------------------------------ */

TINTORA_API int tintoraArray_Count(tintoraArray_s *array);
TINTORA_API int tintoraArray_Add(tintoraArray_s *array, int add);
TINTORA_API int tintoraArray_Push(tintoraArray_s *array);
TINTORA_API const char *tintoraScopeGetString(int scope);
TINTORA_API char *tintoraDBGetJSONFile(int scope);
TINTORA_API int tintoraDB_AddScope(tintoraDB_s *db, const char *unused, int scope);
TINTORA_API tintoraDB_s *tintoraDB_NewFrom(const char *key_name, int scope);
TINTORA_API void tintoraDB_Release(tintoraDB_s **db);

/* ---- database queries and writing ----------------------------------------------------- */

TINTORA_API int tintoraDB_GetString(tintoraDB_s *db, const char *key_path, const char **value);
TINTORA_API int tintoraDB_GetKeyNames(tintoraDB_s *db, const char *key_path, int levels,
                                      tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc,
                                      char ***names, int *count);
TINTORA_API const char *tintoraGetShortKeyFromFullKeyPath(const char *key_path,
                                                          char **temporary);
TINTORA_API int tintoraDBSetString(const char *key_path, int scope, const char *value,
                                   const char *action);
TINTORA_API char *tintoraDBSearchEmptyKeyname(const char *parent_key_path, int scope);

#ifdef __cplusplus
}
#endif

#endif /* TINTORA_H */

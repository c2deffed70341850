/**
 * @file tintora.h
 * @brief Colour-device settings database: the public C interface of libTintora.
 *
 * libTintora keeps the colour-management settings of monitors, scanners, printers and
 * cameras in a JSON device database. It parses JSON into a tree of ::tintoraJValue nodes,
 * finds, creates and removes values by slash-separated key paths, finds the user's and the
 * system's database files along the XDG base directories, loads them into a ::tintoraDB_s,
 * answers key queries across them and hands out the devices of a ::tintoraConfig_s.
 *
 * Link with `pkg-config --cflags --libs tintora` or, in CMake, `find_package(Tintora)` and
 * the target `Tintora::Tintora`. Call tintoraInit() once before using the library.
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
 *  5. Threads. Nothing in the library guards against other threads; the message hooks and
 *     debug settings are plain process-wide globals, set before other threads use them.
 */
#ifndef TINTORA_H
#define TINTORA_H

#include <glob.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/** Marks the functions and globals that libTintora exports. */
#if defined(__GNUC__) || defined(__clang__)
#define TINTORA_API __attribute__((visibility("default")))
#else
#define TINTORA_API
#endif

/** Lets the compiler check the printf format in argument @p format_index against the
 *  arguments from @p first_argument on, at every call (also through the message hooks). */
#if defined(__GNUC__) || defined(__clang__)
#define TINTORA_PRINTF(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#else
#define TINTORA_PRINTF(format_index, first_argument)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- allocation functions (taken wherever a function hands out memory) -------------- */

/** Allocation function: returns a block of at least @p size bytes, or NULL (malloc fits).
 *  Wherever one is taken, NULL stands for malloc. */
typedef void *(*tintoraAlloc_f)(size_t size);
/** Deallocation function matching a ::tintoraAlloc_f (free fits); NULL stands for free. */
typedef void (*tintoraDeAlloc_f)(void *block);

/* ---- strings and string lists -------------------------------------------------------- */

/** Message hook of the JSON layer: a ::quor_MSG_e type, an unused context, a printf
 *  format and its arguments; returns 0 when the message was handled. */
typedef int (*quor_message_f)(int type, const void *context, const char *format, ...)
    TINTORA_PRINTF(3, 4);
/** Message types of the JSON layer's hook ::quor_message_p. */
typedef enum {
  quor_MSG_INFO = 400,              /**< information, written with the prefix "Info: " */
  quor_MSG_CLIENT_CANCELED = 401,   /**< the caller cancelled an operation */
  quor_MSG_INSUFFICIENT_DATA = 402, /**< not enough data, such as a size that cannot be had */
  quor_MSG_ERROR = 403              /**< an error, such as running out of memory */
} quor_MSG_e;

/** Message hook of the JSON layer and the string functions; starts as quor_message_func().
 *  Replace it with quor_message_func_set(). */
extern TINTORA_API quor_message_f quor_message_p;

/** Splits @p text at every @p delimiter byte, keeping empty fields. Returns a new list of
 *  the fields (and its count in @p count, if given) made with @p alloc, NULL-terminated;
 *  NULL with count 0 for a NULL or empty text or a NUL delimiter, NULL on allocation failure. */
TINTORA_API char **tintoraStringSplit(const char *text, char delimiter, int *count,
                                      tintoraAlloc_f alloc);
/** Returns a new copy of @p text made with @p alloc (NULL: malloc), owned by the caller;
 *  NULL for a NULL text or when memory runs out. */
TINTORA_API char *tintoraStringCopy(const char *text, tintoraAlloc_f alloc);
/** Appends printf-formatted text to @p *string (NULL or a string from @p alloc), releasing
 *  the old string with @p dealloc. Returns 0, or 1 on failure with @p *string unchanged. */
TINTORA_API int tintoraStringAddPrintf(char **string, tintoraAlloc_f alloc,
                                       tintoraDeAlloc_f dealloc, const char *format, ...)
    TINTORA_PRINTF(4, 5);
/** Returns a new list of copies of the @p n entries of @p list followed by the @p n_append
 *  entries of @p append (NULL entries stay NULL and count), made with @p alloc and
 *  NULL-terminated; its count goes to @p count. NULL when both are empty or on failure. */
TINTORA_API char **tintoraStringListCat(char *const *list, int n, char *const *append, int n_append,
                                        int *count, tintoraAlloc_f alloc);
/** Releases the first @p n entries of @p *list and the array with @p dealloc (NULL: free)
 *  and sets @p *list to NULL. A NULL @p list does nothing. */
TINTORA_API void tintoraStringListRelease(char ***list, int n, tintoraDeAlloc_f dealloc);
/** Appends a copy of @p text (the caller keeps its own; NULL adds a counted NULL entry) to
 *  @p *list, replacing the array; @p *count (required) grows by one. */
TINTORA_API void tintoraStringListAddStaticString(char ***list, int *count, const char *text,
                                                  tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc);
/** Removes later duplicates (strcmp) from the first @p *count entries of @p list in place,
 *  releasing them with @p dealloc; @p *count (required) becomes the new count. */
TINTORA_API void tintoraStringListFreeDoubles(char **list, int *count, tintoraDeAlloc_f dealloc);
/** Appends copies of the @p n_append entries of @p append to @p *list, replacing the array
 *  (old one released with @p dealloc); @p *count, if given, receives the new count. */
TINTORA_API void tintoraStringListAdd(char ***list, int *count, char *const *append, int n_append,
                                      tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc);
/** Reads the whole of @p text (required) as a number (strtol, base 0) into @p *value
 *  (required). Returns 0 when the whole text is a number, 1 otherwise. A number beyond the
 *  range of long gives LONG_MAX or LONG_MIN and 0; errno is left as it was (no ERANGE). */
TINTORA_API int tintoraStringToLong(const char *text, long *value);
/** Default hook of the JSON layer: writes the message, with a prefix by @p type, and a
 *  newline to standard error. Returns 0, or 1 when it has no memory for the text. */
TINTORA_API int quor_message_func(int type, const void *context, const char *format, ...)
    TINTORA_PRINTF(3, 4);
/** Installs @p message_func as ::quor_message_p; NULL keeps the current hook. Returns 0. */
TINTORA_API int quor_message_func_set(quor_message_f message_func);

/* ---- messages, object types and initialisation ---------------------------------------- */

/** Message hook of the library: a ::tintoraLevel_e level, the object concerned (NULL or a
 *  library object), a printf format and its arguments; returns 0 when handled. */
typedef int (*tintoraMessage_f)(int level, const void *object, const char *format, ...)
    TINTORA_PRINTF(3, 4);

/** Levels of the library's messages (::tintoraMessage_p). */
typedef enum {
  tintoraLevelError = 300,   /**< always shown, labelled "!!! ERROR" */
  tintoraLevelWarning = 301, /**< always shown, labelled "WARNING" */
  tintoraLevelDebug = 302    /**< shown only while ::tintora_debug is non-zero */
} tintoraLevel_e;
/** Type ids in the first 32-bit field of every library object. */
typedef enum {
  tintoraObjectNone = 0,     /**< no object */
  tintoraObjectConfig = 312, /**< a ::tintoraConfig_s */
  tintoraObjectDB = 313      /**< a ::tintoraDB_s */
} tintoraObject_e;

/** Message hook of the library, called for every report; starts as tintoraMessageFunc().
 *  Replace it with tintoraMessageFuncSet(). */
extern TINTORA_API tintoraMessage_f tintoraMessage_p;
/** Debug level: non-zero shows debug messages and extra reports. Set by tintoraInit() from
 *  the environment variable TN_DEBUG. */
extern TINTORA_API int tintora_debug;
/** Indentation of every message line in blanks; the formatter clamps it to 0..20. */
extern TINTORA_API int level_PROG;
/** Non-zero makes every formatted message also print a debugger backtrace (gdb). */
extern TINTORA_API int tintora_backtrace;
/** 1 once tintoraInit() has bound the translation catalogue, else 0. */
extern TINTORA_API int tintora_i18n_init;
/** Directory of the message catalogues: the one the library was configured with. At
 *  tintoraInit() the environment variable TN_LOCALEDIR replaces it; without that, when the
 *  configured directory holds no catalogue of the library, the catalogue directory beside the
 *  library as installed (found from the library's own location, so an install into another
 *  prefix or a package finds its catalogues) replaces it when that holds them. */
extern TINTORA_API const char *tintora_domain_path;

/** Returns the type id (::tintoraObject_e) in the first field of @p object; 0 for NULL. */
TINTORA_API int tintoraObjectToType(const void *object);
/** Returns the static name of a type id: "tintoraConfig_s", "tintoraDB_s", "" for
 *  ::tintoraObjectNone, "unknown" otherwise. Not to be released. */
TINTORA_API const char *tintoraObjectTypeToString(int type);
/** Builds the message line for @p text (indentation, level label, time stamp, object name)
 *  into @p *line, released by the caller with free; stores nothing for a suppressed debug
 *  message. Returns 0. */
TINTORA_API int tintoraMessageFormat(char **line, int level, const void *object, const char *text);
/** Default library hook: formats the message and writes its line to standard error; debug
 *  messages only while ::tintora_debug is non-zero. Returns 0, or 1 when out of memory. */
TINTORA_API int tintoraMessageFunc(int level, const void *object, const char *format, ...)
    TINTORA_PRINTF(3, 4);
/** Installs @p message_func as ::tintoraMessage_p; NULL keeps the current hook. Returns 0. */
TINTORA_API int tintoraMessageFuncSet(tintoraMessage_f message_func);
/** Returns the library's version number, major * 10000 + minor * 100 + patch: 300 for
 *  version 0.3.0 (200 for 0.2.0, 100 for 0.1.0). */
TINTORA_API int tintoraVersion(void);
/** Initialises the library: the debug level from TN_DEBUG (every call) and, once, the
 *  catalogue binding of the text domain "Tintora". Call after setlocale(). Returns 1. */
TINTORA_API int tintoraInit(void);

/* ---- JSON tree model and parsing ------------------------------------------------------ */

/** Kind tags of JSON tree nodes. */
typedef enum {
  tintoraJTypeString = 1, /**< string: its text in @c u.text */
  tintoraJTypeNumber = 2, /**< number: @c u.number */
  tintoraJTypeObject = 3, /**< object: @c u.object */
  tintoraJTypeArray = 4,  /**< array: @c u.array */
  tintoraJTypeTrue = 5,   /**< the literal true */
  tintoraJTypeFalse = 6,  /**< the literal false */
  tintoraJTypeNull = 7,   /**< the literal null; also a node whose content was released */
  tintoraJTypeAny = 8     /**< in lookups (tintoraJTreeGet()): a node of any kind */
} tintoraJType;
/** Number flag: the number's @c integer field holds its value. */
#define tintoraJNumberIntValid 0x01
/** Number flag: the number's @c real field holds its value. */
#define tintoraJNumberDoubleValid 0x02
/** One node of a JSON tree. A parent owns its children; the root belongs to whoever
 *  obtained it. All memory of a tree comes from malloc and is released with
 *  tintoraJTreeFree(). */
typedef struct tintoraJValue_s tintoraJValue;
/** The node structure behind ::tintoraJValue. */
struct tintoraJValue_s {
  tintoraJType type; /**< the kind of the node, selecting the member of @c u */
  /** The content, by kind. */
  union {
    char *text; /**< string: the NUL-terminated text */
    /** number */
    struct {
      int64_t integer; /**< the value as an integer (::tintoraJNumberIntValid) */
      double real;     /**< the value as a double (::tintoraJNumberDoubleValid) */
      char *source;    /**< the number exactly as the document spells it */
      uint32_t flags;  /**< which of @c integer and @c real hold the value */
    } number;
    /** object: @c count members, keys and values in parallel, in document order */
    struct {
      char **keys;            /**< the member keys */
      tintoraJValue **values; /**< the member values */
      size_t count;           /**< the number of members */
    } object;
    /** array: @c count elements in order */
    struct {
      tintoraJValue **values; /**< the elements */
      size_t count;           /**< the number of elements */
    } array;
  } u;
};

/** Parses the JSON text @p text (required; comments allowed) into a new tree, owned by the
 *  caller and released with tintoraJTreeFree(). Returns NULL on any failure, leaving the
 *  parser's error text in @p error_buffer when one is given. */
TINTORA_API tintoraJValue *tintoraJTreeParse(const char *text, char *error_buffer,
                                             size_t error_buffer_size);
/** Releases @p node, all that it holds and the node block itself. NULL does nothing. */
TINTORA_API void tintoraJTreeFree(tintoraJValue *node);
/** Releases what @p node holds and leaves it a null node, which may be reused in place.
 *  NULL does nothing. */
TINTORA_API void tintoraJTreeFreeContent(tintoraJValue *node);

/* ---- path lookup and editing ---------------------------------------------------------- */

/** Flag of tintoraJTreeGetValue(): create the missing nodes along the path. */
#define tintoraJFlagCreate 0x02

/** Descends from @p node through the object members named by the NULL-terminated @p keys.
 *  Returns the node reached when its kind is @p type (or @p type is ::tintoraJTypeAny),
 *  else NULL; the tree keeps ownership. */
TINTORA_API tintoraJValue *tintoraJTreeGet(tintoraJValue *node, const char **keys,
                                           tintoraJType type);
/** Returns the node at the slash-separated @p path below @p root (segments "[N]" are
 *  positions), or NULL. With ::tintoraJFlagCreate in @p flags the missing nodes are created;
 *  the tree keeps ownership. */
TINTORA_API tintoraJValue *tintoraJTreeGetValue(tintoraJValue *root, int flags, const char *path);
/** As tintoraJTreeGetValue(), with the path formatted from the printf @p format. */
TINTORA_API tintoraJValue *tintoraJTreeGetValuef(tintoraJValue *root, int flags, const char *format,
                                                 ...) TINTORA_PRINTF(3, 4);
/** Removes the node at @p path below @p root, and every ancestor it leaves empty, up to but
 *  not including the first segment's node. A path of fewer than two segments does nothing. */
TINTORA_API void tintoraJTreeFreeNode(tintoraJValue *root, const char *path);
/** Replaces the content of @p node with a copy of @p text as a string. Returns 0, 1 when
 *  out of memory, -1 for a NULL node. */
TINTORA_API int tintoraJValueSetString(tintoraJValue *node, const char *text);
/** Returns the text of a string, number, true ("1") or false ("0") node, made with
 *  @p alloc (NULL: malloc) and owned by the caller; NULL for other kinds and NULL. */
TINTORA_API char *tintoraJValueText(tintoraJValue *node, tintoraAlloc_f alloc);
/** Returns the number of members or elements of an object or array node; 0 otherwise. */
TINTORA_API int tintoraJValueCount(tintoraJValue *node);
/** Returns the member value or element at @p position of an object or array node, or NULL;
 *  the tree keeps ownership. */
TINTORA_API tintoraJValue *tintoraJValuePosGet(tintoraJValue *node, int position);
/** Reads the position in the brackets of a path @p segment into @p *index. Returns 0 when a
 *  whole number was read, 1 when the bracketed text is not a whole number, -1 without brackets. */
TINTORA_API int tintoraJTreePathsGetIndex(const char *segment, int *index);

/* ---- path listing and JSON output ----------------------------------------------------- */

/** Appends the paths of every node below @p node, depth-first, to @p *list (required; the
 *  last entry is the prefix), at most @p levels deep (0: all). Array and entries come from
 *  malloc and belong to the caller. Out of memory, none is appended and @p *list stays. */
TINTORA_API void tintoraJTreeToPaths(tintoraJValue *node, int levels, char ***list);
/** Appends @p node as indented JSON text to @p *text (required; NULL or a malloc string),
 *  indented from @p *level (required); the caller releases the text with free. On failure
 *  @p *text becomes NULL. */
TINTORA_API void tintoraJTreeToJson(tintoraJValue *node, int *level, char **text);

/* ---- file reading --------------------------------------------------------------------- */

/** Reads the file at @p path whole into a new NUL-terminated block from malloc, owned by the
 *  caller (free); its length goes to @p size, if given. NULL (length 0) for a NULL path or a
 *  file that cannot be opened. A named pipe is read to its end when a writer holds it open or
 *  opens it within a second; otherwise it counts as a file that cannot be opened. A file of
 *  no known size (a pipe, a device, a file of /proc) is read up to 1 GiB (2^30 bytes) and
 *  refused, with a warning and NULL, when it holds more. */
TINTORA_API char *tintoraOpenFile(const char *path, size_t *size);
/** Reads @p stream from its current position to its end into a new NUL-terminated block
 *  from malloc, owned by the caller (free); @p size receives the number of bytes read. The
 *  stream stays open. A stream of more than 1 GiB (2^30 bytes) is refused with a warning:
 *  NULL, and what was read of it is gone. */
TINTORA_API char *tintoraReadFileSToMem(FILE *stream, size_t *size);

/* ---- paths, directories and file writing ---------------------------------------------- */

/** Returns a new copy (malloc) of @p path (required) without its last slash and what
 *  follows, or "." without a slash; the caller releases it with free. */
TINTORA_API char *tintoraExtractPathFromFileName_(const char *path);
/** Returns a new copy (malloc) of the parent path of @p path (required), keeping the slash
 *  that ends it; a path without a slash comes back unchanged. The caller releases it (free). */
TINTORA_API char *tintoraPathGetParent_(const char *path);
/** Returns 1 when @p path names an existing directory, else 0. */
TINTORA_API int tintoraIsDirFull_(const char *path);
/** Returns 1 when @p path names an existing file that opens in the fopen @p mode, else 0. */
TINTORA_API int tintoraIsFileFull_(const char *path, const char *mode);
/** Creates the directory part of @p path (a file's path, or a directory path ending in a
 *  slash) with its missing ancestors. Returns 0 when it exists, -1 on failure, 1 for NULL. */
TINTORA_API int tintoraMakeDir_(const char *path);
/** Writes the @p size bytes of @p data to the file at @p path, creating its directories.
 *  Returns the number of bytes written: compare it with @p size; 0 for NULL arguments. After
 *  a failure errno holds the reason (ENOTDIR when a file stands where a directory should be,
 *  EINVAL for no data). */
TINTORA_API size_t tintoraWriteFile(const char *path, const void *data, size_t size);

/* ---- base-directory search ------------------------------------------------------------ */

/** Kinds of files of the base-directory search. */
typedef enum {
  xdg_kind_data = 0,   /**< data files (XDG_DATA_HOME, XDG_DATA_DIRS) */
  xdg_kind_config = 1, /**< configuration files (XDG_CONFIG_HOME, XDG_CONFIG_DIRS) */
  xdg_kind_cache = 2   /**< cache files (XDG_CACHE_HOME) */
} xdg_kind;
/** Modes of the base-directory search. */
typedef enum {
  xdg_mode_write = 0, /**< the one path to write to, its missing directories created */
  xdg_mode_read = 1   /**< every existing match, glob patterns expanded */
} xdg_mode;
/** Scopes of the base-directory search in write mode. */
typedef enum {
  xdg_scope_user = 0,  /**< the user's base directory */
  xdg_scope_system = 1 /**< the first of the system's base directories */
} xdg_scope;
/** Error codes of basedir_search(); xdg_errstr() gives their texts. */
typedef enum {
  xdg_err_ok = 0,         /**< no error */
  xdg_err_alloc = 1,      /**< memory allocation failed */
  xdg_err_nohome = 2,     /**< neither the kind's user variable nor HOME is set */
  xdg_err_noallusers = 3, /**< no all-users directory (not reported on POSIX systems) */
  xdg_err_nopath = 4,     /**< no resulting path */
  xdg_err_malformed = 5   /**< a malformed path was found */
} xdg_err;

/** Locates files named @p name (relative, alternatives separated by ':') of @p kind along
 *  the XDG base directories. Returns the number of paths stored in @p *paths (required;
 *  release with xdg_free()), or 0 with the code in @p *er (if given) on failure. */
TINTORA_API int basedir_search(int *er, char ***paths, xdg_kind kind, xdg_mode mode,
                               xdg_scope scope, const char *name);
/** Releases the first @p count entries of @p list and the array; NULL does nothing. The
 *  caller's variable is not cleared. */
TINTORA_API void xdg_free(char **list, int count);
/** Returns the static English text of an ::xdg_err code, "unknown" for other codes. */
TINTORA_API const char *xdg_errstr(int code);

/* ---- glob iterator -------------------------------------------------------------------- */

/** State of the glob iterator, kept in the caller's storage (portglob_create()). */
typedef struct portglob {
  glob_t g;     /**< the result of glob() */
  int rv;       /**< the value glob() returned */
  size_t index; /**< the index of the next match to hand out */
  int merr;     /**< 1 after a match could not be copied, else 0 */
} portglob;

/** Starts iterating the matches of the glob @p pattern in the caller's @p state. Returns 0
 *  (also when nothing matched), 1 when glob() ran out of memory. */
TINTORA_API int portglob_create(portglob *state, const char *pattern);
/** Returns a new copy (malloc) of the next match, released by the caller with free; NULL at
 *  the end or when the copy failed (then @c merr is 1). */
TINTORA_API char *portglob_next(portglob *state);
/** Releases what portglob_create() obtained for @p state. */
TINTORA_API void portglob_cleanup(portglob *state);

/* ---- device database document and configuration object -------------------------------- */

/** Configuration object: one device database document in memory. Made by
 *  tintoraConfig_FromMem(), released once with tintoraConfig_Release(); callers use the
 *  functions rather than the fields. */
typedef struct tintoraConfig_s {
  int32_t type;        /**< ::tintoraObjectConfig */
  char *json_text;     /**< copy of the document text the object was made from */
  tintoraJValue *quor; /**< root of the parsed document */
  char *info;          /**< where the document came from (its file name), shown in messages */
} tintoraConfig_s;

/** Makes a configuration object of the device database text @p json_text, owned by the
 *  caller and released with tintoraConfig_Release(). NULL for a NULL or empty text, a text
 *  that is not JSON, or no memory. */
TINTORA_API tintoraConfig_s *tintoraConfig_FromMem(const char *json_text);
/** Releases @p *config with its text, tree and info and sets @p *config to NULL. A NULL
 *  address or object does nothing. */
TINTORA_API void tintoraConfig_Release(tintoraConfig_s **config);
/** Replaces the object's info (the name shown in messages about it) by a copy of @p info.
 *  NULL arguments do nothing. */
TINTORA_API void tintoraConfig_SetInfo(tintoraConfig_s *config, const char *info);
/** Returns @p device_classes, or for NULL the built-in read-only list (monitor, scanner,
 *  printer, camera), and stores its number of names in @p *count (required). Never released. */
TINTORA_API const char **tintoraConfigGetDeviceClasses(const char **device_classes, int *count);
/** Returns the number of devices of the classes in @p device_classes (NULL: the built-in
 *  list); 0 for a NULL object or a document without the device node. */
TINTORA_API int tintoraConfig_DevicesCount(tintoraConfig_s *config, const char **device_classes);
/** Returns a copy, made with @p alloc (NULL: malloc) and owned by the caller, of the first
 *  class name in the document; NULL when there is none or @p config is NULL. */
TINTORA_API char *tintoraConfig_DeviceClassGet(tintoraConfig_s *config, tintoraAlloc_f alloc);

/* ---- device records and device JSON --------------------------------------------------- */

/** Flag of tintoraConfig_DeviceGetJSON(): the text continues a text made before, so it starts
 *  with the join after the device before instead of the document's head. */
#define tintoraDeviceJSONContinues 0x01
/** Flag of tintoraConfig_DeviceGetJSON(): more devices follow, so the text closes the device
 *  only instead of ending the document. */
#define tintoraDeviceJSONMoreFollows 0x02

/** Finds the device at position @p pos over @p device_classes (NULL: the built-in list) and
 *  returns its class name, a pointer into the class list (not released); NULL when there is
 *  no such device. For an object device, @p *keys and @p *values receive parallel
 *  NULL-terminated arrays of its keys and value texts, all made with @p alloc (required) and
 *  owned by the caller; otherwise they are left as they were. */
TINTORA_API const char *tintoraConfig_DeviceGet(tintoraConfig_s *config,
                                                const char **device_classes, int pos, char ***keys,
                                                char ***values, tintoraAlloc_f alloc);
/** Writes the device at @p pos as device database JSON text into @p *json, with the joins
 *  that @p flags (::tintoraDeviceJSONContinues, ::tintoraDeviceJSONMoreFollows) and the
 *  @p device_class of the device before select. The text comes from @p alloc (NULL: malloc) and
 * belongs to the caller, also when no device was found. Returns the device's class name, or NULL.
 */
TINTORA_API const char *tintoraConfig_DeviceGetJSON(tintoraConfig_s *config,
                                                    const char **device_classes, int pos, int flags,
                                                    const char *device_class, char **json,
                                                    tintoraAlloc_f alloc);

/* ---- key queries and install paths ---------------------------------------------------- */

/** Scopes of database files and install paths. */
typedef enum {
  tintoraSCOPE_ALL = 0,     /**< the user's and then the system's database */
  tintoraSCOPE_USER = 1,    /**< the user's files */
  tintoraSCOPE_SYSTEM = 2,  /**< the system's files */
  tintoraSCOPE_TINTORA = 4, /**< the library's own install tree (install paths only) */
  tintoraSCOPE_MACHINE = 8  /**< machine-wide state (install paths only) */
} tintoraSCOPE_e;
/** Kinds of install paths (tintoraGetInstallPath()). */
typedef enum {
  tintoraPATH_ICC = 1,      /**< colour profiles */
  tintoraPATH_SETTINGS = 2, /**< settings such as device databases */
  tintoraPATH_MODULE = 4,   /**< loadable modules */
  tintoraPATH_CACHE = 240   /**< cached device links */
} tintoraPATH_e;

/** Lists the key paths below @p xpath, at most @p levels deep, into @p *key_names (a new
 *  list made with @p alloc; NULL: malloc) and their number into @p *n. Returns 0 found, -1
 *  no node at the path, 1 a required argument missing or out of memory (no list, @p *n 0). */
TINTORA_API int tintoraConfig_GetKeyNames(tintoraConfig_s *config, const char *xpath, int levels,
                                          tintoraAlloc_f alloc, char ***key_names, int *n);
/** Stores the text of the string or number at @p xpath in @p *value: a pointer into the
 *  tree, valid while the object lives, not released. Returns 0 found, -1 no node, 1 a
 *  required argument missing. */
TINTORA_API int tintoraConfig_GetString(tintoraConfig_s *config, const char *xpath,
                                        const char **value);
/** As tintoraConfig_GetString(), with the path formatted from the printf @p format (note
 *  the order: @p value comes before the format). */
TINTORA_API int tintoraConfig_GetStringf(tintoraConfig_s *config, const char **value,
                                         const char *format, ...) TINTORA_PRINTF(3, 4);
/** Looks up every path of the NULL-terminated @p xpaths and stores copies of their texts
 *  (made with @p alloc; NULL: malloc; owned by the caller) in @p *values, their number in
 *  @p *n. Returns 0, -1 or 1 as tintoraConfig_GetString(); out of memory 1 with no list
 *  (with a caller's @p alloc the list as far as it was made, the failed copy NULL). */
TINTORA_API int tintoraConfig_GetStrings(tintoraConfig_s *config, char *const *xpaths,
                                         tintoraAlloc_f alloc, char ***values, int *n);
/** Returns a copy, made with @p alloc (NULL: malloc) and owned by the caller, of the install
 *  directory of a ::tintoraPATH_e @p kind in one ::tintoraSCOPE_e @p scope (a leading "~"
 *  stays); NULL for combinations without one. */
TINTORA_API char *tintoraGetInstallPath(int kind, int scope, tintoraAlloc_f alloc);

/* ---- scopes and database loading ------------------------------------------------------ */

/** Growable NULL-terminated array of object pointers; it does not own the objects. */
typedef struct tintoraArray_s {
  void **items; /**< the entries, followed by NULL (calloc) */
  int reserved; /**< the number of slots allocated for @c items */
} tintoraArray_s;

/** Database object: the configuration objects of the database files of one scope, the
 *  user's first. Made by tintoraDB_NewFrom(), released with tintoraDB_Release(). */
typedef struct tintoraDB_s {
  int32_t type;           /**< ::tintoraObjectDB */
  tintoraSCOPE_e scope;   /**< the scope the database was made for */
  char *key_name;         /**< copy of the key name given at creation, or NULL */
  tintoraArray_s configs; /**< the loaded ::tintoraConfig_s objects, owned, in priority order */
} tintoraDB_s;

/** Returns the number of entries of @p array (required): the index of its first NULL slot. */
TINTORA_API int tintoraArray_Count(tintoraArray_s *array);
/** Makes room in @p array for one more entry (growing to count + @p add slots when @p add is
 *  2 or more). Returns 0 when there is room, 1 when growing failed. */
TINTORA_API int tintoraArray_Add(tintoraArray_s *array, int add);
/** Makes room in @p array for one more entry. Returns 0 when there is room, 1 when growing
 *  failed. */
TINTORA_API int tintoraArray_Push(tintoraArray_s *array);
/** Returns the text form of the scope bits of @p scope (such as "user"), in a process-wide
 *  buffer overwritten by the next call; not released. */
TINTORA_API const char *tintoraScopeGetString(int scope);
/** Returns the path of the database file of @p scope (its directories are created), from
 *  malloc and owned by the caller (free); NULL when none can be located. */
TINTORA_API char *tintoraDBGetJSONFile(int scope);
/** Loads the database file of @p scope, if it exists and parses, into @p db (required); a
 *  UTF-8 byte-order mark at its start is skipped (since 0.3). The second argument is not used.
 *  Returns 0 done (also without a file), 1 failed. */
TINTORA_API int tintoraDB_AddScope(tintoraDB_s *db, const char *unused, int scope);
/** Makes a database object of the database files of @p scope (::tintoraSCOPE_ALL: the
 *  user's, then the system's), owned by the caller and released with tintoraDB_Release();
 *  it may hold no file. @p key_name may be NULL. NULL when out of memory. */
TINTORA_API tintoraDB_s *tintoraDB_NewFrom(const char *key_name, int scope);
/** Releases @p *db with its configuration objects and sets @p *db to NULL. A NULL address
 *  or object does nothing. */
TINTORA_API void tintoraDB_Release(tintoraDB_s **db);

/* ---- database queries and writing ----------------------------------------------------- */

/** Stores in @p *value the text at @p key_path of the first database file that has it (the
 *  user's before the system's): a pointer into the database, valid until it is released.
 *  Returns 0 found, -1 not found (also when the database holds no file), 1 for a NULL
 *  database or path. @p *value is set to NULL when the key is not found, and when the node
 *  found is not a string or number (an object, an array, true, false or null; the result is then
 *  0); it is left alone only when the result is 1 or @p value is NULL. */
TINTORA_API int tintoraDB_GetString(tintoraDB_s *db, const char *key_path, const char **value);
/** Lists the key names below @p key_path, merged over the database files without
 *  duplicates, into @p *names (made with @p alloc, released with @p dealloc by the caller)
 *  and their number into @p *count. Returns the last file's status (0 found, -1 not found;
 *  0 without files), 1 for a NULL database or path. */
TINTORA_API int tintoraDB_GetKeyNames(tintoraDB_s *db, const char *key_path, int levels,
                                      tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc, char ***names,
                                      int *count);
/** Returns the last segment of @p key_path (required) up to its first '.'. When cut, the
 *  result is a copy stored in @p *temporary (required), which the caller releases with free;
 *  otherwise @p *temporary is NULL and the result points into @p key_path. */
TINTORA_API const char *tintoraGetShortKeyFromFullKeyPath(const char *key_path, char **temporary);
/** Sets @p key_path to the string @p value in the database file of @p scope, or removes it
 *  when @p value is NULL and @p action is "delete", and rewrites the file. Returns 0
 *  written, 1 failed, -1 for a NULL key path. */
TINTORA_API int tintoraDBSetString(const char *key_path, int scope, const char *value,
                                   const char *action);
/** Returns "PARENT/[N]", the key path of the element after the last one of the array at
 *  @p parent_key_path in the first database file that has it (N is 0 without one), from
 *  malloc and owned by the caller; NULL when that node is not an array. */
TINTORA_API char *tintoraDBSearchEmptyKeyname(const char *parent_key_path, int scope);

/* ---- monitors from their EDID and finding devices (since 0.2) ----------------------- */

/** Decodes the EDID of a monitor, @p size bytes at @p edid (the base block and any
 *  extension blocks, as the edid files below /sys/class/drm hold them), into one device record:
 *  a compact JSON object text in @p *json (required), UTF-8, made with @p alloc (NULL:
 *  malloc) and owned by the caller. Returns 0; or 1 with @p *json NULL and a short reason in
 *  @p error_buffer (truncated to @p error_buffer_size bytes) when one is given: for NULL,
 *  fewer than 128 bytes, a size that is not a multiple of 128, a wrong header or a base block
 *  whose checksum does not add up. Since 0.2.
 *
 *  The record holds these members, in this order (optional ones are left out):
 *  "prefix": "EDID_"; "EDID_mnft": the three-letter manufacturer ID; "EDID_manufacturer":
 *  its name in the PNP ID registry (hwdata's pnp.ids, as it was when the library was
 *  built), else the ID; "EDID_model_id": the product code (number); "EDID_model": the
 *  product name descriptor, else the product code as decimal text; "EDID_serial": the
 *  serial number descriptor, else the 32-bit serial number as decimal text, left out when
 *  that is 0; "EDID_week" (left out when unknown) and "EDID_year" (numbers; with week 0xFF
 *  the year is the model year and "EDID_model_year": true follows); "EDID_gamma" (left out
 *  when undefined); "EDID_red_x", "EDID_red_y", "EDID_green_x", "EDID_green_y",
 *  "EDID_blue_x", "EDID_blue_y", "EDID_white_x", "EDID_white_y": the chromaticity
 *  coordinates, numbers that read back as the exact ten-bit fractions; "EDID_srgb": true
 *  when the EDID declares sRGB its default colour space (left out otherwise; since 0.3);
 *  "EDID_version": "1.3", "1.4" ...; "EDID_md5": the lower-case hex MD5 of all @p size
 *  bytes.
 *
 *  A descriptor text ends at its line feed (or at a NUL byte), loses its trailing spaces,
 *  and has every byte outside printable ASCII (0x20 to 0x7E) replaced by U+FFFD; an empty
 *  text counts as no descriptor. Extension blocks are not decoded but count in the MD5. */
TINTORA_API int tintoraEdidToJSON(const void *edid, size_t size, tintoraAlloc_f alloc, char **json,
                                  char *error_buffer, size_t error_buffer_size);
/** Returns the position (as tintoraConfig_DeviceGet() numbers the devices of
 *  @p device_classes; NULL: the built-in list) of the first object device at or after
 *  @p start whose members include every member of the JSON object text @p match_json: a
 *  member with the same key whose value has the same text as tintoraConfig_DeviceGet()
 *  gives it (so 2 matches "2"; true, false, null and objects match only the same JSON
 *  value). -1 when no device matches; -1 and a warning for NULL arguments, a @p match_json
 *  that is not a JSON object, or a document without the device node. Since 0.2. */
TINTORA_API int tintoraConfig_DeviceFind(tintoraConfig_s *config, const char **device_classes,
                                         int start, const char *match_json);
/** Returns the position of the first device registered for the EDID of @p size bytes at
 *  @p edid (see tintoraEdidToJSON()), or -1; -1 and a warning for NULL arguments or an EDID
 *  that cannot be decoded. A monitor is identified by "EDID_mnft", "EDID_model_id" and
 *  "EDID_serial" when its EDID has a real serial, otherwise by "EDID_md5"; two identical
 *  panels without a real serial therefore have the same identity and cannot be told apart by
 *  their EDID (tintoraConfig_DeviceFindDisplay() tells them apart by their connector).
 *  Placeholders that many monitors of a model share are not a real serial: the numbers 0 and
 *  16843009 (0x01010101), and texts that are empty, one character repeated
 *  ("0000000000000", "1") or "SerialNumber" in any case (since 0.3; the record still holds
 *  such a serial). Since 0.2. */
TINTORA_API int tintoraConfig_DeviceFindEdid(tintoraConfig_s *config, const char **device_classes,
                                             const void *edid, size_t size);

/* ---- API 0.3 ------------------------------------------------------------------------ */

/** Checks that writing one key, setting or removing the value at @p key_path in the tree
 *  @p root (a document's top node; NULL or a node of no kind yet for an empty database),
 *  changes that one value only, as tintoraDBSetString() requires before it writes: a
 *  write would replace more when the node @p key_path names is an object or an array, when
 *  a node on the way is of another kind than the next segment needs (a member name through
 *  an array, "[N]" or "[]" through an object, any segment through a string, number, true or
 *  false), or when @p root is not an object. Null nodes on the way hold nothing to lose.
 *  Returns 0 when the write may go ahead, 1 when it would replace more, 1 for a NULL
 *  @p key_path. With @p reason given, @p *reason receives for the result 1 a translated text
 *  naming the path and what stands there, made with @p alloc (NULL: malloc) and owned by
 *  the caller (NULL when memory ran out or for a NULL @p key_path), else NULL. The tree is
 *  only read; nothing is reported through the message hook and nothing aborts. Since 0.3. */
TINTORA_API int tintoraDBCheckKeyWrite(const tintoraJValue *root, const char *key_path,
                                       tintoraAlloc_f alloc, char **reason);

/** Returns the path of the existing profile file that a device's "profile_name" names, made
 *  with @p alloc (NULL: malloc) and owned by the caller; NULL for a NULL name, when there is no
 *  such file, or when out of memory. An absolute path names itself, if it is a regular file. A
 *  bare file name is looked up in the ICC folders of @p scope: for ::tintoraSCOPE_USER
 *  `$XDG_DATA_HOME/color/icc` (default `~/.local/share/color/icc`), then `$XDG_DATA_HOME/icc`
 *  and `~/.color/icc`; for ::tintoraSCOPE_SYSTEM `color/icc` below each entry of
 *  `$XDG_DATA_DIRS` (default `/usr/local/share:/usr/share`), then `/var/lib/colord/icc`; for
 *  ::tintoraSCOPE_ALL the user's folders, then the system's. A scope without the user's or the
 *  system's bit has no folders. An empty variable counts as unset; a relative one, or a
 *  relative entry, is ignored, and a list without an absolute entry counts as unset (the XDG
 *  rules of tintoraDatabasePath()). In each folder the file itself is taken, else the file in
 *  its subfolders, else in theirs (two levels deep); on each level the first subfolder in byte
 *  order of the names wins. Only regular files count (a link counts as what it points to). Any
 *  other name (one holding a '/' that does not lead, ".", "..", the empty name) gives NULL and
 *  a warning through the message hook. Since 0.3. */
TINTORA_API char *tintoraProfilePath(const char *profile_name, int scope, tintoraAlloc_f alloc);

/** Returns the path of the user's (::tintoraSCOPE_USER) or the system's
 *  (::tintoraSCOPE_SYSTEM) database file, whether or not it exists, as a text made with
 *  @p alloc (NULL: malloc) and owned by the caller. It follows the XDG base-directory rules:
 *  the user's file lies below `$XDG_CONFIG_HOME` (default `$HOME/.config`), the system's
 *  below the first entry of `$XDG_CONFIG_DIRS` (default `/etc/xdg`), each as
 *  "color/settings/tintora.json"; a variable that is set but empty counts as unset, and one
 *  that holds no absolute path is ignored (with a warning). Nothing is created and the
 *  process's ids stay as they are (unlike tintoraDBGetJSONFile()). NULL, with a warning
 *  through the message hook saying why, when the path cannot be located (the user's, for
 *  instance, when HOME is unset, empty or relative and `$XDG_CONFIG_HOME` gives none), for
 *  any other scope, or when out of memory. Nothing aborts. Since 0.3. */
TINTORA_API char *tintoraDatabasePath(int scope, tintoraAlloc_f alloc);
/** Returns the position (as tintoraConfig_DeviceGet() numbers the devices of
 *  @p device_classes; NULL: the built-in list) of the device registered for a connected
 *  display: its EDID of @p size bytes at @p edid and the name of the connector it is
 *  connected to, @p connector (such as "DP-1"; NULL when unknown). Of the devices with the
 *  EDID's identity (see tintoraConfig_DeviceFindEdid()), that is the one whose "connector"
 *  member is @p connector, else the first; so two identical panels registered with their
 *  connectors are told apart, and a monitor moved to another connector still finds its
 *  device. -1 when no device has the identity; -1 and a warning for a NULL @p config or
 *  @p edid, an EDID that cannot be decoded, or a document without the device node.
 *  Since 0.3. */
TINTORA_API int tintoraConfig_DeviceFindDisplay(tintoraConfig_s *config,
                                                const char **device_classes, const void *edid,
                                                size_t size, const char *connector);

/** Flag of tintoraConfig_FromFile(): a missing file (nothing at the path, or a path through a
 *  file), like a blank one, gives an empty object instead of NULL. */
#define tintoraFILE_MISSING_IS_EMPTY 0x01
/** Flag of tintoraConfig_FromFile(): the document is to be written back, so a text the tree
 *  cannot keep (a string or member name with the escape \\u0000, at which the tree's text ends,
 *  or with a UTF-16 surrogate escape without its partner) refuses the file instead of being
 *  reported as shown cut. */
#define tintoraFILE_TO_REWRITE 0x02
/** Flag of tintoraConfig_FromFile(), with ::tintoraFILE_TO_REWRITE: a file holding a comment,
 *  which writing the tree back drops, is refused too. */
#define tintoraFILE_REFUSE_COMMENTS 0x04
/** Flag of tintoraConfig_FromFile(): the object keeps the tree alone, and its json_text is an
 *  empty text instead of a copy of the file, which spares a reader that only looks at the tree
 *  (the devices, the keys) the memory of the file's size. What the object answers and what
 *  editing its tree does stay the same. Since 0.3. */
#define tintoraFILE_TREE_ONLY 0x08

/** Reads and parses the device database file at @p path into a configuration object whose
 *  info is @p path, owned by the caller and released with tintoraConfig_Release(). This is the
 *  rule by which the library and its tools read database files: NUL bytes at the end of the
 *  file and a UTF-8 byte-order mark at its start are no part of the document; a file holding
 *  only white space is an empty database (an object without members); comments are read;
 *  where an object repeats a member name, lookups take the first member. A string the tree
 *  holds cut or changed (see ::tintoraFILE_TO_REWRITE) is reported as a warning through
 *  ::tintoraMessage_p when that flag is not given.
 *
 *  Returns NULL, with the reason in @p error_buffer (cut to @p error_buffer_size bytes and
 *  terminated; the buffer may be NULL) for a NULL path; for a file that cannot be read, with
 *  the system's reason (strerror: "No such file or directory", "Permission denied", "Is a
 *  directory"; "not a regular file" for a pipe, a device or a socket, which are not read); for
 *  a text that is not JSON, with "line L, column C: " (counted from 1, the column in
 *  characters) and the parser's description; for a top level that is not an object, "not a
 *  device database"; and for the refusals the flags ask for, the member or the line. Out of
 *  memory gives NULL with the system's text for ENOMEM. @p flags is a sum of tintoraFILE_*
 *  flags. On success the buffer holds an empty text. Since 0.3. */
TINTORA_API tintoraConfig_s *tintoraConfig_FromFile(const char *path, int flags, char *error_buffer,
                                                    size_t error_buffer_size);

/* ---- Editing devices (since 0.3) ---- */

/* These functions change the tree of a configuration object in place, in the numbering of
 * @p device_classes (NULL: the built-in list) that tintoraConfig_DeviceGet() uses; every
 * member and value they are not asked to change keeps its place, its text and its JSON type
 * (a number stays a number). An edit costs the same in a document of a few devices as in one of
 * many thousands: the document is neither parsed nor written again. A failed edit leaves the
 * document as it was. What they change is the tree: the object's json_text stays the text the
 * object was made from. Where an object repeats a key, its first member counts, as everywhere
 * in the library. */

/** Appends a device, the JSON object text @p device_json, as the last device of the class
 *  @p device_class, which @p device_classes (NULL: the built-in list) must name. The members
 *  of the chain to the device node (org/zephyrane/tintora/device) and the class array are made
 *  where they are missing. Returns the new device's position in the numbering of
 *  @p device_classes; -1 and a warning for NULL arguments, a class the list does not name, a
 *  text that is not a JSON object, a document whose top or a member of whose chain is not an
 *  object or whose class member is not an array, or no memory. The object keeps no pointer to
 *  the texts. Since 0.3. */
TINTORA_API int tintoraConfig_DeviceAdd(tintoraConfig_s *config, const char **device_classes,
                                        const char *device_class, const char *device_json);
/** Sets the member @p key of the device at @p position to the JSON value text
 *  @p value_json: a string is written with its quotes (`"\"x\""`), a number, true, false, null,
 *  an array or an object as themselves (`2.2`, `true`, `{...}`). A member the device lacks is
 *  added as its last; one it has keeps its place. Where the device repeats @p key, the first
 *  member takes the value and the later ones stay as they are. A NULL @p value_json removes the
 *  member: every member of that key. Returns 0 done; 1 for no device there, a device that is not
 *  an object (with a warning), a value that is not JSON (with a warning), NULL arguments (with a
 *  warning), a removal of a member the device does not have, or no memory. Since 0.3. */
TINTORA_API int tintoraConfig_DeviceSet(tintoraConfig_s *config, const char **device_classes,
                                        int position, const char *key, const char *value_json);
/** Removes the device at @p position; the later devices of its class move up by one, and its
 *  class array stays, empty or not. Returns 0 done, 1 for no device there (also for a NULL
 *  object). Since 0.3. */
TINTORA_API int tintoraConfig_DeviceRemove(tintoraConfig_s *config, const char **device_classes,
                                           int position);

/** Changes the database file at @p path safely, the one way every writer of the tools and the
 *  bindings takes: makes the file's missing folders, takes the lock that tintoraDBSetString()
 *  takes (a lock that cannot be had is a refusal, never an unlocked write), reads the file
 *  under it (a missing or blank file is an empty object), and calls @p edit with a
 *  configuration object of the document, whose info is @p path, and @p data. When @p edit
 *  returns 0 and the document it leaves differs from the one read (it is compared as it would
 *  be written), the file is replaced by the document atomically, written as
 *  tintoraDBSetString() writes it; an unchanged document is not written. The lock is given up
 *  after that. The object belongs to the call: @p edit changes it (with the functions above or
 *  any others) but does not release it or keep it, and does not edit the same file again (it
 *  would wait for its own lock). Returns 0 done; -1 for a NULL @p path or @p edit; 1 when the
 *  file cannot be locked, read, parsed (also a top level that is not an object) or written, the
 *  reason then in @p error_buffer (cut to @p error_buffer_size bytes; without a buffer it is
 *  reported as a warning) and nothing written (@p edit is not called when the file could not
 *  be had); otherwise the non-zero value @p edit returned, nothing written. Since 0.3. */
TINTORA_API int tintoraConfig_EditFile(const char *path,
                                       int (*edit)(tintoraConfig_s *config, void *data), void *data,
                                       char *error_buffer, size_t error_buffer_size);

/** Flag of tintoraConfig_EditFileFlags(): a file holding comments is edited all the same, and
 *  the document written back holds none (tintoraConfig_EditFile() refuses such a file, as
 *  writing it would drop them unasked). */
#define tintoraEDIT_DROP_COMMENTS 0x01

/** Changes the database file at @p path as tintoraConfig_EditFile() does, with @p flags (a sum
 *  of tintoraEDIT_* flags; 0 is tintoraConfig_EditFile() itself) saying what the caller lets
 *  the write drop: with ::tintoraEDIT_DROP_COMMENTS a file holding comments is read and, when
 *  the edit changes the document, written back without them. Unknown flags are ignored.
 *  Results, the lock, the buffer and the NULL arguments are those of tintoraConfig_EditFile().
 *  Since 0.3. */
TINTORA_API int tintoraConfig_EditFileFlags(const char *path, int flags,
                                            int (*edit)(tintoraConfig_s *config, void *data),
                                            void *data, char *error_buffer,
                                            size_t error_buffer_size);

/** Returns the ICC folder that profiles of the user (::tintoraSCOPE_USER) or of the system
 *  (::tintoraSCOPE_SYSTEM) are installed into, whether or not it exists, as a text made with
 *  @p alloc (NULL: malloc) and owned by the caller. It is the first folder that
 *  tintoraProfilePath() searches in the scope, located by the same rules:
 *  `$XDG_DATA_HOME/color/icc` (default `~/.local/share/color/icc`) for the user, `color/icc`
 *  below the first entry of `$XDG_DATA_DIRS` (default `/usr/local/share`) for the system; an
 *  empty variable counts as unset, a relative one or a relative entry is ignored (a relative
 *  `$XDG_DATA_HOME` with a warning), and a list without an absolute entry counts as unset, as
 *  for tintoraDatabasePath(). Nothing is created. NULL, with a warning through the message
 *  hook saying why, when the folder cannot be located (the user's when HOME is unset, empty
 *  or relative and `$XDG_DATA_HOME` gives none), for any other scope, or when out of memory.
 *  Nothing aborts. Since 0.3. */
TINTORA_API char *tintoraProfileInstallFolder(int scope, tintoraAlloc_f alloc);
/** Returns the path of the profile file of the monitor registered for a connected display,
 *  the one call a colour-managed program needs: @p edid points to the display's EDID of
 *  @p size bytes (the file "edid" of its connector's folder in /sys/class/drm holds it) and
 *  @p connector names the connector it is connected to ("DP-1"; NULL when unknown). The
 *  device is the one tintoraConfig_DeviceFindDisplay() finds among the built-in classes in
 *  the database of @p scope: ::tintoraSCOPE_USER the user's, ::tintoraSCOPE_SYSTEM the
 *  system's (each where tintoraDatabasePath() locates it), ::tintoraSCOPE_ALL the user's and
 *  then the system's. There a device of the user's that names a profile ("profile_name", a
 *  text that is not empty) decides, even when that file is missing; a user's device without
 *  one, like no device of the user's, leaves the answer to the system's device for the same
 *  display. The name is resolved with tintoraProfilePath() in @p scope. A database file that
 *  is missing, cannot be read or holds no JSON document contributes nothing: its scope is
 *  passed over (a database that cannot be located, after a warning). The path is made with
 *  @p alloc (NULL: malloc) and owned by the caller. NULL when there is no such device, it
 *  names no profile or there is no such file, for a NULL @p edid, a scope without the
 *  user's or the system's bit, or when out of memory; NULL and a warning through the
 *  message hook for an EDID that cannot be decoded or a name that is not a profile name.
 *  Nothing is written or created and nothing aborts. Since 0.3. */
TINTORA_API char *tintoraDisplayProfilePath(const void *edid, size_t size, const char *connector,
                                            int scope, tintoraAlloc_f alloc);

/** Returns the ICC folders that tintoraProfilePath() searches in @p scope, in its order, so
 *  that a program can list the profiles the search finds: one block made with @p alloc (NULL:
 *  malloc) and owned by the caller, holding each folder's path ended by a NUL, the last one
 *  followed by another NUL (an empty list is a single NUL). The folders are located by the
 *  rules tintoraProfilePath() gives, whether or not they exist; nothing is created. A scope
 *  without the user's or the system's bit has no folders. NULL when out of memory. Nothing
 *  aborts. Since 0.3. */
TINTORA_API char *tintoraProfileFolders(int scope, tintoraAlloc_f alloc);

/** Returns 1 when @p serial, a monitor's serial as a text (the EDID_serial member of a device
 *  record or of a profile's meta tag), tells one monitor from another, and 0 for the
 *  placeholders that many monitors of a model share instead of their own serial and that
 *  tintoraConfig_DeviceFindEdid() therefore passes over: the empty text, 16843009 (the serial
 *  number 0x01010101), one character repeated ("0", "0000000000000") and "SerialNumber" in
 *  any case. 0 for NULL. A text does not say whether the EDID gave it as a number, so a
 *  serial number whose decimal digits repeat one ("1111") counts as a placeholder here. Since
 *  0.3. */
TINTORA_API int tintoraEdidIsRealSerial(const char *serial);

/** An edit of a database file held open: what tintoraConfig_EditFile() does in one call, in
 *  three, for callers whose change cannot run inside a callback (a binding's with-block, an
 *  interactive editor). Opaque; made by tintoraConfig_EditBegin(), ended by
 *  tintoraConfig_EditCommit() or tintoraConfig_EditAbort(). */
typedef struct tintoraEdit_s tintoraEdit_s;

/** Begins an edit of the database file at @p path as tintoraConfig_EditFile() does: makes the
 *  file's missing folders, takes the lock that tintoraDBSetString() takes and reads the file
 *  under it (a missing or blank file is an empty object). @p *config receives the document's
 *  configuration object, whose info is @p path; it belongs to the edit, is changed with the
 *  functions above (or any others) and is neither released nor kept by the caller. The lock is
 *  held until the edit ends; meanwhile every other writer of the file waits, and so would
 *  another edit of the same file in this process. Returns the edit, owned by the caller, who
 *  ends it once with tintoraConfig_EditCommit() or tintoraConfig_EditAbort(); NULL (and
 *  @p *config NULL) for a NULL @p path or @p config, and when the file cannot be locked, read
 *  or parsed or holds what a writer may not cut, the reason then in @p error_buffer (cut to
 *  @p error_buffer_size bytes; without a buffer it is reported as a warning), or when out of
 *  memory. On success the buffer holds an empty text. Since 0.3. */
TINTORA_API tintoraEdit_s *tintoraConfig_EditBegin(const char *path, tintoraConfig_s **config,
                                                   char *error_buffer, size_t error_buffer_size);
/** Ends @p edit by writing its document: when it differs from the document read (compared as it
 *  would be written), the file is replaced by it atomically, as tintoraConfig_EditFile()
 *  writes; an unchanged document is not written. Then the lock is given up and the edit and
 *  its configuration object are released, whatever the result. Returns 0 done; -1 for a NULL
 *  @p edit; 1 when the document cannot be written, the reason in @p error_buffer as for
 *  tintoraConfig_EditBegin(), and the file left as it was. Since 0.3. */
TINTORA_API int tintoraConfig_EditCommit(tintoraEdit_s *edit, char *error_buffer,
                                         size_t error_buffer_size);
/** Ends @p edit without writing anything: the lock is given up and the edit and its
 *  configuration object are released. A NULL @p edit does nothing. Since 0.3. */
TINTORA_API void tintoraConfig_EditAbort(tintoraEdit_s *edit);

/** Returns the position in @p config (as tintoraConfig_DeviceGet() numbers the devices of
 *  @p device_classes; NULL: the built-in list, the same numbering in both objects) of the
 *  first device of the same class with the same identity as the device at @p other_position
 *  of @p other, such as the user's device for a device of the system's database. A monitor's
 *  identity is the rule of tintoraConfig_DeviceFindEdid() applied to its stored members:
 *  "EDID_mnft", "EDID_model_id" and "EDID_serial" when it holds all three and the serial is
 *  not a placeholder (the texts listed there, and "16843009", as the record does not say
 *  whether it was the number), otherwise "EDID_md5"; values compare by the text a device
 *  record gives them. A device holding none of these, such as a scanner, printer or camera,
 *  or a monitor registered by hand without them, has no identity and is the same as no other
 *  device. Where the device at @p other_position repeats a member, the first one counts.
 *  -1 when no device has the identity, when @p other holds no device at @p other_position (or
 *  it has no identity), when @p config holds no devices, or when out of memory; -1 and a
 *  warning for a NULL @p config or @p other. Both objects are only read. Since 0.3. */
TINTORA_API int tintoraConfig_DeviceFindDevice(tintoraConfig_s *config, const char **device_classes,
                                               tintoraConfig_s *other, int other_position);

/** For each of the first @p count devices of @p other (as tintoraConfig_DeviceGet() numbers the
 *  devices of @p device_classes; NULL: the built-in list), @p positions[i] receives what
 *  tintoraConfig_DeviceFindDevice() gives for device i: the position in @p config of the
 *  first device of the same class with the same identity, or -1 (no such device, no identity,
 *  no device i). Each document is read once and identities are looked up by hashing, so
 *  comparing two large databases, such as the user's and the system's, costs the sum of their
 *  sizes and not their product. Returns 0. Returns -1 and a warning, @p positions not written,
 *  for a NULL @p config or @p other, or a NULL @p positions while @p count is not 0; -1 when
 *  out of memory. Both objects are only read. Since 0.3. */
TINTORA_API int tintoraConfig_DeviceFindDevices(tintoraConfig_s *config,
                                                const char **device_classes, tintoraConfig_s *other,
                                                int *positions, size_t count);

/** Outcome of tintoraConfig_RegisterDisplays() for a display: registered already, nothing
 *  changed. */
#define tintoraDISPLAY_KEPT 0
/** Outcome of tintoraConfig_RegisterDisplays(): the display took over a device of its identity
 *  registered at another connector or before connectors were recorded; the device's "connector"
 *  member now names the display's connector. */
#define tintoraDISPLAY_MOVED 1
/** Outcome of tintoraConfig_RegisterDisplays(): the display became a new monitor device. */
#define tintoraDISPLAY_ADDED 2
/** Outcome of tintoraConfig_RegisterDisplays(): the EDID cannot be decoded; nothing changed
 *  for the display. */
#define tintoraDISPLAY_UNDECODED (-1)

/** Registers @p count displays, the EDIDs @p edids[i] of @p sizes[i] bytes, as monitor devices
 *  of @p config in one pass, telling displays of one identity (see
 *  tintoraConfig_DeviceFindEdid(): identical panels, placeholder serials) apart by their
 *  connector, @p connectors[i] (a NULL @p connectors, or a NULL entry: not known). First each
 *  display with a connector keeps the device of its identity whose "connector" member names
 *  that connector. Then each other display with a connector, in their order, takes over the
 *  first device of its identity that no display of the call keeps (the monitor was moved, or
 *  was registered before connectors were recorded), and the device's "connector" member
 *  follows it; without such a device it becomes a new device. A display without a connector
 *  is the first device of its identity, nothing changed, or a new device when there is none.
 *  A new device is the EDID's record as tintoraEdidToJSON() gives it with the member
 *  "connector" after it when the connector is known, appended to the class "monitor" (the
 *  document's device node is made when missing). Two displays of one identity at two
 *  connectors are therefore two devices, and each keeps its device across later calls.
 *
 *  @p positions[i] receives the display's device position in the numbering of
 *  @p device_classes (NULL: the built-in list), counted after every device the call added,
 *  or -1 for an EDID that cannot be decoded (warned about). With @p outcomes given,
 *  @p outcomes[i] receives ::tintoraDISPLAY_KEPT, ::tintoraDISPLAY_MOVED,
 *  ::tintoraDISPLAY_ADDED or ::tintoraDISPLAY_UNDECODED. With @p moved_from given,
 *  @p *moved_from receives one block made with @p alloc (NULL: malloc), owned by the caller
 *  and released as one block: @p count entries, entry i the connector the device of a
 *  ::tintoraDISPLAY_MOVED display named before and NULL for the others, followed by the texts
 *  the entries point to; @p *moved_from is NULL when no device moved from a named connector.
 *  Outcomes and old connectors are what a caller needs to tell the user what happened; one
 *  block keeps the call free of half-made results when memory runs out.
 *
 *  Returns the number of devices added or changed, 0 when nothing changed. Returns -1 and a
 *  warning, with the document's devices as they were, @p positions and @p outcomes not
 *  written and @p *moved_from NULL, for a NULL
 *  @p config, for a NULL @p edids, @p sizes or @p positions while @p count is not 0, for a
 *  document where a member on the way to the device node, or the "monitor" member, is not of
 *  its kind while a device is to be added, and when memory runs out. Nothing aborts.
 *  Since 0.3. */
TINTORA_API int tintoraConfig_RegisterDisplays(tintoraConfig_s *config, const char **device_classes,
                                               size_t count, const void *const *edids,
                                               const size_t *sizes, const char *const *connectors,
                                               int *positions, int *outcomes, char ***moved_from,
                                               tintoraAlloc_f alloc);

/** As tintoraJTreeToJson(), but each number the parser read is written as the document
 *  spelled it (2.0 stays 2.0, 1E3 stays 1E3, 2.50 stays 2.50), so that a tree read from a
 *  file and written back holds the same values for readers that tell integers from real
 *  numbers; a number made otherwise is written as tintoraJTreeToJson() writes it. This is the
 *  form in which a program writes a database it has read and changed. NULL @p node, @p level
 *  or @p text: nothing is done. Since 0.3. */
TINTORA_API void tintoraJTreeToJsonAsSpelled(tintoraJValue *node, int *level, char **text);

/** Reads the device database file at @p path as tintoraConfig_FromFile() does, with the same
 *  @p flags, refusals, reasons in @p error_buffer and warnings, for a look-up of the devices
 *  that hold every member of the JSON object @p match_json (compared as
 *  tintoraConfig_DeviceFind() compares them): only those devices are kept in full; every
 *  other object or array element of the arrays of the device node is a null node. So devices
 *  keep their positions, tintoraConfig_DevicesCount() counts them all, and
 *  tintoraConfig_DeviceFind() with the same members finds the same devices as in the whole
 *  file, while the tree holds little more than the devices found. The object is owned by the
 *  caller and released with tintoraConfig_Release(); it is for look-ups and is not to be
 *  written back. Returns NULL, with the reason in @p error_buffer, for a NULL @p path, for a
 *  file tintoraConfig_FromFile() refuses and for a NULL @p match_json or one that is not a
 *  JSON object. Nothing aborts. Since 0.3. */
TINTORA_API tintoraConfig_s *tintoraConfig_FromFileMatching(const char *path, int flags,
                                                            const char *match_json,
                                                            char *error_buffer,
                                                            size_t error_buffer_size);
/** Reads the device database file at @p path as tintoraConfig_FromFileMatching() does, keeping
 *  in full the devices that hold the identity of the EDID of @p size bytes at @p edid (see
 *  tintoraConfig_DeviceFindEdid()): tintoraConfig_DeviceFindEdid() and
 *  tintoraConfig_DeviceFindDisplay() with that EDID, whatever the connector, find the same
 *  device as in the whole file. Returns NULL, with the reason in @p error_buffer, where
 *  tintoraConfig_FromFileMatching() does and, instead of its reasons about the members, for a
 *  NULL @p edid ("no EDID given") or an EDID that cannot be decoded (why it cannot).
 *  Nothing aborts. Since 0.3. */
TINTORA_API tintoraConfig_s *tintoraConfig_FromFileDisplay(const char *path, int flags,
                                                           const void *edid, size_t size,
                                                           char *error_buffer,
                                                           size_t error_buffer_size);

#ifdef __cplusplus
}
#endif

#endif /* TINTORA_H */

/* Host side of the PDFium WebAssembly module translated to C by wasm2c: the module's imports
 * (setjmp trampolines, heap growth, time, a read-only view of the font folders) and the small C
 * interface of pdfium_abi.h that the back end loads.
 *
 * Safety rules kept throughout:
 * - every read or write of the engine's linear memory by host code is bounds-checked;
 * - a WebAssembly trap unwinds to the entry point of the call, marks the instance dead and is answered as
 *   TVP_TRAPPED; a dead instance refuses all further work;
 * - the file-system view is read-only and shows only folders and font files under the allowed roots.
 *
 * The wasm2c runtime keeps its trap target and call-depth counter in process-wide variables, so all
 * calls into any instance are serialised by one mutex.
 *
 * Linear memory is an address-space reservation of 8 GiB (the reach of a 32-bit address plus a 32-bit
 * offset) of which only the module's current size is readable and writable; the generated code does not
 * check its accesses, an access past the end lands on the inaccessible rest. The SIGSEGV handler here
 * turns such a fault into the out-of-bounds trap, but only when it is the engine's own: on the thread
 * inside an engine call and at an address in that instance's reservation. Every other fault goes on to
 * the handler that was installed before (or to the default action), so GTK's, WebKit's or a crash
 * reporter's handlers keep working, whichever is installed first. */

#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "pdfium.h"
#include "pdfium_abi.h"
#include "wasm-rt-impl.h"

#define EXPORT __attribute__((visibility("default")))

/* errno values as the module's C library numbers them. */
enum {
  W_EPERM = 63, W_ENOENT = 44, W_EBADF = 8, W_EACCES = 2, W_EINVAL = 28, W_ENOTDIR = 54, W_EISDIR = 31,
  W_EMFILE = 33, W_ENOSYS = 52, W_ENOTTY = 59, W_EROFS = 69, W_ENAMETOOLONG = 37, W_ESPIPE = 70,
};

#define W_O_ACCMODE 3
#define W_O_CREAT 0100
#define W_O_TRUNC 01000
#define W_O_APPEND 02000
#define W_AT_FDCWD ((int32_t)-100)
#define W_S_IFDIR 0040000
#define W_S_IFREG 0100000
#define W_DT_DIR 4
#define W_DT_REG 8
#define DIRENT_SIZE 280
#define STAT_SIZE 96
#define MAX_FDS 64
#define FIRST_FD 3
#define MAX_ROOTS 8
/* The heap may grow to 2 GiB (the module's own maximum). */
#define WASM_PAGE 65536u

typedef struct {
  char* name;
  uint64_t ino;
  unsigned char type;
} dir_entry;

typedef struct {
  int used;
  int is_dir;
  int host_fd;          /* files */
  dir_entry* entries;   /* folders: the visible entries, listed when opened */
  size_t entry_count;
  uint64_t position;    /* folders: byte offset into the virtual record stream */
} vfd;

struct Z_env_instance_t {
  Z_pdfium_instance_t module;
  int instantiated;
  int dead;
  char trap_text[128];
  jmp_buf* longjmp_target; /* innermost invoke_* trampoline */
  char* roots[MAX_ROOTS];
  size_t root_count;
  /* The one document file the engine may open, only while tvp_load_file runs (resolved path). */
  char document[PATH_MAX];
  vfd fds[MAX_FDS];
  struct {
    tvp_handle doc;
    uint32_t buffer;
  } docs[64];
};

struct Z_wasi_snapshot_preview1_instance_t {
  struct Z_env_instance_t* env;
};

struct tvp_engine {
  struct Z_env_instance_t env;
  struct Z_wasi_snapshot_preview1_instance_t wasi;
};

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;

/* ---------- guard-page faults ---------- */

/* The reservation the runtime makes for each linear memory (wasm_rt_allocate_memory). */
#define MEMORY_RESERVATION 0x200000000ull

/* The instance whose call is under way and the thread making it; written under g_lock, read by the
 * signal handler. */
static struct Z_env_instance_t* volatile g_running;
static volatile pthread_t g_running_thread;
static struct sigaction g_previous_segv;
static int g_handler_installed;

static void pass_on_segv(int sig, siginfo_t* info, void* context) {
  if (g_previous_segv.sa_flags & SA_SIGINFO) {
    g_previous_segv.sa_sigaction(sig, info, context);
  } else if (g_previous_segv.sa_handler == SIG_DFL || g_previous_segv.sa_handler == SIG_IGN) {
    /* The faulting instruction runs again on return and now ends the process the default way. */
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGSEGV, &dfl, NULL);
  } else {
    g_previous_segv.sa_handler(sig);
  }
}

static void on_segv(int sig, siginfo_t* info, void* context) {
  struct Z_env_instance_t* env = g_running;
  if (env && info->si_code == SEGV_ACCERR && pthread_equal(g_running_thread, pthread_self())) {
    uintptr_t base = (uintptr_t)env->module.w2c_memory.data;
    uintptr_t addr = (uintptr_t)info->si_addr;
    /* Unwinds to the entry point of the call (wasm_rt_impl_try, which restores the signal mask). */
    if (base && addr >= base && addr - base < MEMORY_RESERVATION) wasm_rt_trap(WASM_RT_TRAP_OOB);
  }
  pass_on_segv(sig, info, context);
}

static void install_segv_handler(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_segv;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  g_handler_installed = sigaction(SIGSEGV, &sa, &g_previous_segv) == 0;
}

static void init_runtime(void) {
  wasm_rt_init();
  Z_pdfium_init_module();
  install_segv_handler();
}

/* The runtime aborts the process when it cannot reserve a memory: find that out before instantiating. */
static int can_reserve_memory(void) {
  void* probe = mmap(NULL, MEMORY_RESERVATION, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return 0;
  munmap(probe, MEMORY_RESERVATION);
  return 1;
}

/* The runtime unmaps only the accessible part of a memory: release the rest of the reservation too. */
static void free_module(Z_pdfium_instance_t* module) {
  uint8_t* data = module->w2c_memory.data;
  uint64_t size = module->w2c_memory.size;
  Z_pdfium_free(module);
  if (data && size < MEMORY_RESERVATION) munmap(data + size, MEMORY_RESERVATION - size);
}

/* ---------- linear memory helpers ---------- */

static wasm_rt_memory_t* mem(struct Z_env_instance_t* env) { return &env->module.w2c_memory; }

static int span_ok(struct Z_env_instance_t* env, uint64_t addr, uint64_t len) {
  return addr + len <= mem(env)->size;
}

/* Host code never touches memory outside the module's: an out-of-range address is a trap. */
static uint8_t* at(struct Z_env_instance_t* env, uint64_t addr, uint64_t len) {
  if (!span_ok(env, addr, len)) wasm_rt_trap(WASM_RT_TRAP_OOB);
  return mem(env)->data + addr;
}

static void put_u32(struct Z_env_instance_t* env, uint32_t addr, uint32_t v) { memcpy(at(env, addr, 4), &v, 4); }
static void put_u64(struct Z_env_instance_t* env, uint32_t addr, uint64_t v) { memcpy(at(env, addr, 8), &v, 8); }
static uint32_t get_u32(struct Z_env_instance_t* env, uint32_t addr) {
  uint32_t v;
  memcpy(&v, at(env, addr, 4), 4);
  return v;
}
static float get_f32(struct Z_env_instance_t* env, uint32_t addr) {
  float v;
  memcpy(&v, at(env, addr, 4), 4);
  return v;
}

/* Copies a NUL-terminated string out of linear memory; -1 when it is longer than cap - 1. */
static int get_string(struct Z_env_instance_t* env, uint32_t addr, char* out, size_t cap) {
  for (size_t i = 0; i < cap; ++i) {
    char c = (char)*at(env, (uint64_t)addr + i, 1);
    out[i] = c;
    if (c == 0) return 0;
  }
  return -1;
}

/* ---------- setjmp/longjmp emulation ---------- */

/* The module compiles setjmp into calls through invoke_* trampolines; longjmp calls
 * _emscripten_throw_longjmp, which unwinds to the innermost trampoline. The trampoline then restores the
 * module's stack pointer and tells the module through setThrew that a longjmp arrived. */
#define INVOKE_BEGIN(env)                                                \
  uint32_t saved_sp_ = Z_pdfiumZ_emscripten_stack_get_current(&env->module); \
  uint32_t saved_depth_ = wasm_rt_call_stack_depth;                       \
  jmp_buf here_;                                                          \
  jmp_buf* outer_ = env->longjmp_target;                                  \
  if (setjmp(here_) != 0) {                                               \
    env->longjmp_target = outer_;                                         \
    wasm_rt_call_stack_depth = saved_depth_;                              \
    Z_pdfiumZ__emscripten_stack_restore(&env->module, saved_sp_);         \
    Z_pdfiumZ_setThrew(&env->module, 1, 0);                               \
    INVOKE_FAILED;                                                        \
  }                                                                       \
  env->longjmp_target = &here_;

#define INVOKE_END(env) env->longjmp_target = outer_;

/* Looks up a table entry and checks its type before the call; a mismatch is the same trap a
 * call_indirect would raise. */
static const wasm_rt_funcref_t* table_entry(struct Z_env_instance_t* env, uint32_t index, uint32_t type) {
  wasm_rt_funcref_table_t* table = &env->module.w2c___indirect_function_table;
  if (index >= table->size || !table->data[index].func || table->data[index].func_type != type)
    wasm_rt_trap(WASM_RT_TRAP_CALL_INDIRECT);
  return &table->data[index];
}

#define I WASM_RT_I32
static uint32_t type_of(int params, int results) {
  static uint32_t cache[12][2];
  if (cache[params][results]) return cache[params][results];
  uint32_t t = 0;
  switch (params * 2 + results) {
#define CASE(p, r, ...) \
  case (p)*2 + (r): t = wasm_rt_register_func_type(p, r, __VA_ARGS__); break;
    CASE(1, 1, I, I)
    CASE(2, 1, I, I, I)
    CASE(3, 1, I, I, I, I)
    CASE(4, 1, I, I, I, I, I)
    CASE(0, 0, 0)
    CASE(1, 0, I)
    CASE(2, 0, I, I)
    CASE(3, 0, I, I, I)
    CASE(4, 0, I, I, I, I)
    CASE(9, 0, I, I, I, I, I, I, I, I, I)
#undef CASE
    default: wasm_rt_trap(WASM_RT_TRAP_CALL_INDIRECT);
  }
  cache[params][results] = t;
  return t;
}
#undef I

typedef uint32_t (*fn_i)(void*);
typedef uint32_t (*fn_ii)(void*, uint32_t);
typedef uint32_t (*fn_iii)(void*, uint32_t, uint32_t);
typedef uint32_t (*fn_iiii)(void*, uint32_t, uint32_t, uint32_t);
typedef void (*fn_v)(void*);
typedef void (*fn_vi)(void*, uint32_t);
typedef void (*fn_vii)(void*, uint32_t, uint32_t);
typedef void (*fn_viii)(void*, uint32_t, uint32_t, uint32_t);
typedef void (*fn_viiii)(void*, uint32_t, uint32_t, uint32_t, uint32_t);
typedef void (*fn_v9)(void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                      uint32_t);

#define INVOKE_FAILED return 0
u32 Z_envZ_invoke_ii(struct Z_env_instance_t* env, u32 index, u32 a) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(1, 1));
  u32 r = ((fn_ii)f->func)(f->module_instance, a);
  INVOKE_END(env)
  return r;
}
u32 Z_envZ_invoke_iii(struct Z_env_instance_t* env, u32 index, u32 a, u32 b) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(2, 1));
  u32 r = ((fn_iii)f->func)(f->module_instance, a, b);
  INVOKE_END(env)
  return r;
}
u32 Z_envZ_invoke_iiii(struct Z_env_instance_t* env, u32 index, u32 a, u32 b, u32 c) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(3, 1));
  u32 r = ((fn_iiii)f->func)(f->module_instance, a, b, c);
  INVOKE_END(env)
  return r;
}
u32 Z_envZ_invoke_iiiii(struct Z_env_instance_t* env, u32 index, u32 a, u32 b, u32 c, u32 d) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(4, 1));
  u32 r = ((uint32_t(*)(void*, uint32_t, uint32_t, uint32_t, uint32_t))f->func)(f->module_instance, a, b, c, d);
  INVOKE_END(env)
  return r;
}
#undef INVOKE_FAILED
#define INVOKE_FAILED return
void Z_envZ_invoke_v(struct Z_env_instance_t* env, u32 index) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(0, 0));
  ((fn_v)f->func)(f->module_instance);
  INVOKE_END(env)
}
void Z_envZ_invoke_vi(struct Z_env_instance_t* env, u32 index, u32 a) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(1, 0));
  ((fn_vi)f->func)(f->module_instance, a);
  INVOKE_END(env)
}
void Z_envZ_invoke_vii(struct Z_env_instance_t* env, u32 index, u32 a, u32 b) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(2, 0));
  ((fn_vii)f->func)(f->module_instance, a, b);
  INVOKE_END(env)
}
void Z_envZ_invoke_viii(struct Z_env_instance_t* env, u32 index, u32 a, u32 b, u32 c) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(3, 0));
  ((fn_viii)f->func)(f->module_instance, a, b, c);
  INVOKE_END(env)
}
void Z_envZ_invoke_viiii(struct Z_env_instance_t* env, u32 index, u32 a, u32 b, u32 c, u32 d) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(4, 0));
  ((fn_viiii)f->func)(f->module_instance, a, b, c, d);
  INVOKE_END(env)
}
void Z_envZ_invoke_viiiiiiiii(struct Z_env_instance_t* env, u32 index, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f_,
                              u32 g, u32 h, u32 i) {
  INVOKE_BEGIN(env)
  const wasm_rt_funcref_t* f = table_entry(env, index, type_of(9, 0));
  ((fn_v9)f->func)(f->module_instance, a, b, c, d, e, f_, g, h, i);
  INVOKE_END(env)
}
#undef INVOKE_FAILED

void Z_envZ__emscripten_throw_longjmp(struct Z_env_instance_t* env) {
  if (!env->longjmp_target) wasm_rt_trap(WASM_RT_TRAP_UNREACHABLE);
  longjmp(*env->longjmp_target, 1);
}

/* ---------- process, memory and time ---------- */

void Z_envZ___assert_fail(struct Z_env_instance_t* env, u32 a, u32 b, u32 c, u32 d) {
  (void)env, (void)a, (void)b, (void)c, (void)d;
  wasm_rt_trap(WASM_RT_TRAP_UNREACHABLE);
}
void Z_envZ__abort_js(struct Z_env_instance_t* env) {
  (void)env;
  wasm_rt_trap(WASM_RT_TRAP_UNREACHABLE);
}
void Z_envZ__emscripten_memcpy_js(struct Z_env_instance_t* env, u32 dest, u32 src, u32 n) {
  uint8_t* d = at(env, dest, n);
  uint8_t* s = at(env, src, n);
  memmove(d, s, n);
}

u32 Z_envZ_emscripten_resize_heap(struct Z_env_instance_t* env, u32 requested) {
  wasm_rt_memory_t* m = mem(env);
  uint64_t want_pages = ((uint64_t)requested + WASM_PAGE - 1) / WASM_PAGE;
  if (want_pages <= m->pages) return 1;
  /* Grow by at least a fifth to keep the number of reallocations small. */
  uint64_t grown = m->pages + m->pages / 5;
  if (grown > want_pages) want_pages = grown;
  if (want_pages > m->max_pages) want_pages = m->max_pages;
  if (want_pages * WASM_PAGE < requested) return 0;
  return wasm_rt_grow_memory(m, (uint32_t)(want_pages - m->pages)) == (uint32_t)-1 ? 0 : 1;
}

f64 Z_envZ_emscripten_date_now(struct Z_env_instance_t* env) {
  (void)env;
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return (double)tv.tv_sec * 1000.0 + (double)tv.tv_usec / 1000.0;
}

static void write_tm(struct Z_env_instance_t* env, u32 addr, const struct tm* t, int32_t gmtoff) {
  int32_t f[10] = {t->tm_sec, t->tm_min, t->tm_hour, t->tm_mday, t->tm_mon, t->tm_year, t->tm_wday, t->tm_yday,
                   t->tm_isdst, gmtoff};
  memcpy(at(env, addr, sizeof f), f, sizeof f);
}

static time_t join_time(u32 lo, u32 hi) { return (time_t)(int64_t)(((uint64_t)hi << 32) | lo); }

void Z_envZ__gmtime_js(struct Z_env_instance_t* env, u32 lo, u32 hi, u32 tm) {
  time_t t = join_time(lo, hi);
  struct tm out;
  if (!gmtime_r(&t, &out)) memset(&out, 0, sizeof out);
  write_tm(env, tm, &out, 0);
}
void Z_envZ__localtime_js(struct Z_env_instance_t* env, u32 lo, u32 hi, u32 tm) {
  time_t t = join_time(lo, hi);
  struct tm out;
  if (!localtime_r(&t, &out)) memset(&out, 0, sizeof out);
  write_tm(env, tm, &out, (int32_t)out.tm_gmtoff);
}
void Z_envZ__tzset_js(struct Z_env_instance_t* env, u32 timezone_ptr, u32 daylight_ptr, u32 std_name, u32 dst_name) {
  time_t now = time(NULL);
  struct tm local;
  localtime_r(&now, &local);
  put_u32(env, timezone_ptr, (uint32_t)(int32_t)(-local.tm_gmtoff));
  put_u32(env, daylight_ptr, 0);
  memcpy(at(env, std_name, 4), "UTC", 4);
  memcpy(at(env, dst_name, 4), "UTC", 4);
}

u32 Z_wasi_snapshot_preview1Z_environ_sizes_get(struct Z_wasi_snapshot_preview1_instance_t* w, u32 count, u32 size) {
  put_u32(w->env, count, 0);
  put_u32(w->env, size, 0);
  return 0;
}
u32 Z_wasi_snapshot_preview1Z_environ_get(struct Z_wasi_snapshot_preview1_instance_t* w, u32 a, u32 b) {
  (void)w, (void)a, (void)b;
  return 0;
}

/* Console output of the engine is dropped; other descriptors cannot be written. */
u32 Z_wasi_snapshot_preview1Z_fd_write(struct Z_wasi_snapshot_preview1_instance_t* w, u32 fd, u32 iov, u32 iovcnt,
                                       u32 written) {
  if (fd != 1 && fd != 2) return W_EBADF;
  uint64_t total = 0;
  for (u32 i = 0; i < iovcnt; ++i) total += get_u32(w->env, iov + i * 8 + 4);
  put_u32(w->env, written, (uint32_t)total);
  return 0;
}
u32 Z_wasi_snapshot_preview1Z_fd_sync(struct Z_wasi_snapshot_preview1_instance_t* w, u32 fd) {
  (void)w, (void)fd;
  return 0;
}

/* ---------- read-only font file-system view ---------- */

static int has_font_extension(const char* path) {
  const char* dot = strrchr(path, '.');
  const char* slash = strrchr(path, '/');
  if (!dot || (slash && dot < slash)) return 0;
  return strcasecmp(dot, ".ttf") == 0 || strcasecmp(dot, ".ttc") == 0 || strcasecmp(dot, ".otf") == 0;
}

static int under_root(struct Z_env_instance_t* env, const char* real) {
  for (size_t i = 0; i < env->root_count; ++i) {
    size_t n = strlen(env->roots[i]);
    if (strncmp(real, env->roots[i], n) == 0 && (real[n] == 0 || real[n] == '/' || n == 1)) return 1;
  }
  return 0;
}

/* Resolves a path and decides whether the engine may see it: answers 0 with the resolved path and its
 * metadata, or a (module) errno. */
static int resolve_visible(struct Z_env_instance_t* env, const char* path, char* real, struct stat* st) {
  char joined[PATH_MAX];
  if (path[0] != '/') {
    if (snprintf(joined, sizeof joined, "/%s", path) >= (int)sizeof joined) return W_ENAMETOOLONG;
    path = joined;
  }
  if (!realpath(path, real)) return errno == ENAMETOOLONG ? W_ENAMETOOLONG : W_ENOENT;
  if (env->document[0] && strcmp(real, env->document) == 0) {
    if (stat(real, st) != 0 || !S_ISREG(st->st_mode)) return W_ENOENT;
    return 0;
  }
  if (!under_root(env, real)) return W_ENOENT;
  if (stat(real, st) != 0) return W_ENOENT;
  if (S_ISDIR(st->st_mode)) return 0;
  if (S_ISREG(st->st_mode) && has_font_extension(real)) return 0;
  return W_ENOENT;
}

static void write_stat(struct Z_env_instance_t* env, u32 buf, const struct stat* st) {
  uint8_t out[STAT_SIZE];
  memset(out, 0, sizeof out);
  uint32_t mode = (S_ISDIR(st->st_mode) ? W_S_IFDIR : W_S_IFREG) | (st->st_mode & 0555);
  uint32_t v32;
  uint64_t v64;
#define P32(off, v) (v32 = (uint32_t)(v), memcpy(out + (off), &v32, 4))
#define P64(off, v) (v64 = (uint64_t)(v), memcpy(out + (off), &v64, 8))
  P32(0, st->st_dev);
  P32(4, mode);
  P32(8, st->st_nlink);
  P32(12, 0);
  P32(16, 0);
  P32(20, 0);
  P64(24, st->st_size);
  P32(32, 4096);
  P32(36, st->st_blocks);
  P64(40, st->st_atim.tv_sec);
  P32(48, st->st_atim.tv_nsec);
  P64(56, st->st_mtim.tv_sec);
  P32(64, st->st_mtim.tv_nsec);
  P64(72, st->st_ctim.tv_sec);
  P32(80, st->st_ctim.tv_nsec);
  P64(88, st->st_ino);
#undef P32
#undef P64
  memcpy(at(env, buf, STAT_SIZE), out, STAT_SIZE);
}

static vfd* get_fd(struct Z_env_instance_t* env, u32 fd) {
  if (fd < FIRST_FD || fd >= FIRST_FD + MAX_FDS) return NULL;
  vfd* v = &env->fds[fd - FIRST_FD];
  return v->used ? v : NULL;
}

static void release_fd(vfd* v) {
  if (v->host_fd >= 0) close(v->host_fd);
  for (size_t i = 0; i < v->entry_count; ++i) free(v->entries[i].name);
  free(v->entries);
  memset(v, 0, sizeof *v);
  v->host_fd = -1;
}

/* Lists a folder, keeping only what a later stat would show (one refused stat makes the engine skip the
 * whole folder). */
static int list_folder(struct Z_env_instance_t* env, const char* real, vfd* v) {
  DIR* dir = opendir(real);
  if (!dir) return W_EACCES;
  size_t cap = 16;
  v->entries = calloc(cap, sizeof(dir_entry));
  if (!v->entries) {
    closedir(dir);
    return W_EMFILE;
  }
  struct dirent* d;
  while ((d = readdir(dir)) != NULL) {
    unsigned char type;
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) {
      type = W_DT_DIR;
    } else {
      char child[PATH_MAX];
      char child_real[PATH_MAX];
      struct stat st;
      if (snprintf(child, sizeof child, "%s/%s", real, d->d_name) >= (int)sizeof child) continue;
      if (resolve_visible(env, child, child_real, &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? W_DT_DIR : W_DT_REG;
      /* A link back into its own ancestry would make the scan loop. */
      if (type == W_DT_DIR) {
        size_t n = strlen(child_real);
        if (strncmp(real, child_real, n) == 0 && (real[n] == 0 || real[n] == '/')) continue;
      }
    }
    if (strlen(d->d_name) > 255) continue;
    if (v->entry_count == cap) {
      dir_entry* grown = realloc(v->entries, cap * 2 * sizeof(dir_entry));
      if (!grown) break;
      v->entries = grown;
      cap *= 2;
    }
    dir_entry* e = &v->entries[v->entry_count];
    e->name = strdup(d->d_name);
    if (!e->name) break;
    e->ino = d->d_ino;
    e->type = type;
    v->entry_count++;
  }
  closedir(dir);
  return 0;
}

u32 Z_envZ___syscall_openat(struct Z_env_instance_t* env, u32 dirfd, u32 path_ptr, u32 flags, u32 varargs) {
  (void)varargs;
  char path[PATH_MAX];
  char real[PATH_MAX];
  struct stat st;
  if ((int32_t)dirfd != W_AT_FDCWD) return (u32)-W_ENOSYS;
  if (get_string(env, path_ptr, path, sizeof path) != 0) return (u32)-W_ENAMETOOLONG;
  int visible = resolve_visible(env, path, real, &st);
  if ((flags & W_O_ACCMODE) != 0 || (flags & (W_O_CREAT | W_O_TRUNC | W_O_APPEND)) != 0)
    return (u32)-(visible == 0 ? W_EROFS : W_EACCES);
  if (visible != 0) return (u32)-visible;
  int slot = -1;
  for (int i = 0; i < MAX_FDS; ++i) {
    if (!env->fds[i].used) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return (u32)-W_EMFILE;
  vfd* v = &env->fds[slot];
  memset(v, 0, sizeof *v);
  v->host_fd = -1;
  if (S_ISDIR(st.st_mode)) {
    int rc = list_folder(env, real, v);
    if (rc != 0) {
      release_fd(v);
      return (u32)-rc;
    }
    v->is_dir = 1;
  } else {
    v->host_fd = open(real, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (v->host_fd < 0) return (u32)-W_EACCES;
  }
  v->used = 1;
  return (u32)(slot + FIRST_FD);
}

u32 Z_envZ___syscall_stat64(struct Z_env_instance_t* env, u32 path_ptr, u32 buf) {
  char path[PATH_MAX];
  char real[PATH_MAX];
  struct stat st;
  if (get_string(env, path_ptr, path, sizeof path) != 0) return (u32)-W_ENAMETOOLONG;
  int rc = resolve_visible(env, path, real, &st);
  if (rc != 0) return (u32)-rc;
  write_stat(env, buf, &st);
  return 0;
}
u32 Z_envZ___syscall_lstat64(struct Z_env_instance_t* env, u32 path_ptr, u32 buf) {
  return Z_envZ___syscall_stat64(env, path_ptr, buf);
}
u32 Z_envZ___syscall_newfstatat(struct Z_env_instance_t* env, u32 dirfd, u32 path_ptr, u32 buf, u32 flags) {
  (void)flags;
  if ((int32_t)dirfd != W_AT_FDCWD) return (u32)-W_ENOSYS;
  return Z_envZ___syscall_stat64(env, path_ptr, buf);
}
u32 Z_envZ___syscall_fstat64(struct Z_env_instance_t* env, u32 fd, u32 buf) {
  vfd* v = get_fd(env, fd);
  if (!v) return (u32)-W_EBADF;
  struct stat st;
  if (v->is_dir) {
    memset(&st, 0, sizeof st);
    st.st_mode = S_IFDIR | 0555;
  } else if (fstat(v->host_fd, &st) != 0) {
    return (u32)-W_EBADF;
  }
  write_stat(env, buf, &st);
  return 0;
}

u32 Z_envZ___syscall_getdents64(struct Z_env_instance_t* env, u32 fd, u32 dirp, u32 count) {
  vfd* v = get_fd(env, fd);
  if (!v) return (u32)-W_EBADF;
  if (!v->is_dir) return (u32)-W_ENOTDIR;
  size_t index = (size_t)(v->position / DIRENT_SIZE);
  u32 pos = 0;
  while (index < v->entry_count && pos + DIRENT_SIZE <= count) {
    uint8_t rec[DIRENT_SIZE];
    memset(rec, 0, sizeof rec);
    uint64_t ino = v->entries[index].ino;
    uint64_t next = (uint64_t)(index + 1) * DIRENT_SIZE;
    uint16_t reclen = DIRENT_SIZE;
    memcpy(rec, &ino, 8);
    memcpy(rec + 8, &next, 8);
    memcpy(rec + 16, &reclen, 2);
    rec[18] = v->entries[index].type;
    strncpy((char*)rec + 19, v->entries[index].name, 255);
    memcpy(at(env, (uint64_t)dirp + pos, DIRENT_SIZE), rec, DIRENT_SIZE);
    pos += DIRENT_SIZE;
    index++;
  }
  v->position = (uint64_t)index * DIRENT_SIZE;
  return pos;
}

u32 Z_wasi_snapshot_preview1Z_fd_read(struct Z_wasi_snapshot_preview1_instance_t* w, u32 fd, u32 iov, u32 iovcnt,
                                      u32 nread) {
  struct Z_env_instance_t* env = w->env;
  vfd* v = get_fd(env, fd);
  if (!v) return W_EBADF;
  if (v->is_dir) return W_EISDIR;
  uint64_t total = 0;
  for (u32 i = 0; i < iovcnt; ++i) {
    u32 base = get_u32(env, iov + i * 8);
    u32 len = get_u32(env, iov + i * 8 + 4);
    uint8_t* dest = at(env, base, len);
    ssize_t got = read(v->host_fd, dest, len);
    if (got < 0) return W_EACCES;
    total += (uint64_t)got;
    if ((u32)got < len) break;
  }
  put_u32(env, nread, (uint32_t)total);
  return 0;
}

u32 Z_wasi_snapshot_preview1Z_fd_seek(struct Z_wasi_snapshot_preview1_instance_t* w, u32 fd, u32 lo, u32 hi,
                                      u32 whence, u32 result) {
  struct Z_env_instance_t* env = w->env;
  vfd* v = get_fd(env, fd);
  if (!v) return W_EBADF;
  int64_t offset = (int64_t)(((uint64_t)hi << 32) | lo);
  if (whence > 2) return W_EINVAL;
  if (v->is_dir) {
    if (whence != 0 || offset < 0) return W_EINVAL;
    v->position = (uint64_t)offset;
    put_u64(env, result, v->position);
    return 0;
  }
  int host_whence = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t at_pos = lseek(v->host_fd, (off_t)offset, host_whence);
  if (at_pos < 0) return W_EINVAL;
  put_u64(env, result, (uint64_t)at_pos);
  return 0;
}

u32 Z_wasi_snapshot_preview1Z_fd_close(struct Z_wasi_snapshot_preview1_instance_t* w, u32 fd) {
  vfd* v = get_fd(w->env, fd);
  if (!v) return W_EBADF;
  release_fd(v);
  return 0;
}

u32 Z_envZ___syscall_fcntl64(struct Z_env_instance_t* env, u32 fd, u32 cmd, u32 varargs) {
  (void)cmd, (void)varargs;
  return get_fd(env, fd) ? (u32)-W_EINVAL : (u32)-W_EBADF;
}
u32 Z_envZ___syscall_ioctl(struct Z_env_instance_t* env, u32 fd, u32 op, u32 varargs) {
  (void)env, (void)fd, (void)op, (void)varargs;
  return (u32)-W_ENOTTY;
}
u32 Z_envZ___syscall_ftruncate64(struct Z_env_instance_t* env, u32 fd, u32 lo, u32 hi) {
  (void)env, (void)fd, (void)lo, (void)hi;
  return (u32)-W_EROFS;
}
u32 Z_envZ___syscall_rmdir(struct Z_env_instance_t* env, u32 path) {
  (void)env, (void)path;
  return (u32)-W_EROFS;
}
u32 Z_envZ___syscall_unlinkat(struct Z_env_instance_t* env, u32 dirfd, u32 path, u32 flags) {
  (void)env, (void)dirfd, (void)path, (void)flags;
  return (u32)-W_EROFS;
}

/* ---------- native stack budget ---------- */

/* Each WebAssembly call is a C call on the caller's native stack. The runtime counts call depth and traps
 * past WASM_RT_MAX_CALL_STACK_DEPTH; on a thread with less stack than that depth needs, the count starts
 * higher, so deep recursion in the engine ends in a trap rather than a native stack overflow. */
#define FRAME_BUDGET 4096u
#define STACK_MARGIN (256u * 1024u)

static __thread uintptr_t t_stack_low;
static __thread int t_stack_known;

static uint32_t depth_baseline(void) {
  char here;
  if (!t_stack_known) {
    pthread_attr_t attr;
    void* addr = NULL;
    size_t size = 0;
    t_stack_low = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) t_stack_low = (uintptr_t)addr;
      pthread_attr_destroy(&attr);
    }
    t_stack_known = 1;
  }
  if (!t_stack_low) return 0;
  uintptr_t sp = (uintptr_t)&here;
  size_t remaining = sp > t_stack_low ? sp - t_stack_low : 0;
  size_t frames = remaining > STACK_MARGIN ? (remaining - STACK_MARGIN) / FRAME_BUDGET : 0;
  if (frames >= WASM_RT_MAX_CALL_STACK_DEPTH) return 0;
  return (uint32_t)(WASM_RT_MAX_CALL_STACK_DEPTH - frames);
}

/* ---------- the C interface ---------- */

/* Every entry takes the process-wide lock and sets the trap target. A trap lands back here, marks the
 * instance dead and answers TVP_TRAPPED. Locals changed after the setjmp are not used after a trap. */
#define ENTER(engine)                                                             \
  if (!(engine)) return TVP_FAILED;                                               \
  struct Z_env_instance_t* env = &(engine)->env;                                  \
  if (env->dead) return TVP_TRAPPED;                                              \
  pthread_mutex_lock(&g_lock);                                                    \
  env->longjmp_target = NULL;                                                     \
  g_running_thread = pthread_self();                                              \
  g_running = env;                                                                \
  wasm_rt_call_stack_depth = depth_baseline();                                    \
  {                                                                               \
    wasm_rt_trap_t trap_ = (wasm_rt_trap_t)wasm_rt_impl_try();                    \
    if (trap_ != WASM_RT_TRAP_NONE) {                                             \
      env->dead = 1;                                                              \
      snprintf(env->trap_text, sizeof env->trap_text, "%s", wasm_rt_strerror(trap_)); \
      wasm_rt_call_stack_depth = 0;                                               \
      g_running = NULL;                                                           \
      pthread_mutex_unlock(&g_lock);                                              \
      return TVP_TRAPPED;                                                         \
    }                                                                             \
  }

#define LEAVE(status)               \
  do {                              \
    g_running = NULL;               \
    pthread_mutex_unlock(&g_lock);  \
    return (status);                \
  } while (0)

EXPORT int tvp_abi_version(void) { return TVP_ABI_VERSION; }

static void destroy_instance(tvp_engine* engine) {
  struct Z_env_instance_t* env = &engine->env;
  for (int i = 0; i < MAX_FDS; ++i)
    if (env->fds[i].used) release_fd(&env->fds[i]);
  if (env->instantiated) free_module(&env->module);
  for (size_t i = 0; i < env->root_count; ++i) free(env->roots[i]);
  free(engine);
}

static int init_engine(tvp_engine* engine) {
  ENTER(engine)
  env->instantiated = 1; /* set first: a trap while the data segments load still needs the free */
  Z_pdfium_instantiate(&env->module, env, &engine->wasi);
  Z_pdfiumZ_emscripten_stack_init(&env->module);
  Z_pdfiumZ___wasm_call_ctors(&env->module);
  /* FPDF_LIBRARY_CONFIG version 2: version, user font paths, isolate, embedder slot. */
  uint32_t paths = Z_pdfiumZ_malloc(&env->module, (uint32_t)(env->root_count + 1) * 4);
  if (!paths) LEAVE(TVP_FAILED);
  for (size_t i = 0; i < env->root_count; ++i) {
    size_t n = strlen(env->roots[i]) + 1;
    uint32_t s = Z_pdfiumZ_malloc(&env->module, (uint32_t)n);
    if (!s) LEAVE(TVP_FAILED);
    memcpy(at(env, s, n), env->roots[i], n);
    put_u32(env, paths + (uint32_t)i * 4, s);
  }
  put_u32(env, paths + (uint32_t)env->root_count * 4, 0);
  uint32_t config = Z_pdfiumZ_malloc(&env->module, 16);
  if (!config) LEAVE(TVP_FAILED);
  put_u32(env, config, 2);
  put_u32(env, config + 4, env->root_count ? paths : 0);
  put_u32(env, config + 8, 0);
  put_u32(env, config + 12, 0);
  Z_pdfiumZ_FPDF_InitLibraryWithConfig(&env->module, config);
  /* The configuration and the path strings stay allocated: the engine may keep pointers to them. */
  LEAVE(TVP_OK);
}

EXPORT tvp_engine* tvp_create(const char* const* font_roots, size_t root_count, char* err, size_t err_size) {
  pthread_once(&g_once, init_runtime);
  tvp_engine* engine = calloc(1, sizeof(tvp_engine));
  if (!engine) {
    if (err && err_size) snprintf(err, err_size, "out of memory");
    return NULL;
  }
  if (!g_handler_installed || !can_reserve_memory()) {
    if (err && err_size)
      snprintf(err, err_size, "%s", g_handler_installed ? "cannot reserve the engine's memory" : "cannot install the engine's fault handler");
    free(engine);
    return NULL;
  }
  engine->wasi.env = &engine->env;
  for (int i = 0; i < MAX_FDS; ++i) engine->env.fds[i].host_fd = -1;
  for (size_t i = 0; i < root_count && engine->env.root_count < MAX_ROOTS; ++i) {
    char real[PATH_MAX];
    if (!font_roots[i] || !realpath(font_roots[i], real)) continue; /* a missing folder is simply not seen */
    engine->env.roots[engine->env.root_count] = strdup(real);
    if (engine->env.roots[engine->env.root_count]) engine->env.root_count++;
  }
  int status = init_engine(engine);
  if (status != TVP_OK) {
    if (err && err_size)
      snprintf(err, err_size, "engine start-up failed%s%s", engine->env.trap_text[0] ? ": " : "",
               engine->env.trap_text);
    destroy_instance(engine);
    return NULL;
  }
  return engine;
}

EXPORT void tvp_destroy(tvp_engine* engine) {
  if (!engine) return;
  pthread_mutex_lock(&g_lock);
  destroy_instance(engine);
  pthread_mutex_unlock(&g_lock);
}

EXPORT const char* tvp_trap_text(const tvp_engine* engine) { return engine ? engine->env.trap_text : ""; }

static int remember_buffer(struct Z_env_instance_t* env, tvp_handle doc, uint32_t buffer) {
  for (size_t i = 0; i < sizeof env->docs / sizeof env->docs[0]; ++i) {
    if (env->docs[i].doc == 0) {
      env->docs[i].doc = doc;
      env->docs[i].buffer = buffer;
      return 1;
    }
  }
  return 0;
}

EXPORT int tvp_load_document(tvp_engine* engine, const void* data, size_t size, const char* password,
                             tvp_handle* doc, uint32_t* error) {
  if (size > 0x7fff0000u) {
    if (error) *error = 2; /* file error: larger than the engine can address */
    return TVP_FAILED;
  }
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  uint32_t buffer = Z_pdfiumZ_malloc(m, (uint32_t)(size ? size : 1));
  if (!buffer) {
    if (error) *error = 1;
    LEAVE(TVP_FAILED);
  }
  if (size) memcpy(at(env, buffer, size), data, size);
  uint32_t pw = 0;
  if (password) {
    size_t n = strlen(password) + 1;
    pw = Z_pdfiumZ_malloc(m, (uint32_t)n);
    if (!pw) {
      Z_pdfiumZ_free(m, buffer);
      if (error) *error = 1;
      LEAVE(TVP_FAILED);
    }
    memcpy(at(env, pw, n), password, n);
  }
  uint32_t handle = Z_pdfiumZ_FPDF_LoadMemDocument64(m, buffer, (uint32_t)size, pw);
  if (pw) Z_pdfiumZ_free(m, pw);
  if (!handle || !remember_buffer(env, handle, buffer)) {
    if (handle) Z_pdfiumZ_FPDF_CloseDocument(m, handle);
    if (error) *error = handle ? 1 : Z_pdfiumZ_FPDF_GetLastError(m);
    Z_pdfiumZ_free(m, buffer);
    LEAVE(TVP_FAILED);
  }
  *doc = handle;
  LEAVE(TVP_OK);
}

EXPORT int tvp_load_file(tvp_engine* engine, const char* path, const char* password, tvp_handle* doc,
                         uint32_t* error) {
  char real[PATH_MAX];
  if (!engine || !path || !realpath(path, real)) {
    if (error) *error = 2;
    return TVP_FAILED;
  }
  struct stat st;
  if (stat(real, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = 2;
    return TVP_FAILED;
  }
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  size_t n = strlen(real) + 1;
  uint32_t name = Z_pdfiumZ_malloc(m, (uint32_t)n);
  uint32_t pw = 0;
  size_t pn = password ? strlen(password) + 1 : 0;
  if (password) pw = Z_pdfiumZ_malloc(m, (uint32_t)pn);
  if (!name || (password && !pw)) {
    if (name) Z_pdfiumZ_free(m, name);
    if (pw) Z_pdfiumZ_free(m, pw);
    if (error) *error = 1;
    LEAVE(TVP_FAILED);
  }
  memcpy(at(env, name, n), real, n);
  if (password) memcpy(at(env, pw, pn), password, pn);
  /* The file is visible to the engine only while it opens it; it keeps its descriptor afterwards. */
  snprintf(env->document, sizeof env->document, "%s", real);
  uint32_t handle = Z_pdfiumZ_FPDF_LoadDocument(m, name, pw);
  env->document[0] = 0;
  Z_pdfiumZ_free(m, name);
  if (pw) Z_pdfiumZ_free(m, pw);
  if (!handle || !remember_buffer(env, handle, 0)) {
    if (handle) Z_pdfiumZ_FPDF_CloseDocument(m, handle);
    if (error) *error = handle ? 1 : Z_pdfiumZ_FPDF_GetLastError(m);
    LEAVE(TVP_FAILED);
  }
  *doc = handle;
  LEAVE(TVP_OK);
}

EXPORT int tvp_close_document(tvp_engine* engine, tvp_handle doc) {
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  for (size_t i = 0; i < sizeof env->docs / sizeof env->docs[0]; ++i) {
    if (env->docs[i].doc == doc && doc != 0) {
      Z_pdfiumZ_FPDF_CloseDocument(m, doc);
      if (env->docs[i].buffer) Z_pdfiumZ_free(m, env->docs[i].buffer);
      env->docs[i].doc = 0;
      env->docs[i].buffer = 0;
      LEAVE(TVP_OK);
    }
  }
  LEAVE(TVP_FAILED);
}

EXPORT int tvp_page_count(tvp_engine* engine, tvp_handle doc, uint32_t* count) {
  ENTER(engine)
  int32_t n = (int32_t)Z_pdfiumZ_FPDF_GetPageCount(&env->module, doc);
  if (n < 0) LEAVE(TVP_FAILED);
  *count = (uint32_t)n;
  LEAVE(TVP_OK);
}

EXPORT int tvp_page_size_by_index(tvp_engine* engine, tvp_handle doc, uint32_t index, float* width, float* height) {
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  if (index > INT32_MAX) LEAVE(TVP_FAILED);
  uint32_t out = Z_pdfiumZ_malloc(m, 8);
  if (!out) LEAVE(TVP_FAILED);
  uint32_t ok = Z_pdfiumZ_EPDF_GetPageSizeByIndexNormalized(m, doc, index, out);
  *width = get_f32(env, out);
  *height = get_f32(env, out + 4);
  Z_pdfiumZ_free(m, out);
  LEAVE(ok ? TVP_OK : TVP_FAILED);
}

EXPORT int tvp_load_page(tvp_engine* engine, tvp_handle doc, uint32_t index, tvp_handle* page) {
  ENTER(engine)
  if (index > INT32_MAX) LEAVE(TVP_FAILED);
  uint32_t p = Z_pdfiumZ_FPDF_LoadPage(&env->module, doc, index);
  if (!p) LEAVE(TVP_FAILED);
  *page = p;
  LEAVE(TVP_OK);
}

EXPORT int tvp_close_page(tvp_engine* engine, tvp_handle page) {
  ENTER(engine)
  Z_pdfiumZ_FPDF_ClosePage(&env->module, page);
  LEAVE(TVP_OK);
}

EXPORT int tvp_page_size(tvp_engine* engine, tvp_handle page, float* width, float* height) {
  ENTER(engine)
  *width = Z_pdfiumZ_FPDF_GetPageWidthF(&env->module, page);
  *height = Z_pdfiumZ_FPDF_GetPageHeightF(&env->module, page);
  LEAVE(TVP_OK);
}

EXPORT int tvp_page_box(tvp_engine* engine, tvp_handle page, int which, float box[4], int* present) {
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  uint32_t out = Z_pdfiumZ_malloc(m, 16);
  if (!out) LEAVE(TVP_FAILED);
  uint32_t ok = which == TVP_BOX_CROP ? Z_pdfiumZ_FPDFPage_GetCropBox(m, page, out, out + 4, out + 8, out + 12)
                                      : Z_pdfiumZ_FPDFPage_GetMediaBox(m, page, out, out + 4, out + 8, out + 12);
  for (int i = 0; i < 4; ++i) box[i] = get_f32(env, out + (uint32_t)i * 4);
  *present = ok != 0;
  Z_pdfiumZ_free(m, out);
  LEAVE(TVP_OK);
}

EXPORT int tvp_page_rotation(tvp_engine* engine, tvp_handle page, int32_t* quarter_turns) {
  ENTER(engine)
  *quarter_turns = (int32_t)Z_pdfiumZ_FPDFPage_GetRotation(&env->module, page);
  LEAVE(TVP_OK);
}

EXPORT int tvp_render(tvp_engine* engine, tvp_handle page, int32_t width, int32_t height, int32_t rotate,
                      int32_t flags, uint8_t* out, size_t out_stride) {
  if (width <= 0 || height <= 0 || out_stride < (size_t)width * 4) return TVP_FAILED;
  uint64_t stride = (uint64_t)width * 4;
  uint64_t bytes = stride * (uint64_t)height;
  if (bytes > 0x7fff0000u) return TVP_FAILED;
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  /* The pixels live in a buffer of our own: the engine would clear a buffer it allocates itself, only for
   * it to be painted white again. The page is drawn onto that opaque white as BGRx: drawing onto a
   * bitmap with its own alpha costs a division for every blended pixel, for the same colours. */
  uint32_t buffer = Z_pdfiumZ_malloc(m, (uint32_t)bytes);
  if (!buffer) LEAVE(TVP_FAILED);
  /* White background, filled natively (the same as FPDFBitmap_FillRect with 0xFFFFFFFF, much faster). */
  memset(at(env, buffer, bytes), 0xFF, (size_t)bytes);
  uint32_t bitmap =
      Z_pdfiumZ_FPDFBitmap_CreateEx(m, (uint32_t)width, (uint32_t)height, 3 /* BGRx */, buffer, (uint32_t)stride);
  if (!bitmap) {
    Z_pdfiumZ_free(m, buffer);
    LEAVE(TVP_FAILED);
  }
  Z_pdfiumZ_FPDF_RenderPageBitmap(m, bitmap, page, 0, 0, (uint32_t)width, (uint32_t)height, (uint32_t)rotate,
                                  (uint32_t)flags);
  Z_pdfiumZ_FPDFBitmap_Destroy(m, bitmap);
  /* The fourth byte of BGRx is unused by the engine: the copy makes every pixel opaque. */
  const uint8_t* src = at(env, buffer, bytes);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = src + (size_t)y * stride;
    uint8_t* to = out + (size_t)y * out_stride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel;
      memcpy(&pixel, from + (size_t)x * 4, 4);
      pixel |= 0xFF000000u;
      memcpy(to + (size_t)x * 4, &pixel, 4);
    }
  }
  Z_pdfiumZ_free(m, buffer);
  LEAVE(TVP_OK);
}

EXPORT int tvp_page_text(tvp_engine* engine, tvp_handle page, uint16_t* buf, size_t capacity, size_t* length) {
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  uint32_t text = Z_pdfiumZ_FPDFText_LoadPage(m, page);
  if (!text) LEAVE(TVP_FAILED);
  int32_t count = (int32_t)Z_pdfiumZ_FPDFText_CountChars(m, text);
  if (count < 0) count = 0;
  *length = (size_t)count;
  if (buf && capacity && count > 0) {
    uint32_t n = (uint32_t)(capacity < (size_t)count ? capacity : (size_t)count);
    uint32_t tmp = Z_pdfiumZ_malloc(m, (n + 1) * 2);
    if (!tmp) {
      Z_pdfiumZ_FPDFText_ClosePage(m, text);
      LEAVE(TVP_FAILED);
    }
    int32_t written = (int32_t)Z_pdfiumZ_FPDFText_GetText(m, text, 0, n, tmp);
    if (written < 0) written = 0;
    if ((uint32_t)written > n) written = (int32_t)n;
    memcpy(buf, at(env, tmp, (uint64_t)written * 2), (size_t)written * 2);
    for (uint32_t i = (uint32_t)written; i < n; ++i) buf[i] = 0;
    Z_pdfiumZ_free(m, tmp);
  }
  Z_pdfiumZ_FPDFText_ClosePage(m, text);
  LEAVE(TVP_OK);
}

EXPORT int tvp_object_count(tvp_engine* engine, tvp_handle container, int form, uint32_t* count) {
  ENTER(engine)
  int32_t n = form ? (int32_t)Z_pdfiumZ_FPDFFormObj_CountObjects(&env->module, container)
                   : (int32_t)Z_pdfiumZ_FPDFPage_CountObjects(&env->module, container);
  *count = n < 0 ? 0 : (uint32_t)n;
  LEAVE(TVP_OK);
}

EXPORT int tvp_object_at(tvp_engine* engine, tvp_handle container, int form, uint32_t index, tvp_handle* object) {
  ENTER(engine)
  uint32_t o = form ? Z_pdfiumZ_FPDFFormObj_GetObject(&env->module, container, index)
                    : Z_pdfiumZ_FPDFPage_GetObject(&env->module, container, index);
  if (!o) LEAVE(TVP_FAILED);
  *object = o;
  LEAVE(TVP_OK);
}

EXPORT int tvp_object_type(tvp_engine* engine, tvp_handle object, int32_t* type) {
  ENTER(engine)
  *type = (int32_t)Z_pdfiumZ_FPDFPageObj_GetType(&env->module, object);
  LEAVE(TVP_OK);
}

EXPORT int tvp_object_matrix(tvp_engine* engine, tvp_handle object, float matrix[6], int* ok) {
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  uint32_t out = Z_pdfiumZ_malloc(m, 24);
  if (!out) LEAVE(TVP_FAILED);
  *ok = Z_pdfiumZ_FPDFPageObj_GetMatrix(m, object, out) != 0;
  for (int i = 0; i < 6; ++i) matrix[i] = get_f32(env, out + (uint32_t)i * 4);
  Z_pdfiumZ_free(m, out);
  LEAVE(TVP_OK);
}

EXPORT int tvp_path_segment_count(tvp_engine* engine, tvp_handle path, uint32_t* count) {
  ENTER(engine)
  int32_t n = (int32_t)Z_pdfiumZ_FPDFPath_CountSegments(&env->module, path);
  *count = n < 0 ? 0 : (uint32_t)n;
  LEAVE(TVP_OK);
}

EXPORT int tvp_path_segment(tvp_engine* engine, tvp_handle path, uint32_t index, float* x, float* y,
                            int* has_point, int32_t* type, int32_t* close) {
  ENTER(engine)
  Z_pdfium_instance_t* m = &env->module;
  uint32_t segment = Z_pdfiumZ_FPDFPath_GetPathSegment(m, path, index);
  if (!segment) LEAVE(TVP_FAILED);
  uint32_t out = Z_pdfiumZ_malloc(m, 8);
  if (!out) LEAVE(TVP_FAILED);
  *has_point = Z_pdfiumZ_FPDFPathSegment_GetPoint(m, segment, out, out + 4) != 0;
  *x = get_f32(env, out);
  *y = get_f32(env, out + 4);
  Z_pdfiumZ_free(m, out);
  *type = (int32_t)Z_pdfiumZ_FPDFPathSegment_GetType(m, segment);
  *close = Z_pdfiumZ_FPDFPathSegment_GetClose(m, segment) != 0;
  LEAVE(TVP_OK);
}

EXPORT int tvp_provoke_trap(tvp_engine* engine) {
  ENTER(engine)
  /* A document handle far outside linear memory: the engine's first read of it is out of bounds. */
  (void)Z_pdfiumZ_FPDF_GetPageCount(&env->module, 0xFFFFFFF0u);
  LEAVE(TVP_OK);
}

EXPORT int tvp_run_inside(tvp_engine* engine, void (*fn)(void*), void* arg) {
  ENTER(engine)
  fn(arg);
  LEAVE(TVP_OK);
}

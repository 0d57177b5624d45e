/* The C interface of resources/libpdfium.so: PDFium (translated from WebAssembly to C) behind a small
 * set of calls that hide the engine's linear memory. Shared by the library (C) and the back end (C++).
 *
 * Every call answers TVP_OK, TVP_FAILED (the engine refused: bad handle, no page, no box ...) or
 * TVP_TRAPPED (the engine hit a WebAssembly trap; the instance is dead and answers TVP_TRAPPED to every
 * later call, so the caller must destroy it and create a fresh one). Handles are opaque numbers that
 * are only meaningful to the engine instance that made them. */
#ifndef TAVLENDO_PDFIUM_ABI_H
#define TAVLENDO_PDFIUM_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TVP_ABI_VERSION 1

enum { TVP_OK = 0, TVP_FAILED = 1, TVP_TRAPPED = 2 };
enum { TVP_BOX_MEDIA = 0, TVP_BOX_CROP = 1 };

typedef struct tvp_engine tvp_engine;
typedef uint32_t tvp_handle;

typedef int (*tvp_abi_version_fn)(void);
/* Makes an initialised engine instance whose font look-ups see the given folders (read-only). Answers
 * NULL and writes a reason into err when the instance cannot be made. */
typedef tvp_engine* (*tvp_create_fn)(const char* const* font_roots, size_t root_count, char* err, size_t err_size);
typedef void (*tvp_destroy_fn)(tvp_engine* engine);
/* The reason of the trap that killed the instance ("" while it lives). */
typedef const char* (*tvp_trap_text_fn)(const tvp_engine* engine);
/* Copies `size` bytes into the engine and opens them; `error` receives FPDF_GetLastError on TVP_FAILED. */
typedef int (*tvp_load_document_fn)(tvp_engine* engine, const void* data, size_t size, const char* password,
                                    tvp_handle* doc, uint32_t* error);
/* Opens a file by path: the engine reads it through the file-system view, which shows this one file while
 * the call runs. */
typedef int (*tvp_load_file_fn)(tvp_engine* engine, const char* path, const char* password, tvp_handle* doc,
                                uint32_t* error);
typedef int (*tvp_close_document_fn)(tvp_engine* engine, tvp_handle doc);
typedef int (*tvp_page_count_fn)(tvp_engine* engine, tvp_handle doc, uint32_t* count);
/* A page's width and height in points with its /Rotate applied, read without loading the page (as the
 * viewer's engine lays its pages out). */
typedef int (*tvp_page_size_by_index_fn)(tvp_engine* engine, tvp_handle doc, uint32_t index, float* width,
                                         float* height);
typedef int (*tvp_load_page_fn)(tvp_engine* engine, tvp_handle doc, uint32_t index, tvp_handle* page);
typedef int (*tvp_close_page_fn)(tvp_engine* engine, tvp_handle page);
typedef int (*tvp_page_size_fn)(tvp_engine* engine, tvp_handle page, float* width, float* height);
/* box receives left, bottom, right, top; present is 0 when the page has no such box. */
typedef int (*tvp_page_box_fn)(tvp_engine* engine, tvp_handle page, int which, float box[4], int* present);
typedef int (*tvp_page_rotation_fn)(tvp_engine* engine, tvp_handle page, int32_t* quarter_turns);
/* Renders onto white into out (BGRA, rows of out_stride bytes, at least height rows). */
typedef int (*tvp_render_fn)(tvp_engine* engine, tvp_handle page, int32_t width, int32_t height, int32_t rotate,
                             int32_t flags, uint8_t* out, size_t out_stride);
/* The page's text as UTF-16 code units: *length receives the number of units; at most capacity are copied
 * into buf (which may be NULL to ask for the length). */
typedef int (*tvp_page_text_fn)(tvp_engine* engine, tvp_handle page, uint16_t* buf, size_t capacity,
                                size_t* length);
/* Objects of a page (form == 0) or inside a form object (form != 0). */
typedef int (*tvp_object_count_fn)(tvp_engine* engine, tvp_handle container, int form, uint32_t* count);
typedef int (*tvp_object_at_fn)(tvp_engine* engine, tvp_handle container, int form, uint32_t index,
                                tvp_handle* object);
typedef int (*tvp_object_type_fn)(tvp_engine* engine, tvp_handle object, int32_t* type);
/* m receives a b c d e f; ok is 0 when the engine could not read the matrix. */
typedef int (*tvp_object_matrix_fn)(tvp_engine* engine, tvp_handle object, float m[6], int* ok);
typedef int (*tvp_path_segment_count_fn)(tvp_engine* engine, tvp_handle path, uint32_t* count);
/* has_point is 0 when the point cannot be read; type is -1 unknown, 0 line, 1 Bezier, 2 move. */
typedef int (*tvp_path_segment_fn)(tvp_engine* engine, tvp_handle path, uint32_t index, float* x, float* y,
                                   int* has_point, int32_t* type, int32_t* close);
/* Makes the instance trap (an out-of-bounds read inside the engine); used by tests. */
typedef int (*tvp_provoke_trap_fn)(tvp_engine* engine);
/* Runs fn(arg) inside an engine call (its lock and trap target held), as engine code would run; used by
 * the tests of the fault handling. */
typedef int (*tvp_run_inside_fn)(tvp_engine* engine, void (*fn)(void*), void* arg);

#ifdef __cplusplus
}
#endif

#endif

/* The binary interface of xdwapi.dll as the bridge calls it: the records passed by address and the types
 * of the sixteen exports. Plain C so that a library built apart from the program (the test stand-in)
 * shares it. Layout: 64-bit Windows, that is 32-bit signed integers, 8-byte pointers and handles,
 * natural alignment; every record begins with its own size in bytes, which the caller sets. Texts the
 * library reads or writes as UTF-16 are arrays of char16_t (wchar_t is 32 bits on Linux). */
#ifndef TAVLENDO_XDW_API_XDWAPI_ABI_H
#define TAVLENDO_XDW_API_XDWAPI_ABI_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#define XDW_ABI_ASSERT(cond, text) static_assert(cond, text)
extern "C" {
#else
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>
#define XDW_ABI_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* Opaque handles: a document made by XDW_OpenDocumentHandleW, an annotation named by
 * XDW_GetAnnotationInformation. */
typedef void* XdwDocumentHandle;
typedef void* XdwAnnotationHandle;

/* Open mode, given to XDW_OpenDocumentHandleW. */
typedef struct XdwOpenModeRecord {
  int32_t size;      /* 12 */
  int32_t option;    /* 0 read-only, 1 update */
  int32_t auth_mode; /* 1 */
} XdwOpenModeRecord;

/* Protection, given to XDW_GetProtectionInformationW (zero but its size) and filled by it. */
typedef struct XdwProtectionRecord {
  int32_t size; /* 12 */
  int32_t protect_type;
  int32_t permission;
} XdwProtectionRecord;

/* Detail of a PDF page image. */
typedef struct XdwPdfDetailRecord {
  int32_t size; /* 16 */
  int32_t compress;
  int32_t reserved; /* 0 */
  int32_t page;     /* the page being converted */
} XdwPdfDetailRecord;

/* Detail of a JPEG page image. */
typedef struct XdwJpegDetailRecord {
  int32_t size; /* 8 */
  int32_t compress;
} XdwJpegDetailRecord;

/* Image options, given to XDW_ConvertPageToImageFileW. */
typedef struct XdwImageOptionRecord {
  int32_t size; /* 24 */
  int32_t dpi;
  int32_t color;      /* 1 colour, 0 monochrome */
  int32_t image_type; /* 3 PDF, 2 JPEG, 0 DIB */
  void* detail;       /* XdwPdfDetailRecord, XdwJpegDetailRecord or null */
} XdwImageOptionRecord;

enum { XDW_IMAGE_DIB = 0, XDW_IMAGE_JPEG = 2, XDW_IMAGE_PDF = 3 };

/* A point in 1/100 mm. */
typedef struct XdwPointRecord {
  int32_t x;
  int32_t y;
} XdwPointRecord;

/* Document information (of the file, or of one document in a binder). */
typedef struct XdwDocumentInfoRecord {
  int32_t size; /* 40 */
  int32_t pages;
  int32_t unused8;
  int32_t unused12;
  int32_t document_type; /* 1 binder */
  int32_t unused20;
  int32_t annotations_shown;
  int32_t documents; /* documents in a binder */
  int32_t unused32;
  int32_t unused36;
} XdwDocumentInfoRecord;

enum { XDW_DOCUMENT_TYPE_BINDER = 1 };

/* Page information. */
typedef struct XdwPageInfoRecord {
  int32_t size;   /* 60 */
  int32_t width;  /* 1/100 mm */
  int32_t height; /* 1/100 mm */
  int32_t page_type; /* 1 image page, 2 application page */
  int32_t unused16;
  int32_t unused20;
  int32_t unused24;
  int32_t annotations; /* page-level annotations */
  int32_t rotation;    /* degrees */
  int32_t unused36;
  int32_t unused40;
  int32_t unused44;
  int32_t unused48;
  int32_t unused52;
  int32_t unused56;
} XdwPageInfoRecord;

/* Annotation information, filled by XDW_GetAnnotationInformation. */
typedef struct XdwAnnotationInfoRecord {
  int32_t size; /* 40 */
  /* 4 bytes of alignment before the handle */
  XdwAnnotationHandle handle;
  int32_t x; /* relative to the parent (page-level: to the page), 1/100 mm */
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t type;     /* annotation type id */
  int32_t children; /* child annotations */
} XdwAnnotationInfoRecord;

/* The exports. Every one answers a result code: 0 or more success (a size or a count for some), negative
 * an error code. */
typedef int XDW_GetInformation_t(int index, char* buffer, int size, void* reserved);
typedef int XDW_OpenDocumentHandleW_t(const char16_t* path, XdwDocumentHandle* handle, XdwOpenModeRecord* mode);
typedef int XDW_CloseDocumentHandle_t(XdwDocumentHandle handle, void* reserved);
typedef int XDW_GetDocumentInformation_t(XdwDocumentHandle handle, XdwDocumentInfoRecord* info);
typedef int XDW_GetPageInformation_t(XdwDocumentHandle handle, int page, XdwPageInfoRecord* info);
typedef int XDW_ShowOrHideAnnotations_t(XdwDocumentHandle handle, int show, void* reserved);
typedef int XDW_ConvertPageToImageFileW_t(XdwDocumentHandle handle, int page, const char16_t* path,
                                          XdwImageOptionRecord* option);
typedef int XDW_GetAnnotationInformation_t(XdwDocumentHandle handle, int page, XdwAnnotationHandle parent, int index,
                                           XdwAnnotationInfoRecord* info, void* reserved);
typedef int XDW_GetAnnotationAttribute_t(XdwAnnotationHandle annotation, const char* name, void* buffer, int size,
                                         void* reserved);
typedef int XDW_GetAnnotationAttributeW_t(XdwAnnotationHandle annotation, const char* name, char16_t* buffer,
                                          int size, int* text_type, int code_page, void* reserved);
typedef int XDW_GetPageTextToMemoryW_t(XdwDocumentHandle handle, int page, char16_t* buffer, int size,
                                       void* reserved);
typedef int XDW_GetDocumentInformationInBinder_t(XdwDocumentHandle handle, int position, XdwDocumentInfoRecord* info,
                                                 void* reserved);
typedef int XDW_GetDocumentNameInBinderW_t(XdwDocumentHandle handle, int position, char16_t* buffer, int size,
                                           int* text_type, int code_page, void* reserved);
typedef int XDW_GetProtectionInformationW_t(const char16_t* path, XdwProtectionRecord* info, void* reserved);
typedef int XDW_GetDocumentSignatureNumber_t(XdwDocumentHandle handle, void* reserved);
typedef int XDW_Finalize_t(void* reserved);

XDW_ABI_ASSERT(sizeof(void*) == 8, "64-bit pointers");
XDW_ABI_ASSERT(sizeof(char16_t) == 2, "UTF-16 code units");
XDW_ABI_ASSERT(sizeof(XdwOpenModeRecord) == 12, "open mode");
XDW_ABI_ASSERT(offsetof(XdwOpenModeRecord, option) == 4, "open mode option");
XDW_ABI_ASSERT(offsetof(XdwOpenModeRecord, auth_mode) == 8, "open mode authentication");
XDW_ABI_ASSERT(sizeof(XdwProtectionRecord) == 12, "protection");
XDW_ABI_ASSERT(offsetof(XdwProtectionRecord, protect_type) == 4, "protection type");
XDW_ABI_ASSERT(offsetof(XdwProtectionRecord, permission) == 8, "protection permission");
XDW_ABI_ASSERT(sizeof(XdwImageOptionRecord) == 24, "image option");
XDW_ABI_ASSERT(offsetof(XdwImageOptionRecord, dpi) == 4, "image option resolution");
XDW_ABI_ASSERT(offsetof(XdwImageOptionRecord, color) == 8, "image option colour");
XDW_ABI_ASSERT(offsetof(XdwImageOptionRecord, image_type) == 12, "image option type");
XDW_ABI_ASSERT(offsetof(XdwImageOptionRecord, detail) == 16, "image option detail");
XDW_ABI_ASSERT(sizeof(XdwPdfDetailRecord) == 16, "PDF detail");
XDW_ABI_ASSERT(offsetof(XdwPdfDetailRecord, compress) == 4, "PDF detail compression");
XDW_ABI_ASSERT(offsetof(XdwPdfDetailRecord, reserved) == 8, "PDF detail third field");
XDW_ABI_ASSERT(offsetof(XdwPdfDetailRecord, page) == 12, "PDF detail page");
XDW_ABI_ASSERT(sizeof(XdwJpegDetailRecord) == 8, "JPEG detail");
XDW_ABI_ASSERT(offsetof(XdwJpegDetailRecord, compress) == 4, "JPEG detail compression");
XDW_ABI_ASSERT(sizeof(XdwPointRecord) == 8, "point");
XDW_ABI_ASSERT(offsetof(XdwPointRecord, y) == 4, "point y");
XDW_ABI_ASSERT(sizeof(XdwDocumentInfoRecord) == 40, "document information");
XDW_ABI_ASSERT(offsetof(XdwDocumentInfoRecord, pages) == 4, "document pages");
XDW_ABI_ASSERT(offsetof(XdwDocumentInfoRecord, document_type) == 16, "document type");
XDW_ABI_ASSERT(offsetof(XdwDocumentInfoRecord, annotations_shown) == 24, "annotations shown");
XDW_ABI_ASSERT(offsetof(XdwDocumentInfoRecord, documents) == 28, "binder documents");
XDW_ABI_ASSERT(sizeof(XdwPageInfoRecord) == 60, "page information");
XDW_ABI_ASSERT(offsetof(XdwPageInfoRecord, width) == 4, "page width");
XDW_ABI_ASSERT(offsetof(XdwPageInfoRecord, height) == 8, "page height");
XDW_ABI_ASSERT(offsetof(XdwPageInfoRecord, page_type) == 12, "page type");
XDW_ABI_ASSERT(offsetof(XdwPageInfoRecord, annotations) == 28, "page annotations");
XDW_ABI_ASSERT(offsetof(XdwPageInfoRecord, rotation) == 32, "page rotation");
XDW_ABI_ASSERT(sizeof(XdwAnnotationInfoRecord) == 40, "annotation information");
XDW_ABI_ASSERT(offsetof(XdwAnnotationInfoRecord, handle) == 8, "annotation handle");
XDW_ABI_ASSERT(offsetof(XdwAnnotationInfoRecord, x) == 16, "annotation x");
XDW_ABI_ASSERT(offsetof(XdwAnnotationInfoRecord, y) == 20, "annotation y");
XDW_ABI_ASSERT(offsetof(XdwAnnotationInfoRecord, width) == 24, "annotation width");
XDW_ABI_ASSERT(offsetof(XdwAnnotationInfoRecord, height) == 28, "annotation height");
XDW_ABI_ASSERT(offsetof(XdwAnnotationInfoRecord, type) == 32, "annotation type");
XDW_ABI_ASSERT(offsetof(XdwAnnotationInfoRecord, children) == 36, "annotation children");

#ifdef __cplusplus
}
#endif

#endif /* TAVLENDO_XDW_API_XDWAPI_ABI_H */

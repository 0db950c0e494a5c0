#pragma once
/* The one door to the PDF library: plain C, plain data. A document is opened
   from bytes in memory, each with a library context of its own (never shared
   between threads); objects are borrowed handles that live as long as the
   document. Every library failure becomes a return value and a message
   (quarn_pdf_error); nothing escapes as a jump into the caller. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quarn_pdf quarn_pdf;
typedef struct quarn_pdf_lexer quarn_pdf_lexer;

enum quarn_pdf_kind {
  QUARN_PDF_NULL,
  QUARN_PDF_BOOL,
  QUARN_PDF_INT,
  QUARN_PDF_REAL,
  QUARN_PDF_NAME,
  QUARN_PDF_STRING,
  QUARN_PDF_ARRAY,
  QUARN_PDF_DICT
};

/* Opens a document from `size` bytes (copied). NULL on failure, with the
   reason written to `error` (at most `error_size` bytes, terminated). */
quarn_pdf* quarn_pdf_open(const unsigned char* bytes, size_t size, char* error, size_t error_size);
void quarn_pdf_close(quarn_pdf* pdf);
/* The message of the last failure of a call on this document. */
const char* quarn_pdf_error(const quarn_pdf* pdf);

/* Number of pages, -1 on failure; the dictionary of page `index` (from 0),
   NULL when there is none. */
int quarn_pdf_page_count(quarn_pdf* pdf);
const void* quarn_pdf_page(quarn_pdf* pdf, int index);

/* Objects. A handle may be a reference; `kind`, `dict_get`, `array_*` and
   the readers follow references themselves. `resolve` gives the object a
   reference leads to (NULL when it leads nowhere). */
int quarn_pdf_kind(quarn_pdf* pdf, const void* object);
int quarn_pdf_is_reference(quarn_pdf* pdf, const void* object);
int quarn_pdf_is_stream(quarn_pdf* pdf, const void* object);
const void* quarn_pdf_resolve(quarn_pdf* pdf, const void* object);
const void* quarn_pdf_dict_get(quarn_pdf* pdf, const void* dict, const char* key);
int quarn_pdf_array_length(quarn_pdf* pdf, const void* array);
const void* quarn_pdf_array_get(quarn_pdf* pdf, const void* array, int index);
long long quarn_pdf_int(quarn_pdf* pdf, const void* object);
double quarn_pdf_real(quarn_pdf* pdf, const void* object);
const char* quarn_pdf_name(quarn_pdf* pdf, const void* object);

/* Numbered objects: 1 .. count-1, the count at most one more than the
   file's size in bytes (or 65,536), beyond which no object is numbered;
   `object` is NULL for a number that holds nothing readable. A file whose
   objects are numbered beyond that is not opened. */
int quarn_pdf_object_count(quarn_pdf* pdf);
const void* quarn_pdf_object(quarn_pdf* pdf, int number);

/* A stream's bytes into a buffer made with malloc (free with quarn_pdf_free):
   decoded through its filters with their parameters, or as stored. Returns
   0 on success, 1 when it holds more than `max_bytes`, -1 on failure. */
int quarn_pdf_stream_bytes(quarn_pdf* pdf, const void* stream, int decoded, size_t max_bytes, unsigned char** out,
                           size_t* out_size);
/* The page's content streams, decoded and joined by line feeds; as above. */
int quarn_pdf_page_content(quarn_pdf* pdf, const void* page, size_t max_bytes, unsigned char** out,
                           size_t* out_size);
void quarn_pdf_free(void* buffer);

/* The operators of content-stream bytes, read a run at a time in plain data
   (the bytes are not copied: they must outlive the lexer). Each operator
   comes with the operands it was given: how many, and the first and the
   latest of them (at most QUARN_PDF_KEPT_OPERANDS), which are all that any
   drawing operator reads. Arrays and dictionaries count as one operand
   each and are not looked into; the data of an inline image (after the
   keyword ID) is skipped up to its EI. */
#define QUARN_PDF_KEPT_OPERANDS 16

typedef struct quarn_pdf_operator {
  char word[4];          /* the keyword, cut after 3 bytes, terminated */
  size_t word_length;    /* the whole keyword's length */
  unsigned total;        /* operands given */
  unsigned kept;         /* operands kept: the first, then the latest */
  unsigned numbers;      /* bit i set: kept operand i is a number */
  float values[QUARN_PDF_KEPT_OPERANDS]; /* the kept numbers (0 for others) */
  const char* name;      /* the first operand, when it is a name, without
                            the slash and terminated; NULL otherwise. Valid
                            until the next read. */
} quarn_pdf_operator;

quarn_pdf_lexer* quarn_pdf_lexer_open(quarn_pdf* pdf, const unsigned char* bytes, size_t size);
void quarn_pdf_lexer_close(quarn_pdf_lexer* lexer);
/* Reads at most `room` operators into `out` and stores how many in
   `count`. Returns 0 when more may follow, 1 when the bytes have ended
   (the operands after the last operator are dropped), -1 on a failure:
   quarn_pdf_error then tells why, or is empty when the bytes hold a token
   that cannot be read. The operators read before a failure are not
   counted. */
int quarn_pdf_lex_operators(quarn_pdf_lexer* lexer, quarn_pdf_operator* out, size_t room, size_t* count);
/* Reads every token of the bytes and counts them; -1 on a failure. */
long long quarn_pdf_count_tokens(quarn_pdf* pdf, const unsigned char* bytes, size_t size);

/* Page `index` rendered in grey on white, its longer side `longest_side`
   pixels (or less, keeping the page's proportions). 0 on success with a
   malloc'd buffer of width × height bytes, rows from the top; -1 on failure,
   also when the page draws more than `max_drawing` times (each path, text,
   picture, clip or group the library draws counts). */
int quarn_pdf_render_page_gray(quarn_pdf* pdf, int index, int longest_side, size_t max_drawing, unsigned char** out,
                               int* width, int* height);

#ifdef __cplusplus
}
#endif

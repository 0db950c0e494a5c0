/* The only code that calls MuPDF. Every entry point runs the library inside
   fz_try and turns a failure into a return value plus the message kept in
   the handle. Values written inside fz_try and read after it are volatile,
   as setjmp requires. See pdf_adapter.h for what each function promises. */

#include "app/model/importers/pdf_adapter.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

/* One open file: the library's context, the document, and a private copy of the file's bytes. The
   document's stream reads from `bytes` without copying them, so they must outlive `doc`, and both
   `doc` and every lexer need `ctx` to be released. Objects handed out as `const void*` are
   borrowed from the document and end with this handle. */
struct quarn_pdf {
  fz_context* ctx;
  pdf_document* doc;
  unsigned char* bytes;
  /* Also the yardstick for how high an object number may go; see quarn_pdf_object_number_bound. */
  size_t size;
  /* The latest failure's message, cut to 255 bytes. Success does not clear it, so it means
     something only right after a call has reported failure. */
  char error[256];
};

/* Reads a content stream as operators with their operands. The stream position, nesting and
   pending operands stay here between calls of quarn_pdf_lex_operators, so one content stream can
   be read in several runs. It borrows `pdf` and must be closed before it. */
struct quarn_pdf_lexer {
  quarn_pdf* pdf;
  fz_stream* stream;
  pdf_lexbuf buf;
  /* The operands of the operator to come. */
  unsigned total, kept, numbers;
  /* Slot i holds a number when bit i of `numbers` is set, and 0 otherwise. `total` counts all
     operands seen, `kept` those with a slot here. */
  float values[QUARN_PDF_KEPT_OPERANDS];
  int nesting; /* inside arrays and dictionaries */
  /* The first operand's name when it is one: an offset into `names`,
     which holds the names of one run of operators, terminated. */
  int first_is_name;
  /* An offset and not a pointer, because `names` may move when it grows. */
  size_t first_name;
  char* names;
  /* The size falls back to 0 at each run while the capacity stays, so the block is reused. */
  size_t names_size, names_capacity;
  /* For each operator of the run: its name's offset, or SIZE_MAX. */
  size_t* name_of;
  /* Counted in entries, not bytes. */
  size_t name_of_capacity;
};

/* Takes the place of the library's default callbacks, which print to stderr. Failures still arrive
   through fz_catch. */
static void quarn_pdf_silent(void* user, const char* message) {
  (void)user;
  (void)message;
}

/* Cuts a message that is too long and terminates it: "out of memory" in 8 bytes becomes "out of "
   and a zero byte. A NULL or empty buffer is left alone, so a caller may decline the message. */
static void quarn_pdf_copy_message(char* out, size_t out_size, const char* message) {
  if (out == NULL || out_size == 0) return;
  if (message == NULL) message = "unknown error";
  size_t n = strlen(message);
  if (n >= out_size) n = out_size - 1;
  memcpy(out, message, n);
  out[n] = '\0';
}

/* Belongs inside fz_catch, where the context still holds the message of the failure just caught. */
static void quarn_pdf_remember(quarn_pdf* pdf) {
  quarn_pdf_copy_message(pdf->error, sizeof pdf->error, fz_caught_message(pdf->ctx));
}

/* Every object of a file takes some of its bytes, so none is numbered
   beyond the file's size; small files are given room all the same. */
static size_t quarn_pdf_object_number_bound(size_t size) { return size > 65536 ? size : 65536; }

/* The six white-space characters of PDF. Zero is one of them, which matters to callers that go on
   to strchr: that would find a zero byte as the string's own terminator. */
static int quarn_pdf_white(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

/* Whether the character would carry on the word before it: "objx" is another word, while "obj<<"
   and "obj/" end the keyword. */
static int quarn_pdf_regular(unsigned char c) {
  return !quarn_pdf_white(c) && strchr("()<>[]{}/%", c) == NULL;
}

/* The largest N of the "N G obj" headers in the bytes, found as loosely as
   the library's repair of a damaged file finds them (which makes a table
   with an entry for every number up to the largest); 0 for none. */
static size_t quarn_pdf_largest_object_number(const unsigned char* bytes, size_t size) {
  size_t largest = 0;
  /* Starts at 1 because the byte before the keyword is read too, and stops while three bytes
     remain to compare. Fewer than four bytes give no pass at all. */
  for (size_t at = 1; at + 3 <= size; ++at) {
    /* The blank required in front also rules out "endobj". */
    if (memcmp(bytes + at, "obj", 3) != 0 || !quarn_pdf_white(bytes[at - 1])) continue;
    if (at + 3 < size && quarn_pdf_regular(bytes[at + 3])) continue;
    /* From here the header is read backwards: blanks, generation, blanks, number. In "12 0 obj"
       the keyword is at 5, the generation ends at 4 and starts at 3, the number ends at 2 and
       starts at 0, giving 12. */
    size_t i = at;
    while (i > 0 && quarn_pdf_white(bytes[i - 1])) --i;
    const size_t gen_end = i;
    while (i > 0 && bytes[i - 1] >= '0' && bytes[i - 1] <= '9') --i;
    /* The generation needs a digit at least, and a blank between it and the number. */
    if (i == gen_end || i == 0 || !quarn_pdf_white(bytes[i - 1])) continue;
    while (i > 0 && quarn_pdf_white(bytes[i - 1])) --i;
    const size_t num_end = i;
    while (i > 0 && bytes[i - 1] >= '0' && bytes[i - 1] <= '9') --i;
    /* A number starts after blanks or a bracket; after other characters
       it is part of a name, a comment or a word. */
    if (i == num_end || (i > 0 && !quarn_pdf_white(bytes[i - 1]) && strchr("()<>[]{}", bytes[i - 1]) == NULL)) {
      continue;
    }
    size_t number = 0;
    /* Stops before the product can wrap: up to SIZE_MAX / 20, ten times the number plus a digit
       still fits. A longer row of digits ends early with a value above SIZE_MAX / 20, which still
       counts as huge. */
    for (size_t k = i; k < num_end && number <= SIZE_MAX / 20; ++k) number = number * 10 + (size_t)(bytes[k] - '0');
    if (number > largest) largest = number;
  }
  return largest;
}

/* Opens a document from a copy of the bytes, so the caller may release its own afterwards. A
   failure returns NULL and leaves no handle to ask, which is why the message goes to the caller's
   buffer. Each early return releases what was made up to that point. */
quarn_pdf* quarn_pdf_open(const unsigned char* bytes, size_t size, char* error, size_t error_size) {
  /* Zeroed memory, so `doc` starts as NULL and `error` as an empty message. */
  quarn_pdf* volatile pdf = (quarn_pdf*)calloc(1, sizeof(quarn_pdf));
  if (pdf == NULL) {
    quarn_pdf_copy_message(error, error_size, "out of memory");
    return NULL;
  }
  /* Created without locks, so the handle, its objects and its lexers must not be used by two
     threads at once. */
  pdf->ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
  if (pdf->ctx == NULL) {
    free(pdf);
    quarn_pdf_copy_message(error, error_size, "cannot create the PDF reader");
    return NULL;
  }
  fz_set_warning_callback(pdf->ctx, quarn_pdf_silent, NULL);
  fz_set_error_callback(pdf->ctx, quarn_pdf_silent, NULL);
  /* malloc(0) may return NULL, which would pass for a lack of memory; an empty file gets one byte. */
  pdf->bytes = (unsigned char*)malloc(size > 0 ? size : 1);
  if (pdf->bytes == NULL) {
    fz_drop_context(pdf->ctx);
    free(pdf);
    quarn_pdf_copy_message(error, error_size, "out of memory");
    return NULL;
  }
  if (size > 0) memcpy(pdf->bytes, bytes, size);
  pdf->size = size;
  /* Must come before the document is opened, since opening may start the repair. A file of 200
     bytes with "4000000 0 obj" is refused, as 4000000 is above 65536; one of 70000 bytes may
     number its objects up to 70000. */
  if (quarn_pdf_largest_object_number(bytes, size) > quarn_pdf_object_number_bound(size)) {
    /* A repair would make a table of that many entries, gigabytes for a
       few bytes; such a file is damaged beyond it. */
    fz_drop_context(pdf->ctx);
    free(pdf->bytes);
    free(pdf);
    quarn_pdf_copy_message(error, error_size,
                           "the file is damaged: an object is numbered beyond what its size can hold");
    return NULL;
  }
  fz_stream* volatile stream = NULL;
  pdf_document* volatile doc = NULL;
  fz_var(stream);
  fz_var(doc);
  fz_try(pdf->ctx) {
    stream = fz_open_memory(pdf->ctx, pdf->bytes, size);
    doc = pdf_open_document_with_stream(pdf->ctx, stream);
  }
  /* The document holds its own reference to the stream, so this one goes on success as well as on
     failure. */
  fz_always(pdf->ctx) { fz_drop_stream(pdf->ctx, stream); }
  fz_catch(pdf->ctx) {
    quarn_pdf_copy_message(error, error_size, fz_caught_message(pdf->ctx));
    /* A throw skips the assignment and leaves `doc` NULL, which the library's drop functions
       accept. */
    pdf_drop_document(pdf->ctx, doc);
    doc = NULL;
  }
  if (doc == NULL) {
    /* The message had to be copied out first: it lives in the context dropped here. */
    fz_drop_context(pdf->ctx);
    free(pdf->bytes);
    free(pdf);
    return NULL;
  }
  pdf->doc = doc;
  return pdf;
}

/* Ends every object, name and message obtained through the handle. Lexers have to be closed
   earlier, as closing them uses this context. NULL is accepted. */
void quarn_pdf_close(quarn_pdf* pdf) {
  if (pdf == NULL) return;
  /* The order matters: the document is dropped through the context, and its stream reads `bytes`,
     so these are freed last. */
  pdf_drop_document(pdf->ctx, pdf->doc);
  fz_drop_context(pdf->ctx);
  free(pdf->bytes);
  free(pdf);
}

/* Points into the handle: the next failure overwrites the text and quarn_pdf_close releases it. */
const char* quarn_pdf_error(const quarn_pdf* pdf) { return pdf->error; }

/* Returns -1 on failure, which keeps it apart from a document with no pages. */
int quarn_pdf_page_count(quarn_pdf* pdf) {
  volatile int count = -1;
  fz_try(pdf->ctx) { count = pdf_count_pages(pdf->ctx, pdf->doc); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    count = -1;
  }
  return count;
}

/* Pages count from 0. An index beyond the last makes the library throw and so gives NULL and a
   message. The object is borrowed; the caller has nothing to drop. */
const void* quarn_pdf_page(quarn_pdf* pdf, int index) {
  pdf_obj* volatile page = NULL;
  fz_try(pdf->ctx) { page = pdf_lookup_page_obj(pdf->ctx, pdf->doc, index); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    page = NULL;
  }
  return page;
}

/* Follows references until something else is reached; a direct object comes back as it is. The
   cast only removes the const that the interface puts on its opaque handles. */
const void* quarn_pdf_resolve(quarn_pdf* pdf, const void* object) {
  pdf_obj* volatile out = NULL;
  fz_try(pdf->ctx) { out = pdf_resolve_indirect_chain(pdf->ctx, (pdf_obj*)object); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    out = NULL;
  }
  return out;
}

/* References are followed first, so the answer is about the target and never "reference";
   quarn_pdf_is_reference tells that. A missing object, a kind not listed and a failed load all
   give QUARN_PDF_NULL. */
int quarn_pdf_kind(quarn_pdf* pdf, const void* object) {
  volatile int kind = QUARN_PDF_NULL;
  fz_try(pdf->ctx) {
    pdf_obj* o = pdf_resolve_indirect_chain(pdf->ctx, (pdf_obj*)object);
    if (o == NULL) kind = QUARN_PDF_NULL;
    else if (pdf_is_bool(pdf->ctx, o)) kind = QUARN_PDF_BOOL;
    else if (pdf_is_int(pdf->ctx, o)) kind = QUARN_PDF_INT;
    else if (pdf_is_real(pdf->ctx, o)) kind = QUARN_PDF_REAL;
    else if (pdf_is_name(pdf->ctx, o)) kind = QUARN_PDF_NAME;
    else if (pdf_is_string(pdf->ctx, o)) kind = QUARN_PDF_STRING;
    else if (pdf_is_array(pdf->ctx, o)) kind = QUARN_PDF_ARRAY;
    else if (pdf_is_dict(pdf->ctx, o)) kind = QUARN_PDF_DICT;
  }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    kind = QUARN_PDF_NULL;
  }
  return kind;
}

/* Looks at the object itself and loads nothing, so it needs no fz_try. */
int quarn_pdf_is_reference(quarn_pdf* pdf, const void* object) {
  return object != NULL && pdf_is_indirect(pdf->ctx, (pdf_obj*)object);
}

/* Accepts both shapes in which a stream is met: a reference to it, or its dictionary after
   quarn_pdf_resolve. quarn_pdf_stream_bytes relies on this check before it takes a number from
   either. */
int quarn_pdf_is_stream(quarn_pdf* pdf, const void* object) {
  volatile int yes = 0;
  fz_try(pdf->ctx) {
    /* A stream's dictionary, reached directly, knows the object it is. */
    if (object != NULL) {
      pdf_obj* o = (pdf_obj*)object;
      if (pdf_is_indirect(pdf->ctx, o)) yes = pdf_is_stream(pdf->ctx, o);
      else if (pdf_is_dict(pdf->ctx, o)) {
        /* The number of the object the dictionary lies in, at whatever depth. A dictionary inside
           the dictionary of stream 12 gives 12 as well, so the number alone does not decide. */
        const int number = pdf_obj_parent_num(pdf->ctx, o);
        /* A dictionary that belongs to no numbered object, such as the trailer, has no positive
           number here. */
        if (number > 0 && pdf_obj_num_is_stream(pdf->ctx, pdf->doc, number)) {
          pdf_obj* loaded = pdf_load_object(pdf->ctx, pdf->doc, number);
          /* Compares identity: the stream's own dictionary is the very object the document keeps
             under that number, a nested one is not. */
          yes = loaded == o;
          pdf_drop_obj(pdf->ctx, loaded);
        }
      }
    }
  }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    yes = 0;
  }
  return yes;
}

/* The value is borrowed and may itself be a reference. NULL stands for a missing key, for
   something that is no dictionary and for a failure alike. */
const void* quarn_pdf_dict_get(quarn_pdf* pdf, const void* dict, const char* key) {
  pdf_obj* volatile out = NULL;
  fz_try(pdf->ctx) { out = pdf_dict_gets(pdf->ctx, (pdf_obj*)dict, key); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    out = NULL;
  }
  return out;
}

/* 0 for something that is no array and for a failure, so a loop over the length simply does not
   run. */
int quarn_pdf_array_length(quarn_pdf* pdf, const void* array) {
  volatile int n = 0;
  fz_try(pdf->ctx) { n = pdf_array_len(pdf->ctx, (pdf_obj*)array); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    n = 0;
  }
  return n;
}

/* Items come unresolved, so a reference stays a reference. An index outside the array gives NULL. */
const void* quarn_pdf_array_get(quarn_pdf* pdf, const void* array, int index) {
  pdf_obj* volatile out = NULL;
  fz_try(pdf->ctx) { out = pdf_array_get(pdf->ctx, (pdf_obj*)array, index); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    out = NULL;
  }
  return out;
}

/* 0 is also the answer for something that is no number; ask quarn_pdf_kind where the difference
   matters. */
long long quarn_pdf_int(quarn_pdf* pdf, const void* object) {
  volatile long long v = 0;
  fz_try(pdf->ctx) { v = pdf_to_int64(pdf->ctx, (pdf_obj*)object); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    v = 0;
  }
  return v;
}

double quarn_pdf_real(quarn_pdf* pdf, const void* object) {
  volatile double v = 0.0;
  fz_try(pdf->ctx) {
    pdf_obj* o = pdf_resolve_indirect_chain(pdf->ctx, (pdf_obj*)object);
    /* Integers go by way of 64 bits because the library's real is a float, exact for whole numbers
       only up to 2^24: 16777217 would come out as 16777216. */
    v = pdf_is_int(pdf->ctx, o) ? (double)pdf_to_int64(pdf->ctx, o) : (double)pdf_to_real(pdf->ctx, o);
  }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    v = 0.0;
  }
  return v;
}

/* The text belongs to the library and must not be freed. A failure gives a string literal instead
   of NULL, so the result can go straight into a comparison. */
const char* quarn_pdf_name(quarn_pdf* pdf, const void* object) {
  const char* volatile out = "";
  fz_try(pdf->ctx) { out = pdf_to_name(pdf->ctx, (pdf_obj*)object); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    out = "";
  }
  return out;
}

/* The count is one more than the highest number, as numbering starts at 0. It is the limit for a
   loop over quarn_pdf_object. */
int quarn_pdf_object_count(quarn_pdf* pdf) {
  volatile int n = 0;
  fz_try(pdf->ctx) { n = pdf_xref_len(pdf->ctx, pdf->doc); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    n = 0;
  }
  const size_t bound = quarn_pdf_object_number_bound(pdf->size);
  /* For a file of 10000 bytes and a table of 5000000 entries this gives 65537, so the numbers 0 to
     65536 are visited. The cast fits: this branch is taken when the bound is below `n`, itself an
     int. */
  return (size_t)n > bound ? (int)bound + 1 : n;
}

/* NULL means a free or unused number as well as a failure; the message is set just for the latter. */
const void* quarn_pdf_object(quarn_pdf* pdf, int number) {
  pdf_obj* volatile out = NULL;
  fz_try(pdf->ctx) {
    /* Free and unused numbers hold nothing and are not loaded: a damaged
       file's repaired table may have many of them. */
    const pdf_xref_entry* entry = pdf_get_xref_entry(pdf->ctx, pdf->doc, number);
    /* Type 0 is an entry never filled in, 'f' a free one. */
    if (entry != NULL && entry->type != 0 && entry->type != 'f') {
      /* The document keeps every loaded object, so the handle stays valid
         after this reference is dropped. */
      pdf_obj* loaded = pdf_load_object(pdf->ctx, pdf->doc, number);
      out = loaded;
      pdf_drop_obj(pdf->ctx, loaded);
    }
  }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    out = NULL;
  }
  return out;
}

/* Reads the stream to its end into a malloc'd buffer; 1 when it holds more
   than `max_bytes`. Throws the library's failures. */
static int quarn_pdf_read_capped(fz_context* ctx, fz_stream* stream, size_t max_bytes, unsigned char** out,
                                 size_t* out_size) {
  /* Invariant: `size` bytes of `capacity` are filled. Both change inside fz_try, and `size` is
     read after it. */
  volatile size_t capacity = 4096, size = 0;
  unsigned char* volatile buffer = (unsigned char*)malloc(capacity);
  /* Thrown ahead of this function's own fz_try, so it goes straight to the caller's handler with
     nothing to release. */
  if (buffer == NULL) fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
  fz_try(ctx) {
    for (;;) {
      if (size == capacity) {
        /* Room for one byte more than allowed tells a stream that is too large. */
        size_t grown = capacity * 2;
        /* With `max_bytes` 10000 the capacity goes 4096, 8192, 10001. If the last byte gets
           filled, the stream is over the limit. */
        if (grown > max_bytes + 1) grown = max_bytes + 1;
        /* The buffer has to grow, or fz_read would be asked for 0 bytes and its 0 taken for the
           end. This line decides when `max_bytes` is SIZE_MAX and the sum above wraps to 0. */
        if (grown <= capacity) grown = capacity + 1;
        unsigned char* bigger = (unsigned char*)realloc(buffer, grown);
        if (bigger == NULL) fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
        buffer = bigger;
        capacity = grown;
      }
      size_t n = fz_read(ctx, stream, buffer + size, capacity - size);
      if (n == 0) break;
      size += n;
      /* Stops without reading the rest, so a small stream that unpacks to a huge one costs little
         more than the limit. */
      if (size > max_bytes) break;
    }
  }
  fz_catch(ctx) {
    /* The buffer is released here because the caller never learns of it; the failure then travels
       on. */
    free(buffer);
    fz_rethrow(ctx);
  }
  /* An empty stream does not come here: it succeeds with size 0 and a buffer that still has to be
     freed. */
  if (size > max_bytes) {
    free(buffer);
    return 1;
  }
  *out = buffer;
  *out_size = size;
  return 0;
}

/* Returns 0 with a buffer for quarn_pdf_free, 1 when the stream exceeds `max_bytes`, -1 on
   failure. The outputs are cleared first and set just for 0. With `decoded` 0 the bytes come as
   stored, filters not applied. Only -1 leaves a message. */
int quarn_pdf_stream_bytes(quarn_pdf* pdf, const void* stream, int decoded, size_t max_bytes, unsigned char** out,
                           size_t* out_size) {
  fz_stream* volatile opened = NULL;
  volatile int result = -1;
  *out = NULL;
  *out_size = 0;
  fz_var(opened);
  fz_try(pdf->ctx) {
    pdf_obj* object = (pdf_obj*)stream;
    /* The check catches its own failures and answers 0, so this message replaces whatever it had
       recorded. */
    if (!quarn_pdf_is_stream(pdf, object)) fz_throw(pdf->ctx, FZ_ERROR_GENERIC, "object is not a stream");
    /* A reference carries the number itself. For a dictionary the parent's number is right because
       the check has shown it to be the stream's own dictionary. */
    const int number = pdf_is_indirect(pdf->ctx, object) ? pdf_to_num(pdf->ctx, object)
                                                          : pdf_obj_parent_num(pdf->ctx, object);
    opened = decoded ? pdf_open_stream_number(pdf->ctx, pdf->doc, number)
                     : pdf_open_raw_stream_number(pdf->ctx, pdf->doc, number);
    result = quarn_pdf_read_capped(pdf->ctx, opened, max_bytes, out, out_size);
  }
  fz_always(pdf->ctx) { fz_drop_stream(pdf->ctx, opened); }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    result = -1;
  }
  return result;
}

/* Joins the page's content, one stream or an array of them, into a single decoded buffer. Return
   values are those of quarn_pdf_stream_bytes. A page without content succeeds with size 0 and a
   buffer that is not NULL. */
int quarn_pdf_page_content(quarn_pdf* pdf, const void* page, size_t max_bytes, unsigned char** out,
                           size_t* out_size) {
  *out = NULL;
  *out_size = 0;
  int count = 0;
  const void* contents = quarn_pdf_dict_get(pdf, page, "Contents");
  const int is_array = quarn_pdf_kind(pdf, contents) == QUARN_PDF_ARRAY;
  count = is_array ? quarn_pdf_array_length(pdf, contents) : (contents != NULL ? 1 : 0);
  /* One byte to begin with, so that the result is a real buffer even when no part is added. */
  unsigned char* joined = (unsigned char*)malloc(1);
  size_t size = 0;
  if (joined == NULL) {
    quarn_pdf_copy_message(pdf->error, sizeof pdf->error, "out of memory");
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    const void* part = is_array ? quarn_pdf_array_get(pdf, contents, i) : contents;
    /* Parts that are no streams, or cannot be loaded as such, are left out and the others still
       count. */
    if (!quarn_pdf_is_stream(pdf, part)) continue;
    unsigned char* bytes = NULL;
    size_t n = 0;
    /* Cannot wrap: every part accepted so far fitted together with its newline, so `size` is at
       most `max_bytes`. */
    const size_t room = max_bytes - size;
    const int read = quarn_pdf_stream_bytes(pdf, part, 1, room, &bytes, &n);
    if (read != 0) {
      free(joined);
      return read;
    }
    /* The newline counts too. With 40 bytes of room a part of 39 fits exactly; one of 40 passed
       the read above and is refused here. */
    if (n + 1 > room) {
      free(bytes);
      free(joined);
      return 1;
    }
    /* Kept apart from `joined`, which stays allocated when realloc fails and must still be freed. */
    unsigned char* bigger = (unsigned char*)realloc(joined, size + n + 1);
    if (bigger == NULL) {
      free(bytes);
      free(joined);
      quarn_pdf_copy_message(pdf->error, sizeof pdf->error, "out of memory");
      return -1;
    }
    joined = bigger;
    if (n > 0) memcpy(joined + size, bytes, n);
    size += n;
    /* Keeps the last token of one part from running into the first of the next: "10" and "20 l"
       must not become "1020 l". */
    joined[size++] = '\n';
    free(bytes);
  }
  *out = joined;
  *out_size = size;
  return 0;
}

/* For the buffers of quarn_pdf_stream_bytes, quarn_pdf_page_content and
   quarn_pdf_render_page_gray, so that they go back to the allocator they came from. */
void quarn_pdf_free(void* buffer) { free(buffer); }

/* The bytes are not copied and must stay in place until the lexer is closed. NULL comes with a
   message when the library failed, but without one when the lexer itself could not be allocated. */
quarn_pdf_lexer* quarn_pdf_lexer_open(quarn_pdf* pdf, const unsigned char* bytes, size_t size) {
  quarn_pdf_lexer* volatile lexer = (quarn_pdf_lexer*)calloc(1, sizeof(quarn_pdf_lexer));
  if (lexer == NULL) return NULL;
  lexer->pdf = pdf;
  fz_try(pdf->ctx) {
    lexer->stream = fz_open_memory(pdf->ctx, bytes, size);
    pdf_lexbuf_init(pdf->ctx, &lexer->buf, PDF_LEXBUF_SMALL);
  }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    /* NULL if opening it was what failed, since the lexer began as zeros. */
    fz_drop_stream(pdf->ctx, lexer->stream);
    free(lexer);
    return NULL;
  }
  return lexer;
}

/* Also releases the names that the operators of the last run point to. */
void quarn_pdf_lexer_close(quarn_pdf_lexer* lexer) {
  if (lexer == NULL) return;
  pdf_lexbuf_fin(lexer->pdf->ctx, &lexer->buf);
  fz_drop_stream(lexer->pdf->ctx, lexer->stream);
  free(lexer->names);
  free(lexer->name_of);
  free(lexer);
}

/* The same characters as quarn_pdf_white, but taking an int, as fz_read_byte returns. */
static int quarn_pdf_is_white(int c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

/* Skips an inline image's data: it ends at white space, "EI" and white
   space (or the end). 0, or -1 when the bytes end first. Throws the
   library's failures. */
static int quarn_pdf_skip_inline_image(fz_context* ctx, fz_stream* stream) {
  /* `e` is how many letters of "EI" have matched. `before` starts as a blank, so data that begins
     with "EI" counts as ended at once. */
  int before = ' ', e = 0, c;
  while ((c = fz_read_byte(ctx, stream)) != EOF) {
    if (e == 2) {
      if (quarn_pdf_is_white(c)) return 0;
      e = 0;
    }
    if (e == 1) e = c == 'I' ? 2 : 0;
    else if (c == 'E' && quarn_pdf_is_white(before)) e = 1;
    before = c;
  }
  /* An "EI" that is the very last thing in the bytes is accepted. */
  return e == 2 ? 0 : -1;
}

/* One more operand for the operator to come. When all places are taken,
   the first stays and the older half of the others makes room. */
static void quarn_pdf_push_operand(quarn_pdf_lexer* lexer, int is_number, float value) {
  /* The flags sit in the bits of an unsigned, so QUARN_PDF_KEPT_OPERANDS may not exceed its width.
     With 8 places, half is 4: slot 0 stays, slots 5 to 7 move to 1 to 3, the old 1 to 4 are lost,
     and the new operand goes to slot 4. */
  enum { half = QUARN_PDF_KEPT_OPERANDS / 2 };
  if (lexer->kept == QUARN_PDF_KEPT_OPERANDS) {
    memmove(&lexer->values[1], &lexer->values[half + 1], (half - 1) * sizeof(float));
    /* Moves the flags just as the values were moved: bit 0 stays, the upper half - 1 bits come
       down to bit 1 onwards, the rest are cleared. */
    lexer->numbers = (lexer->numbers & 1u) | (((lexer->numbers >> (half + 1)) & ((1u << (half - 1)) - 1u)) << 1);
    lexer->kept = half;
  }
  lexer->values[lexer->kept] = is_number ? value : 0.0f;
  if (is_number) lexer->numbers |= 1u << lexer->kept;
  else lexer->numbers &= ~(1u << lexer->kept);
  ++lexer->kept;
  /* Goes on counting when places run out, so `total` above `kept` tells that operands were lost. */
  ++lexer->total;
}

/* Keeps the name (the lexer's text) for the operator to come. Throws when
   memory runs out. */
static void quarn_pdf_keep_name(fz_context* ctx, quarn_pdf_lexer* lexer) {
  /* The text in the lexer's buffer lasts until the next token, hence the copy. */
  const size_t n = lexer->buf.len;
  /* Written as a subtraction, which cannot wrap because the size never passes the capacity. With
     250 of 256 bytes used, a name of 10 needs 11 and the block grows to 512. */
  if (lexer->names_capacity - lexer->names_size < n + 1) {
    size_t grown = lexer->names_capacity > 0 ? lexer->names_capacity * 2 : 256;
    while (grown - lexer->names_size < n + 1) grown *= 2;
    /* If this fails the old block is still in `names`, and quarn_pdf_lexer_close frees it. */
    char* bigger = (char*)realloc(lexer->names, grown);
    if (bigger == NULL) fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
    lexer->names = bigger;
    lexer->names_capacity = grown;
  }
  memcpy(lexer->names + lexer->names_size, lexer->buf.scratch, n);
  lexer->names[lexer->names_size + n] = '\0';
  lexer->first_is_name = 1;
  lexer->first_name = lexer->names_size;
  lexer->names_size += n + 1;
}

/* Reads up to `room` operators. Returns 0 when `out` is full and more may follow, 1 at the end of
   the bytes, -1 on failure. With 1, `count` may still be above 0; with -1 it is 0 even if
   operators had been read. The name pointers hold until the next call on this lexer or its
   closing. */
int quarn_pdf_lex_operators(quarn_pdf_lexer* lexer, quarn_pdf_operator* out, size_t room, size_t* count) {
  fz_context* ctx = lexer->pdf->ctx;
  volatile int result = 0;
  volatile size_t n = 0;
  *count = 0;
  /* One offset for each place in `out`, grown ahead of the loop so that storing an offset cannot
     fail. */
  if (lexer->name_of_capacity < room) {
    size_t* bigger = (size_t*)realloc(lexer->name_of, room * sizeof(size_t));
    if (bigger == NULL) {
      quarn_pdf_copy_message(lexer->pdf->error, sizeof lexer->pdf->error, "out of memory");
      return -1;
    }
    lexer->name_of = bigger;
    lexer->name_of_capacity = room;
  }
  /* The names of the last run are not needed any more. */
  lexer->names_size = 0;
  /* A leftover offset would point at text this run is about to overwrite. */
  lexer->first_is_name = 0;
  fz_try(ctx) {
    size_t emitted = 0;
    while (emitted < room) {
      const pdf_token tok = pdf_lex(ctx, lexer->stream, &lexer->buf);
      /* Operands with no operator behind them are dropped here without a failure. */
      if (tok == PDF_TOK_EOF) {
        result = 1;
        break;
      }
      if (tok == PDF_TOK_ERROR) {
        /* Nothing thrown: an unreadable token, with no message of its own. */
        lexer->pdf->error[0] = '\0';
        result = -1;
        break;
      }
      if (tok == PDF_TOK_OPEN_ARRAY || tok == PDF_TOK_OPEN_DICT) {
        ++lexer->nesting;
        continue;
      }
      if (tok == PDF_TOK_CLOSE_ARRAY || tok == PDF_TOK_CLOSE_DICT) {
        /* A whole array or dictionary counts as one operand, pushed when its outermost bracket
           closes: "[(A) 120 (B)] TJ" has a total of 1 and no numbers. A closing bracket with none
           open is ignored. */
        if (lexer->nesting > 0 && --lexer->nesting == 0) quarn_pdf_push_operand(lexer, 0, 0.0f);
        continue;
      }
      /* Whatever lies inside brackets is passed over, words included. */
      if (lexer->nesting > 0) continue;
      if (tok == PDF_TOK_INT) {
        quarn_pdf_push_operand(lexer, 1, (float)(double)lexer->buf.i);
      } else if (tok == PDF_TOK_REAL) {
        quarn_pdf_push_operand(lexer, 1, (float)(double)lexer->buf.f);
      } else if (tok == PDF_TOK_NAME) {
        /* Just a name in first place is kept. "/F1 12 Tf" gives the name F1, a total of 2, the
           values 0 and 12, and `numbers` with bit 1 set. */
        if (lexer->total == 0) quarn_pdf_keep_name(ctx, lexer);
        quarn_pdf_push_operand(lexer, 0, 0.0f);
      } else if (tok == PDF_TOK_KEYWORD) {
        const char* word = lexer->buf.scratch;
        const size_t length = lexer->buf.len;
        /* For an inline image the caller sees the BI operator alone: the entries after it are
           pushed as operands and cleared below, and ID, the data and EI are consumed here. */
        if (length == 2 && word[0] == 'I' && word[1] == 'D') {
          /* An inline image: its data is not tokens. */
          if (quarn_pdf_skip_inline_image(ctx, lexer->stream) != 0) {
            quarn_pdf_copy_message(lexer->pdf->error, sizeof lexer->pdf->error, "an inline image has no end (EI)");
            result = -1;
            break;
          }
        } else {
          quarn_pdf_operator* op = &out[emitted++];
          /* Leaves room for the terminator. `word_length` keeps the full length, so a word that
             was cut can be told from a short one. */
          const size_t cut = length < sizeof op->word ? length : sizeof op->word - 1;
          memcpy(op->word, word, cut);
          op->word[cut] = '\0';
          op->word_length = length;
          op->total = lexer->total;
          op->kept = lexer->kept;
          op->numbers = lexer->numbers;
          memcpy(op->values, lexer->values, lexer->kept * sizeof(float));
          /* Made a pointer once the run is read: the names may move. */
          lexer->name_of[emitted - 1] = lexer->first_is_name ? lexer->first_name : SIZE_MAX;
        }
        /* The next operator starts with no operands; this applies after an inline image too. */
        lexer->total = 0;
        lexer->kept = 0;
        lexer->numbers = 0;
        lexer->first_is_name = 0;
      } else {
        /* Strings, true, false and null, among others, take a place but carry no value. */
        quarn_pdf_push_operand(lexer, 0, 0.0f);
      }
    }
    n = emitted;
  }
  fz_catch(ctx) {
    quarn_pdf_remember(lexer->pdf);
    result = -1;
  }
  if (result < 0) return -1;
  /* The block cannot move again before the next call, so offsets may now become pointers. */
  for (size_t i = 0; i < n; ++i) {
    out[i].name = lexer->name_of[i] == SIZE_MAX ? NULL : lexer->names + lexer->name_of[i];
  }
  *count = n;
  return result;
}

/* Counts every token, brackets and operands included, with no special treatment of inline images.
   An unreadable token ends the count quietly with what was found so far; -1 is for failures the
   library throws. */
long long quarn_pdf_count_tokens(quarn_pdf* pdf, const unsigned char* bytes, size_t size) {
  fz_stream* volatile stream = NULL;
  volatile long long count = 0;
  pdf_lexbuf buf;
  fz_var(stream);
  /* Set up ahead of fz_try, so that fz_always finds an initialized buffer even when opening the
     stream fails. */
  pdf_lexbuf_init(pdf->ctx, &buf, PDF_LEXBUF_SMALL);
  fz_try(pdf->ctx) {
    stream = fz_open_memory(pdf->ctx, bytes, size);
    long long n = 0;
    for (;;) {
      const pdf_token tok = pdf_lex(pdf->ctx, stream, &buf);
      if (tok == PDF_TOK_EOF || tok == PDF_TOK_ERROR) break;
      ++n;
    }
    count = n;
  }
  fz_always(pdf->ctx) {
    fz_drop_stream(pdf->ctx, stream);
    pdf_lexbuf_fin(pdf->ctx, &buf);
  }
  fz_catch(pdf->ctx) {
    quarn_pdf_remember(pdf);
    count = -1;
  }
  return count;
}

/* A device that passes each call on to the device it wraps and counts
   them. Past its limit it passes nothing more and stops the page: the
   interpreter is told through the cookie, and the call throws. */
typedef struct {
  /* Has to be the first member: the library is given a pointer to it, and the callbacks cast that
     pointer back to the whole struct. */
  fz_device base;
  /* Borrowed, like the cookie. The renderer closes and drops the target itself. */
  fz_device* target;
  fz_cookie* cookie;
  size_t calls, limit;
  int stopped;
} quarn_pdf_counting_device;

/* Whether the call may be passed on; throws once the limit is passed. */
static int quarn_pdf_count(fz_context* ctx, fz_device* device) {
  /* With a limit of 2, calls 1 and 2 return 1, call 3 throws, and later ones return 0, so that
     cleanup calls by the interpreter do not throw again. */
  quarn_pdf_counting_device* counting = (quarn_pdf_counting_device*)device;
  if (counting->stopped) return 0;
  if (++counting->calls <= counting->limit) return 1;
  counting->stopped = 1;
  /* Stays set after the throw, so the renderer still learns of the stop if the library handles the
     exception on the way. */
  counting->cookie->abort = 1;
  fz_throw(ctx, FZ_ERROR_ABORT, "the page asks for more than %zu drawing operations", counting->limit);
}

#define QUARN_PDF_TARGET(device) (((quarn_pdf_counting_device*)(device))->target)

/* The pattern for the drawing callbacks below: count, then forward through the library's public
   function, which also copes with a target that lacks the operation. */
static void quarn_pdf_fill_path(fz_context* ctx, fz_device* d, const fz_path* path, int even_odd, fz_matrix ctm,
                                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_fill_path(ctx, QUARN_PDF_TARGET(d), path, even_odd, ctm, cs, color, alpha, params);
}
static void quarn_pdf_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* stroke,
                                  fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                                  fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_stroke_path(ctx, QUARN_PDF_TARGET(d), path, stroke, ctm, cs, color, alpha, params);
}
static void quarn_pdf_clip_path(fz_context* ctx, fz_device* d, const fz_path* path, int even_odd, fz_matrix ctm,
                                fz_rect scissor) {
  if (quarn_pdf_count(ctx, d)) fz_clip_path(ctx, QUARN_PDF_TARGET(d), path, even_odd, ctm, scissor);
}
static void quarn_pdf_clip_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path,
                                       const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  if (quarn_pdf_count(ctx, d)) fz_clip_stroke_path(ctx, QUARN_PDF_TARGET(d), path, stroke, ctm, scissor);
}
static void quarn_pdf_fill_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                                const float* color, float alpha, fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_fill_text(ctx, QUARN_PDF_TARGET(d), text, ctm, cs, color, alpha, params);
}
static void quarn_pdf_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke,
                                  fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                                  fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_stroke_text(ctx, QUARN_PDF_TARGET(d), text, stroke, ctm, cs, color, alpha, params);
}
static void quarn_pdf_clip_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  if (quarn_pdf_count(ctx, d)) fz_clip_text(ctx, QUARN_PDF_TARGET(d), text, ctm, scissor);
}
static void quarn_pdf_clip_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text,
                                       const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
  if (quarn_pdf_count(ctx, d)) fz_clip_stroke_text(ctx, QUARN_PDF_TARGET(d), text, stroke, ctm, scissor);
}
static void quarn_pdf_ignore_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
  if (quarn_pdf_count(ctx, d)) fz_ignore_text(ctx, QUARN_PDF_TARGET(d), text, ctm);
}
static void quarn_pdf_fill_shade(fz_context* ctx, fz_device* d, fz_shade* shade, fz_matrix ctm, float alpha,
                                 fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_fill_shade(ctx, QUARN_PDF_TARGET(d), shade, ctm, alpha, params);
}
static void quarn_pdf_fill_image(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, float alpha,
                                 fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_fill_image(ctx, QUARN_PDF_TARGET(d), image, ctm, alpha, params);
}
static void quarn_pdf_fill_image_mask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                                      fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_fill_image_mask(ctx, QUARN_PDF_TARGET(d), image, ctm, cs, color, alpha, params);
}
static void quarn_pdf_clip_image_mask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                                      fz_rect scissor) {
  if (quarn_pdf_count(ctx, d)) fz_clip_image_mask(ctx, QUARN_PDF_TARGET(d), image, ctm, scissor);
}
/* Closing calls count as well as opening ones. After a stop neither reaches the target, which may
   be left with open clips; its picture is then given up. */
static void quarn_pdf_pop_clip(fz_context* ctx, fz_device* d) {
  if (quarn_pdf_count(ctx, d)) fz_pop_clip(ctx, QUARN_PDF_TARGET(d));
}
static void quarn_pdf_begin_mask(fz_context* ctx, fz_device* d, fz_rect area, int luminosity, fz_colorspace* cs,
                                 const float* backdrop, fz_color_params params) {
  if (quarn_pdf_count(ctx, d)) fz_begin_mask(ctx, QUARN_PDF_TARGET(d), area, luminosity, cs, backdrop, params);
}
static void quarn_pdf_end_mask(fz_context* ctx, fz_device* d) {
  if (quarn_pdf_count(ctx, d)) fz_end_mask(ctx, QUARN_PDF_TARGET(d));
}
static void quarn_pdf_begin_group(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                                  int knockout, int blendmode, float alpha) {
  if (quarn_pdf_count(ctx, d)) fz_begin_group(ctx, QUARN_PDF_TARGET(d), area, cs, isolated, knockout, blendmode, alpha);
}
static void quarn_pdf_end_group(fz_context* ctx, fz_device* d) {
  if (quarn_pdf_count(ctx, d)) fz_end_group(ctx, QUARN_PDF_TARGET(d));
}
static int quarn_pdf_begin_tile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
                                fz_matrix ctm, int id) {
  if (quarn_pdf_count(ctx, d)) return fz_begin_tile_id(ctx, QUARN_PDF_TARGET(d), area, view, xstep, ystep, ctm, id);
  /* Reached once the page is stopped; 0 says that the tile is not cached. */
  return 0;
}
static void quarn_pdf_end_tile(fz_context* ctx, fz_device* d) {
  if (quarn_pdf_count(ctx, d)) fz_end_tile(ctx, QUARN_PDF_TARGET(d));
}
/* Settings rather than drawing: this and the default colour spaces are passed on uncounted, even
   after a stop. */
static void quarn_pdf_render_flags(fz_context* ctx, fz_device* d, int set, int clear) {
  fz_render_flags(ctx, QUARN_PDF_TARGET(d), set, clear);
}
static void quarn_pdf_set_default_colorspaces(fz_context* ctx, fz_device* d, fz_default_colorspaces* spaces) {
  fz_set_default_colorspaces(ctx, QUARN_PDF_TARGET(d), spaces);
}
/* Layers paint nothing themselves but count, so a page made up of them meets the limit too. */
static void quarn_pdf_begin_layer(fz_context* ctx, fz_device* d, const char* name) {
  if (quarn_pdf_count(ctx, d)) fz_begin_layer(ctx, QUARN_PDF_TARGET(d), name);
}
static void quarn_pdf_end_layer(fz_context* ctx, fz_device* d) {
  if (quarn_pdf_count(ctx, d)) fz_end_layer(ctx, QUARN_PDF_TARGET(d));
}

static fz_device* quarn_pdf_new_counting_device(fz_context* ctx, fz_device* target, fz_cookie* cookie,
                                                size_t limit) {
  /* The library hands out zeroed memory, so `calls` and `stopped` start at 0. */
  quarn_pdf_counting_device* counting = fz_new_derived_device(ctx, quarn_pdf_counting_device);
  counting->target = target;
  counting->cookie = cookie;
  counting->limit = limit;
  /* An operation without a callback here would be skipped silently by the library and be missing
     from the picture. */
  counting->base.fill_path = quarn_pdf_fill_path;
  counting->base.stroke_path = quarn_pdf_stroke_path;
  counting->base.clip_path = quarn_pdf_clip_path;
  counting->base.clip_stroke_path = quarn_pdf_clip_stroke_path;
  counting->base.fill_text = quarn_pdf_fill_text;
  counting->base.stroke_text = quarn_pdf_stroke_text;
  counting->base.clip_text = quarn_pdf_clip_text;
  counting->base.clip_stroke_text = quarn_pdf_clip_stroke_text;
  counting->base.ignore_text = quarn_pdf_ignore_text;
  counting->base.fill_shade = quarn_pdf_fill_shade;
  counting->base.fill_image = quarn_pdf_fill_image;
  counting->base.fill_image_mask = quarn_pdf_fill_image_mask;
  counting->base.clip_image_mask = quarn_pdf_clip_image_mask;
  counting->base.pop_clip = quarn_pdf_pop_clip;
  counting->base.begin_mask = quarn_pdf_begin_mask;
  counting->base.end_mask = quarn_pdf_end_mask;
  counting->base.begin_group = quarn_pdf_begin_group;
  counting->base.end_group = quarn_pdf_end_group;
  counting->base.begin_tile = quarn_pdf_begin_tile;
  counting->base.end_tile = quarn_pdf_end_tile;
  counting->base.render_flags = quarn_pdf_render_flags;
  counting->base.set_default_colorspaces = quarn_pdf_set_default_colorspaces;
  counting->base.begin_layer = quarn_pdf_begin_layer;
  counting->base.end_layer = quarn_pdf_end_layer;
  return &counting->base;
}

/* Renders the page as gray on white, one byte a pixel, rows from the top without padding. The
   drawing runs from the page through the counting device to the draw device and into the pixmap.
   Returns 0 with a buffer for quarn_pdf_free, or -1 with a message, a NULL buffer and both sizes
   0. */
int quarn_pdf_render_page_gray(quarn_pdf* pdf, int index, int longest_side, size_t max_drawing, unsigned char** out,
                               int* width, int* height) {
  fz_context* ctx = pdf->ctx;
  fz_page* volatile page = NULL;
  fz_pixmap* volatile pixmap = NULL;
  fz_device* volatile draw = NULL;
  fz_device* volatile counting = NULL;
  unsigned char* volatile pixels = NULL;
  volatile int result = -1;
  fz_cookie cookie;
  memset(&cookie, 0, sizeof cookie);
  *out = NULL;
  *width = 0;
  *height = 0;
  fz_var(page);
  fz_var(pixmap);
  fz_var(draw);
  fz_var(counting);
  fz_var(pixels);
  fz_try(ctx) {
    page = fz_load_page(ctx, (fz_document*)pdf->doc, index);
    const fz_rect box = fz_bound_page(ctx, page);
    const float w = box.x1 - box.x0, h = box.y1 - box.y0;
    /* Written as negations so that a NaN is refused too. */
    if (!(w > 0.0f) || !(h > 0.0f)) fz_throw(ctx, FZ_ERROR_GENERIC, "the page has no size");
    /* The longer side gets `longest_side` pixels: 612 by 792 with 1000 scales by about 1.263 and
       gives 773 by 1000. */
    const float scale = (float)longest_side / (w > h ? w : h);
    const fz_matrix ctm = fz_scale(scale, scale);
    /* Made from the scaled box and not just its size, so a page whose box does not start at 0
       still lands on the pixmap. Without alpha there is one component per pixel. */
    pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), fz_round_rect(fz_transform_rect(box, ctm)), NULL, 0);
    /* A new pixmap's samples are not initialized; this makes the white paper. */
    fz_clear_pixmap_with_value(ctx, pixmap, 0xFF);
    /* Identity, because the scale is already given to fz_run_page; having it here as well would
       apply it twice. */
    draw = fz_new_draw_device(ctx, fz_identity, pixmap);
    counting = quarn_pdf_new_counting_device(ctx, draw, &cookie, max_drawing);
    fz_run_page(ctx, page, counting, ctm, &cookie);
    /* fz_run_page can return normally after an abort, leaving a partial picture that must not pass
       for the page. */
    if (cookie.abort) {
      fz_throw(ctx, FZ_ERROR_GENERIC,
               "the page asks for more than %zu drawing operations, too many for a file of %zu bytes", max_drawing,
               pdf->size);
    }
    /* Closing finishes pending drawing and may throw, so it happens inside fz_try and before the
       pixels are read. */
    fz_close_device(ctx, counting);
    fz_close_device(ctx, draw);
    const int pw = fz_pixmap_width(ctx, pixmap), ph = fz_pixmap_height(ctx, pixmap);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pixmap);
    if (pw <= 0 || ph <= 0 || fz_pixmap_components(ctx, pixmap) != 1) {
      fz_throw(ctx, FZ_ERROR_GENERIC, "the page rendered to no pixels");
    }
    pixels = (unsigned char*)malloc((size_t)pw * (size_t)ph);
    if (pixels == NULL) fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
    const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
    /* Row by row, because the pixmap's stride may differ from its width. */
    for (int y = 0; y < ph; ++y) memcpy(pixels + (size_t)y * (size_t)pw, samples + y * stride, (size_t)pw);
    *width = pw;
    *height = ph;
    result = 0;
  }
  fz_always(ctx) {
    /* From the outside in: the counting device refers to the draw device, which paints into the
       pixmap. */
    fz_drop_device(ctx, counting);
    fz_drop_device(ctx, draw);
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    quarn_pdf_remember(pdf);
    /* Still NULL when the failure came before the allocation, which free accepts. */
    free(pixels);
    pixels = NULL;
    result = -1;
  }
  *out = pixels;
  return result;
}

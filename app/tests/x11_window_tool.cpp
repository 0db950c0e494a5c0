// Small X11 helper for the window test:
//   x11_window_tool close WINDOW        asks the window to close, as a window
//                                       manager's close button does
//                                       (WM_PROTOCOLS / WM_DELETE_WINDOW)
//   x11_window_tool snapshot WINDOW OUT writes the window's pixels as PNG and
//                                       prints how many colours they hold
//                                       ("N colours"; 1 for a blank window)
//   x11_window_tool icon WINDOW OUT     reads the window's _NET_WM_ICON: prints
//                                       "WIDTHxHEIGHT MARGIN" for the first
//                                       image (MARGIN: the width of the fully
//                                       transparent border around the
//                                       picture) and writes it as RGBA PNG
//   x11_window_tool drop WINDOW URI...  drops the URIs on the window as a
//                                       file manager does (XDND, text/uri-list)
//                                       and waits until the window has taken
//                                       them
//   x11_window_tool clipboard WINDOW    prints the CLIPBOARD selection's text
//                                       (UTF8_STRING) as the window's owner
//                                       hands it out (WINDOW is only
//                                       checked for form); fails when nobody owns
//                                       the clipboard or no text comes
// WINDOW is a window id in decimal or 0x-hex, as xdotool prints it.

#include <X11/Xlib.h>
#include <sys/select.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Base 0 lets strtoul take both decimal and 0x-hex: "0x1a" gives 26. Text left over, as in "12z",
// no digits at all, or the id 0, which is None in X, is refused, and *out is then left untouched.
bool parse_window(const char* text, Window* out) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || value == 0) return false;
  *out = static_cast<Window>(value);
  return true;
}

// Only delivers the request. Whether and when the window closes is up to its program, and the exit
// status does not tell.
int send_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes Xlib read the payload from data.l, one 32-bit item per long.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  if (!XSendEvent(display, window, False, NoEventMask, &event)) {
    std::fprintf(stderr, "x11_window_tool: sending the close request failed\n");
    return 1;
  }
  // Waits until the server has processed the request, so it is not still buffered when main()
  // closes the display.
  XSync(display, False);
  return 0;
}

// Scales a channel taken with `mask` to 8 bits.
unsigned channel(unsigned long pixel, unsigned long mask) {
  // A mask without a set bit would keep the shift loop below from ever ending.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1UL)) ++shift;
  unsigned long bits = mask >> shift;
  unsigned long value = (pixel & mask) >> shift;
  // bits is the largest value the channel can hold, so full intensity maps to 255. For the mask
  // 0xF800 the shift is 11 and bits is 31: a channel value of 31 gives 255, and 16 gives 16 * 255
  // / 31 = 131.
  return static_cast<unsigned>(value * 255UL / bits);
}

// Writes 8 bits per channel from tightly packed rows, top row first. channels has to agree with
// color_type (3 for RGB, 4 for RGBA), because it sets the distance between rows, and bytes must
// hold width * height * channels values. Returns an exit status.
int write_png(const char* path, int width, int height, int color_type, int channels,
              const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "x11_window_tool: cannot write %s\n", path);
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so this branch cleans up after a failure
  // in any of the calls below as well as after a failed allocation. png and info are not changed
  // after this point, which keeps their values valid after the jump.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::fprintf(stderr, "x11_window_tool: writing %s failed\n", path);
    return 1;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The cast to size_t comes first so that the offset is not computed in int.
    png_write_row(png, const_cast<unsigned char*>(&bytes[static_cast<size_t>(y) * width * channels]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may only show here.
  return std::fclose(file) == 0 ? 0 : 1;
}

// _NET_WM_ICON holds width, height and width x height ARGB pixels, each as
// one 32-bit value in a long; further images may follow.
int read_icon(Display* display, Window window, const char* path) {
  Atom icon_atom = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is given in 32-bit units and is large enough to ask for the whole property. For
  // format 32, count is the number of values, and at least the width and height must be there.
  if (XGetWindowProperty(display, window, icon_atom, 0, 0x7fffffff, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success ||
      !data || format != 32 || count < 2) {
    if (data) XFree(data);
    std::fprintf(stderr, "x11_window_tool: the window has no _NET_WM_ICON\n");
    return 1;
  }
  // Xlib hands out format 32 data as an array of long, which is 8 bytes per value on 64-bit Linux,
  // so reading it as 32-bit integers would go wrong.
  const long* values = reinterpret_cast<const long*>(data);
  const unsigned long width = static_cast<unsigned long>(values[0]);
  const unsigned long height = static_cast<unsigned long>(values[1]);
  // The pixels must fit in what follows the two size values: a 16x16 image needs a count of at
  // least 258. More is fine, as further images may follow.
  if (width == 0 || height == 0 || width * height > count - 2) {
    XFree(data);
    std::fprintf(stderr, "x11_window_tool: _NET_WM_ICON is malformed\n");
    return 1;
  }
  std::vector<unsigned char> rgba(width * height * 4);
  // Starts at the largest useful value and only shrinks, so a fully transparent image reports its
  // shorter side.
  unsigned long margin = std::min(width, height);
  for (unsigned long y = 0; y < height; ++y) {
    for (unsigned long x = 0; x < width; ++x) {
      // On 64-bit systems a value with its top bit set, that is with alpha 128 or more, can arrive
      // sign-extended. The mask keeps the 32 bits that count.
      const unsigned long argb = static_cast<unsigned long>(values[2 + y * width + x]) & 0xffffffffUL;
      unsigned char* out = &rgba[(y * width + x) * 4];
      // Reorders ARGB to the RGBA bytes that PNG wants. Each cast keeps the lowest 8 bits of the
      // shifted value.
      out[0] = static_cast<unsigned char>(argb >> 16);
      out[1] = static_cast<unsigned char>(argb >> 8);
      out[2] = static_cast<unsigned char>(argb);
      out[3] = static_cast<unsigned char>(argb >> 24);
      if (out[3] != 0) {
        // The distance to the nearest side. In a 16x16 image the pixel (3, 5) is 3, 5, 12 and 10
        // away from the sides, so it limits the margin to 3.
        const unsigned long edge = std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y));
        margin = std::min(margin, edge);
      }
    }
  }
  XFree(data);
  std::printf("%lux%lu %lu\n", width, height, margin);
  return write_png(path, static_cast<int>(width), static_cast<int>(height), PNG_COLOR_TYPE_RGBA, 4, rgba);
}

int write_snapshot(Display* display, Window window, const char* path) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) {
    std::fprintf(stderr, "x11_window_tool: no such window\n");
    return 1;
  }
  // The X server only delivers pixels of a window that is viewable and lies within the screen.
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "x11_window_tool: the window's pixels could not be read\n");
    return 1;
  }
  const int width = attributes.width;
  const int height = attributes.height;
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  std::set<unsigned long> colours;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      // Counts raw pixel values, before scaling to 8 bits, so a blank window gives exactly one.
      colours.insert(pixel);
      unsigned char* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The masks come from the image itself, so the same code serves different pixel layouts.
      out[0] = static_cast<unsigned char>(channel(pixel, image->red_mask));
      out[1] = static_cast<unsigned char>(channel(pixel, image->green_mask));
      out[2] = static_cast<unsigned char>(channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  std::printf("%zu colours\n", colours.size());
  return write_png(path, width, height, PNG_COLOR_TYPE_RGB, 3, rgb);
}

// Waits up to `seconds` for an event that `match` accepts, answering the
// requests for the dragged data meanwhile.
template <class Match>
bool wait_for(Display* display, Window source, const std::string& data, Match match, int seconds) {
  // The one format offered. Requests for another target are answered with a refusal.
  Atom uri_list = XInternAtom(display, "text/uri-list", False);
  const int fd = ConnectionNumber(display);
  // Time is counted in rounds, not read from a clock: 10 seconds are 100 rounds, and a round that
  // an event cuts short still counts as 100 ms.
  for (int waited_ms = 0; waited_ms < seconds * 1000;) {
    // The queue is emptied before blocking, because events that Xlib has already read from the
    // connection no longer make the descriptor readable and select would not report them.
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) {
        XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // None tells the requestor that the conversion was refused. It is replaced below only when
        // the data has been provided.
        reply.xselection.property = None;
        if (request.target == uri_list) {
          // The data has to be in the requestor's property before the notification goes out, since
          // the requestor reads it as soon as that arrives.
          XChangeProperty(display, request.requestor, request.property, uri_list, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
          reply.xselection.property = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (match(event)) {
        return true;
      }
    }
    // Block on the connection for at most 100 ms.
    fd_set fds;
    // select overwrites the set, and on Linux the timeout too, so both are set up anew each round.
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval timeout{0, 100000};
    select(fd + 1, &fds, nullptr, nullptr, &timeout);
    waited_ms += 100;
  }
  (void)source;
  return false;
}

// Plays the source side of XDND: own the selection, announce the drag with XdndEnter and
// XdndPosition, wait for XdndStatus, send XdndDrop and wait for XdndFinished. The target fetches
// the URIs through the selection, which wait_for serves during both waits. Returns 1 if the target
// refuses or stays silent for either wait.
int send_drop(Display* display, Window target, int count, char** uris) {
  std::string data;
  // In text/uri-list each line ends with CR LF, the last one included.
  for (int i = 0; i < count; ++i) data += std::string(uris[i]) + "\r\n";
  // Never mapped. It exists to own the selection and to be the address to which the target sends
  // its replies.
  Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(display, "XdndSelection", False);
  const Atom uri_list = XInternAtom(display, "text/uri-list", False);
  // Taken before the first message, so that the target finds an owner whenever it asks for the
  // data.
  XSetSelectionOwner(display, selection, source, CurrentTime);

  const auto message = [&](const char* type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
  };
  const auto is_message = [&](const char* type) {
    const Atom atom = XInternAtom(display, type, False);
    // Captures the atom by value, because the returned matcher outlives this call.
    return [=](const XEvent& event) { return event.type == ClientMessage && event.xclient.message_type == atom; };
  };

  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  // XDND positions are in root window coordinates, so the middle of the target is translated from
  // its own.
  XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                        &y, &child);

  // The top byte of the second value is the protocol version, 5. Its lowest bit is clear, which
  // says that the types offered are listed in the message itself, here just one.
  message("XdndEnter", static_cast<long>(source), 5L << 24, static_cast<long>(uri_list), 0, 0);
  // The position packs x into the upper 16 bits and y into the lower: (400, 300) is sent as 400 *
  // 65536 + 300 = 26214700.
  message("XdndPosition", static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
          static_cast<long>(XInternAtom(display, "XdndActionCopy", False)));
  bool accepted = false;
  if (!wait_for(display, source, data,
                [&](const XEvent& event) {
                  if (!is_message("XdndStatus")(event)) return false;
                  // Bit 0 says whether the target would take the drop here. Any status ends the
                  // wait, so a refusal fails at once and not after 10 seconds.
                  accepted = (event.xclient.data.l[1] & 1) != 0;
                  return true;
                },
                10) ||
      !accepted) {
    std::fprintf(stderr, "x11_window_tool: the window did not accept the drop\n");
    XDestroyWindow(display, source);
    return 1;
  }
  // Sent only after an accepting status, as the protocol requires.
  message("XdndDrop", static_cast<long>(source), 0, CurrentTime, 0, 0);
  const bool finished = wait_for(display, source, data, is_message("XdndFinished"), 10);
  // Kept until the wait is over, because destroying the window gives up the selection and with it
  // the data.
  XDestroyWindow(display, source);
  if (!finished) {
    std::fprintf(stderr, "x11_window_tool: the window did not finish taking the drop\n");
    return 1;
  }
  return 0;
}

// Asks the CLIPBOARD owner for its text through a window of our own and
// prints it. The owner is whichever window holds the selection (GLFW keeps
// it on a hidden helper window, not on the program's visible one).
int print_clipboard(Display* display) {
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // Names the property on our own window into which the owner puts the text.
  const Atom property = XInternAtom(display, "X11_WINDOW_TOOL_CLIPBOARD", False);
  const Window owner = XGetSelectionOwner(display, clipboard);
  if (owner == None) {
    std::fprintf(stderr, "x11_window_tool: nobody owns the clipboard\n");
    return 1;
  }
  Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // Only starts the transfer. The owner's answer arrives later as a SelectionNotify event.
  XConvertSelection(display, clipboard, utf8, property, requestor, CurrentTime);
  XFlush(display);
  const int fd = ConnectionNumber(display);
  bool answered = false;
  bool has_text = false;
  for (int waited_ms = 0; !answered && waited_ms < 10000;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionNotify && event.xselection.requestor == requestor) {
        answered = true;
        // None means that the owner could not supply the selection as UTF8_STRING.
        has_text = event.xselection.property != None;
        // Leaves only the event loop. The check after it ends the waiting without another select.
        break;
      }
    }
    if (answered) break;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval timeout{0, 100000};
    select(fd + 1, &fds, nullptr, nullptr, &timeout);
    waited_ms += 100;
  }
  // Stays a failure until the text has been printed.
  int status = 1;
  if (!answered) {
    std::fprintf(stderr, "x11_window_tool: the clipboard owner did not answer\n");
  } else if (!has_text) {
    std::fprintf(stderr, "x11_window_tool: the clipboard holds no text\n");
  } else {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 1 << 20 units of 4 bytes, that is 4 MiB, and deletes the property once it is
    // read completely. Text has format 8. An owner that announces a piecewise transfer (INCR) sets
    // a format 32 value, which ends in the error branch.
    if (XGetWindowProperty(display, requestor, property, 0, 1L << 20, True, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success &&
        format == 8) {
      std::fwrite(data, 1, count, stdout);
      std::fputc('\n', stdout);
      status = 0;
    } else {
      std::fprintf(stderr, "x11_window_tool: the clipboard text could not be read\n");
    }
    // Xlib may return a buffer in the error branch too, for instance when only the format is
    // wrong.
    if (data) XFree(data);
  }
  XDestroyWindow(display, requestor);
  return status;
}

}  // namespace

// Exit status 0 means done, 1 that the display or the command failed, and 2 that the arguments
// were wrong.
int main(int argc, char** argv) {
  Window window = 0;
  // argc is tested first, so argv[1] is not read when it is absent. Every command needs at least
  // three arguments counting the program name, which also makes argv[2] present when it is parsed
  // below.
  const bool is_close = argc == 3 && std::strcmp(argv[1], "close") == 0;
  const bool is_snapshot = argc == 4 && std::strcmp(argv[1], "snapshot") == 0;
  const bool is_icon = argc == 4 && std::strcmp(argv[1], "icon") == 0;
  const bool is_drop = argc >= 4 && std::strcmp(argv[1], "drop") == 0;
  const bool is_clipboard = argc == 3 && std::strcmp(argv[1], "clipboard") == 0;
  if ((!is_close && !is_snapshot && !is_icon && !is_drop && !is_clipboard) || !parse_window(argv[2], &window)) {
    std::fprintf(stderr,
                 "usage: x11_window_tool close WINDOW | snapshot WINDOW OUT.png | icon WINDOW OUT.png"
                 " | drop WINDOW URI... | clipboard WINDOW\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_window_tool: cannot open the display\n");
    return 1;
  }
  // At most one flag can be set, and the check above leaves icon as the remaining case. For drop
  // the URIs start at argv[3]: "drop WINDOW a b" has argc 5 and passes on 2 of them.
  int status = is_close      ? send_close(display, window)
               : is_snapshot ? write_snapshot(display, window, argv[3])
               : is_drop     ? send_drop(display, window, argc - 3, argv + 3)
               : is_clipboard ? print_clipboard(display)
                             : read_icon(display, window, argv[3]);
  XCloseDisplay(display);
  return status;
}

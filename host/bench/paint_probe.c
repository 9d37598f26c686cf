/* Watches the X display for the first window of one process and reports, on the monotonic
 * clock, when it was mapped and when its pixels first show rendered text.
 *
 *   paint_probe [--dump FILE.ppm] [--timeout-ms N] [--min-width PX]
 *
 * Prints {"ready":true} once it watches, then reads the process id from standard input, then
 * prints {"pid":P,"window":W,"mapped_ns":T} and {"text_ns":T,"text_top":Y0,"text_bottom":Y1}
 * (or {"timeout":true}) and exits; Y0 and Y1 are the first and last pixel rows judged text, so
 * that a reader can tell the page's text from a browser's own bar above it. With --dump the
 * frame in which text was found is written as a PPM file.
 *
 * "Text" is judged from the pixels alone, the same way for every program: at least a few pixel
 * rows, each crossing several narrow runs of "ink" (pixels far from the window's dominant
 * colour), which is what a line of glyphs looks like and a plain fill, a spinner or a frame of
 * borders does not. Frames are grabbed when the server reports damage, and every 50 ms besides. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static long window_pid(Display* d, Window w) {
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False), type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success && data && n == 1)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

/* The first managed client window that belongs to `pid` and is at least `min_width` wide, or 0
 * (a program's small side windows, such as restored notes, may be mapped before its main one). */
static Window client_of(Display* d, long pid, int min_width) {
  Atom list_atom = XInternAtom(d, "_NET_CLIENT_LIST", False), type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = NULL;
  Window found = 0;
  if (XGetWindowProperty(d, DefaultRootWindow(d), list_atom, 0, 4096, False, XA_WINDOW, &type,
                         &format, &n, &after, &data) == Success && data) {
    Window* clients = (Window*)data;
    for (unsigned long i = 0; i < n && !found; i++)
      if (window_pid(d, clients[i]) == pid) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, clients[i], &a) && a.width >= min_width) found = clients[i];
      }
  }
  if (data) XFree(data);
  return found;
}

static int luma(uint32_t p) {
  return (int)(((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)) / 10;
}

/* The most frequent of a sample of pixels: the page's background. */
static uint32_t dominant(const XImage* img) {
  enum { SLOTS = 4096 };
  static uint32_t keys[SLOTS];
  static int counts[SLOTS];
  memset(counts, 0, sizeof counts);
  uint32_t best = 0;
  int best_count = -1;
  for (int y = 0; y < img->height; y += 7)
    for (int x = 0; x < img->width; x += 7) {
      uint32_t p = (uint32_t)XGetPixel((XImage*)img, x, y) & 0xffffff;
      unsigned slot = (p * 2654435761u) >> 20;
      while (counts[slot] && keys[slot] != p) slot = (slot + 1) % SLOTS;
      keys[slot] = p;
      if (++counts[slot] > best_count) best_count = counts[slot], best = p;
    }
  return best;
}

typedef struct {
  int top, bottom;
} Rows;

static int shows_text(const XImage* img, Rows* rows) {
  if (img->bits_per_pixel != 32) return 0;
  int bg = luma(dominant(img));
  int text_rows = 0;
  rows->top = rows->bottom = -1;
  for (int y = 0; y < img->height; y++) {
    const uint32_t* row = (const uint32_t*)(img->data + (size_t)y * img->bytes_per_line);
    int runs = 0, run = 0, wide = 0;
    for (int x = 0; x < img->width; x++) {
      int ink = abs(luma(row[x] & 0xffffff) - bg) > 60;
      if (ink) {
        run++;
      } else if (run) {
        if (run <= 12) runs++; else wide++;
        run = 0;
      }
    }
    if (runs >= 4 && runs > wide) {
      text_rows++;
      if (rows->top < 0) rows->top = y;
      rows->bottom = y;
    }
  }
  return text_rows >= 4;
}

static void dump(const XImage* img, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", img->width, img->height);
  for (int y = 0; y < img->height; y++)
    for (int x = 0; x < img->width; x++) {
      uint32_t p = (uint32_t)XGetPixel((XImage*)img, x, y);
      unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
      fwrite(rgb, 1, 3, f);
    }
  fclose(f);
}

/* A shared-memory image of the window's current size; grows when the window does. */
typedef struct {
  XImage* img;
  XShmSegmentInfo shm;
} Grab;

static void grab_free(Display* d, Grab* g) {
  if (!g->img) return;
  XShmDetach(d, &g->shm);
  XDestroyImage(g->img);
  shmdt(g->shm.shmaddr);
  g->img = NULL;
}

static XImage* grab(Display* d, Window w, Grab* g) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return NULL;
  if (!g->img || g->img->width != a.width || g->img->height != a.height) {
    grab_free(d, g);
    g->img = XShmCreateImage(d, a.visual, (unsigned)a.depth, ZPixmap, NULL, &g->shm,
                             (unsigned)a.width, (unsigned)a.height);
    if (!g->img) return NULL;
    g->shm.shmid = shmget(IPC_PRIVATE, (size_t)g->img->bytes_per_line * g->img->height,
                          IPC_CREAT | 0600);
    g->shm.shmaddr = g->img->data = shmat(g->shm.shmid, NULL, 0);
    g->shm.readOnly = False;
    XShmAttach(d, &g->shm);
    XSync(d, False);
    shmctl(g->shm.shmid, IPC_RMID, NULL);
  }
  return XShmGetImage(d, w, g->img, 0, 0, AllPlanes) ? g->img : NULL;
}

int main(int argc, char** argv) {
  const char* dump_path = NULL;
  long long timeout_ms = 60000;
  int min_width = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--dump")) dump_path = argv[i + 1];
    if (!strcmp(argv[i], "--timeout-ms")) timeout_ms = atoll(argv[i + 1]);
    if (!strcmp(argv[i], "--min-width")) min_width = atoi(argv[i + 1]);
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) return fprintf(stderr, "paint_probe: no display\n"), 2;
  int damage_event, damage_error;
  if (!XShmQueryExtension(d) || !XDamageQueryExtension(d, &damage_event, &damage_error))
    return fprintf(stderr, "paint_probe: the display lacks MIT-SHM or DAMAGE\n"), 2;
  XSetErrorHandler(ignore_errors);
  XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
  XSync(d, False);
  printf("{\"ready\":true}\n");
  fflush(stdout);

  long pid;
  if (scanf("%ld", &pid) != 1) return 2;
  long long deadline = now_ns() + timeout_ms * 1000000LL;
  Window w = 0;
  long long mapped = 0;
  Grab g = {0};
  Damage damage = 0;
  long long next_grab = 0;
  struct pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
  while (now_ns() < deadline) {
    int grab_now = 0;
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && w && e.xmap.window == w && !mapped) mapped = now_ns();
      if (e.type == damage_event + XDamageNotify) grab_now = 1;
    }
    if (!w && (w = client_of(d, pid, min_width))) {
      XSelectInput(d, w, StructureNotifyMask);
      XWindowAttributes a;
      if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) mapped = now_ns();
      damage = XDamageCreate(d, w, XDamageReportNonEmpty);
    }
    if (mapped && !next_grab) {
      printf("{\"pid\":%ld,\"window\":%lu,\"mapped_ns\":%lld}\n", pid, (unsigned long)w, mapped);
      fflush(stdout);
      grab_now = 1;
    }
    if (mapped && (grab_now || now_ns() >= next_grab)) {
      if (damage) XDamageSubtract(d, damage, None, None);
      long long at = now_ns();
      XImage* img = grab(d, w, &g);
      next_grab = now_ns() + 50000000LL;
      Rows rows;
      if (img && shows_text(img, &rows)) {
        printf("{\"text_ns\":%lld,\"text_top\":%d,\"text_bottom\":%d}\n", at, rows.top,
               rows.bottom);
        fflush(stdout);
        if (dump_path) dump(img, dump_path);
        grab_free(d, &g);
        XCloseDisplay(d);
        return 0;
      }
    }
    XFlush(d);
    poll(&pfd, 1, w ? 10 : 5);
  }
  printf("{\"timeout\":true}\n");
  return 1;
}

// A plain X window for tests of the focus query. Like desktop programs, it
// names its process in _NET_WM_PID, which is how xdotool finds a window's
// owner. Usage: x_window READY_FILE. Once the window is mapped, its id is
// written to READY_FILE (through a rename, so it appears whole); the window
// then stays until the process is killed or the display goes away.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 320, 200, 1,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  long pid = ::getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);

  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);

  std::string ready = argv[1];
  std::string partial = ready + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "w");
  if (file == nullptr || std::fprintf(file, "%lu\n", window) < 0 || std::fclose(file) != 0 ||
      std::rename(partial.c_str(), ready.c_str()) != 0)
    return 1;

  for (;;) XNextEvent(display, &event);
}

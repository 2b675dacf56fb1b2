"""An X server of a test's own (Xvfb), and what a window manager would send a window, for the
program's tests that show its window, and the polling they wait with."""
import ctypes
import os
import subprocess
import time


class Display:
    """An X server of our own, on the first free display number."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                       pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as source:
            self.name = ":" + source.readline().strip()

    def close(self):
        self.server.terminate()
        self.server.wait()

    def tool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env={**os.environ, "DISPLAY": self.name},
                              capture_output=True, text=True).stdout.strip()

    def pixel(self, x, y):
        """The colour on the screen at (x, y), as (red, green, blue)."""
        text = subprocess.run(["import", "-display", self.name, "-window", "root", "-crop", f"1x1+{x}+{y}",
                               "-depth", "8", "txt:-"], capture_output=True, text=True, check=True).stdout
        # "0,0: (0,105,175)  #0069AF  srgb(0,105,175)"
        values = text.splitlines()[-1].split("(")[1].split(")")[0].split(",")
        return tuple(int(float(value)) for value in values[:3])

    def ask_to_close(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW in a WM_PROTOCOLS message."""
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
        display = x11.XOpenDisplay(self.name.encode())
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFlush(display)
        x11.XCloseDisplay(display)


def wait_for(condition, seconds, step=0.1):
    """Polls `condition` until it holds or the bound passes; the bound only stops a broken run."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()

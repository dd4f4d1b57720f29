"""A desktop for journeys: a private X server with a window manager, a private spooler with a
file queue per sample model, a private profile, and the program under test driven with real X
input (xdotool). Every wait polls for what a user would see, with a bound."""

import os
import shutil
import signal
import subprocess
import tempfile
import time


class JourneyError(AssertionError):
    pass


def wait_until(what, check, timeout=20.0, step=0.1):
    """Polls check() until it gives a true value, which is returned; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise JourneyError("timed out waiting for " + what)
        time.sleep(step)


def run(args, env=None, check=True, timeout=60):
    p = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and p.returncode != 0:
        raise JourneyError("%s failed (%d): %s" % (" ".join(args), p.returncode, p.stderr.decode(errors="replace")))
    return p.stdout.decode(errors="replace")


class Shot:
    """A screenshot of the screen as binary PPM (ImageMagick's import sees every window's
    visual; xwd of the root leaves windows of a deeper visual black)."""

    def __init__(self, data):
        fields = []
        i = 0
        while len(fields) < 4:
            while data[i:i + 1].isspace():
                i += 1
            if data[i:i + 1] == b"#":
                i = data.index(b"\n", i) + 1
                continue
            j = i
            while not data[j:j + 1].isspace():
                j += 1
            fields.append(data[i:j])
            i = j
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise JourneyError("unexpected screenshot format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self._pixels = data[i + 1:]

    def pixel(self, x, y):
        o = (y * self.width + x) * 3
        return tuple(self._pixels[o:o + 3])

    def count(self, rect, predicate, step=2):
        """How many sampled pixels of rect (x, y, w, h) satisfy predicate(r, g, b)."""
        x0, y0, w, h = rect
        n = 0
        for y in range(max(0, y0), min(self.height, y0 + h), step):
            for x in range(max(0, x0), min(self.width, x0 + w), step):
                if predicate(*self.pixel(x, y)):
                    n += 1
        return n

    def find_box(self, rect, predicate, step=2):
        """The bounding box (x, y, w, h) of the sampled pixels of rect that satisfy predicate."""
        x0, y0, w, h = rect
        xs, ys = [], []
        for y in range(max(0, y0), min(self.height, y0 + h), step):
            for x in range(max(0, x0), min(self.width, x0 + w), step):
                if predicate(*self.pixel(x, y)):
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


class Desktop:
    """Xvfb on a free display, openbox as its window manager, a spooler and a profile."""

    def __init__(self, repo, bindir, width=1280, height=1024):
        self.repo, self.bindir = repo, bindir
        self.tmp = tempfile.mkdtemp(prefix="vxjourney-")
        self.procs = []
        self.app = None
        self.cupsdir = None
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height),
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(xvfb)
        digits = b""
        with os.fdopen(r, "rb") as f:
            while not digits.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    raise JourneyError("Xvfb did not start")
                digits += c
        self.display = ":" + digits.decode().strip()
        home = os.path.join(self.tmp, "home")
        run_dir = os.path.join(self.tmp, "run")
        os.makedirs(os.path.join(home, "config"))
        os.makedirs(run_dir, mode=0o700)
        self.env = dict(os.environ)
        for k in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "CUPS_SERVER", "SESSION_MANAGER"):
            self.env.pop(k, None)
        self.env.update({
            "DISPLAY": self.display, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": run_dir, "VX_DATA_DIR": os.path.join(repo, "data"),
            "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
        })
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        wait_until("the window manager", lambda: "_NET_SUPPORTING_WM_CHECK" in run(
            ["xprop", "-root"], env=self.env, check=False))

    # ---- the spooler

    def start_spooler(self, default="q-l62"):
        # A folder of its own: the daemon's filters run as another user, who must reach it.
        self.cupsdir = tempfile.mkdtemp(prefix="vxjourney-cups-")
        script = os.path.join(self.repo, "testing", "cups", "cupsd-private.sh")
        sock = run(["sh", script, "start", self.cupsdir]).strip()
        self.env["CUPS_SERVER"] = sock
        # A file queue per sample model, named after its model file, and the models' set-up
        # into a registry store of the desktop's own; the collector finds the PPDs there.
        self.env["VX_REGISTRY_HKLM"] = os.path.join(self.tmp, "hklm")
        self.env["CUPS_SERVERROOT"] = os.path.join(self.cupsdir, "root")
        run(["sh", script, "models", self.cupsdir, self.bindir, default], env=self.env)

    def job_file(self, queue):
        return os.path.join(self.cupsdir, "out", queue + ".pdf")

    def take_job(self, queue, timeout=30):
        """Waits for the queue's next job and takes it: the file moves into the desktop's folder
        (its path is answered), so a later wait sees only a later job."""
        path = self.job_file(queue)

        def done():
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                return None
            return data if b"%%EOF" in data[-64:] else None
        wait_until("a job on " + queue, done, timeout)
        self.jobs = getattr(self, "jobs", 0) + 1
        kept = os.path.join(self.tmp, "%s-job%d.pdf" % (queue, self.jobs))
        os.replace(path, kept)
        return kept

    def wait_for_job(self, queue, timeout=30):
        """The bytes of the queue's next job, taken as take_job does."""
        with open(self.take_job(queue, timeout), "rb") as f:
            return f.read()

    # ---- the program

    def start(self, program, *args):
        if self.app and self.app.poll() is None:
            raise JourneyError("a program is still running")
        self.log = open(os.path.join(self.tmp, program + ".log"), "ab")
        self.app = subprocess.Popen([os.path.join(self.bindir, program)] + list(args), env=self.env,
                                    stdout=self.log, stderr=self.log)
        return self.app

    def windows(self, name):
        out = run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env, check=False)
        return [w for w in out.split() if w.strip()]

    def wait_window(self, name, timeout=30):
        return wait_until("a window named " + repr(name), lambda: (self.windows(name) or [None])[0], timeout)

    def wait_no_window(self, name, timeout=15):
        wait_until("no window named " + repr(name), lambda: not self.windows(name), timeout)

    def title(self, window):
        return run(["xdotool", "getwindowname", window], env=self.env, check=False).strip()

    def activate(self, window):
        run(["xdotool", "windowactivate", "--sync", window], env=self.env, check=False)
        wait_until("the focus on " + window, lambda: run(
            ["xdotool", "getactivewindow"], env=self.env, check=False).strip() == window, 10)

    def geometry(self, window):
        out = run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env)
        g = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def key(self, *keys):
        for k in keys:
            run(["xdotool", "key", "--clearmodifiers", k], env=self.env)
            time.sleep(0.15)

    def type(self, text):
        run(["xdotool", "type", "--delay", "40", text], env=self.env)
        time.sleep(0.2)

    def click(self, x, y, button=1):
        run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)], env=self.env)
        time.sleep(0.25)

    def shot(self):
        return Shot(self.shot_bytes("ppm"))

    def shot_bytes(self, kind="png"):
        return subprocess.run(["import", "-window", "root", "-depth", "8", kind + ":-"], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout

    def settle(self, seconds=0.6):
        time.sleep(seconds)

    def wait_exit(self, timeout=20):
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise JourneyError("the program did not end")

    def stop_app(self):
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(5)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()

    def close(self, keep=False):
        self.stop_app()
        if self.cupsdir:
            run(["sh", os.path.join(self.repo, "testing", "cups", "cupsd-private.sh"), "stop", self.cupsdir],
                check=False)
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if not keep:
            shutil.rmtree(self.tmp, ignore_errors=True)
            if self.cupsdir:
                shutil.rmtree(self.cupsdir, ignore_errors=True)


# ---- a sample model's queue on a port that takes transfers (models)

def model_queue(desk, queue, model, uri):
    """A queue of the sample model (its model file's name without ".vxm", "zn-70") on a device
    URI that takes transfers: "socket://ADDRESS:PORT" for a network model (vxfakeprinter --port
    PORT --printer-id ID listens there), "usb://..." or "serial:/dev/pts/N" for a local one. The
    models' set-up of start_spooler has written its driver key already."""
    ppd = os.path.join(desk.repo, "data", "models", "ppd", model + ".ppd")
    run(["sh", os.path.join(desk.repo, "testing", "cups", "cupsd-private.sh"), "queue-uri", desk.cupsdir, queue, uri,
         ppd], env=desk.env)

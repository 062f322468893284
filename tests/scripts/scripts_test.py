#!/usr/bin/python3
"""The newcomer's scripts answer their commonest surprises in a sentence, without building anything:

    scripts_test.py SOURCE_DIR

./run without a display says how to play without one before it builds; scripts/serve-web on a busy
port names --port; scripts/install-deps refuses a set it does not know."""
import os
import pathlib
import socket
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1]).resolve()
faults = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else f" ({detail})"))
    if not ok:
        faults.append(what)


def run(args, env=None):
    return subprocess.run(args, cwd=source, env=env, capture_output=True, text=True, timeout=60)


with tempfile.TemporaryDirectory() as work:
    work = pathlib.Path(work)
    # A cmake that only leaves a mark shows whether ./run got as far as building.
    fake_bin = work / "bin"
    fake_bin.mkdir()
    mark = work / "built"
    (fake_bin / "cmake").write_text(f"#!/bin/sh\ntouch {mark}\nexit 1\n")
    (fake_bin / "cmake").chmod(0o755)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["PATH"] = f"{fake_bin}:{env['PATH']}"
    for args in ([], ["--seed", "7"]):
        done = run([str(source / "run"), *args], env)
        check(f"./run {' '.join(args)} without a display stops", done.returncode == 1, done.stderr)
        check(f"./run {' '.join(args)} without a display names --headless and xvfb-run",
              "--headless --script FILE" in done.stderr and "xvfb-run" in done.stderr, done.stderr)
        check(f"./run {' '.join(args)} without a display builds nothing", not mark.exists())

    site = work / "site"
    site.mkdir()
    (site / "index.html").write_text("<!doctype html>\n")
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        done = run([str(source / "scripts" / "serve-web"), "--no-build", "--quiet", "--site", str(site),
                    "--port", str(port)])
    check("serve-web on a busy port fails", done.returncode == 1, done.stderr)
    check("serve-web on a busy port says so in a sentence naming --port",
          f"port {port} is in use" in done.stderr and "--port" in done.stderr and "Traceback" not in done.stderr,
          done.stderr)

    done = run([str(source / "scripts" / "install-deps"), "everything"])
    check("install-deps refuses an unknown set", done.returncode == 2 and "play, web or test" in done.stderr,
          done.stderr)

sys.exit(1 if faults else 0)

#!/usr/bin/env python3
"""CPU of the program's window under a virtual display, playing and paused.

Starts the window under xvfb-run with the null sound device and a resources folder whose song selection holds one
generated song (so every run plays the same music), lets it settle, reads the CPU time of every thread from
/proc/<pid>/task/*/stat over a window of seconds while the song plays, presses the top row's stop button and reads
again while paused. Prints per cent of one core for the whole process, the audio thread and the rest, the
threads that used most, and how often a second the main thread woke (its voluntary context switches: each sleep in
poll() that ended counts one).

    python3 bench/window_cpu/measure.py [--program build/default/Orvo_Tunedeck/app/Orvo-Tunedeck2] [--seconds 10]

Needs xvfb-run and xdotool. Extra environment for the program (GSK_RENDERER=cairo, say) passes through.
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from midi_bytes import variable_length  # noqa: E402

# Where the top row's stop button (it pauses the output and the song) sits in the window at its first size.
STOP_BUTTON = (70, 26)
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def generated_song(seconds):
    """A standard MIDI file of 16 channels playing for the given time: a note per channel every beat, at 120 bpm."""
    ticks_per_beat = 480
    events = []  # (tick, bytes)
    for channel in range(16):
        events.append((0, bytes([0xC0 | channel, (channel * 8) % 128])))
        events.append((0, bytes([0xB0 | channel, 7, 100])))
    beats = int(seconds * 2)
    for beat in range(beats):
        for channel in range(16):
            key = 36 + (channel * 3 + beat * 5) % 48 if channel != 9 else 35 + beat % 12
            tick = beat * ticks_per_beat
            events.append((tick, bytes([0x90 | channel, key, 90])))
            events.append((tick + ticks_per_beat - 20, bytes([0x80 | channel, key, 0])))
    events.sort(key=lambda e: e[0])
    track = bytearray(b"\x00\xFF\x51\x03\x07\xA1\x20")  # 500000 us per beat
    last = 0
    for tick, message in events:
        track += variable_length(tick - last) + message
        last = tick
    track += b"\x00\xFF\x2F\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_beat)
    return header + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)


def thread_times(pid):
    """{tid: (name, cpu seconds)} of the process's threads."""
    times = {}
    task = f"/proc/{pid}/task"
    for tid in os.listdir(task):
        try:
            with open(f"{task}/{tid}/stat") as f:
                stat = f.read()
        except OSError:
            continue  # the thread ended
        name = stat[stat.index("(") + 1 : stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2 :].split()
        times[int(tid)] = (name, (int(fields[11]) + int(fields[12])) / CLOCK_TICKS)
    return times


def main_thread_sleeps(pid):
    """Times the main thread gave up the processor by itself so far (it slept: in poll(), say)."""
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def measure(pid, seconds, perf_out=None):
    """Per cent of one core per thread over the next seconds: {tid: (name, percent)}, and the main thread's wakes
    a second; with perf_out, perf records the process meanwhile into that file."""
    before = thread_times(pid)
    sleeps = main_thread_sleeps(pid)
    start = time.monotonic()
    if perf_out:
        subprocess.run(["perf", "record", "-q", "-g", "-p", str(pid), "-o", perf_out, "--", "sleep", str(seconds)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        time.sleep(seconds)
    after = thread_times(pid)
    wakes = main_thread_sleeps(pid) - sleeps
    elapsed = time.monotonic() - start
    used = {}
    for tid, (name, cpu) in after.items():
        used[tid] = (name, 100 * (cpu - before.get(tid, (name, 0))[1]) / elapsed)
    return used, wakes / elapsed


def report(label, pid, measured, audio_tid):
    used, wakes = measured
    total = sum(p for _, p in used.values())
    audio = used.get(audio_tid, ("", 0))[1]
    main = used.get(pid, ("", 0))[1]
    print(f"{label:8s} process {total:6.1f} %   audio thread {audio:5.1f} %   rest {total - audio:6.1f} %   "
          f"main thread {main:5.1f} %, {wakes:6.1f} wakes/s")
    busiest = sorted(used.items(), key=lambda item: -item[1][1])[:12]
    print("         " + ", ".join(f"{name}[{'main' if tid == pid else 'audio' if tid == audio_tid else tid}] {p:.1f}"
                                  for tid, (name, p) in busiest if p >= 0.05))
    return total, audio


def wait_for(path, timeout):
    deadline = time.monotonic() + timeout
    while not (os.path.exists(path) and os.path.getsize(path) > 0):
        if time.monotonic() > deadline:
            sys.exit(f"measure: {path} did not appear")
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default="build/default/Orvo_Tunedeck/app/Orvo-Tunedeck2")
    parser.add_argument("--resources", default=None, help="the built resources folder (default: next to the build)")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--settle", type=float, default=4, help="seconds to wait after start and after the press")
    parser.add_argument("--perf-out", help="record a perf profile of the playing seconds into this file")
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    build = os.path.dirname(os.path.dirname(os.path.dirname(program)))
    resources = os.path.abspath(args.resources or os.path.join(build, "resources"))
    for tool in ("xvfb-run", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"measure: {tool} is missing")

    with tempfile.TemporaryDirectory(prefix="window-cpu-") as scratch:
        ours = os.path.join(scratch, "resources")
        shutil.copytree(resources, ours, symlinks=True)
        selection = os.path.join(ours, "MIDI", "Selection")
        shutil.rmtree(selection, ignore_errors=True)
        os.makedirs(selection)
        with open(os.path.join(selection, "Measured.mid"), "wb") as f:
            f.write(generated_song(args.settle * 3 + args.seconds * 3))
        env = dict(os.environ, TUNEDECK_RESOURCES=ours, TUNEDECK_DOCUMENTS=os.path.join(scratch, "documents"),
                   HOME=scratch, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_DATA_HOME=os.path.join(scratch, "data"))
        env.pop("DISPLAY", None)
        facts = os.path.join(scratch, "facts")
        # The wrapper tells the display and the program's process id, then becomes the program.
        wrapper = f'echo "$$ $DISPLAY $XAUTHORITY" > {facts}.tmp && mv {facts}.tmp {facts} && exec "$0" --device null'
        runner = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "sh", "-c", wrapper, program],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        try:
            wait_for(facts, 30)
            with open(facts) as f:
                pid_text, display, xauthority = f.read().split()
            pid = int(pid_text)
            x_env = dict(os.environ, DISPLAY=display, XAUTHORITY=xauthority)
            time.sleep(args.settle)
            playing = measure(pid, args.seconds, args.perf_out and os.path.abspath(args.perf_out))
            # The audio thread: the busiest thread but the main one while the song plays, GL helpers aside.
            candidates = [(p, tid) for tid, (name, p) in playing[0].items()
                          if tid != pid and name == thread_times(pid).get(pid, ("",))[0]]
            audio_tid = max(candidates)[1] if candidates else None
            print(f"window {args.program}, null device, {args.seconds:g} s each, "
                  f"GSK_RENDERER={os.environ.get('GSK_RENDERER', '(default)')}")
            results = {"playing": report("playing", pid, playing, audio_tid)}
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "."], env=x_env,
                                    capture_output=True, text=True, timeout=20).stdout.split()
            if not window:
                sys.exit("measure: no window found")
            subprocess.run(["xdotool", "mousemove", "--window", window[0], str(STOP_BUTTON[0]), str(STOP_BUTTON[1]),
                            "click", "1"], env=x_env, check=True)
            time.sleep(args.settle)
            results["paused"] = report("paused", pid, measure(pid, args.seconds), audio_tid)
        finally:
            os.killpg(runner.pid, signal.SIGTERM)
            runner.wait(timeout=20)
    return results


if __name__ == "__main__":
    main()

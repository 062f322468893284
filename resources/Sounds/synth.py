#!/usr/bin/env python3
"""Synthesises one of the game's sound clips: synth.py NAME OUT.wav

Standard library only and deterministic (fixed noise seeds, no dither), so every build writes the
same bytes. 16-bit mono at 44.1 kHz. Each clip is peak-normalised to its own level below full scale,
so that the mix has headroom and the reel loop sits well under the events:

  button  mechanical click: a bright contact tick, a short plastic body, a softer release tick
  stop    damped thud-and-click: a falling low thump, the cabinet's body and the latch clicking in
  win     bright bell jingle: a rising arpeggio of FM bells, then a held chord with a sparkle
  credit  coin chime: a short inharmonic "ting" that is over in 70 ms, so ten a second never smear
  reel_N  the spinning reels: motor hum, the rattle of symbols passing (one per 30 ms cell) and air,
          built circularly so that the loop has no seam at all

One-shots start and end at exactly zero; a loop's last sample runs into its first as any two
neighbouring samples do.
"""
import math
import random
import struct
import sys
import wave

RATE = 44100
TAU = 2.0 * math.pi

# Peak level of each clip, in dB below full scale.
LEVELS = {
    "button": -7.0,
    "stop": -6.0,
    "win": -5.0,
    "credit": -10.0,
    "reel": -16.0,
}


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def add(buf, src, at=0):
    """Mixes src into buf from sample `at` on, growing buf as needed."""
    end = at + len(src)
    if end > len(buf):
        buf.extend([0.0] * (end - len(buf)))
    for i, v in enumerate(src):
        buf[at + i] += v
    return buf


def add_circular(buf, src, at):
    n = len(buf)
    for i, v in enumerate(src):
        buf[(at + i) % n] += v


def noise(count, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(count)]


def decay(count, tau, attack=0.0005):
    """An envelope with a short linear attack and an exponential decay (tau in seconds)."""
    a = max(1, int(attack * RATE))
    return [min(1.0, i / a) * math.exp(-i / (tau * RATE)) for i in range(count)]


def biquad(samples, kind, freq, q, passes=1, circular=False):
    """RBJ cookbook filter. circular: the signal is one period of a loop; the filter is run over it
    twice and the second pass kept, so the output is periodic too."""
    w = TAU * freq / RATE
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    if kind == "low":
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
    elif kind == "high":
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
    else:  # band, 0 dB peak
        b = [alpha, 0.0, -alpha]
    a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    b0, b1, b2 = b[0] / a0, b[1] / a0, b[2] / a0
    a1, a2 = a1 / a0, a2 / a0
    out = samples
    for _ in range(passes):
        src = out + out if circular else out
        x1 = x2 = y1 = y2 = 0.0
        res = []
        for x in src:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            res.append(y)
        out = res[len(out):] if circular else res
    return out


def mode(count, freq, tau, amp=1.0, phase=0.0, sweep_to=None):
    """A damped sinusoid (a struck mode), optionally gliding exponentially to sweep_to Hz."""
    out = []
    ph = phase
    for i in range(count):
        f = freq if sweep_to is None else freq * (sweep_to / freq) ** (i / count)
        ph += TAU * f / RATE
        out.append(amp * math.sin(ph) * math.exp(-i / (tau * RATE)))
    return out


def fade_out(buf, seconds):
    n = min(len(buf), int(seconds * RATE))
    for k in range(n):
        g = 0.5 * (1 + math.cos(math.pi * (k + 1) / n))  # raised cosine, exactly 0 at the end
        buf[len(buf) - n + k] *= g
    return buf


def fade_in(buf, seconds):
    n = min(len(buf), int(seconds * RATE))
    for k in range(n):
        buf[k] *= 0.5 * (1 - math.cos(math.pi * k / n))
    return buf


def normalise(buf, db):
    peak = max(abs(v) for v in buf) or 1.0
    g = 10 ** (db / 20.0) / peak
    return [v * g for v in buf]


# ---- the clips ----


def button():
    rng = random.Random(101)
    n = int(0.075 * RATE)
    out = silence(0.075)
    # Contact: a 2 ms burst of noise through a resonance near 3.2 kHz, and a higher glint.
    tick = [v * e for v, e in zip(noise(300, rng), decay(300, 0.0012, 0.0002))]
    add(out, biquad(tick, "band", 3200, 3.0), 0)
    add(out, [0.5 * v for v in biquad(tick, "band", 6500, 4.0)], 0)
    # The key's body: a short, damped plastic knock.
    add(out, mode(int(0.03 * RATE), 520, 0.006, 0.7), 30)
    add(out, mode(int(0.02 * RATE), 1240, 0.003, 0.35), 30)
    # The release, 32 ms later and softer.
    rel = [v * e for v, e in zip(noise(250, rng), decay(250, 0.001, 0.0002))]
    add(out, [0.45 * v for v in biquad(rel, "band", 2600, 3.0)], int(0.032 * RATE))
    out = out[:n]
    return fade_out(fade_in(out, 0.0004), 0.012)


def stop():
    rng = random.Random(202)
    out = silence(0.24)
    # Thud: the reel's mass stopping, a low tone falling from 120 to 55 Hz.
    add(out, mode(int(0.2 * RATE), 120, 0.045, 1.0, sweep_to=55), 0)
    # The cabinet's body answers.
    add(out, mode(int(0.12 * RATE), 240, 0.022, 0.35), 0)
    # Impact: low-passed noise, damped fast.
    hit = [v * e for v, e in zip(noise(1500, rng), decay(1500, 0.006, 0.0003))]
    add(out, [0.6 * v for v in biquad(hit, "low", 900, 0.7, 2)], 0)
    # The latch clicks in 24 ms later: a short bright tick.
    click = [v * e for v, e in zip(noise(260, rng), decay(260, 0.0009, 0.0001))]
    add(out, [0.45 * v for v in biquad(click, "band", 4200, 2.5)], int(0.024 * RATE))
    add(out, mode(int(0.015 * RATE), 1900, 0.002, 0.2), int(0.024 * RATE))
    return fade_out(fade_in(out, 0.0005), 0.06)


def bell(freq, seconds, amp, index=2.2, ratio=1.4):
    """An FM bell: carrier at freq, modulator at ratio x freq, the brightness (index) fading faster
    than the tone, plus an octave partial for shine."""
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.002) * math.exp(-t / (seconds * 0.32))
        idx = index * math.exp(-t / 0.09)
        m = idx * math.sin(TAU * freq * ratio * t)
        v = math.sin(TAU * freq * t + m) + 0.25 * math.sin(TAU * 2.0 * freq * t) * math.exp(-t / 0.08)
        out.append(amp * env * v)
    return fade_out(out, 0.03)


def win():
    out = silence(1.7)
    notes = [1046.5, 1318.5, 1568.0, 2093.0]  # C6 E6 G6 C7
    for k, f in enumerate(notes):
        add(out, bell(f, 0.5, 0.55), int(k * 0.09 * RATE))
    start = int(0.36 * RATE)
    for f in (1046.5, 1318.5, 1568.0, 2093.0 * 1.0):  # the chord rings out
        add(out, bell(f, 1.25, 0.32, index=1.6, ratio=2.0), start)
    # A sparkle: very short high bells trailing off.
    rng = random.Random(303)
    for k in range(6):
        at = start + int((0.05 + 0.07 * k) * RATE)
        add(out, bell(3136.0 * (1 + 0.5 * rng.random()), 0.12, 0.12 * (1 - k / 7), index=1.0), at)
    return fade_out(fade_in(out, 0.0005), 0.15)


def credit():
    out = silence(0.07)
    n = len(out)
    # A struck coin: partials in the ratios of a small disc, the higher ones gone first.
    for f, tau, a in ((1760.0, 0.018, 1.0), (2640.0, 0.011, 0.45), (4090.0, 0.006, 0.25), (5830.0, 0.004, 0.12)):
        add(out, mode(n, f, tau, a))
    return fade_out(fade_in(out, 0.0006), 0.02)


REELS = {
    # cells per loop, samples per cell (one cell passes every ~30 ms), hum in whole cycles per loop
    "reel_0": (16, 1323, 30),
    "reel_1": (16, 1302, 34),
    "reel_2": (16, 1344, 38),
    "reel_3": (16, 1281, 32),
}


def reel(name):
    cells, period, hum_cycles = REELS[name]
    n = cells * period
    rng = random.Random(400 + int(name[-1]))
    out = [0.0] * n
    # Motor hum: a fundamental with a few harmonics, every one a whole number of cycles per loop.
    for h, a in ((1, 0.4), (2, 0.16), (3, 0.08), (5, 0.04)):
        for i in range(n):
            out[i] += a * math.sin(TAU * hum_cycles * h * i / n)
    # The rattle: a soft knock each time a symbol passes the window's edge, varying a little.
    for c in range(cells):
        knock = [v * e for v, e in zip(noise(500, rng), decay(500, 0.0025, 0.0003))]
        knock = biquad(knock, "band", 1400 + 300 * rng.random(), 1.6)
        add_circular(out, [(2.2 + 0.5 * rng.random()) * v for v in knock], c * period)
    # Air: band-limited noise, filtered around the loop so it is periodic as well.
    air = biquad(noise(n, rng), "band", 700, 0.5, 2, circular=True)
    air_peak = max(abs(v) for v in air) or 1.0
    for i in range(n):
        out[i] += 0.25 * air[i] / air_peak
    # Make the loop start at a zero crossing of its own signal: rotate to the quietest sample.
    start = min(range(n), key=lambda i: abs(out[i]) + abs(out[i] - out[i - 1]))
    return out[start:] + out[:start]


def main():
    name, path = sys.argv[1], sys.argv[2]
    if name.startswith("reel_") and name in REELS:
        samples, level = reel(name), LEVELS["reel"]
    elif name in ("button", "stop", "win", "credit"):
        samples, level = globals()[name](), LEVELS[name]
    else:
        sys.exit("unknown sound " + name)
    samples = normalise(samples, level)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Renders the game's sound clips into assets/sounds/ (mono, 22050 Hz, 16-bit WAV).

Every clip is made here from oscillators, noise and envelopes; the output is the same on every
run, so the committed WAVs can be checked by running this again:  scripts/make_sounds.py
"""
import math
import os
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")


class Noise:
    """A small deterministic noise source (a linear congruential generator)."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def samples(seconds):
    return int(seconds * RATE)


def sine(phase):
    return math.sin(2 * math.pi * phase)


def square(phase):
    return 1.0 if (phase % 1.0) < 0.5 else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def envelope(i, n, attack=0.005, release=0.03):
    """Short fade in and out, so no clip clicks at its ends."""
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (n - i) / RATE / release) if release > 0 else 1.0
    return a * r


def tone(freq, seconds, wave_fn=sine, volume=0.5, attack=0.005, release=0.03):
    n = samples(seconds)
    out, phase = [], 0.0
    for i in range(n):
        out.append(wave_fn(phase) * volume * envelope(i, n, attack, release))
        phase += freq / RATE
    return out


def sweep(f0, f1, seconds, wave_fn=square, volume=0.4, decay=0.0):
    n = samples(seconds)
    out, phase = [], 0.0
    for i in range(n):
        k = i / n
        freq = f0 * (f1 / f0) ** k
        out.append(wave_fn(phase) * volume * envelope(i, n) * math.exp(-decay * k))
        phase += freq / RATE
    return out


def noise_burst(seconds, seed, volume=0.8, decay=5.0, smooth=0.2):
    """Low-passed noise with an exponential decay: a bang."""
    n = samples(seconds)
    src, out, low = Noise(seed), [], 0.0
    for i in range(n):
        low += smooth * (src.next() - low)
        out.append(low * volume * math.exp(-decay * i / n) * envelope(i, n, 0.002, 0.05))
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def silence(seconds):
    return [0.0] * samples(seconds)


def note(name):
    """Frequency of a note such as "A4" or "C#5"."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2,
             "G#": -1, "A": 0, "A#": 1, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((names[pitch] + 12 * (octave - 4)) / 12)


def music_loop(melody, bass, beat, volume=0.25):
    """A loop of whole beats: melody and bass notes ("-" rests), each one beat long. Notes
    fade out inside their beat, so the loop joins without a click."""
    mel = concat(*[silence(beat) if m == "-" else tone(note(m), beat, triangle, volume, 0.01, 0.05)
                   for m in melody])
    bas = concat(*[silence(beat) if b == "-" else tone(note(b), beat, square, volume * 0.35, 0.01, 0.05)
                   for b in bass])
    kick = concat(*[sweep(120, 45, 0.12, sine, volume * 1.2, 3.0) + silence(beat - 0.12)
                    for _ in melody])
    return mix(mel, bas, kick)


def write(name, data):
    peak = max(1e-9, max(abs(s) for s in data))
    gain = min(1.0, 0.9 / peak)  # never clip
    frames = b"".join(struct.pack("<h", int(round(s * gain * 32767))) for s in data)
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(f"{os.path.relpath(path)}: {len(data) / RATE:.2f} s")


def main():
    os.makedirs(OUT, exist_ok=True)
    write("countdown", tone(880, 0.15, sine, 0.6))
    write("countdown_go", tone(1320, 0.35, sine, 0.6))
    write("shot", mix(sweep(1400, 300, 0.09, square, 0.3, 2.0), noise_burst(0.05, 7, 0.2, 8.0, 0.6)))
    write("explosion", mix(noise_burst(0.9, 11, 1.0, 4.0, 0.08), sweep(90, 35, 0.6, sine, 0.5, 3.0)))
    write("pickup", concat(*[tone(note(n), 0.07, triangle, 0.5, 0.003, 0.02)
                             for n in ("C5", "E5", "G5", "C6")]))
    write("buzzer", tone(150, 0.5, square, 0.35, 0.005, 0.05))
    write("game_over", concat(*[tone(note(n), d, triangle, 0.5, 0.01, 0.08)
                                for n, d in (("G4", 0.3), ("E4", 0.3), ("C4", 0.3), ("G3", 0.7))]))
    write("click", tone(1500, 0.035, triangle, 0.45, 0.001, 0.025))
    write("coin", concat(tone(note("B5"), 0.06, square, 0.25, 0.002, 0.01),
                         tone(note("E6"), 0.16, square, 0.25, 0.002, 0.08)))
    write("new_best", concat(*[tone(note(n), d, square if n != "G6" else triangle, 0.28, 0.004, 0.04)
                               for n, d in (("C5", 0.09), ("E5", 0.09), ("G5", 0.09), ("C6", 0.12),
                                            ("G5", 0.09), ("C6", 0.09), ("E6", 0.12), ("G6", 0.5))]))
    beat = 0.25  # 120 beats a minute in eighth notes: 16 of them make a 4-second loop
    write("music_menu", music_loop(
        ["C5", "-", "E5", "G5", "A5", "-", "G5", "E5", "F5", "-", "A5", "C6", "G5", "-", "E5", "D5"],
        ["C3", "C3", "-", "C3", "A2", "A2", "-", "A2", "F2", "F2", "-", "F2", "G2", "G2", "-", "G2"],
        beat))
    write("music_run", music_loop(
        ["A4", "C5", "E5", "A5", "G5", "E5", "C5", "E5", "F5", "A5", "C6", "A5", "E5", "G5", "B5", "G5"],
        ["A2", "A2", "A2", "A2", "E2", "E2", "E2", "E2", "F2", "F2", "F2", "F2", "G2", "G2", "G2", "G2"],
        beat))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Development tool: makes every clip of content/sounds/ from its recipe below.

The effects are synthesised with sox; the tunes (the main melody and the two jingles) are MIDI
files written by this script and rendered with FluidSynth through the General MIDI font of
fluid-soundfont-gm. Everything is written as Ogg Vorbis. The script is the recipe: change a line,
run it again, listen, commit the .ogg files it wrote.

Needs: apt-get install sox libsox-fmt-base fluidsynth fluid-soundfont-gm
Usage: tools/make_sounds.py [OUT_DIR]        (default: content/sounds beside this folder)
       tools/make_sounds.py --only NAME ...  (remake some clips only)

The main melody loops without a seam: the 32 bars are rendered three times in a row and the middle
pass is cut out, so its start already holds the reverb tail of the pass before it, exactly as when it
loops; the last 10 ms are blended into the audio that led into that start.
"""
import os
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "content", "sounds")
FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100


def run(*args):
    subprocess.run([str(a) for a in args], check=True)


def sox_synth(path, *effects):
    """sox -n (no input) with a synth line and effects: one mono 16-bit track at RATE."""
    run("sox", "-R", "-n", "-r", RATE, "-c", 1, "-b", 16, path, *effects)


def mix(out, *parts, gains=None):
    """Mixes mono parts (each with its own gain in dB), pads them to the longest, and peaks at -3 dBFS."""
    args = ["sox", "-m"]
    for i, p in enumerate(parts):
        g = gains[i] if gains else 0
        args += ["-v", "%.4f" % (10 ** (g / 20.0) / len(parts)), p]  # summed without clipping
    run(*args, out, "gain", "-n", "-3")


def finish(src, name, quality=4, edges=True):
    """Encodes Ogg Vorbis. A one-shot gets 2 ms of silence before and 5 ms after it, so that the
    codec's ringing around the first and last sound starts and ends at zero (no click); the melody
    is cut to its loop exactly and gets none."""
    out = os.path.join(OUT, name + ".ogg")
    run("sox", src, "-C", quality, out, *(("pad", 0.002, 0.005) if edges else ()))
    return out


# ---------------------------------------------------------------------------------------------
# MIDI


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """'C5', 'Bb4', 'F#3' -> MIDI number (C4 = 60)."""
    base = NOTE[name[0]]
    rest = name[1:]
    while rest and rest[0] in "b#":
        base += -1 if rest[0] == "b" else 1
        rest = rest[1:]
    return base + 12 * (int(rest) + 1)


class Midi:
    """One format-0 track; times in beats. Channel 9 is percussion."""

    PPQ = 480

    def __init__(self, bpm):
        self.bpm = bpm
        self.events = []  # (tick, order, bytes)

    def program(self, channel, program, volume=100, pan=64, reverb=40):
        for data in (bytes([0xC0 | channel, program]), bytes([0xB0 | channel, 7, volume]),
                     bytes([0xB0 | channel, 10, pan]), bytes([0xB0 | channel, 91, reverb]),
                     bytes([0xB0 | channel, 93, 0])):
            self.events.append((0, 0, data))

    def add(self, channel, pitch, start, length, velocity):
        on = round(start * self.PPQ)
        off = round((start + length) * self.PPQ)
        self.events.append((on, 2, bytes([0x90 | channel, pitch, velocity])))
        self.events.append((off, 1, bytes([0x80 | channel, pitch, 0])))

    def write(self, path, end_beats):
        tempo = round(60_000_000 / self.bpm)
        track = bytearray(b"\x00\xFF\x51\x03" + tempo.to_bytes(3, "big"))
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            track += vlq(tick - last) + data
            last = tick
        track += vlq(round(end_beats * self.PPQ) - last) + b"\xFF\x2F\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, self.PPQ))
            f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def render(midi_path, wav_path, gain=0.5):
    """FluidSynth, no chorus (its modulation would differ from one pass to the next), reverb on."""
    run("fluidsynth", "-q", "-n", "-i", "-C", 0, "-R", 1, "-g", gain, "-r", RATE, "-T", "wav",
        "-F", wav_path, FONT, midi_path)


# ---------------------------------------------------------------------------------------------
# The main melody: F major, 100 beats a minute, 32 bars (76.8 s), soft music box and vibraphone
# over a warm pad, a round acoustic bass and, in the second half, a quiet marimba and shaker.

BPM = 100
BAR = 4  # beats

CHORDS_A = ["F", "Dm", "Bb", "C", "F", "Am", "Bb", "C"]
CHORDS_B = ["Dm", "Bb", "F", "C", "Gm", "Bb", "C", "C"]
PAD = {"F": ["A3", "C4", "F4"], "Dm": ["A3", "D4", "F4"], "Bb": ["Bb3", "D4", "F4"],
       "C": ["G3", "C4", "E4"], "Am": ["A3", "C4", "E4"], "Gm": ["G3", "Bb3", "D4"]}
BASS = {"F": ("F2", "C3"), "Dm": ("D2", "A2"), "Bb": ("Bb1", "F2"), "C": ("C2", "G2"),
        "Am": ("A1", "E2"), "Gm": ("G1", "D2")}
ARP = {"F": ["F4", "A4", "C5", "A4"], "Dm": ["D4", "F4", "A4", "F4"], "Bb": ["D4", "F4", "Bb4", "F4"],
       "C": ["E4", "G4", "C5", "G4"], "Am": ["E4", "A4", "C5", "A4"], "Gm": ["D4", "G4", "Bb4", "G4"]}

# Eight eighth notes a bar: a note, "-" holds the one before, "." rests.
TUNE_A = [
    "C5 - A4 - F4 - A4 C5",
    "D5 - - C5 A4 - F4 -",
    "D5 - F5 - D5 C5 Bb4 -",
    "C5 - - - G4 - . .",
    "C5 - A4 - F4 - A4 C5",
    "E5 - - D5 C5 - A4 -",
    "Bb4 - D5 - F5 - E5 D5",
    "C5 - - - . . . .",
]
TUNE_B = [
    "F5 - E5 D5 A4 - D5 -",
    "F5 - D5 - Bb4 - D5 F5",
    "A5 - G5 F5 C5 - F5 -",
    "E5 - - - G5 - E5 -",
    "D5 - Bb4 - G4 - Bb4 D5",
    "F5 - - E5 D5 - Bb4 -",
    "C5 - E5 - G5 - E5 D5",
    "C5 - - - . . . .",
]
# The second half answers the tune with a few changed endings, so the loop is 32 bars, not 8.
TUNE_A2 = TUNE_A[:3] + ["C5 - - D5 E5 - G5 -"] + TUNE_A[4:7] + ["F5 - - - . . . ."]
TUNE_B2 = TUNE_B[:6] + ["C5 - D5 E5 F5 - E5 D5", "C5 - - - G4 - . ."]


def tune_events(midi, channel, bars, start_bar, velocity, octave=0):
    for b, line in enumerate(bars):
        tokens = line.split()
        assert len(tokens) == 8, line
        i = 0
        while i < 8:
            t = tokens[i]
            if t in ("-", "."):
                i += 1
                continue
            length = 1
            while i + length < 8 and tokens[i + length] == "-":
                length += 1
            start = (start_bar + b) * BAR + i * 0.5
            # A little life: the first beat of a bar a touch louder.
            v = velocity + (6 if i == 0 else 0)
            midi.add(channel, note(t) + 12 * octave, start, length * 0.5 * 0.95, v)
            i += length


def melody_pass(midi, first_bar):
    sections = [(CHORDS_A, TUNE_A, 0), (CHORDS_B, TUNE_B, 8), (CHORDS_A, TUNE_A2, 16), (CHORDS_B, TUNE_B2, 24)]
    for chords, tune, offset in sections:
        bar0 = first_bar + offset
        second_half = offset >= 16
        if second_half:
            tune_events(midi, 1, tune, bar0, 58)  # vibraphone
            tune_events(midi, 0, tune, bar0, 34, octave=1)  # music box echo, an octave up
        else:
            tune_events(midi, 0, tune, bar0, 62)  # music box
        for b, chord in enumerate(chords):
            start = (bar0 + b) * BAR
            for p in PAD[chord]:
                midi.add(2, note(p), start, BAR * 0.98, 38)
            root, fifth = BASS[chord]
            midi.add(3, note(root), start, 1.8, 70)
            midi.add(3, note(fifth), start + 2, 1.8, 60)
            if second_half:
                for k in range(8):
                    midi.add(4, note(ARP[chord][k % 4]), start + k * 0.5, 0.45, 34 + (8 if k % 2 == 0 else 0))
                for k in range(8):  # shaker on the off-beats, very soft
                    midi.add(9, 82, start + k * 0.5, 0.25, 22 if k % 2 else 14)


def make_melody(tmp):
    bars = 32
    loop_beats = bars * BAR
    midi = Midi(BPM)
    midi.program(0, 10, volume=96, pan=52, reverb=60)   # music box
    midi.program(1, 11, volume=92, pan=72, reverb=60)   # vibraphone
    midi.program(2, 89, volume=70, pan=64, reverb=80)   # warm pad
    midi.program(3, 32, volume=90, pan=64, reverb=20)   # acoustic bass
    midi.program(4, 12, volume=64, pan=40, reverb=50)   # marimba
    midi.program(9, 0, volume=60, pan=88, reverb=40)    # percussion
    for p in range(3):
        melody_pass(midi, p * bars)
    mid = os.path.join(tmp, "melody.mid")
    midi.write(mid, loop_beats * 3 + 8)
    wav = os.path.join(tmp, "melody3.wav")
    render(mid, wav, gain=0.5)

    loop_seconds = loop_beats * 60.0 / BPM
    loop = round(loop_seconds * RATE)
    with wave.open(wav, "rb") as w:
        assert w.getframerate() == RATE and w.getsampwidth() == 2
        channels = w.getnchannels()
        frames = w.readframes(w.getnframes())
    samples = list(struct.unpack("<%dh" % (len(frames) // 2), frames))
    a, b = loop * channels, 2 * loop * channels
    cut = samples[a:b]
    # Blend the last 10 ms into what led into the cut's first sample in the render.
    fade = int(0.010 * RATE)
    lead = samples[a - fade * channels:a]
    for i in range(fade):
        t = (i + 1) / fade
        for c in range(channels):
            k = (loop - fade + i) * channels + c
            cut[k] = int(round(cut[k] * (1 - t) + lead[i * channels + c] * t))
    raw = os.path.join(tmp, "melody.wav")
    with wave.open(raw, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(cut), *cut))
    norm = os.path.join(tmp, "melody_norm.wav")
    run("sox", raw, norm, "gain", "-n", "-4")
    finish(norm, "MainMelody", quality=1, edges=False)


def make_jingle(tmp, name, program, notes, bpm=120, tail=1.2, gain=0.6, peak=-3):
    """notes: (pitch, start beat, length beats, velocity)."""
    midi = Midi(bpm)
    midi.program(0, program, volume=110, reverb=50)
    end = 0
    for pitch, start, length, velocity in notes:
        midi.add(0, note(pitch), start, length, velocity)
        end = max(end, start + length)
    mid = os.path.join(tmp, name + ".mid")
    midi.write(mid, end + tail * bpm / 60.0)
    wav = os.path.join(tmp, name + "_render.wav")
    render(mid, wav, gain=gain)
    mono = os.path.join(tmp, name + ".wav")
    # Mono, trimmed of the silent tail, and faded so the last sample is zero.
    trimmed = os.path.join(tmp, name + "_trim.wav")
    run("sox", wav, trimmed, "remix", "-", "reverse", "silence", 1, 0.01, "-60d", "reverse")
    run("sox", trimmed, mono, "fade", "h", 0, "-0", 0.08, "gain", "-n", peak)
    finish(mono, name)


# ---------------------------------------------------------------------------------------------
# The effects: short, soft and round. Every part starts and ends at zero (fades), so no click.


def make_effects(tmp, only):
    def t(name):
        return os.path.join(tmp, name + ".wav")

    def want(name):
        return not only or name in only

    if want("ButtonClick"):
        # A light wooden tick: a quick falling sine with a breath of high noise.
        sox_synth(t("click_body"), "synth", 0.045, "sine", "1800:1100", "fade", "p", 0.001, 0.045, 0.04)
        sox_synth(t("click_tick"), "synth", 0.008, "whitenoise", "gain", -6, "highpass", 2500, "fade", "h", 0.0005, 0.008, 0.007)
        mix(t("ButtonClick"), t("click_body"), t("click_tick"), gains=[0, -10])
        finish(t("ButtonClick"), "ButtonClick")

    if want("ColorButton"):
        # A bubbly "bloop" that rises: a sine sweep with its octave, softly wobbling.
        sox_synth(t("bloop1"), "synth", 0.16, "sine", "380:820", "fade", "p", 0.004, 0.16, 0.12)
        sox_synth(t("bloop2"), "synth", 0.16, "sine", "760:1640", "fade", "p", 0.004, 0.16, 0.13)
        mix(t("ColorButton_raw"), t("bloop1"), t("bloop2"), gains=[0, -12])
        run("sox", t("ColorButton_raw"), t("ColorButton"), "tremolo", 30, 25, "gain", "-n", -3)
        finish(t("ColorButton"), "ColorButton")

    if want("RightPiece"):
        # The piece pops into its place and a small bell rings: a quick rising pop, then two
        # bell partials (G6 and its twelfth's neighbour) decaying.
        sox_synth(t("pop"), "synth", 0.09, "sine", "240:900", "fade", "p", 0.002, 0.09, 0.07)
        sox_synth(t("bell1"), "synth", 0.55, "sine", 1568, "fade", "l", 0.003, 0.55, 0.52, "pad", 0.05)
        sox_synth(t("bell2"), "synth", 0.45, "sine", 2349, "fade", "l", 0.003, 0.45, 0.43, "pad", 0.09)
        sox_synth(t("bell3"), "synth", 0.3, "sine", 4704, "fade", "l", 0.002, 0.3, 0.29, "pad", 0.05)
        mix(t("RightPiece"), t("pop"), t("bell1"), t("bell2"), t("bell3"), gains=[0, -7, -10, -22])
        finish(t("RightPiece"), "RightPiece")

    if want("JellyDown"):
        # A soft squelch: a falling, wobbling sine with its octave (so that a phone's small speaker
        # carries it) over a short puff of dark noise.
        sox_synth(t("squelch"), "synth", 0.26, "sine", "380:140", "tremolo", 26, 55, "fade", "p", 0.006, 0.26, 0.2)
        sox_synth(t("squelch2"), "synth", 0.22, "sine", "760:280", "tremolo", 26, 55, "fade", "p", 0.006, 0.22, 0.18)
        sox_synth(t("puff"), "synth", 0.12, "brownnoise", "lowpass", 900, "fade", "p", 0.003, 0.12, 0.1)
        mix(t("JellyDown"), t("squelch"), t("squelch2"), t("puff"), gains=[0, -10, -9])
        finish(t("JellyDown"), "JellyDown")

    if want("JellyCollision"):
        # Two jellies bump: a shorter, higher "boing" with a quick wobble.
        sox_synth(t("JellyCollision_raw"), "synth", 0.17, "sine", "430:250", "tremolo", 34, 45, "fade", "p", 0.004,
                  0.17, 0.13)
        run("sox", t("JellyCollision_raw"), t("JellyCollision"), "gain", "-n", -3)
        finish(t("JellyCollision"), "JellyCollision")

    if want("Injection"):
        # The syringe squeezes jelly in: a bubbling band of noise with a gurgling low sweep.
        sox_synth(t("squirt"), "synth", 0.7, "pinknoise", "sinc", "500-1600", "tremolo", 11, 70, "fade", "p", 0.06,
                  0.7, 0.3)
        sox_synth(t("gurgle"), "synth", 0.7, "sine", "170:330", "tremolo", 14, 85, "fade", "p", 0.03, 0.7, 0.35)
        mix(t("Injection"), t("squirt"), t("gurgle"), gains=[-4, 0])
        finish(t("Injection"), "Injection")

    if want("Box"):
        # The lid of a cardboard box closes: a soft thud, its hollow body an octave up and a short
        # brush of noise.
        sox_synth(t("thud"), "synth", 0.32, "sine", "180:70", "fade", "p", 0.002, 0.32, 0.28)
        sox_synth(t("body"), "synth", 0.2, "sine", "360:150", "fade", "p", 0.002, 0.2, 0.18)
        sox_synth(t("brush"), "synth", 0.09, "brownnoise", "lowpass", 1500, "fade", "p", 0.003, 0.09, 0.08)
        mix(t("Box"), t("thud"), t("body"), t("brush"), gains=[0, -6, -4])
        finish(t("Box"), "Box")

    if want("Percentage"):
        # One soft tick and a rest; the clip loops while the percentage counts up (11 ticks a second).
        sox_synth(t("Percentage"), "synth", 0.018, "sine", "2100:1500", "fade", "p", 0.001, 0.018, 0.016, "pad", 0,
                  0.072, "gain", "-n", -3)
        finish(t("Percentage"), "Percentage")


def main():
    args = sys.argv[1:]
    only = []
    global OUT
    if args and args[0] == "--only":
        only = args[1:]
    elif args:
        OUT = args[0]
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        make_effects(tmp, only)
        if not only or "Excellent" in only:
            # A bright rising chime: celesta arpeggio C6 E6 G6 C7 and a held top note.
            make_jingle(tmp, "Excellent", 8, [("C6", 0, 1.0, 96), ("E6", 0.25, 1.0, 100), ("G6", 0.5, 1.0, 104),
                                              ("C7", 0.75, 2.0, 112), ("G5", 0.75, 2.0, 70), ("E5", 0.75, 2.0, 64)])
        if not only or "Fail" in only:
            # A gentle "oh well": marimba G4 E4 C4, unhurried.
            make_jingle(tmp, "Fail", 12, [("G4", 0, 0.9, 84), ("E4", 0.75, 0.9, 80), ("C4", 1.5, 1.6, 78)], bpm=110)
        if not only or "MainMelody" in only:
            make_melody(tmp)


if __name__ == "__main__":
    main()
